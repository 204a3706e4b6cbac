#pragma once
// The rows of the business calculators' case files, byte for byte: the
// 72-byte item row of the gross profit and weighted average lists and the
// 16-byte year row of the purchasing power table. Little-endian and packed;
// the reserved bytes are written as zeros and never read, apart from the
// year row's, which mark a year without a rate.
#include <cstddef>

#include "engine/business/business_equations.h"
#include "engine/core/binary_io.h"

namespace kelro {

// Item row: row number (int32) at 0, description (a length byte and 27
// characters) at 4, quantity (int32) at 32, 4 reserved bytes, then unit cost,
// unit selling price, total cost and total selling price (doubles) at 40, 48,
// 56 and 64.
constexpr size_t ItemRecSize = 72;
constexpr size_t ItemDescriptionChars = 27;

// Year row: year (int32) at 0, 4 reserved bytes (1 for a year without a
// rate, whose rate is written as 0; else 0), the rate in percent (double)
// at 8.
constexpr size_t InflationRecSize = 16;

// A description longer than 27 characters is cut.
void WriteItemRec(ByteWriter& out, const TItemRec& item);
// Raises EBinaryFormat when fewer than 72 bytes remain or an amount is not a
// finite number; a length byte above 27 is taken as 27.
TItemRec ReadItemRec(ByteReader& in);

void WriteInflationRec(ByteWriter& out, const TInflationRec& row);
// Raises EBinaryFormat when fewer than 16 bytes remain or the rate is not a
// finite number. A row marked as without a rate reads with a rate that is
// not a number; any other reserved value is read as a rate given.
TInflationRec ReadInflationRec(ByteReader& in);

} // namespace kelro
