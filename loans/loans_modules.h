#pragma once
// The calculator modules of loans/ that the program takes in.

namespace kelro {

// Registers each module of the list in loans_modules.cpp with the
// launcher and creates its registry keys.
void RegisterLoansModules();

} // namespace kelro
