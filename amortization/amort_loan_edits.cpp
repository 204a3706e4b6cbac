#include "amortization/amort_loan_edits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <exception>
#include <memory>
#include <optional>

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

namespace {

// A copy of the loan as the buffer holds it (inputs, settings, choices and
// the codes of the last calculation), without its lines: a calculation on
// it changes nothing of the window's.
std::unique_ptr<TbufFlexAmort> CopyOfTheLoan(const TbufFlexAmort& b, const TLoanSettings& settings)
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
    return copy;
}

// What a calculation of the loan gives: every line and figure that is
// shown, saved, copied, printed or disclosed, or why it failed.
struct TOutcome {
    std::string Failure;
    TFlexAmortRows Lines;
    double Amount = 0, Payment = 0;
    float Rate = 0;
    uint16_t Periods = 0;
    int64_t Figures[13] = {};
    int32_t Counts[7] = {};
    double Fraction = 0;
    double Financed = 0, TotalOfPayments = 0;
    long double Apr = 0;
    std::string AprFailure;

    bool operator==(const TOutcome&) const = default;
};

TOutcome Outcome(TbufFlexAmort& c, bool recalculate, const TFlexAmortRows& lines)
{
    TOutcome o;
    try {
        if (recalculate) {
            c.Lines = lines;
            c.Recalculate();
        } else {
            c.Lines.clear();
            c.Calculate();
        }
    } catch (const std::exception& e) {
        o.Failure = e.what();
        return o;
    }
    o.Lines = c.Lines;
    o.Amount = c.Rec.Amount;
    o.Payment = c.Rec.Payment;
    o.Rate = c.Rec.Rate;
    o.Periods = c.Rec.Periods;
    const Currency figures[] = {c.LevelPayment,   c.FirstPayment,  c.LastPayment,    c.TotalPayments, c.TotalPrincipal,
                                c.TotalInterest,  c.FinalInterest, c.FinalPrincipal, c.FinalPayment,  c.PointsAmount,
                                c.OddDaysInterest};
    for (size_t i = 0; i < std::size(figures); ++i)
        o.Figures[i] = figures[i].Raw();
    const int32_t counts[] = {c.LastPaymentDate,       c.LastPaymentNumber,  c.OddDays, c.PeriodsToFirstPayment,
                              c.DaysToFirstPayment,    c.LoanDays,           c.SolvedUnknown};
    for (size_t i = 0; i < std::size(counts); ++i)
        o.Counts[i] = counts[i];
    o.Fraction = c.FractionToFirstPayment;
    o.Financed = c.AmountFinanced();
    o.TotalOfPayments = c.TotalOfPayments();
    try {
        c.CalculateAPR();
        o.Apr = c.APR;
    } catch (const std::exception& e) {
        o.AprFailure = e.what();
    }
    return o;
}

std::string LineName(const TFlexAmortRow& line)
{
    std::string name = line.PmtNoYr.str();
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    return name.empty() ? std::to_string(line.TransNo) : name;
}

} // namespace

bool SettingsMoveFigures(const TbufFlexAmort& b, const TLoanSettings& from, const TLoanSettings& to)
{
    if (from == to)
        return false;
    const std::unique_ptr<TbufFlexAmort> before = CopyOfTheLoan(b, from);
    const std::unique_ptr<TbufFlexAmort> after = CopyOfTheLoan(b, to);
    // What Calc builds from the inputs.
    if (!(Outcome(*before, false, {}) == Outcome(*after, false, {})))
        return true;
    if (b.Lines.empty())
        return false;
    // The lines on show, with whatever edits they hold, as Recalc builds
    // them; each copy starts from the codes of the last calculation again.
    const std::unique_ptr<TbufFlexAmort> before2 = CopyOfTheLoan(b, from);
    const std::unique_ptr<TbufFlexAmort> after2 = CopyOfTheLoan(b, to);
    return !(Outcome(*before2, true, b.Lines) == Outcome(*after2, true, b.Lines));
}

std::vector<TLineEdit> LineEditsCalcDrops(const TbufFlexAmort& b, const TFlexAmortRows& lines)
{
    if (lines.empty())
        return {};
    // The lines the next Calc makes of the loan as it stands.
    const std::unique_ptr<TbufFlexAmort> copy = CopyOfTheLoan(b, TLoanSettings::Of(b));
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

} // namespace kelro
