#pragma once
// One tax year of a depreciation schedule. The MACRS and the book-depreciation
// classes append these to a list the caller owns.
#include <string>
#include <vector>

namespace kelro {

struct TDepreciationRow {
    std::string YearLabel;   // the calendar year as text, at most 4 characters
    double Depreciation = 0; // depreciation taken in the year
    double BookValue = 0;    // adjusted basis at the end of the year
};

using TDepreciationRows = std::vector<TDepreciationRow>;

} // namespace kelro
