#include "finance/cash_flow_grid_buffer.h"

#include <algorithm>

#include "engine/core/finance_errors.h"
#include "engine/core/text_format.h"

namespace kelro {

namespace {

// Width of one column group of the flow table, in inches.
constexpr double kGroupWidth = 1.8;

} // namespace

TCashFlowGridBuffer::TCashFlowGridBuffer(std::string baseTitle) : TCalcBuffer(std::move(baseTitle)) {}

void TCashFlowGridBuffer::AddCashFlow(bool clear, TStDate date, double amount)
{
    if (clear)
        list_.clear();
    list_.push_back({date, amount});
}

TStDate TCashFlowGridBuffer::GetDate(int index) const
{
    if (index < 0 || index >= Count())
        RaiseFinanceError(414);
    return list_[static_cast<size_t>(index)].Date;
}

double TCashFlowGridBuffer::GetAmount(int index) const
{
    if (index < 0 || index >= Count())
        RaiseFinanceError(414);
    return list_[static_cast<size_t>(index)].Amount;
}

void TCashFlowGridBuffer::RefuseFile(const std::string&) { RaiseFinanceError(412); }

void TCashFlowGridBuffer::NegateWithoutOutflow(double& initial)
{
    NegativeFound = std::any_of(list_.begin(), list_.end(), [](const TCashFlowNode& n) { return n.Amount < 0; });
    if (NegativeFound)
        return;
    initial = -initial;
    if (!list_.empty())
        list_.front().Amount = -list_.front().Amount;
}

void TCashFlowGridBuffer::PrintCashFlowTable(TReport& report, int count, const std::string& dateMask) const
{
    const int n = std::max(count, 1);
    // Lines for one column group; a page with hardly any room left still
    // gets one line a group rather than a division by nothing.
    const int lines = std::max(1, report.LinesLeft() - 5);
    int groups = 1;
    int rows = 0;
    double margin = 0.2;
    if (n < lines) {
        rows = n + 1;
        margin = 0.4;
    } else if (n == lines) {
        rows = lines;
    } else {
        groups = std::min((n + lines - 1) / lines, 3);
        rows = (n + groups - 1) / groups;
    }
    // A group is a date of 11 characters, a blank and an amount of 16, in
    // the report font (fixed pitch: 0.6 of the size wide); the date starts
    // the group and the amount ends it, so the two never run into each
    // other, and the groups share the rest of the line evenly.
    const double character = 0.6 * report.Font().Size / 72.0;
    const double width = std::max(kGroupWidth, 28 * character);
    const double spacing = std::max(0.1, (report.PageWidth() - margin - groups * width) / (groups + 1));
    auto groupX = [&](int g) { return spacing + (spacing + width) * g; };
    auto heading = [&] {
        report.SetBold(true);
        for (int g = 0; g < groups; ++g) {
            report.PrintLeft("Date", groupX(g));
            report.PrintRight("Amount", groupX(g) + width);
        }
        report.SetBold(false);
        report.NewLine();
    };

    report.NewLine();
    report.NewLine();
    heading();
    const int last = std::min(n, Count());
    int line = 0;
    for (int k = 1; k < last;) {
        for (int g = 0; g < groups && k < last; ++g, ++k) {
            const TCashFlowNode& node = list_[static_cast<size_t>(k)];
            report.PrintLeft(DateThroughMask(node.Date, dateMask), groupX(g));
            report.PrintRight(Format("%.2m", {node.Amount}), groupX(g) + width);
        }
        report.NewLine();
        ++line;
        if (k < last && report.LinesLeft() <= 3) {
            report.NewPage();
            for (int i = 0; i < 6; ++i)
                report.NewLine();
            if (line != rows)
                heading();
        }
    }
}

void TCashFlowGridBuffer::WriteNodes(ByteWriter& out, int periods, TStDate initialDate, double initialAmount) const
{
    const size_t count = static_cast<size_t>(std::max(periods, 0)) + 1;
    for (size_t k = 0; k < count; ++k) {
        if (k < list_.size())
            WriteCashFlowNode(out, list_[k]);
        else
            WriteCashFlowNode(out, {initialDate, k == 0 ? initialAmount : 0.0});
    }
}

TCashFlowList TCashFlowGridBuffer::ReadNodes(ByteReader& in, int count)
{
    TCashFlowList nodes;
    nodes.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const TCashFlowNode node = ReadCashFlowNode(in);
        if (node.Date != BadDate && !IsValidStDate(node.Date))
            throw EBinaryFormat("cash flow " + std::to_string(k) + " is dated outside the calendar");
        nodes.push_back(node);
    }
    return nodes;
}

} // namespace kelro
