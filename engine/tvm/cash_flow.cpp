#include "engine/tvm/cash_flow.h"

namespace kelro {

void WriteCashFlowNode(ByteWriter& out, const TCashFlowNode& node)
{
    out.I32(node.Date);
    out.Zeros(4);
    out.F64(node.Amount);
}

TCashFlowNode ReadCashFlowNode(ByteReader& in)
{
    TCashFlowNode node;
    node.Date = in.I32();
    in.Skip(4);
    node.Amount = in.FiniteF64();
    return node;
}

} // namespace kelro
