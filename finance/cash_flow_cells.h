#pragma once
// The cells behind the cash-flow grid of the internal-rate-of-return and
// net-present-value windows: two periods a grid row, each with its number,
// date and amount. Period k (1-based) lives in data row (k - 1) / 2 + 1,
// left half when k is odd. The cells hold what the user typed; the
// window turns them into the buffer's cash-flow list before every action.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/dates/st_date.h"
#include "engine/tvm/cash_flow.h"

namespace kelro {

struct TCashFlowCell {
    int32_t PeriodNumber = 0; // 0: never numbered
    TStDate Date = 0;
    double Amount = 0;
};

class TCashFlowCells {
public:
    // The date one period after a date.
    using Step = std::function<TStDate(TStDate)>;

    // Grid rows, heading included, for a number of periods.
    static int RowLimitFor(int periods) { return periods / 2 + periods % 2 + 1; }

    bool Empty() const { return rows_.empty(); }
    int Rows() const { return static_cast<int>(rows_.size()); }
    // Data row (1-based) and half (0 left, 1 right); nullptr outside.
    TCashFlowCell* At(int row, int half);
    const TCashFlowCell* At(int row, int half) const;
    // Period k (1-based); nullptr outside the cells.
    TCashFlowCell* Period(int k) { return At((k - 1) / 2 + 1, (k - 1) % 2); }

    // Discards every cell.
    void Clear() { rows_.clear(); }
    // rows data rows of new cells; periods 1 .. periods numbered and dated
    // one step apart from the initial date, every amount 0.
    void Build(int rows, int periods, TStDate initial, const Step& next);
    // rows data rows, keeping the cells that remain (new ones are empty).
    // When periods >= remembered, every period up to periods is numbered
    // and dated anew and the amounts of periods above remembered become 0;
    // otherwise the remaining cells keep their dates and amounts.
    void Resize(int rows, int periods, int remembered, TStDate initial, const Step& next);
    // Every amount 0; numbers and dates stay.
    void ClearAmounts();
    // Periods 1 .. periods that the cells hold, in order, as flows.
    TCashFlowList Flows(int periods) const;

private:
    void Walk(int periods, TStDate initial, const Step& next);

    std::vector<std::array<TCashFlowCell, 2>> rows_;
};

} // namespace kelro
