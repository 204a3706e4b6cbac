#pragma once
// The calculator modules of business/ that the program takes in.

namespace kelro {

// Registers each module of the list in business_modules.cpp with the
// launcher and creates its registry keys.
void RegisterBusinessModules();

} // namespace kelro
