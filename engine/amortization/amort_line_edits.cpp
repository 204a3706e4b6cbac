#include "engine/amortization/amort_line_edits.h"

#include <algorithm>
#include <cmath>

#include "engine/amortization/amort_flex_schd.h"
#include "engine/core/global_types.h"
#include "engine/core/text_format.h"
#include "engine/loans/loan_equations.h"

namespace kelro {

namespace {

bool Differ(double a, double b) { return std::fabs(a - b) >= 0.005; }
bool Zero(double money) { return std::fabs(money) < 0.005; }

// A rate (or accrual rate) the user set on lines[k], against the lines Calc
// makes: where it begins; the lines after it carry it on (once
// recalculated), or keep the loan's (while waiting for Recalc).
bool SetFromHere(const TFlexAmortRows& lines, size_t k, const TFlexAmortRows& made, double TFlexAmortRow::*field)
{
    const double v = lines[k].*field;
    const TFlexAmortRow* m = k < made.size() ? &made[k] : nullptr;
    const double calc = m ? m->*field : (k > 0 ? lines[k - 1].*field : v);
    if (std::fabs(v - calc) <= 1e-9)
        return false;
    if (k == 0 || k - 1 >= made.size())
        return true;
    const double before = lines[k - 1].*field;
    const bool beforeSet = std::fabs(before - made[k - 1].*field) > 1e-9;
    return !beforeSet || std::fabs(before - v) > 1e-9;
}

std::vector<TLineEditKind> AgainstCalc(const TFlexAmortRows& lines, size_t k, const TFlexAmortRows& made)
{
    std::vector<TLineEditKind> edits;
    const TFlexAmortRow& l = lines[k];
    const TFlexAmortRow* m = k < made.size() ? &made[k] : nullptr;
    const bool paymentLine = k > 0;
    if (paymentLine && Differ(l.ExtraPmt, m ? m->ExtraPmt : 0))
        edits.push_back(TLineEditKind::ExtraPayment);
    // Whether Calc solves the payment is what Calc makes, not what was last
    // done: a loan just opened or got has solved nothing.
    const bool lastLine = k + 1 == lines.size();
    const bool payoff = lastLine && k + 1 < made.size() && m && l.Pmt > m->Pmt;
    if (paymentLine && m && Differ(l.Pmt, m->Pmt) && (m->CalcPmt ? !l.CalcPmt : !lastLine || payoff))
        edits.push_back(Zero(l.Pmt) ? TLineEditKind::SkippedPayment : TLineEditKind::ChangedPayment);
    const bool rateSet = SetFromHere(lines, k, made, &TFlexAmortRow::Rate);
    if (rateSet)
        edits.push_back(TLineEditKind::RateChange);
    // An accrual rate that follows the rate was set with it.
    if (SetFromHere(lines, k, made, &TFlexAmortRow::AccrualRt) && !(rateSet && std::fabs(l.AccrualRt - l.Rate) <= 1e-9))
        edits.push_back(TLineEditKind::AccrualRateChange);
    if (paymentLine && Differ(l.Advance, m ? m->Advance : 0))
        edits.push_back(TLineEditKind::Advance);
    if (m && l.TransDate != m->TransDate)
        edits.push_back(TLineEditKind::Date);
    return edits;
}

std::vector<TLineEditKind> AgainstTheLoan(const TFlexAmortRows& lines, size_t k, const TLoanOfTheLines& loan)
{
    std::vector<TLineEditKind> edits;
    const TFlexAmortRow& l = lines[k];
    const bool paymentLine = l.TransNo > 0;
    // Prepaid Principal makes every line's extra payment itself.
    if (paymentLine && !Zero(l.ExtraPmt) && loan.Acceleration != laPrepaidPrincipal)
        edits.push_back(TLineEditKind::ExtraPayment);
    // Only level payments are changed (the other methods make every payment
    // themselves).
    const bool level = loan.Method == amNormal || loan.Method == amCanadian || loan.Method == amRule78;
    const bool halfMonthly = loan.Acceleration == laHalfMonthly;
    const int64_t interestOnly = int64_t(loan.InterestOnlyPeriods) * (halfMonthly ? 2 : 1);
    auto skipped = [](const TFlexAmortRow& x) { return x.TransNo > 0 && Zero(x.Pmt) && x.Interest >= 0.005; };
    const bool last = k + 1 >= lines.size() || lines[k + 1].TransNo <= l.TransNo;
    if (skipped(l)) {
        edits.push_back(TLineEditKind::SkippedPayment);
    } else if (level && paymentLine && !last && l.PmtNo > interestOnly) {
        const bool solved = PaymentSolvedIn(lines);
        const double payment = loan.Payment.ToDouble();
        const bool loanPayment = !Differ(l.Pmt, payment) ||
                                 (halfMonthly && !Differ(l.Pmt, HalfOfMonthlyPayment(loan.Payment).ToDouble()));
        const bool changed = solved ? !l.CalcPmt : l.TransNo > 1 && !loanPayment && !(k > 0 && skipped(lines[k - 1]));
        if (changed)
            edits.push_back(TLineEditKind::ChangedPayment);
    }
    if (paymentLine && l.RateChng)
        edits.push_back(TLineEditKind::RateChange);
    if (paymentLine && !Zero(l.Advance))
        edits.push_back(TLineEditKind::Advance);
    return edits;
}

} // namespace

std::vector<TLineEditKind> EditsOf(const TFlexAmortRows& lines, size_t k, const TLoanOfTheLines& loan)
{
    if (k >= lines.size())
        return {};
    return loan.Made ? AgainstCalc(lines, k, *loan.Made) : AgainstTheLoan(lines, k, loan);
}

std::string EditText(TLineEditKind kind, const TFlexAmortRow& line, const std::string& name)
{
    switch (kind) {
    case TLineEditKind::ExtraPayment: return "the extra payment of " + name;
    case TLineEditKind::ChangedPayment: return "the changed payment of " + FormatMoney(line.Pmt, 2) + " on " + name;
    case TLineEditKind::SkippedPayment: return "the skipped payment of " + name;
    case TLineEditKind::RateChange: return "the rate change of " + name;
    case TLineEditKind::AccrualRateChange: return "the accrual rate change of " + name;
    case TLineEditKind::Advance: return "the advance of " + name;
    case TLineEditKind::Date: return "the date of " + name;
    }
    return name;
}

std::vector<TNamedEdit> EditsOfLines(const TFlexAmortRows& lines, const TLoanOfTheLines& loan,
                                     const std::function<std::string(const TFlexAmortRow&, size_t)>& nameOf)
{
    std::vector<TNamedEdit> edits;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::vector<TLineEditKind> kinds = EditsOf(lines, k, loan);
        if (kinds.empty())
            continue;
        const std::string name = nameOf(lines[k], k);
        for (TLineEditKind kind : kinds) {
            TNamedEdit e{EditText(kind, lines[k], name), name};
            // Lines of several saves (a loan got without them) name a line
            // once.
            if (std::none_of(edits.begin(), edits.end(), [&](const TNamedEdit& x) { return x.What == e.What; }))
                edits.push_back(std::move(e));
        }
    }
    return edits;
}

namespace {

bool MakesExtraPayments(uint8_t method, uint8_t acceleration)
{
    return acceleration == laPrepaidPrincipal &&
           (method == amInterestOnly || method == amFixedPrincipal || method == amNoInterest);
}

// The edits of a line the method's recalculation takes.
struct TEditsTaken {
    bool Payment = true, ExtraPayment = true, Rate = true;
};

TEditsTaken EditsTakenBy(uint8_t method, uint8_t acceleration)
{
    const bool extra = !MakesExtraPayments(method, acceleration);
    switch (method) {
    case amInterestOnly:
    case amFixedPrincipal: return {false, extra, true};
    case amNoInterest: return {false, extra, false};
    case amRule78: return {false, false, false};
    default: return {};
    }
}

std::string EditRefusedText(uint8_t method, uint8_t acceleration, bool extraPayment)
{
    if (extraPayment && MakesExtraPayments(method, acceleration))
        return "Extra payments cannot be adjusted\r\rwhen Prepaid Principal is selected:\r\reach extra payment is "
               "the next period's principal.";
    switch (method) {
    case amInterestOnly:
        return "Payments cannot be adjusted\r\rwhen Interest Only is selected:\r\reach payment is the period's "
               "interest.";
    case amFixedPrincipal:
        return "Payments cannot be adjusted\r\rwhen Fixed Principal is selected:\r\reach payment is the fixed "
               "principal and the period's interest.";
    case amNoInterest:
        return "Payments and rates cannot be adjusted\r\rwhen No Interest is selected:\r\reach payment is the "
               "fixed principal.";
    default: return "Payments and rates cannot be adjusted\r\rwhen Rule-of-78s is selected";
    }
}

} // namespace

std::string EditRefusal(uint8_t method, uint8_t acceleration, bool payment, bool extraPayment, bool rate)
{
    const TEditsTaken taken = EditsTakenBy(method, acceleration);
    const bool paymentRefused = payment && !taken.Payment, rateRefused = rate && !taken.Rate;
    const bool extraRefused = extraPayment && !taken.ExtraPayment;
    if (!paymentRefused && !extraRefused && !rateRefused)
        return {};
    return EditRefusedText(method, acceleration, !paymentRefused && !rateRefused);
}

} // namespace kelro
