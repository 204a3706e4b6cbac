#pragma once
// The common face of every schedule generator: how many rows it holds and how
// a caller gets copies of them. Each schedule keeps its own row type; the
// rows handed out belong to the caller.
#include <vector>

#include "engine/schedules/cash_flow_errors.h"

namespace kelro {

template <class Row>
class TAbstractSchedule {
public:
    using RowType = Row;
    using RowList = std::vector<Row>;

    virtual ~TAbstractSchedule() = default;

    // Row count - 1 (-1 when there are no rows).
    virtual int LastRowIndex() const = 0;
    // Clears *dest, then appends a copy of every row in order.
    // Raises 520 when dest is null.
    virtual void CopyTo(RowList* dest) const = 0;
    // Copies one row. Raises 519 when dst is null (and when src is null: there
    // is nothing to copy from).
    virtual void CopyRow(const Row* src, Row* dst) const = 0;

protected:
    static void CopyRows(const RowList& rows, RowList* dest)
    {
        if (dest == nullptr)
            RaiseCashFlowError(520);
        *dest = rows;
    }
    static void CopyOneRow(const Row* src, Row* dst)
    {
        if (dst == nullptr || src == nullptr)
            RaiseCashFlowError(519);
        *dst = *src;
    }
};

} // namespace kelro
