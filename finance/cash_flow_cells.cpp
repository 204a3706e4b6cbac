#include "finance/cash_flow_cells.h"

#include <algorithm>

namespace kelro {

TCashFlowCell* TCashFlowCells::At(int row, int half)
{
    if (row < 1 || row > Rows() || half < 0 || half > 1)
        return nullptr;
    return &rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(half)];
}

const TCashFlowCell* TCashFlowCells::At(int row, int half) const
{
    return const_cast<TCashFlowCells*>(this)->At(row, half);
}

void TCashFlowCells::Walk(int periods, TStDate initial, const Step& next)
{
    TStDate d = initial;
    const int last = std::min(periods, 2 * Rows());
    for (int k = 1; k <= last; ++k) {
        TCashFlowCell* c = Period(k);
        d = next(d);
        c->PeriodNumber = k;
        c->Date = d;
    }
}

void TCashFlowCells::Build(int rows, int periods, TStDate initial, const Step& next)
{
    rows_.assign(static_cast<size_t>(std::max(rows, 0)), {});
    Walk(periods, initial, next);
}

void TCashFlowCells::Resize(int rows, int periods, int remembered, TStDate initial, const Step& next)
{
    rows_.resize(static_cast<size_t>(std::max(rows, 0)));
    if (periods < remembered)
        return;
    Walk(periods, initial, next);
    const int last = std::min(periods, 2 * Rows());
    for (int k = std::max(remembered, 0) + 1; k <= last; ++k)
        Period(k)->Amount = 0;
}

void TCashFlowCells::ClearAmounts()
{
    for (auto& row : rows_)
        for (auto& c : row)
            c.Amount = 0;
}

TCashFlowList TCashFlowCells::Flows(int periods) const
{
    TCashFlowList flows;
    const int last = std::min(periods, 2 * Rows());
    flows.reserve(static_cast<size_t>(std::max(last, 0)));
    for (int k = 1; k <= last; ++k) {
        const TCashFlowCell* c = At((k - 1) / 2 + 1, (k - 1) % 2);
        flows.push_back({c->Date, c->Amount});
    }
    return flows;
}

} // namespace kelro
