#pragma once
// Dated cash flows of the internal-rate-of-return and net-present-value
// calculators (and the APR flows of the amortization schedule): node 0 holds
// the initial date and amount, node k period k. Amounts are negative for
// money paid out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/binary_io.h"
#include "engine/dates/st_date.h"

namespace kelro {

struct TCashFlowNode {
    TStDate Date = 0;
    double Amount = 0;
};

using TCashFlowList = std::vector<TCashFlowNode>;

// On disk a node is 16 bytes: date (4), 4 reserved bytes written as 0, amount (8).
constexpr size_t CashFlowNodeSize = 16;

void WriteCashFlowNode(ByteWriter& out, const TCashFlowNode& node);
// Throws EBinaryFormat on short input or an amount that is not finite.
TCashFlowNode ReadCashFlowNode(ByteReader& in);

} // namespace kelro
