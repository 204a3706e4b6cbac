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

bool Differ(double a, double b) { return std::fabs(a - b) >= 0.005; }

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
    std::vector<TLineEdit> edits;
    if (lines.empty())
        return edits;
    // The lines the next Calc makes of the loan as it stands.
    const std::unique_ptr<TbufFlexAmort> copy = CopyOfTheLoan(b, TLoanSettings::Of(b));
    TFlexAmortRows madeLines;
    try {
        copy->Calculate(madeLines);
    } catch (const std::exception&) {
        madeLines.clear();
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        const TFlexAmortRow& l = lines[k];
        const TFlexAmortRow* m = k < madeLines.size() ? &madeLines[k] : nullptr;
        const std::string name = LineName(l);
        auto add = [&](const char* what) { edits.push_back({std::string(what) + name, name}); };
        if (k > 0 && Differ(l.ExtraPmt, m ? m->ExtraPmt : 0))
            add("the extra payment of ");
        // A payment the user set: where Calc solves the payment, one whose
        // mark the user took off; where the payment is given, any payment
        // other than Calc's but the last, which pays off what is left, unless
        // it ends the loan before Calc's last line paying more than Calc's
        // line does (a payoff; an earlier end after extra payments pays
        // less). Whether Calc solves it is what Calc makes, not what the
        // buffer last did: a loan just opened or got has solved nothing.
        const bool lastLine = k + 1 == lines.size();
        const bool payoff = lastLine && k + 1 < madeLines.size() && m && l.Pmt > m->Pmt;
        if (k > 0 && m && Differ(l.Pmt, m->Pmt) && (m->CalcPmt ? !l.CalcPmt : !lastLine || payoff))
            add("the payment of ");
        // A rate (or accrual rate) the user set, where it begins: the lines
        // after it carry it on (once recalculated), or keep the loan's (while
        // waiting for Recalc).
        auto setFromHere = [&](double TFlexAmortRow::*field) {
            const double v = l.*field;
            const double made = m ? m->*field : (k > 0 ? lines[k - 1].*field : v);
            if (std::fabs(v - made) <= 1e-9)
                return false;
            if (k == 0 || k - 1 >= madeLines.size())
                return true;
            const double before = lines[k - 1].*field;
            const bool beforeSet = std::fabs(before - madeLines[k - 1].*field) > 1e-9;
            return !beforeSet || std::fabs(before - v) > 1e-9;
        };
        const bool rateSet = setFromHere(&TFlexAmortRow::Rate);
        if (rateSet)
            add("the rate change of ");
        // An accrual rate that follows the rate was set with it.
        if (setFromHere(&TFlexAmortRow::AccrualRt) && !(rateSet && std::fabs(l.AccrualRt - l.Rate) <= 1e-9))
            add("the accrual rate change of ");
        if (k > 0 && Differ(l.Advance, m ? m->Advance : 0))
            add("the advance of ");
        if (m && l.TransDate != m->TransDate)
            add("the date of ");
    }
    return edits;
}

std::string JoinEdits(const std::vector<std::string>& items, size_t most)
{
    if (items.empty())
        return {};
    const size_t shown = std::min(items.size(), most);
    const size_t more = items.size() - shown;
    std::string text = items.front();
    for (size_t i = 1; i < shown; ++i)
        text += (i + 1 == shown && more == 0 ? " and " : ", ") + items[i];
    if (more > 0)
        text += " and " + std::to_string(more) + " more";
    return text;
}

} // namespace kelro
