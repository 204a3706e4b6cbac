#include "amortization/amort_loan_edits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <exception>
#include <memory>
#include <optional>

#include "engine/amortization/amort_line_notes.h"
#include "engine/loans/loan_equations.h"

namespace kelro {

TLoanSettings TLoanSettings::Of(const TbufFlexAmort& b)
{
    TLoanSettings s;
    s.RateBasis = b.RateBasis;
    s.Acceleration = b.Acceleration;
    s.PointsPaidHow = b.PointsPaidHow;
    s.TwiceMonthlyRule = b.TwiceMonthlyRule;
    s.WeekendAdjust = b.WeekendAdjust;
    s.LastPeriodAdjust = b.LastPeriodAdjust;
    s.LastDayOfMonth = b.LastDayOfMonth;
    s.OddDaysPaidWhen = b.OddDaysPaidWhen;
    s.OddDaysCalc = b.OddDaysCalc;
    s.ShortPeriodPaidHow = b.ShortPeriodPaidHow;
    s.ShortPeriodCalc = b.ShortPeriodCalc;
    s.USRule = b.USRule;
    return s;
}

void TLoanSettings::PutInto(TbufFlexAmort& b) const
{
    b.RateBasis = RateBasis;
    b.Acceleration = Acceleration;
    b.PointsPaidHow = PointsPaidHow;
    b.TwiceMonthlyRule = TwiceMonthlyRule;
    b.WeekendAdjust = WeekendAdjust;
    b.LastPeriodAdjust = LastPeriodAdjust;
    b.LastDayOfMonth = LastDayOfMonth;
    b.OddDaysPaidWhen = OddDaysPaidWhen;
    b.OddDaysCalc = OddDaysCalc;
    b.ShortPeriodPaidHow = ShortPeriodPaidHow;
    b.ShortPeriodCalc = ShortPeriodCalc;
    b.USRule = USRule;
}

std::unique_ptr<TbufFlexAmort> CopyOfTheLoan(const TbufFlexAmort& b, const TLoanSettings& settings, bool solveAgain)
{
    auto copy = std::make_unique<TbufFlexAmort>();
    TbufFlexAmort& c = *copy;
    c.Rec = b.Rec;
    settings.PutInto(c);
    c.ForcePayment = b.ForcePayment;
    c.OptimizePayments = b.OptimizePayments;
    c.RecalcAfterZeroPmt = b.RecalcAfterZeroPmt;
    c.YearEnding = b.YearEnding;
    c.InterestOnlyPeriods = b.InterestOnlyPeriods;
    c.OneTimeFees = b.OneTimeFees;
    c.BalloonPeriod = b.BalloonPeriod;
    c.BalloonAmount = b.BalloonAmount;
    c.PaymentFrequency = b.PaymentFrequency;
    c.CompoundingCode = b.CompoundingCode;
    c.MethodCode = b.MethodCode;
    c.Advance = b.Advance;
    c.SolvedUnknown = b.SolvedUnknown;
    // An Interest Only payment the last calculation solved is solved again
    // by the next one (only a payment the user typed is theirs); the copy
    // does not know it was solved, so it is given as the unknown.
    if (b.MethodCode == amInterestOnly && b.SolvedUnknown == TbufFlexAmort::suPayment)
        c.Rec.Payment = 0;
    if (solveAgain) {
        switch (b.SolvedUnknown) {
        case TbufFlexAmort::suAmount: c.Rec.Amount = 0; break;
        case TbufFlexAmort::suPeriods: c.Rec.Periods = 0; break;
        case TbufFlexAmort::suRate: c.Rec.Rate = 0; break;
        case TbufFlexAmort::suPayment: c.Rec.Payment = 0; break;
        default: break;
        }
    }
    return copy;
}

namespace {

// What a calculation leaves in a buffer besides its lines: every figure that
// is shown, saved, copied, printed or disclosed (the amount financed, the
// total of payments and the APR are the lines' own, with the day of the
// month the APR counts the payments on), or why it failed.
struct TFigures {
    std::string Failure;
    double Amount = 0, Payment = 0;
    float Rate = 0;
    uint16_t Periods = 0;
    int64_t Money[11] = {};
    int32_t Counts[7] = {};
    double Fraction = 0;
    int SeriesDay = 0;

    bool operator==(const TFigures&) const = default;
};

// The frequency the lines are paid at (Half Monthly pays every two weeks).
uint8_t LinesFrequency(const TbufFlexAmort& c)
{
    return c.Lines.size() > 1 ? c.Lines[1].PmtFreq : c.PaymentFrequency;
}

TFigures FiguresOf(const TbufFlexAmort& c)
{
    TFigures f;
    f.Amount = c.Rec.Amount;
    f.Payment = c.Rec.Payment;
    f.Rate = c.Rec.Rate;
    f.Periods = c.Rec.Periods;
    const Currency money[] = {c.LevelPayment,  c.FirstPayment,  c.LastPayment,    c.TotalPayments,
                              c.TotalPrincipal, c.TotalInterest, c.FinalInterest, c.FinalPrincipal,
                              c.FinalPayment,   c.PointsAmount,  c.OddDaysInterest};
    for (size_t i = 0; i < std::size(money); ++i)
        f.Money[i] = money[i].Raw();
    const int32_t counts[] = {c.LastPaymentDate,    c.LastPaymentNumber, c.OddDays,      c.PeriodsToFirstPayment,
                              c.DaysToFirstPayment, c.LoanDays,          c.SolvedUnknown};
    for (size_t i = 0; i < std::size(counts); ++i)
        f.Counts[i] = counts[i];
    f.Fraction = c.FractionToFirstPayment;
    f.SeriesDay = c.AprSeriesDay(LinesFrequency(c));
    return f;
}

// A calculation of the copy: Calc from its inputs, or Recalc of the lines
// given; the figures it leaves, its lines in c.Lines.
TFigures Run(TbufFlexAmort& c, const TFlexAmortRows* recalculate)
{
    try {
        if (recalculate) {
            c.Lines = *recalculate;
            c.Recalculate();
        } else {
            c.Lines.clear();
            c.Calculate();
        }
    } catch (const std::exception& e) {
        TFigures failed;
        failed.Failure = e.what();
        c.Lines.clear();
        return failed;
    }
    return FiguresOf(c);
}

// The two calculations give the same lines and figures.
bool Same(const TbufFlexAmort& a, const TFigures& fa, const TbufFlexAmort& b, const TFigures& fb)
{
    return fa == fb && a.Lines == b.Lines;
}

std::string LineName(const TFlexAmortRow& line)
{
    std::string name = line.PmtNoYr.str();
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    return name.empty() ? std::to_string(line.TransNo) : name;
}

} // namespace

bool SettingsMoveFigures(const TbufFlexAmort& b, const TLoanSettings& from, const TLoanSettings& to,
                         TLinesOnShow shown)
{
    if (from == to)
        return false;
    // The lines on show as Calc made them are the loan's calculation under
    // `from`: one Calc under `to` that solves what that one solved tells.
    const std::unique_ptr<TbufFlexAmort> after = CopyOfTheLoan(b, to, true);
    const TFigures afterFigures = Run(*after, nullptr);
    if (afterFigures.Failure.empty() && Same(*after, afterFigures, b, FiguresOf(b)))
        return false;
    if (shown == TLinesOnShow::Calculation)
        return true;
    // Lines that hold edits differ from any Calc: what Calc makes under the
    // one and the other, then what Recalc makes of the lines, each from the
    // codes of the last calculation again. (Lines recalculated once are not
    // always what a second Recalc makes of them: a payment solved again
    // after a skipped one is solved from the lines as they are then.)
    const std::unique_ptr<TbufFlexAmort> before = CopyOfTheLoan(b, from, true);
    if (!Same(*before, Run(*before, nullptr), *after, afterFigures))
        return true;
    if (b.Lines.empty())
        return false;
    const std::unique_ptr<TbufFlexAmort> recalcAfter = CopyOfTheLoan(b, to);
    const TFigures recalculated = Run(*recalcAfter, &b.Lines);
    const std::unique_ptr<TbufFlexAmort> recalcBefore = CopyOfTheLoan(b, from);
    const TFigures recalculatedBefore = Run(*recalcBefore, &b.Lines);
    return !Same(*recalcAfter, recalculated, *recalcBefore, recalculatedBefore);
}

std::vector<TLineEdit> LineEditsCalcDrops(const TbufFlexAmort& b, const TFlexAmortRows& lines)
{
    if (lines.empty())
        return {};
    // The lines the next Calc makes of the loan as it stands.
    const std::unique_ptr<TbufFlexAmort> copy = CopyOfTheLoan(b, TLoanSettings::Of(b), false);
    TFlexAmortRows madeLines;
    try {
        copy->Calculate(madeLines);
    } catch (const std::exception&) {
        madeLines.clear();
    }
    TLoanOfTheLines loan;
    loan.Made = &madeLines;
    return EditsOfLines(lines, loan, [](const TFlexAmortRow& line, size_t) { return LineName(line); });
}

std::vector<std::string> NotesCalcDrops(const TbufFlexAmort& b, const TFlexAmortRows& noted, bool recalculate)
{
    if (!AnyNotes(noted))
        return {};
    const std::unique_ptr<TbufFlexAmort> copy = CopyOfTheLoan(b, TLoanSettings::Of(b), false);
    TFlexAmortRows made;
    try {
        if (recalculate) {
            made = noted;
            copy->Recalculate(made);
        } else {
            copy->Calculate(made);
        }
    } catch (const std::exception&) {
        return {};
    }
    std::vector<std::string> gone;
    for (size_t k : NotesWithoutLine(noted, made)) {
        const TFlexAmortRow& line = noted[k];
        std::string notes;
        for (const std::string& note : NotesOf(line))
            notes += (notes.empty() ? "" : ", ") + note;
        gone.push_back(LineName(line) + " (" + AmortDateText(line.TransDate) + "): " + notes);
    }
    return gone;
}

std::string NotesGoQuestion(const TbufFlexAmort& b, const TFlexAmortRows& noted, bool recalculate)
{
    const std::vector<std::string> gone = NotesCalcDrops(b, noted, recalculate);
    if (gone.empty())
        return {};
    // As many as a box shows.
    constexpr size_t most = 8;
    std::string lines;
    for (size_t i = 0; i < gone.size() && i < most; ++i)
        lines += "\r" + gone[i];
    if (gone.size() > most)
        lines += "\rand " + std::to_string(gone.size() - most) + " more lines";
    if (recalculate)
        return "Recalc ends the schedule before these lines, and their notes go with them:" + lines +
               "\r\rRecalc anyway?\r\rNo keeps them: Undo takes the last edit back.";
    return "The schedule Calc builds has no line of the number and date of these lines, and their notes go with "
           "them:" +
           lines + "\r\rCalc anyway?\r\rNo keeps them: Undo brings the schedule back with its notes.";
}

} // namespace kelro
