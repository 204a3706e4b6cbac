#pragma once
// One tax year of a depreciation schedule. The MACRS and the book-depreciation
// classes append these to a list the caller owns.
//
// The 32-byte record of a row, little-endian:
//     0   5  year label, a length byte and 4 characters (Windows-1252)
//     5   3  nothing (zero)
//     8   8  depreciation for the year, double
//    16   8  adjusted basis after the year, double
//    24   8  nothing (zero)
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelro {

struct TDepreciationRow {
    static constexpr size_t RecordSize = 32;
    static constexpr size_t YearLabelCapacity = 4;

    std::string YearLabel;   // the calendar year as text, at most 4 characters
    double Depreciation = 0; // depreciation taken in the year
    double BookValue = 0;    // adjusted basis at the end of the year

    // The record; a longer label is cut to 4 characters, gaps are zero.
    std::array<uint8_t, RecordSize> Encode() const;
    // Checked whole: exactly 32 bytes and both amounts finite, else
    // EBinaryFormat (engine/core/binary_io.h). A length byte above 4 is
    // taken as 4; the bytes that carry nothing are not read.
    static TDepreciationRow Decode(std::span<const uint8_t> bytes);

    bool operator==(const TDepreciationRow&) const = default;
};

using TDepreciationRows = std::vector<TDepreciationRow>;

} // namespace kelro
