#pragma once
// The yearly changes of the US consumer price index the purchasing power
// calculator starts from, percent, as published. Each figure's source is
// listed in cpi_rates_sources.md beside this file.
#include <array>

namespace kelro {

inline constexpr int FirstCpiYear = 1960;
inline constexpr int LastCpiYear = 2025;

// The change of each year FirstCpiYear..LastCpiYear. Kept in single
// precision as they always were, so each enters a calculation as the float
// nearest the published figure (1.6 is 1.60000002384...).
extern const std::array<float, LastCpiYear - FirstCpiYear + 1> CpiRates;

} // namespace kelro
