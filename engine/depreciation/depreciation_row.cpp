#include "engine/depreciation/depreciation_row.h"

#include <algorithm>

#include "engine/core/binary_io.h"

namespace kelro {

std::array<uint8_t, TDepreciationRow::RecordSize> TDepreciationRow::Encode() const
{
    ByteWriter w(RecordSize);
    w.ShortString(YearLabel, YearLabelCapacity);
    w.PadTo(8);
    w.F64(Depreciation);
    w.F64(BookValue);
    w.PadTo(RecordSize);
    std::array<uint8_t, RecordSize> out{};
    std::copy(w.Data().begin(), w.Data().end(), out.begin());
    return out;
}

TDepreciationRow TDepreciationRow::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() != RecordSize)
        throw EBinaryFormat("depreciation row of " + std::to_string(bytes.size()) + " bytes where " +
                            std::to_string(RecordSize) + " are expected");
    ByteReader r(bytes);
    TDepreciationRow row;
    row.YearLabel = r.ShortString(YearLabelCapacity);
    r.Seek(8);
    row.Depreciation = r.FiniteF64();
    row.BookValue = r.FiniteF64();
    return row;
}

} // namespace kelro
