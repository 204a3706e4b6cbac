#pragma once
// The calculator modules of finance/ that the program takes in.

namespace kelro {

// Registers each module of the list in finance_modules.cpp with the
// launcher and creates its registry keys.
void RegisterFinanceModules();

} // namespace kelro
