#include "engine/advisors/lease_buy.h"

#include <algorithm>
#include <cmath>

#include "engine/dates/clock.h"
#include "engine/core/global_types.h"
#include "engine/core/round_to.h"

namespace kelro {

namespace {

long double Cents(long double v) { return RoundTo(2, v); }
Currency Money(long double v) { return Currency::FromDouble(v); }

long double Sum(const TadvLeaseBuy::Column& c)
{
    long double s = 0;
    for (double v : c)
        s += v;
    return s;
}

// Present value of the yearly flows of years 0 to last: each discounted by
// its own year at the annual rate (a fraction); at 0 % the plain sum.
long double PresentValue(const TadvLeaseBuy::Column& flows, int32_t last, double rate)
{
    long double pv = 0;
    for (int32_t y = 0; y <= last; ++y)
        pv += TequPV::LumpPV(y, false, rate, flows[static_cast<std::size_t>(y)]);
    return pv;
}

} // namespace

TadvLeaseBuy::TadvLeaseBuy(const std::filesystem::path& dataFolder) : macrs_(dataFolder) {}
TadvLeaseBuy::TadvLeaseBuy(std::optional<TAutoTables> tables) : macrs_(std::move(tables)) {}

void TadvLeaseBuy::Calculate(const TLeaseBuyInputs& inputs)
{
    // Work on a copy so a failure anywhere leaves the last good results and
    // narrative in place.
    TadvLeaseBuy work(*this);
    work.Inputs = inputs;
    work.Compute();
    work.BuildNarrative();
    *this = std::move(work);
}

void TadvLeaseBuy::CopyRows(const TDepreciationRows& rows, Column& into) const
{
    into.fill(0);
    const std::size_t n = std::min<std::size_t>(rows.size(), Columns);
    for (std::size_t i = 0; i < n; ++i)
        into[i] = rows[i].Depreciation;
    // The partial last year carries half a year's depreciation.
    if (ExtraPeriods > 0 && static_cast<int32_t>(rows.size()) > WholeYears)
        into[static_cast<std::size_t>(WholeYears)] *= 0.5;
}

void TadvLeaseBuy::BookValues(Column& depreciation, Column& basis, TDepreciationRows& rows)
{
    const TLeaseBuyInputs& in = Inputs;
    // The market value of the asset itself: its full cost depreciated at full
    // use, whatever the owner's business use or section 179 election.
    macrs_.SetInputs(Today(), 100, in.Price.ToDouble(), in.DepreciableLife, 0, in.DepreciationMethod,
                     TequMACRSDep::HalfYear, in.IsQualified, in.IsListed, in.IsAuto, in.IsElectric, rows);
    macrs_.Calculate();
    LaterYearLimits = std::max(LaterYearLimits, macrs_.LaterYearLimits());
    CopyRows(rows, depreciation);
    basis.fill(0);
    basis[0] = in.Price.ToDouble();
    // Book values are money: in cents, a part year's too, so the resale value
    // the narrative states is the one the analysis sells at.
    for (int32_t i = 1; i <= LastYear; ++i)
        basis[i] = static_cast<double>(Cents(static_cast<long double>(basis[i - 1]) - depreciation[i - 1]));
}

void TadvLeaseBuy::Compute()
{
    const TLeaseBuyInputs& in = Inputs;
    if (!IsPaymentFrequency(in.LoanFrequency) || !IsPaymentFrequency(in.LeaseFrequency) || in.LeasePayments < 0)
        RaiseAdvisorError(AdvisorCodeOutOfRange);
    LoanPerYear = PaymentsPerYear[in.LoanFrequency];
    LeasePerYear = PaymentsPerYear[in.LeaseFrequency];
    if (in.LoanPayments > LeaseBuyMaxPeriods || in.LeasePayments > LeaseBuyMaxPeriods)
        RaiseAdvisorError(104);
    if (in.LoanPayments / LoanPerYear > LeaseBuyMaxYears || in.LeasePayments / LeasePerYear > LeaseBuyMaxYears)
        RaiseAdvisorError(103);
    if (LoanPerYear != LeasePerYear)
        RaiseAdvisorError(102);
    AnalysisPeriods = std::max<int32_t>(0, std::min(in.LoanPayments, in.LeasePayments));
    WholeYears = AnalysisPeriods / LoanPerYear;
    ExtraPeriods = AnalysisPeriods % LoanPerYear;
    LastYear = WholeYears + (ExtraPeriods > 0 ? 1 : 0);
    // Every year of the analysis needs a column.
    if (LastYear > LeaseBuyMaxYears)
        RaiseAdvisorError(103);
    if (in.DepreciableLife == 0) {
        const int32_t longer = std::max(in.LoanPayments, in.LeasePayments);
        Inputs.DepreciableLife = static_cast<float>(longer / MonthsPerYear + (longer % MonthsPerYear > 0 ? 1 : 0));
    }
    if ((in.Price - in.DownPayment).Raw() <= 0)
        RaiseAdvisorError(in.Price.Raw() == 0 ? 105 : 106);
    if (in.LoanRate <= 0)
        RaiseAdvisorError(107);
    if (in.LoanPayments <= 0)
        RaiseAdvisorError(108);
    // The analysis runs over the shorter term: with no lease payment there
    // is nothing to weigh buying against.
    if (in.LeasePayments == 0)
        RaiseAdvisorError(111);
    if (in.Depreciate && in.DepreciableLife == 0)
        RaiseAdvisorError(109);

    for (Column* c : {&Depreciation, &AdjustedBasis, &LoanPaymentsYear, &InterestYear, &PurchasePropertyTax,
                      &FinanceDeductions, &FinanceTaxSavings, &PurchaseCashFlow, &LeaseInclusion,
                      &LeasePaymentsYear, &LeasePropertyTax, &LeaseDeductions, &LeaseTaxSavings, &LeaseCashFlow,
                      &LeaseDepreciation, &LeaseAdjustedBasis})
        c->fill(0);
    SalesTax = FinancedAmount = LoanPayment = TotalLoanPayments = TotalInterest = TotalFinanceDeductions = {};
    TotalPurchasePropertyTax = LoanPayoff = PurchaseSaleTax = PurchasePV = {};
    LeaseSalesTax = SpreadLeaseSalesTax = TotalLeasePayments = TotalLeasePropertyTax = LeaseSaleTax = LeasePV = {};
    LeaseInclusionValue = 0;
    LaterYearLimits = 0;
    const int32_t E = LastYear;
    const double price = in.Price.ToDouble();

    // ------------------------------------------------------------ purchase
    // Taxes are paid in whole cents, so the narrative's sums come out to the
    // cent of the flows they explain.
    if (in.SalesTaxRate > 0)
        SalesTax = Money(-Cents(WidenSingle(in.SalesTaxRate) / 100.0L * in.Price.ToExtended()));
    const Currency salesTaxPaid = Currency::FromRaw(std::llabs(SalesTax.Raw()));
    const Currency costBasis = in.FinanceSalesTax ? in.Price + salesTaxPaid : in.Price;

    BookValues(Depreciation, AdjustedBasis, LeaseRows);
    PurchaseEndValue = in.OverridePurchaseEnd ? in.PurchaseEndValue : Money(AdjustedBasis[E]);

    // Tax depreciation: the business share of the cost basis less section
    // 179, as the depreciation engine applies them; none for an asset that is
    // not used in business.
    PurchaseRows.clear();
    if (in.Depreciate && in.BusinessUsePct != 0) {
        macrs_.SetInputs(Today(), in.BusinessUsePct, costBasis.ToDouble(), Inputs.DepreciableLife,
                         in.Section179.ToDouble(), in.DepreciationMethod, TequMACRSDep::HalfYear, in.IsQualified,
                         in.IsListed, in.IsAuto, in.IsElectric, PurchaseRows);
        macrs_.Calculate();
        LaterYearLimits = std::max(LaterYearLimits, macrs_.LaterYearLimits());
        CopyRows(PurchaseRows, Depreciation);
        for (int32_t i = E; i < Columns; ++i)
            Depreciation[i] = 0;
    } else {
        Depreciation.fill(0);
    }

    if (in.FinanceSalesTax) {
        FinancedAmount = in.Price - in.DownPayment + salesTaxPaid;
        SalesTax = {};
    } else {
        FinancedAmount = in.Price - in.DownPayment;
    }
    const long double periodic = rate_.SimplePeriodicRate(in.LoanFrequency, 0, WidenSingle(in.LoanRate) / 100.0L);
    LoanPayment = -loan_.LoanPayment(in.LoanPayments, FinancedAmount, static_cast<double>(periodic));
    const double payment = -LoanPayment.ToDouble();
    schedule_.SetParameters(static_cast<uint16_t>(in.LoanPayments), in.LoanFrequency, FinancedAmount.ToDouble(),
                            payment, SingleRateFraction(in.LoanRate), in.LoanFrequency, 0, false, 0,
                            kFeesWithFirstPayment, lpIncreasePayment, false, 0);
    schedule_.Calculate();
    {
        // The payments as the schedule pays them: its last payment is the one
        // that clears the balance, not the level payment.
        int32_t y = 1, inYear = 0;
        for (int32_t p = 0; p < AnalysisPeriods; ++p) {
            if (p <= schedule_.LastRowIndex()) {
                LoanPaymentsYear[y] -= schedule_.GetPayment(p);
                InterestYear[y] += schedule_.GetInterest(p);
            }
            if (++inYear == LoanPerYear) {
                inYear = 0;
                y = std::min(y + 1, Columns - 1);
            }
        }
    }
    TotalLoanPayments = Money(Sum(LoanPaymentsYear));
    TotalInterest = Money(Sum(InterestYear));
    LoanPayoff = FinancedAmount + TotalLoanPayments + TotalInterest;

    auto propertyTax = [&](Column& into) {
        const long double r = WidenSingle(in.PropertyTaxRate) / 100.0L;
        for (int32_t y = 1; y <= WholeYears; ++y)
            into[y] = static_cast<double>(-Cents(r * AdjustedBasis[y]));
        // A part year's share of the year's tax, paid in cents.
        if (ExtraPeriods > 0)
            into[E] = static_cast<double>(-Cents(Cents(r * AdjustedBasis[E]) * ExtraPeriods / LoanPerYear));
        return Money(Sum(into));
    };
    if (in.PropertyTaxOnPurchase && in.PropertyTaxRate > 0)
        TotalPurchasePropertyTax = propertyTax(PurchasePropertyTax);

    // ------------------------------------------------------ purchase flows
    const long double t = WidenSingle(in.OrdinaryTaxRate) / 100.0L * in.BusinessUsePct / 100.0L;
    FinanceDeductions[0] = (in.Section179 + Currency::FromRaw(std::llabs(SalesTax.Raw()))).ToDouble();
    for (int32_t y = 1; y <= E; ++y)
        FinanceDeductions[y] = Depreciation[y - 1] + InterestYear[y] - PurchasePropertyTax[y];
    TotalFinanceDeductions = Money(Sum(FinanceDeductions));
    // A tax saved is money saved in a year's return: in cents, each year.
    for (int32_t y = 0; y <= E; ++y)
        FinanceTaxSavings[y] = static_cast<double>(Cents(t * FinanceDeductions[y]));
    PurchaseCashFlow[0] = (SalesTax - in.DownPayment).ToDouble() + FinanceTaxSavings[0];
    for (int32_t y = 1; y <= E; ++y)
        PurchaseCashFlow[y] = LoanPaymentsYear[y] + FinanceTaxSavings[y] + PurchasePropertyTax[y];
    PurchaseCashFlow[E] += (PurchaseEndValue - LoanPayoff).ToDouble();
    const long double gain = PurchaseEndValue.ToExtended() - AdjustedBasis[E];
    if (gain != 0) {
        PurchaseSaleTax = Money(-Cents(WidenSingle(in.SaleTaxRate) / 100.0L * gain));
        PurchaseCashFlow[E] += PurchaseSaleTax.ToDouble();
    }
    PurchasePV = Money(PresentValue(PurchaseCashFlow, E, WidenSingle(in.DiscountRate) / 100.0));

    // --------------------------------------------------------------- lease
    LeaseSalesTax = Money(Cents(WidenSingle(in.LeaseSalesTaxRate) / 100.0L * in.Price.ToExtended()));
    // The lease sales tax is spread over the payments, or paid at the start
    // or at the end of the lease, as the timing says.
    const bool spreadTax = in.AcquisitionTiming == 1 || in.LeaseTaxTiming == 1;
    if (spreadTax) {
        SpreadLeaseSalesTax = LeaseSalesTax;
        LeaseSalesTax = {};
    }
    const double taxAtStart = in.LeaseTaxTiming == 0 ? LeaseSalesTax.ToDouble() : 0;
    const double taxAtEnd = in.LeaseTaxTiming == 2 ? LeaseSalesTax.ToDouble() : 0;

    BookValues(LeaseDepreciation, LeaseAdjustedBasis, LeaseRows);
    LeaseEndValue = in.OverrideLeaseEnd ? in.LeaseEndValue : Money(LeaseAdjustedBasis[E]);

    if (in.BusinessUsePct != 0) {
        if (in.IsAuto) {
            std::array<double, 32> amounts{};
            LeaseInclusionValue =
                in.IsElectric ? macrs_.LeaseTableA(amounts, price) : macrs_.LeaseTableB(amounts, price);
            for (int32_t y = 1; y < Columns; ++y)
                LeaseInclusion[y] = amounts[y];
        } else if (in.IsListed) {
            LeaseInclusion[1] = macrs_.LeaseInclusion(1, price, 100, 100, Inputs.DepreciableLife);
        }
        for (double& v : LeaseInclusion)
            v *= in.BusinessUsePct / 100.0;
    }

    // Payments made in each lease year.
    Column periodsInYear{};
    {
        int32_t y = 1, inYear = 0;
        for (int32_t p = 0; p < AnalysisPeriods; ++p) {
            LeasePaymentsYear[y] -= in.LeasePayment.ToDouble();
            periodsInYear[y] += 1;
            if (++inYear == LeasePerYear) {
                inYear = 0;
                y = std::min(y + 1, Columns - 1);
            }
        }
    }
    // A spread sales tax rides on the payments of the analysis: each year
    // pays its periods' share in cents, the cents of the shares so far
    // following the whole tax, so the years add up to the tax exactly.
    if (SpreadLeaseSalesTax.Raw() != 0 && AnalysisPeriods > 0) {
        const long double tax = SpreadLeaseSalesTax.ToExtended();
        long double paidSoFar = 0;
        int32_t periodsSoFar = 0;
        for (int32_t y = 1; y < Columns; ++y) {
            if (periodsInYear[y] == 0)
                continue;
            periodsSoFar += static_cast<int32_t>(periodsInYear[y]);
            const long double due = Cents(tax * periodsSoFar / AnalysisPeriods);
            LeasePaymentsYear[y] -= static_cast<double>(due - paidSoFar);
            paidSoFar = due;
        }
    }
    TotalLeasePayments = Money(Sum(LeasePaymentsYear));
    if (in.PropertyTaxOnLease && in.PropertyTaxRate > 0)
        TotalLeasePropertyTax = propertyTax(LeasePropertyTax);

    // --------------------------------------------------------- lease flows
    const double acquisition = in.AcquisitionCosts.ToDouble();
    const double misc = in.MiscAnnualExpense.ToDouble();
    const double fee = in.TerminationFee.ToDouble();
    LeaseDeductions[0] = (in.AcquisitionTiming == 0 ? acquisition : 0) + taxAtStart;
    for (int32_t y = 1; y <= E; ++y) {
        LeaseDeductions[y] = -LeasePaymentsYear[y] - LeaseInclusion[y] + misc - LeasePropertyTax[y];
        if (in.AcquisitionTiming == 1 && AnalysisPeriods > 0)
            LeaseDeductions[y] += acquisition * periodsInYear[y] / AnalysisPeriods;
    }
    LeaseDeductions[E] += fee + taxAtEnd + (in.AcquisitionTiming == 2 ? acquisition : 0);
    for (int32_t y = 0; y <= E; ++y)
        LeaseTaxSavings[y] = static_cast<double>(Cents(t * LeaseDeductions[y]));

    const double optionGain =
        in.OptionPrice < LeaseEndValue ? (LeaseEndValue - in.OptionPrice).ToDouble() : 0;
    LeaseSaleTax = Money(-Cents(WidenSingle(in.SaleTaxRate) / 100.0L * optionGain));
    // The acquisition costs are paid when the lease starts, whenever they are deducted.
    LeaseCashFlow[0] = -acquisition - taxAtStart + LeaseTaxSavings[0] - in.RefundableDeposit.ToDouble();
    for (int32_t y = 1; y <= E; ++y)
        LeaseCashFlow[y] = LeasePaymentsYear[y] + LeaseTaxSavings[y] - misc + LeasePropertyTax[y];
    LeaseCashFlow[E] += optionGain + LeaseSaleTax.ToDouble() + in.RefundableDeposit.ToDouble() - fee - taxAtEnd;
    LeasePV = Money(PresentValue(LeaseCashFlow, E, WidenSingle(in.DiscountRate) / 100.0));
}

} // namespace kelro
