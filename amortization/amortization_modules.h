#pragma once
// The calculator modules of amortization/ that the program takes in.

namespace kelro {

// Registers each module of the list in amortization_modules.cpp with the
// launcher and creates its registry keys.
void RegisterAmortizationModules();

} // namespace kelro
