#include "engine/advisors/refinance.h"

#include <algorithm>
#include <cmath>

#include "engine/advisors/advisor_format.h"
#include "engine/core/currency.h"
#include "engine/core/global_types.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/core/word_wrap.h"

namespace kelro {

namespace {

// The first `limit` characters (UTF-8 sequences kept whole).
std::string CutTo(const std::string& text, std::size_t limit)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars == limit)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::string Money(long double value) { return NarrativeMoney(value); }

} // namespace

void TadvRefinance::Calculate(const std::string& assetName, bool interestNotDeductible, uint8_t pointsPaidHow,
                              int16_t yearsHeld, float taxRate, float discountRate, const std::string& newLender,
                              double newAmount, int16_t newTerm, float newRate, uint8_t newFrequency, float points,
                              double closingCosts, double prepaymentPenalty, const std::string& currentLender,
                              double currentBalance, int16_t currentTerm, float currentRate,
                              uint8_t currentFrequency, bool investDifference)
{
    AssetName = CutTo(assetName, 30);
    InterestNotDeductible = interestNotDeductible;
    PointsPaidHow = pointsPaidHow;
    YearsHeld = yearsHeld;
    TaxRate = taxRate;
    DiscountRate = discountRate;
    NewLender = CutTo(newLender, 30);
    NewAmount = newAmount;
    NewAmountEntered = newAmount;
    NewTerm = newTerm;
    NewRate = newRate;
    NewFrequency = newFrequency;
    Points = points;
    ClosingCosts = closingCosts;
    PrepaymentPenalty = prepaymentPenalty;
    CurrentLender = CutTo(currentLender, 30);
    CurrentBalance = currentBalance;
    CurrentTerm = currentTerm;
    CurrentRate = currentRate;
    CurrentFrequency = currentFrequency;
    InvestDifference = investDifference;
    Compute();

    std::vector<std::string> lines;
    AppendWrapped(lines, Texts[0]);
    lines.emplace_back();
    AppendWrapped(lines, Texts[1]);
    lines.emplace_back();
    AppendWrapped(lines, Texts[2]);
    Narrative = std::move(lines);
}

void TadvRefinance::Compute()
{
    if (!IsPaymentFrequency(CurrentFrequency) || !IsPaymentFrequency(NewFrequency))
        RaiseAdvisorError(AdvisorCodeOutOfRange);
    const int32_t currentPerYear = PaymentsPerYear[CurrentFrequency];
    const int32_t newPerYear = PaymentsPerYear[NewFrequency];
    if (CurrentTerm / currentPerYear > RefinanceMaxYears)
        RaiseAdvisorError(114);
    if (NewTerm / newPerYear > RefinanceMaxYears)
        RaiseAdvisorError(115);
    if (currentPerYear != newPerYear)
        RaiseAdvisorError(116);
    if (CurrentTerm == 0)
        RaiseAdvisorError(117);
    if (NewTerm == 0)
        RaiseAdvisorError(118);
    if (CurrentRate == 0)
        RaiseAdvisorError(119);
    if (NewRate == 0)
        RaiseAdvisorError(120);
    if (YearsHeld < 1)
        RaiseAdvisorError(121);

    CurrentPayment = NewPayment = CurrentCost = NewCost = SameAmountCost = 0;
    CurrentPaidDown = NewPaidDown = PaymentInvestment = ExtraBorrowingGain = LostDeduction = NetSavings = 0;

    const int32_t held = currentPerYear * YearsHeld;
    const int32_t longer = std::max(CurrentTerm, NewTerm);
    AnalysisPeriods = static_cast<int16_t>(std::min(longer, held));

    ComputeCosts();
    ComputePaymentInvestment();
    ComputeExtraBorrowing();
    BuildNarrative();
}

double TadvRefinance::ScheduleInterest(int32_t n)
{
    const int32_t index = std::min(n - 1, schedule_.LastRowIndex());
    if (DiscountRate > 0) {
        schedule_.DiscountRate = WidenSingle(DiscountRate);
        return schedule_.InterestPV(index);
    }
    return schedule_.GetCumInterest(index);
}

double TadvRefinance::FV(int32_t periods, long double rate, long double amount)
{
    return static_cast<double>(fv_.LumpFV(periods, false, static_cast<double>(rate), amount));
}

double TadvRefinance::PV(int32_t periods, long double rate, long double amount)
{
    return static_cast<double>(TequPV::LumpPV(periods, false, static_cast<double>(rate), amount));
}

void TadvRefinance::ComputeCosts()
{
    const double t = WidenSingle(TaxRate) / 100.0;
    const double f = 1 - t;

    // The current loan.
    // Rates, points and the tax rate are kept in single precision; the
    // figures use the decimals typed.
    const long double rc =
        rate_.PeriodicRate(CurrentFrequency, CurrentFrequency, WidenSingle(CurrentRate) / 100.0L, RateBasis);
    CurrentPayment =
        loan_.LoanPayment(CurrentTerm, Currency::FromDouble(CurrentBalance), static_cast<double>(rc)).ToDouble();
    const int32_t nc = std::min<int32_t>(CurrentTerm, AnalysisPeriods);
    schedule_.SetParameters(static_cast<uint16_t>(CurrentTerm), CurrentFrequency, CurrentBalance, CurrentPayment,
                            SingleRateFraction(CurrentRate), CurrentFrequency, 0, false, 0, kFeesWithFirstPayment,
                            lpIncreasePayment, false, 0);
    schedule_.Calculate();
    CurrentCost = ScheduleInterest(nc);
    InterestDifference = CurrentCost;
    SameAmountInterestDifference = CurrentCost;
    const double b1 = std::max(0.0, schedule_.GetBalance(std::min(nc - 1, schedule_.LastRowIndex())));
    if (Deductible())
        CurrentCost = f * CurrentCost;
    CurrentPaidDown = CurrentBalance - b1;

    // The new loan.
    PointsAmount = WidenSingle(Points) / 100.0 * NewAmount;
    const long double rn = rate_.PeriodicRate(NewFrequency, NewFrequency, WidenSingle(NewRate) / 100.0L, RateBasis);
    if (PointsPaidHow == PointsAmortized)
        NewAmount += PointsAmount;
    NewPayment = loan_.LoanPayment(NewTerm, Currency::FromDouble(NewAmount), static_cast<double>(rn)).ToDouble();
    const int32_t nn = std::min<int32_t>(NewTerm, AnalysisPeriods);
    schedule_.SetParameters(static_cast<uint16_t>(NewTerm), NewFrequency, NewAmount, NewPayment,
                            SingleRateFraction(NewRate), NewFrequency, 0, false, 0, kFeesWithFirstPayment,
                            lpIncreasePayment, false, 0);
    schedule_.Calculate();
    NewCost = ScheduleInterest(nn);
    InterestDifference -= NewCost;
    const double b2 = std::max(0.0, schedule_.GetBalance(std::min(nn - 1, schedule_.LastRowIndex())));
    if (Deductible())
        NewCost = f * NewCost;

    // Points are deducted at once when paid up front, else as they are paid.
    if (Deductible() && PointsPaidHow == PointsWithFirstPayment)
        PointsAmount = f * PointsAmount;
    else if (Deductible())
        PointsAmount = f * PointsAmount * nn / NewTerm;

    NewCost += ClosingCosts;
    if (PointsPaidHow != PointsAmortized)
        NewCost += PointsAmount;
    if (nn < NewTerm)
        NewCost += PrepaymentPenalty;
    NewPaidDown = NewAmount - b2;

    // A larger new loan: what only the current balance would cost on the new terms.
    if (CurrentBalance < NewAmountEntered) {
        double g = PointsPaidHow == PointsAmortized ? WidenSingle(Points) / 100.0 * CurrentBalance : 0;
        SameAmountPayment =
            loan_.LoanPayment(NewTerm, Currency::FromDouble(CurrentBalance + g), static_cast<double>(rn)).ToDouble();
        schedule_.SetParameters(static_cast<uint16_t>(NewTerm), NewFrequency, CurrentBalance + g, SameAmountPayment,
                                SingleRateFraction(NewRate), NewFrequency, 0, false, 0, kFeesWithFirstPayment,
                                lpIncreasePayment, false, 0);
        schedule_.Calculate();
        if (PointsPaidHow == PointsWithFirstPayment)
            g = WidenSingle(Points) / 100.0 * CurrentBalance;
        SameAmountCost = ScheduleInterest(nn);
        SameAmountInterestDifference -= SameAmountCost;
        if (Deductible())
            SameAmountCost = f * SameAmountCost;
        SameAmountCost += ClosingCosts + g;
    }

    if (Deductible() && TaxRate != 0)
        LostDeduction = t * InterestDifference;
}

void TadvRefinance::ComputePaymentInvestment()
{
    const double d = std::fabs(CurrentPayment - NewPayment);
    if (d < 0.01)
        return;
    const int32_t nc = std::min<int32_t>(AnalysisPeriods, CurrentTerm);
    const int32_t nn = std::min<int32_t>(AnalysisPeriods, NewTerm);
    long double r =
        rate_.PeriodicRate(CurrentFrequency, CurrentFrequency, WidenSingle(DiscountRate) / 100.0L, RateBasis);

    if (nc == nn) {
        double s = 0, b = d;
        for (int32_t k = 1; k <= nc; ++k) {
            s += FV(nc - k, r, d);
            // Only the growth of each payment invested is taxed.
            if (Deductible() && TaxRate > 0) {
                s = s - (s - b) * WidenSingle(TaxRate) / 100.0;
                b = s + d;
            }
        }
        if (AnalysisPeriods > nc)
            s = FV(AnalysisPeriods - nc, r, s);
        PaymentInvestment = static_cast<double>(RoundTo(2, s - nc * d));
        if (DiscountRate > 0)
            PaymentInvestment = PV(nc, r, PaymentInvestment);
        if (NewPayment > CurrentPayment)
            PaymentInvestment = -PaymentInvestment;
    } else if (nc < nn) {
        // The current loan ends first. Each side earns interest on the money
        // it has free, until the new loan ends: in periods 1..Nc the side
        // with the lower payment invests the difference; from Nc + 1 on the
        // current side, its loan paid off, invests what the new loan costs.
        // A side's gain is what its contributions grow to at Nn less the
        // contributions themselves.
        r = rate_.PeriodicRate(NewFrequency, NewFrequency, WidenSingle(DiscountRate) / 100.0L, RateBasis);
        double early = 0, late = 0;
        for (int32_t k = 1; k <= nc; ++k)
            early += FV(nn - k, r, d);
        early -= nc * d;
        for (int32_t k = nc + 1; k <= nn; ++k)
            late += FV(nn - k, r, NewPayment);
        late -= (nn - nc) * NewPayment;
        const double refinancingGain = NewPayment < CurrentPayment ? early : 0;
        const double currentGain = (NewPayment < CurrentPayment ? 0 : early) + late;
        PaymentInvestment = refinancingGain - currentGain;
        if (DiscountRate > 0)
            PaymentInvestment = PV(nn, r, PaymentInvestment);
    } else {
        double s = 0;
        for (int32_t k = 1; k <= nn; ++k)
            s += FV(nn - k, r, d);
        PaymentInvestment = s - nn * d;
        if (DiscountRate > 0)
            PaymentInvestment = PV(nn, r, PaymentInvestment);
        if (NewPayment > CurrentPayment)
            PaymentInvestment = -PaymentInvestment;
    }
}

void TadvRefinance::ComputeExtraBorrowing()
{
    const double d = std::fabs(CurrentBalance - NewAmountEntered);
    if (d < 0.01)
        return;
    const long double r = rate_.PeriodicRate(NewFrequency, NewFrequency, WidenSingle(DiscountRate) / 100.0L, RateBasis);
    ExtraBorrowingGain = FV(AnalysisPeriods, r, d) - d;
    if (DiscountRate > 0)
        ExtraBorrowingGain = PV(AnalysisPeriods, r, ExtraBorrowingGain);
    if (CurrentBalance - NewAmount > 0)
        ExtraBorrowingGain = -ExtraBorrowingGain;
    if (!InvestDifference && ExtraBorrowingGain > 0)
        ExtraBorrowingGain = 0;
}

void TadvRefinance::BuildNarrative()
{
    for (auto& t : Texts)
        t.clear();
    const bool taxed = Deductible() && TaxRate != 0;

    std::string& t1 = Texts[0];
    t1 = "     By the time you sell after " + std::to_string(YearsHeld) + " years, you'll have paid down " +
         Money(CurrentPaidDown) + " under your current loan, or " + Money(NewPaidDown) +
         " under the possible refinancing. ";
    if (DiscountRate > 0)
        t1 += "The amounts used in this analysis are discounted to today's dollars. The assumed discount rate is " +
              FormatFixed(DiscountRate, 0, false) + "%.";
    else
        t1 += "The amounts used in this analysis are NOT discounted since no discount rate was entered. ";

    std::string& t2 = Texts[1];
    const std::string costs = Money(CurrentCost) + ". The possible refinancing " + "will cost you " + Money(NewCost);
    // The costs compared are after tax: the deduction the interest saved
    // loses (or the interest added gains) is already inside them, so it is
    // named as part of the figures, never as a further change.
    const std::string lostDeduction =
        LostDeduction >= 0
            ? ". These figures are after tax and already allow for the " + Money(LostDeduction) +
                  " by which the interest savings will increase your taxes due to the lost deduction. "
            : ". These figures are after tax and already allow for the " + Money(-LostDeduction) +
                  " by which the added interest will reduce your taxes due to the larger deduction. ";
    if (CurrentBalance < NewAmountEntered) {
        t2 = "     Looking at just the difference between the two loans, your current financing will cost you " +
             costs + ".";
        if (CurrentCost > NewCost) {
            t2 += " Therefore, with no other considerations, the possible refinancing will cost " +
                  Money(CurrentCost - NewCost) +
                  " less than the current financing. This is even considering that you would be borrowing " +
                  Money(NewAmount - CurrentBalance) + " more under the proposed financing.";
            if (InvestDifference)
                t2 += " You have selected to invest the additional amount borrowed. This will give you a gain of " +
                      Money(ExtraBorrowingGain);
            else
                t2 += " You have choosen not to invest the additional amount borrowed.";
        } else {
            t2 += " Therefore, with no other considerations, the possible refinancing will cost " +
                  Money(NewCost - CurrentCost) + " more than the current financing";
            if (PointsAmount > 0 && PointsPaidHow == PointsAmortized)
                t2 += " plus the " + Money(PointsAmount) +
                      " in points which were being amortized as part of the possible financing." +
                      " So the possible financing PLUS the amortized points will cost " +
                      Money(NewCost - CurrentCost + PointsAmount) + " more than the current financing";
            t2 += ".";
            if (SameAmountCost > CurrentCost)
                t2 += " Furthermore, even looking at just the " + Money(CurrentBalance) +
                      " that your current mortgage covers, you'd be paying " + Money(SameAmountCost) + "." +
                      " This is still a loss of " + Money(SameAmountCost - CurrentCost) + ".";
            else
                t2 += " However, if you refinance: looking at just the " + Money(CurrentBalance) +
                      " that your current mortgage covers, you'd be paying " + Money(SameAmountCost) +
                      ", after allowing for taxes and closing costs. " +
                      " Therefore, when comparing the same amount of financing, you will save " +
                      Money(CurrentCost - SameAmountCost) + " as a result of taking out the proposed loan.";
        }
        if (taxed)
            t2 += lostDeduction;
    } else if (CurrentCost >= NewCost) {
        t2 = "     Your current financing will cost you " + costs + ".";
        if (PointsAmount > 0 && PointsPaidHow == PointsWithFirstPayment) {
            t2 += " The cost for the possible financing includes " + Money(PointsAmount);
            if (ClosingCosts > 0)
                t2 += " for points and " + Money(ClosingCosts) + " in miscellaneous closing costs.";
            else
                t2 += " for points.";
        } else if (ClosingCosts > 0) {
            t2 += " The cost for the possible financing includes " + Money(ClosingCosts) +
                  " in miscellaneous closing costs.";
        }
        if (taxed)
            t2 += " (After tax considerations.)";
        t2 += " So considering just the differences between the two loans: after tax considerations, and other "
              "related closing costs you will SAVE " +
              Money(CurrentCost - NewCost);
        if (taxed) {
            t2 += lostDeduction;
        } else {
            t2 += ".";
            if (PointsAmount > 0 && PointsPaidHow == PointsAmortized)
                t2 += " However, the points which are being amortized will reduce the savings by another " +
                      Money(PointsAmount) + ". So net savings after amortized points will be " +
                      Money(CurrentCost - (NewCost + PointsAmount)) + ".";
        }
    } else {
        t2 = "     Your current financing will cost you " + costs + ".  You will LOSE " +
             Money(CurrentCost - NewCost) + ". ";
        if (PointsAmount > 0 && PointsPaidHow == PointsWithFirstPayment)
            t2 += " This includes " + Money(PointsAmount) +
                  " in points, payable at the time you refinance the loan. ";
        else if (PointsAmount > 0)
            t2 += " To this, you must add " + Money(PointsAmount) +
                  " in points which are being amortized for a total loss of " +
                  Money(CurrentCost - (NewCost + PointsAmount)) + ". ";
        if (Deductible() && TaxRate > 0)
            t2 += "(These values are after the impact of taxes.) ";
    }

    // Investing the payment difference.
    if (PaymentInvestment >= 0 && DiscountRate > 0) {
        if (NewPayment < CurrentPayment)
            t2 += std::string(" Now, since the payments are LESS under the proposed refinancing than it is under "
                              "the current financing, you could invest this difference. ") +
                  "If the difference in the payments is invested, you will have " + "an estimated gain of " +
                  Money(PaymentInvestment) + " from the additional investment income.";
    } else if (DiscountRate > 0 && CurrentPayment < NewPayment) {
        t2 += std::string(" Now, since the payments are GREATER under the  proposed ") +
              "refinancing than they are under the current financing, you will LOSE an " +
              "investment opportunity. That is, rather than pay a higher payment, you could forgo the refinancing "
              "and invest the difference. As a result of paying the higher amount, you " +
              "will give up an estimated " + Money(PaymentInvestment) + " in investment income.";
    }

    // The difference in amounts borrowed.
    if (NewAmount < CurrentBalance && DiscountRate > 0) {
        t2 += " By taking out a smaller loan, you are in effect, spending an extra " +
              Money(CurrentBalance - NewAmount) + " up front to pay down your balance. If you had invested this" +
              " money, it would have earned you in today's dollars: " + Money(std::fabs(ExtraBorrowingGain)) + ".";
    } else if (NewAmount > CurrentBalance && ExtraBorrowingGain != 0) {
        t2 += " By taking out a larger loan, you are borrowing extra capital that may be invested. Discounted to "
              "today's dollars, you will have a ";
        if (ExtraBorrowingGain < 0)
            t2 += "LOSS of " + Money(ExtraBorrowingGain);
        else
            t2 += "GAIN of " + Money(ExtraBorrowingGain);
        t2 += " from the extra amount borrowed. (This may or may not be enough to cover the incremental borrowing "
              "costs.)";
    }

    // Bottom line: the after-tax saving plus the gains. Where interest is
    // deductible both costs are already after tax, so the tax the interest
    // saved costs is inside CurrentCost - NewCost; taking LostDeduction off
    // again would count it twice.
    NetSavings = CurrentCost - NewCost;
    if (PointsAmount > 0 && PointsPaidHow == PointsAmortized)
        NetSavings -= PointsAmount;
    NetSavings += PaymentInvestment + ExtraBorrowingGain;
    std::string& t3 = Texts[2];
    // A difference below a cent either way is no difference, whatever its sign.
    if (std::fabs(NetSavings) < 0.01)
        t3 = "Bottom line? There seems to be no difference between these two loans"
             ". It hardly seems worth the trouble.";
    else if (NetSavings < 500 && NetSavings > 0)
        t3 = "     Bottom line? Your total net SAVINGS will be " + Money(NetSavings) +
             ". It hardly seems worth the trouble.";
    else if (NetSavings > 0)
        t3 = "     Bottom line? Your total net SAVINGS will be " + Money(NetSavings) + ". Why are you waiting? ";
    else
        t3 = "     Bottom line? Your total LOSS will be " + Money(NetSavings) +
             ". We do not recommend you assume the possible refinancing.";
}

} // namespace kelro
