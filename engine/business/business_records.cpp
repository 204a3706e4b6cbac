#include "engine/business/business_records.h"

#include <cmath>
#include <limits>

namespace kelro {

void WriteItemRec(ByteWriter& out, const TItemRec& item)
{
    out.I32(item.RowNumber);
    out.ShortString(item.Description, ItemDescriptionChars);
    out.I32(item.Quantity);
    out.Zeros(4);
    out.F64(item.UnitCost);
    out.F64(item.UnitPrice);
    out.F64(item.TotalCost);
    out.F64(item.TotalPrice);
}

TItemRec ReadItemRec(ByteReader& in)
{
    if (in.Remaining() < ItemRecSize)
        throw EBinaryFormat("an item row is cut short");
    TItemRec item;
    item.RowNumber = in.I32();
    item.Description = in.ShortString(ItemDescriptionChars);
    item.Quantity = in.I32();
    in.Skip(4);
    item.UnitCost = in.FiniteF64();
    item.UnitPrice = in.FiniteF64();
    item.TotalCost = in.FiniteF64();
    item.TotalPrice = in.FiniteF64();
    return item;
}

void WriteInflationRec(ByteWriter& out, const TInflationRec& row)
{
    const bool noRate = std::isnan(row.Rate);
    out.I32(row.Year);
    out.I32(noRate ? 1 : 0);
    out.F64(noRate ? 0.0 : row.Rate);
}

TInflationRec ReadInflationRec(ByteReader& in)
{
    if (in.Remaining() < InflationRecSize)
        throw EBinaryFormat("a year row is cut short");
    TInflationRec row;
    row.Year = in.I32();
    const bool noRate = in.I32() == 1;
    row.Rate = in.FiniteF64();
    if (noRate)
        row.Rate = std::numeric_limits<double>::quiet_NaN();
    return row;
}

} // namespace kelro
