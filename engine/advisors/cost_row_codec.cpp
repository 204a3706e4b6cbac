#include "engine/advisors/cost_row_codec.h"

namespace kelro {

void WriteCostRow(ByteWriter& out, const TCostRow& row)
{
    out.ShortString(row.Description, CostDescriptionCapacity);
    out.F64(row.Amount);
}

TCostRow ReadCostRow(ByteReader& in)
{
    TCostRow row;
    row.Description = in.ShortString(CostDescriptionCapacity);
    row.Amount = in.FiniteF64();
    return row;
}

} // namespace kelro
