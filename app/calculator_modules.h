#pragma once
// Every calculator module built into the program, folder by folder.

namespace kelro {

// Registers the modules each calculator folder lists in its
// <folder>/<folder>_modules.cpp (finance, loans, amortization, business,
// advisors).
void RegisterBuiltCalculatorModules();

} // namespace kelro
