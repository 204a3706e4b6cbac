// Recalculation of the dated amortization schedule from rows the user edited
// (extra payments, rate changes, payment changes, skipped payments): the part
// every schedule kind shares. Each kind's own is beside it in
// amort_flex_methods.cpp.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/amortization/amort_flex_schd.h"

namespace kelro {

namespace {

Currency Money(long double value) { return Currency::FromDouble(value); }

// A row as the schedule's grid labels it ("5/01"), or by its place.
std::string RowName(const TFlexAmortRow& row, size_t index)
{
    std::string label = row.PmtNoYr.str();
    label.erase(label.find_last_not_of(' ') + 1);
    label.erase(0, std::min(label.size(), label.find_first_not_of(' ')));
    return label.empty() ? std::to_string(index + 1) : label;
}

} // namespace

void TschFlexAmort::LoadTransactions(const TFlexAmortRows* rows)
{
    if (rows == &rows_) {
        // The rows given are about to be rebuilt: their notes are read from
        // a copy.
        const TFlexAmortRows given = rows_;
        LoadEditedRows(&given);
        KeepNotesOf(given);
        return;
    }
    LoadEditedRows(rows);
    KeepNotesOf(*rows);
}

void TschFlexAmort::KeepNotesOf(const TFlexAmortRows& given)
{
    const size_t kept = std::min(given.size(), rows_.size());
    for (size_t k = 0; k < kept; ++k)
        rows_[k].Notes() = given[k].Notes();
}

void TschFlexAmort::ReplaceRows(const TFlexAmortRows* rows)
{
    if (rows == nullptr)
        RaiseScheduleError(220);
    if (rows == &rows_)
        return;
    // The rows keep their own labels.
    rows_ = *rows;
    unlabelledFrom_ = static_cast<std::size_t>(-1);
}

void TschFlexAmort::BeginLoad(const TFlexAmortRows* rows)
{
    if (rows == nullptr)
        RaiseScheduleError(229);
    // Rows come back from case files and the loan database: refuse, before
    // anything changes, dates that do not exist, run backwards or lie further
    // apart than a row's 16-bit day count holds, and figures that are not
    // numbers.
    for (size_t k = 0; k < rows->size(); ++k) {
        const TFlexAmortRow& r = (*rows)[k];
        const int64_t gap = k > 0 ? static_cast<int64_t>(r.TransDate) - (*rows)[k - 1].TransDate : 0;
        std::string found;
        if (!IsValidStDate(r.TransDate))
            found = " has no date";
        else if (gap < 0)
            found = " is dated before the line above it";
        else if (gap > std::numeric_limits<int16_t>::max())
            found = " is dated more than " + std::to_string(std::numeric_limits<int16_t>::max()) +
                    " days after the line above it";
        else if (!std::isfinite(r.Pmt) || !std::isfinite(r.ExtraPmt) || !std::isfinite(r.Rate) ||
                 !std::isfinite(r.AccrualRt) || !std::isfinite(r.PrinBal) || !std::isfinite(r.Principal))
            found = " holds a figure that is not a number";
        if (!found.empty())
            // The code's own text says nothing a user can act on.
            throw EScheduleException(ScheduleInputOutOfRange,
                                     "Schedule line " + RowName(r, k) + found +
                                         ": the lines cannot be recalculated.\r\rPress Calc to build the "
                                         "schedule anew from the loan's figures.");
    }
    CheckCountsWithinTerm();
    // The same loan Calculate built.
    TermsOfTheRows();
    LastAdjustment = Currency();
    PrepareBuild();
    ResetStepping();
    ReplaceRows(rows);
    // The recalculation starts at row 1 from row 0's running totals, which
    // are row 0's own figures (points and odd-days interest paid at
    // origination). Rows read back from the loan database come without
    // running totals: without this every later total would leave row 0 out.
    if (!rows_.empty()) {
        TFlexAmortRow& o = rows_.front();
        o.RunPmt = o.Pmt;
        o.RunExtra = o.ExtraPmt;
        o.RunPrincipal = o.Principal;
        o.RunInterest = o.Interest;
    }
}

double TschFlexAmort::FirstRowCharges(const TFlexAmortRow& o)
{
    // The odd-days interest of the first build, on the opening balance before
    // any of it was amortized into the balance.
    TFlexAmortRow opening = o;
    opening.PrinBal = Amount.ToDouble();
    if (PointsPaidHow == ppFinanced)
        opening.PrinBal += PointsAmount.ToDouble();
    OddDaysInterest = Money(OddDaysInterestOf(opening));
    OddDaysForFirst = OddDaysPaidWhen == opWithFirst ? OddDaysInterest : Currency();
    double charges = OddDaysForFirst.ToDouble();
    if (PointsAmount > Currency() && PointsPaidHow == ppWithFirst)
        charges += PointsAmount.ToDouble();
    return charges;
}

size_t TschFlexAmort::KeepOwnFigureRows()
{
    size_t from = 1;
    while (from < rows_.size() && HasOwnFigures(rows_[from]) && HasOwnFigures(rows_[from - 1]))
        ++from;
    if (from == 1 || rows_.size() < 2) {
        SetFirstPeriod(rows_[0]);
        return 1;
    }
    // The first period's figures (odd days, its fraction) without changing
    // what the origination row holds.
    TFlexAmortRow origination = rows_[0];
    SetFirstPeriod(origination);
    if (PointsAmount > Currency()) {
        const double points = PointsAmount.ToDouble();
        TFlexAmortRow& o = rows_[0];
        TFlexAmortRow& f = rows_[1];
        if (PointsPaidHow == ppWithOrigination && std::fabs(o.Pmt) < 0.005) {
            o.Interest += points;
            o.Pmt += points;
        } else if (PointsPaidHow == ppWithFirst && std::fabs(f.Pmt - Payment.ToDouble()) < 0.005) {
            f.Interest += points;
            f.Pmt += points;
        }
    }
    TFlexAmortRow& o = rows_[0];
    o.RunPmt = o.Pmt;
    o.RunExtra = o.ExtraPmt;
    o.RunPrincipal = o.Principal;
    o.RunInterest = o.Interest;
    o.RunAccrued = 0;
    for (size_t k = 1; k < from; ++k) {
        RunTotals(rows_[k - 1], rows_[k]);
        rows_[k].RunAccrued = 0;
    }
    return from;
}

void TschFlexAmort::RecalculateRows(const std::function<void(size_t, const TFlexAmortRow*)>& recompute,
                                    bool stopAtTerm, size_t from)
{
    size_t i = std::max<size_t>(from, 1);
    // Every row kept: the last is only looked at, for rows to append.
    bool keep = false;
    if (i >= rows_.size()) {
        i = rows_.size() - 1;
        keep = true;
    }
    for (;;) {
        const bool incomingNext = i + 1 < rows_.size();
        if (!keep) {
            recompute(i, incomingNext ? &rows_[i + 1] : nullptr);
            WorkedOutHere(rows_[i]);
        }
        keep = false;
        const TFlexAmortRow& r = rows_[i];
        // Balances are whole cents: what is left below half a cent is the
        // doubles' rounding (rows read back from the loan database hold
        // their cents exactly, rows worked out here a trace more or less),
        // not a balance a row is owed for.
        const bool unpaid = r.PrinBal >= 0.005;
        const bool atTerm = stopAtTerm && r.TransNo == Term;
        if (!incomingNext && unpaid && !atTerm && static_cast<int64_t>(Term) >= static_cast<int64_t>(i) + 1) {
            TFlexAmortRow next = NewRow();
            next.Pmt = r.Pmt;
            next.CalcPmt = r.CalcPmt;
            next.Rate = r.Rate;
            next.AccrualRt = r.AccrualRt;
            // Past the last date a schedule may reach, it simply ends.
            if (!NextRow(r, next))
                break;
            unlabelledFrom_ = std::min(unlabelledFrom_, rows_.size());
            rows_.push_back(std::move(next));
        }
        if (i + 1 >= rows_.size() || !unpaid || atTerm)
            break;
        ++i;
    }
    rows_.resize(i + 1);
}

} // namespace kelro
