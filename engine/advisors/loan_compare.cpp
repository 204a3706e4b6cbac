#include "engine/advisors/loan_compare.h"

#include "engine/core/round_to.h"

#include <algorithm>

#include "engine/core/global_types.h"
#include "engine/core/text_format.h"
#include "engine/core/word_wrap.h"

namespace kelro {

namespace {

std::string Cur(double value) { return FormatMoney(value, 2); }

std::string FrequencyName(uint8_t code) { return std::string(CompoundingNames[code]); }

std::string PointsSentence(uint8_t pointsPaidHow)
{
    if (pointsPaidHow == PointsAmortized)
        return " in points is being paid off as part of the regular payment since the points are being amortized "
               "in addition to the original principal amount. The previous interest amount for this loan includes "
               "interest on the points. ";
    return " in points will have been paid at the time the loan was taken out. ";
}

// Payments made by the time of the sale.
int32_t PaymentsHeld(uint8_t frequency, int16_t yearsHeld, int16_t term)
{
    const int32_t held = PaymentsPerYear[frequency] * yearsHeld;
    return held < term ? held : term;
}

} // namespace

void TadvLoanCompare::Calculate(int16_t term1, int16_t term2, Currency amount1, Currency amount2,
                                uint8_t frequency1, uint8_t frequency2, uint8_t compounding1,
                                uint8_t compounding2, double rate1, double rate2, double points1, double points2,
                                uint8_t pointsPaidHow1, uint8_t pointsPaidHow2, int16_t yearsHeld)
{
    Term1 = term1;
    Term2 = term2;
    Amount1 = amount1.ToDouble();
    Amount2 = amount2.ToDouble();
    Frequency1 = frequency1;
    Frequency2 = frequency2;
    Compounding1 = compounding1;
    Compounding2 = compounding2;
    Rate1 = static_cast<float>(rate1);
    Rate2 = static_cast<float>(rate2);
    Points1 = static_cast<float>(points1);
    Points2 = static_cast<float>(points2);
    PointsPaidHow1 = pointsPaidHow1;
    PointsPaidHow2 = pointsPaidHow2;
    YearsHeld = yearsHeld;
    Compute();
    BuildNarrative();
}

TadvLoanCompare::LoanResult TadvLoanCompare::ComputeLoan(double amount, int16_t term, uint8_t frequency,
                                                         uint8_t compounding, float rate, float points,
                                                         uint8_t pointsPaidHow)
{
    LoanResult r;
    // Rates and points are kept in single precision; figure with the decimals typed.
    r.PointsAmount = amount * WidenSingle(points) / 100;
    const double financed = pointsPaidHow == PointsAmortized ? amount + r.PointsAmount : amount;
    const long double periodic = rate_.PeriodicRate(frequency, compounding, WidenSingle(rate) / 100.0L, RateBasis);
    r.Payment = loan_.LoanPayment(term, Currency::FromDouble(financed), static_cast<double>(periodic)).ToDouble();
    const int32_t held = PaymentsPerYear[frequency] * YearsHeld;
    if (held < term) {
        // Sold before the end: the interest of the payments made until then.
        schedule_.SetParameters(static_cast<uint16_t>(term), frequency, financed, r.Payment,
                                SingleRateFraction(rate), compounding, 0, false, 0, pointsPaidHow, lpIncreasePayment,
                                false, 0);
        schedule_.Calculate();
        r.InterestPaid = schedule_.GetCumInterest(std::min(held - 1, schedule_.LastRowIndex()));
        r.TotalCost = pointsPaidHow == PointsAmortized ? r.InterestPaid : r.InterestPaid + r.PointsAmount;
    } else {
        r.InterestPaid = term * r.Payment - financed;
        r.TotalCost = r.InterestPaid + r.PointsAmount;
    }
    return r;
}

void TadvLoanCompare::Compute()
{
    if (Amount1 == 0 || Amount2 == 0)
        RaiseAdvisorError(110);
    if (Term1 == 0 || Term2 == 0)
        RaiseAdvisorError(111);
    if (Rate1 == 0 || Rate2 == 0)
        RaiseAdvisorError(112);
    if (YearsHeld == 0)
        RaiseAdvisorError(113);
    if (!IsPaymentFrequency(Frequency1) || !IsPaymentFrequency(Frequency2))
        RaiseAdvisorError(AdvisorCodeOutOfRange);
    const LoanResult one = ComputeLoan(Amount1, Term1, Frequency1, Compounding1, Rate1, Points1, PointsPaidHow1);
    const LoanResult two = ComputeLoan(Amount2, Term2, Frequency2, Compounding2, Rate2, Points2, PointsPaidHow2);
    PointsAmount1 = one.PointsAmount;
    Payment1 = one.Payment;
    InterestPaid1 = one.InterestPaid;
    TotalCost1 = one.TotalCost;
    PointsAmount2 = two.PointsAmount;
    Payment2 = two.Payment;
    InterestPaid2 = two.InterestPaid;
    TotalCost2 = two.TotalCost;
}

void TadvLoanCompare::BuildNarrative()
{
    for (auto& t : Texts)
        t.clear();
    Texts[0] = "     First, your " + FrequencyName(Frequency1) + " payment for loan 1 will be " + Cur(Payment1) +
               " and the " + FrequencyName(Frequency2) + " payment for loan 2 will be " + Cur(Payment2) + ".";
    Texts[1] = "     After " + std::to_string(PaymentsHeld(Frequency1, YearsHeld, Term1)) + " " +
               FrequencyName(Frequency1) + " payments for loan 1 and " +
               std::to_string(PaymentsHeld(Frequency2, YearsHeld, Term2)) + " " + FrequencyName(Frequency2) +
               " payments for loan 2 or " + std::to_string(YearsHeld) + " years, you'll have paid " +
               Cur(InterestPaid1) + " in interest alone for loan 1 and another " + Cur(PointsAmount1) +
               PointsSentence(PointsPaidHow1) + "For loan 2 you'll have paid " + Cur(InterestPaid2) +
               " in interest and " + Cur(PointsAmount2) + PointsSentence(PointsPaidHow2);
    if (TotalCost1 >= TotalCost2)
        Texts[2] = "     Since loan 2 will save you " + Cur(TotalCost1 - TotalCost2);
    else
        Texts[2] = "     Since loan 1 will save you " + Cur(TotalCost2 - TotalCost1);
    Texts[2] += " before tax considerations, that seems to be the loan that you should consider as being the best "
                "value.";
    const bool soldEarly1 = PointsPaidHow1 == PointsAmortized && PaymentsPerYear[Frequency1] * YearsHeld < Term1;
    const bool soldEarly2 = PointsPaidHow2 == PointsAmortized && PaymentsPerYear[Frequency2] * YearsHeld < Term2;
    if (soldEarly1 || soldEarly2)
        Texts[3] = std::string("     Note: Since the property is sold prior to both loans ") +
                   "being paid off and since one or more of the loans includes points " +
                   "that are being amortized, the balance of the points that are not paid " +
                   "are NOT accounted for in the above analysis. This may or may not " +
                   "be of material significance.";

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < Texts.size(); ++i) {
        if (i == 3 && Texts[i].empty())
            break;
        AppendWrapped(lines, Texts[i]);
        lines.emplace_back();
    }
    Narrative = std::move(lines);
}

} // namespace kelro
