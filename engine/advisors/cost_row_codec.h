#pragma once
// The 40-byte cost row of the break-even case files: the description as a
// ShortString[31] (a length byte and 31 characters) followed by the amount
// as a little-endian double.
#include <cstddef>

#include "engine/advisors/break_even.h"
#include "engine/core/binary_io.h"

namespace kelro {

constexpr std::size_t CostRowBytes = 40;
constexpr std::size_t CostDescriptionCapacity = 31;

// Writes the row; a description longer than 31 characters is cut, the bytes
// behind its characters are zero.
void WriteCostRow(ByteWriter& out, const TCostRow& row);
// Reads one row. Raises EBinaryFormat when fewer than 40 bytes remain or the
// amount is not a finite number; a length byte above 31 is clamped.
TCostRow ReadCostRow(ByteReader& in);

} // namespace kelro
