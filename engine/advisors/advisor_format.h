#pragma once
// How the advisor narratives write the values they quote.
#include <string>
#include <string_view>

namespace kelro {

// Money through the global currency picture mask ("$###,###,###.##" in the
// United States): "$1,234.56", a negative amount in parentheses,
// "($1,234.56)". An amount too wide for the mask falls back to the plain
// money format so no figure is ever lost.
std::string NarrativeMoney(long double value);

// A number through a picture such as "##.###" or "###"; plain fixed-point
// text with the picture's decimals when it does not fit.
std::string NarrativeNumber(long double value, std::string_view picture);

} // namespace kelro
