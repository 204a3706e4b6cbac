#pragma once
// The calculator modules of advisors/ that the program takes in.

namespace kelro {

// Registers each module of the list in advisors_modules.cpp with the
// launcher and creates its registry keys.
void RegisterAdvisorsModules();

} // namespace kelro
