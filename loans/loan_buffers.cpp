#include "loans/loan_buffers.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/globals.h"
#include "engine/loans/loan_errors.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/core/text_format.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// Captions shared by several loan windows.
constexpr const char* kAmountLabel = "&Amount of Loan?:";
constexpr const char* kPeriodsLabel = "&Total Periods? (#):";
constexpr const char* kRateLabel = "Annual &Rate? (%):";
constexpr const char* kPeriodicPaymentLabel = "Per&iodic Payment?:";
constexpr const char* kPaymentPeriodLabel = "Payme&nt Period?:";
constexpr const char* kCompoundingLabel = "Compounding Perio&d?:";
constexpr const char* kPaymentMethodLabel = "Payment &Method?:";
constexpr const char* kAmortMethodLabel = "Amorti&zing Method?:";

constexpr int32_t kMonthlyPeriod = 5;        // payment period index of "Monthly"
constexpr int32_t kMonthlyCompounding = 6;   // compounding index of "Monthly"
constexpr int32_t kEvery4WeeksCompounding = 5;
constexpr int32_t kBiMonthlyPeriod = 6;
constexpr int32_t kSemiannualCompounding = 9;

std::string Cap(const std::string& label) { return TCalcBuffer::Caption(label); }

void SetItems(TComboSlot& combo, NameList names, int32_t index)
{
    FillStringsFromArray(names, static_cast<int>(names.size()) - 1, combo.Items);
    combo.Select(index);
}

// Every combo index handed to the engine goes through here: -1 (nothing
// chosen) becomes a code the engine refuses rather than a wrapped byte that
// could look valid.
uint8_t Code(int32_t index) { return index < 0 || index > 255 ? 255 : static_cast<uint8_t>(index); }

} // namespace

// ---------------------------------------------------------------------------
// TLoanBuffer

void TLoanBuffer::OnPrint(TReport& report)
{
    PrintOpening(report, ReportCentre);
    for (const std::string& line : ReportLines())
        report.PrintLn(line);
}

std::string TLoanBuffer::ClipboardText()
{
    std::string text = ClipboardHeader();
    for (const std::string& line : ClipboardLines())
        text += line;
    return text;
}

Currency TLoanBuffer::Money(double value) { return Currency::FromDouble(value); }

void TLoanBuffer::SetPaymentPeriods(TComboSlot& combo, int32_t index) { SetItems(combo, PaymentFrequencyNames, index); }
void TLoanBuffer::SetCompoundings(TComboSlot& combo, int32_t index) { SetItems(combo, CompoundingListNames, index); }
void TLoanBuffer::SetPaymentMethods(TComboSlot& combo, int32_t index) { SetItems(combo, PaymentTimingNames, index); }
void TLoanBuffer::SetAmortMethods(TComboSlot& combo, int32_t index) { SetItems(combo, AmortMethodNames, index); }

int16_t TLoanBuffer::FitCount(int64_t value)
{
    if (value > std::numeric_limits<int16_t>::max() || value < std::numeric_limits<int16_t>::min())
        RaiseLoanError(702);
    return static_cast<int16_t>(value);
}

// ---------------------------------------------------------------------------
// Shared local defaults

void TLoanDefaults::Init(int32_t compoundingIndex, int32_t periodIndex)
{
    lDefaultAmortMthd = kAmortMethodLabel;
    lDefaultPmtMthd = kPaymentMethodLabel;
    lDefaultCmpPYR = kCompoundingLabel;
    lDefaultPYR = kPaymentPeriodLabel;
    lDefaultRate = kRateLabel;
    TLoanBuffer::SetAmortMethods(cbxDefaultAmortMthd, 0);
    TLoanBuffer::SetPaymentMethods(cbxDefaultPmtMthd, 0);
    TLoanBuffer::SetCompoundings(cbxDefaultCmpPYR, compoundingIndex);
    TLoanBuffer::SetPaymentPeriods(cbxDefaultPYR, periodIndex);
    oedDefaultRate = 0;
}

void TLoanDefaults::AddTo(TTransferList& l)
{
    l.Label("lDefaultAmortMthd", lDefaultAmortMthd)
        .Label("lDefaultPmtMthd", lDefaultPmtMthd)
        .Label("lDefaultCmpPYR", lDefaultCmpPYR)
        .Label("lDefaultPYR", lDefaultPYR)
        .Label("lDefaultRate", lDefaultRate);
    l.Combo("cbxDefaultAmortMthd", cbxDefaultAmortMthd).StoredUnder(lDefaultAmortMthd);
    l.Combo("cbxDefaultPmtMthd", cbxDefaultPmtMthd).StoredUnder(lDefaultPmtMthd);
    l.Combo("cbxDefaultCmpPYR", cbxDefaultCmpPYR).StoredUnder(lDefaultCmpPYR);
    l.Combo("cbxDefaultPYR", cbxDefaultPYR).StoredUnder(lDefaultPYR);
    l.Single("oedDefaultRate", oedDefaultRate).StoredUnder(lDefaultRate);
}

void TLoanTerms::From(const TLoanDefaults& d) const
{
    if (AmortMthd)
        AmortMthd->Select(d.cbxDefaultAmortMthd.ItemIndex);
    PmtMthd->Select(d.cbxDefaultPmtMthd.ItemIndex);
    CmpPYR->Select(d.cbxDefaultCmpPYR.ItemIndex);
    PYR->Select(d.cbxDefaultPYR.ItemIndex);
    *Rate = d.oedDefaultRate;
}

void TLoanTerms::FromGlobal() const
{
    TStRegIniEx& s = SettingsStore();
    if (AmortMthd)
        AmortMthd->Select(s.AmortizingMethod());
    PmtMthd->Select(s.PaymentMethod());
    CmpPYR->Select(s.CompoundingPeriod());
    PYR->Select(s.PaymentPeriod());
    *Rate = s.AnnualRate();
}

// ---------------------------------------------------------------------------
// TbufLoan

TbufLoan::TbufLoan() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufLoan::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate).Label("lPmt", Rec.lPmt);
    l.Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR).Label("lPmtMthd", Rec.lPmtMthd);
    l.Label("lAmortMthd", Rec.lAmortMthd).Label("lInterest", Rec.lInterest);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Double("oedPmt", Rec.oedPmt).StoredUnder(Rec.lPmt);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Combo("cbxAmortMthd", Rec.cbxAmortMthd).StoredUnder(Rec.lAmortMthd);
    l.Double("oedInterest", Rec.oedInterest);
    return l;
}

TTransferList TbufLoan::OptionsRecord()
{
    TTransferList l;
    Opt.AddTo(l);
    AddOpenChoice(l);
    return l;
}

void TbufLoan::InitInputs()
{
    Rec.lPV = kAmountLabel;
    Rec.lNumPmts = kPeriodsLabel;
    Rec.lRate = kRateLabel;
    Rec.lPmt = kPeriodicPaymentLabel;
    Rec.lPYR = kPaymentPeriodLabel;
    Rec.lCmpPYR = kCompoundingLabel;
    Rec.lPmtMthd = kPaymentMethodLabel;
    Rec.lAmortMthd = kAmortMethodLabel;
    Rec.lInterest = "Interest For Term:";
    Rec.oedPV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    Rec.oedPmt = 0;
    Rec.oedInterest = 0;
    SetPaymentPeriods(Rec.cbxPYR, kMonthlyPeriod);
    SetCompoundings(Rec.cbxCmpPYR, kMonthlyCompounding);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
    SetAmortMethods(Rec.cbxAmortMthd, 0);
}

void TbufLoan::InitOptions()
{
    Opt.Init(kEvery4WeeksCompounding, kBiMonthlyPeriod);
    Open = TOpenChoice{};
}

void TbufLoan::Calculate()
{
    const int32_t f = Rec.cbxPYR.ItemIndex + 1;
    int32_t c = Rec.cbxCmpPYR.ItemIndex;
    if (c == kCompoundSimple)
        c = f; // simple compounding is taken at the payment frequency
    const long double i =
        rateEq_.PeriodicRate(Code(f), Code(c), static_cast<long double>(Rec.oedRate) / 100.0L, RateBasis);

    SetInputs(Rec.oedNumPmts, Rec.cbxPmtMthd.ItemIndex == 1, Money(Rec.oedPV), static_cast<double>(i),
              Money(Rec.oedPmt), Code(Rec.cbxAmortMthd.ItemIndex));
    TequLoan::Calculate();

    // Everything is read before anything is written, so a term that does
    // not fit its field leaves the record as the user typed it.
    const double interest = GetTotalInterest().ToDouble();
    const double amount = GetAmount().ToDouble();
    const int16_t term = FitCount(GetTerm());
    float rate = Rec.oedRate;
    if (Unknown == luRate) {
        const long double p = GetRate();
        const int32_t n = PaymentsPerYear.at(static_cast<size_t>(f));
        const int32_t m = CompoundingsPerYear.at(static_cast<size_t>(c));
        if (m > 0)
            rate = static_cast<float>(100.0L * TequRate::ConvertNominalBack(n, m, p * n));
        else
            rate = static_cast<float>(100.0L * n * TequRate::ConvertNominalBack(n, -1, p));
    }
    const double payment = GetPayment().ToDouble();

    Rec.oedInterest = interest;
    Rec.oedPV = amount;
    Rec.oedNumPmts = term;
    Rec.oedRate = rate;
    Rec.oedPmt = payment;
}

std::vector<std::string> TbufLoan::ReportLines()
{
    return {
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPV), Rec.oedPV}),
        Format("\t%-24s\t%16d", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("\t%-24s\t%16.4n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPmt), Rec.oedPmt}),
        Format("\t%-24s\t%s", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lAmortMthd), Rec.cbxAmortMthd.Selected()}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lInterest), Rec.oedInterest}),
    };
}

std::vector<std::string> TbufLoan::ClipboardLines()
{
    return {
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPV), Rec.oedPV}),
        Format("%-24s %16d\r\n", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("%-24s %16.2n\r\n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPmt), Rec.oedPmt}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lAmortMthd), Rec.cbxAmortMthd.Selected()}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lInterest), Rec.oedInterest}),
    };
}

void TbufLoan::ApplyLocalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.From(Opt);
}

void TbufLoan::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.FromGlobal();
}

// ---------------------------------------------------------------------------
// TbufAcceleratedPmt

TbufAcceleratedPmt::TbufAcceleratedPmt() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufAcceleratedPmt::MainRecord()
{
    TTransferList l;
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate);
    l.Label("lIncAfter", Rec.lIncAfter).Label("lExtraPd", Rec.lExtraPd).Label("lPYR", Rec.lPYR);
    l.Label("lPmtMthd", Rec.lPmtMthd).Label("lAmortMthd", Rec.lAmortMthd).Label("lNewNumPmts", Rec.lNewNumPmts);
    l.Label("lIntSaved", Rec.lIntSaved);
    l.Double("oedIntSaved", Rec.oedIntSaved);
    l.Integer("oedNewNumPmts", Rec.oedNewNumPmts);
    l.Combo("cbxAmortMthd", Rec.cbxAmortMthd).StoredUnder(Rec.lAmortMthd);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Double("oedExtraPd", Rec.oedExtraPd).StoredUnder(Rec.lExtraPd);
    l.Integer("oedIncAfter", Rec.oedIncAfter).StoredUnder(Rec.lIncAfter);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    return l;
}

TTransferList TbufAcceleratedPmt::OptionsRecord()
{
    TTransferList l;
    Opt.AddTo(l);
    AddOpenChoice(l);
    return l;
}

void TbufAcceleratedPmt::InitInputs()
{
    Rec.lCmpPYR = kCompoundingLabel;
    Rec.lPV = kAmountLabel;
    Rec.lNumPmts = kPeriodsLabel;
    Rec.lRate = kRateLabel;
    Rec.lIncAfter = "Increa&se Starts at Period? (#):";
    Rec.lExtraPd = "E&xtra Amount Paid?:";
    Rec.lPYR = kPaymentPeriodLabel;
    Rec.lPmtMthd = kPaymentMethodLabel;
    Rec.lAmortMthd = kAmortMethodLabel;
    Rec.lNewNumPmts = "Periods To Pay Off:";
    Rec.lIntSaved = "Total Interest Saved:";
    Rec.oedIntSaved = 0;
    Rec.oedNewNumPmts = 0;
    Rec.oedExtraPd = 0;
    Rec.oedIncAfter = 0;
    Rec.oedRate = 0;
    Rec.oedNumPmts = 0;
    Rec.oedPV = 0;
    SetAmortMethods(Rec.cbxAmortMthd, 0);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
    SetCompoundings(Rec.cbxCmpPYR, kMonthlyCompounding);
    SetPaymentPeriods(Rec.cbxPYR, kMonthlyPeriod);
}

void TbufAcceleratedPmt::InitOptions()
{
    Opt.Init(kEvery4WeeksCompounding, kBiMonthlyPeriod);
    Open = TOpenChoice{};
}

void TbufAcceleratedPmt::Calculate()
{
    const int32_t c = Rec.cbxCmpPYR.ItemIndex;
    if (c == kCompoundContinuous || c == kCompoundSimple)
        RaiseLoanError(710);
    engine_.SetInputs(Rec.oedNumPmts, Rec.oedIncAfter, Money(Rec.oedPV), static_cast<double>(Rec.oedRate),
                      Money(Rec.oedExtraPd), Code(Rec.cbxPYR.ItemIndex + 1), Code(c), Rec.cbxPmtMthd.ItemIndex == 1,
                      Code(Rec.cbxAmortMthd.ItemIndex));
    engine_.Calculate();
    const int16_t count = FitCount(engine_.PaymentCount);
    Rec.oedNewNumPmts = count;
    Rec.oedIntSaved = engine_.InterestSaved.ToDouble();
}

std::vector<std::string> TbufAcceleratedPmt::ReportLines()
{
    return {
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPV), Rec.oedPV}),
        Format("\t%-24s\t%16d", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("\t%-24s\t%16.4n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("\t%-24s\t%16d", {Cap(Rec.lIncAfter), static_cast<int>(Rec.oedIncAfter)}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lExtraPd), Rec.oedExtraPd}),
        Format("\t%-24s\t%s", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lAmortMthd), Rec.cbxAmortMthd.Selected()}),
        Format("\t%-24s\t%16d", {Cap(Rec.lNewNumPmts), static_cast<int>(Rec.oedNewNumPmts)}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lIntSaved), Rec.oedIntSaved}),
    };
}

std::vector<std::string> TbufAcceleratedPmt::ClipboardLines()
{
    return {
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPV), Rec.oedPV}),
        Format("%-24s %16d\r\n", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("%-24s %16.2n\r\n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("%-24s %9d\r\n", {Cap(Rec.lIncAfter), static_cast<int>(Rec.oedIncAfter)}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lExtraPd), Rec.oedExtraPd}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lAmortMthd), Rec.cbxAmortMthd.Selected()}),
        Format("%-24s %16d\r\n", {Cap(Rec.lNewNumPmts), static_cast<int>(Rec.oedNewNumPmts)}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lIntSaved), Rec.oedIntSaved}),
    };
}

void TbufAcceleratedPmt::ApplyLocalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.From(Opt);
}

void TbufAcceleratedPmt::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.FromGlobal();
}

void TbufAcceleratedPmt::CopyInputsFrom(TCalcBuffer& source)
{
    const double saved = Rec.oedIntSaved;
    const int16_t count = Rec.oedNewNumPmts;
    TLoanBuffer::CopyInputsFrom(source);
    Rec.oedIntSaved = saved;
    Rec.oedNewNumPmts = count;
}

// ---------------------------------------------------------------------------
// TbufAffHse

TbufAffHse::TbufAffHse() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufAffHse::MainRecord()
{
    TTransferList l;
    l.Label("lAnnualIncome", Rec.lAnnualIncome).Label("lCashAvailable", Rec.lCashAvailable);
    l.Label("lRate", Rec.lRate).Label("lNumPmts", Rec.lNumPmts).Label("lEstTaxIns", Rec.lEstTaxIns);
    l.Label("lEstMaintenance", Rec.lEstMaintenance).Label("lPercentIncome", Rec.lPercentIncome);
    l.Label("lPV", Rec.lPV).Label("lAffordableAmount", Rec.lAffordableAmount).Label("lResult", Rec.lResult);
    l.Double("oedAnnualIncome", Rec.oedAnnualIncome).StoredUnder(Rec.lAnnualIncome);
    l.Double("oedCashAvailable", Rec.oedCashAvailable).StoredUnder(Rec.lCashAvailable);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Double("oedEstTaxIns", Rec.oedEstTaxIns).StoredUnder(Rec.lEstTaxIns);
    l.Double("oedEstMaintenance", Rec.oedEstMaintenance).StoredUnder(Rec.lEstMaintenance);
    l.Single("oedPercentIncome", Rec.oedPercentIncome).StoredUnder(Rec.lPercentIncome);
    // Both results are kept with the last calculation as well.
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Double("oedAffordableAmount", Rec.oedAffordableAmount).StoredUnder(Rec.lAffordableAmount);
    return l;
}

TTransferList TbufAffHse::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultAnnualRate", Opt.lDefaultAnnualRate);
    l.Single("oedDefaultAnnualRate", Opt.oedDefaultAnnualRate).StoredUnder(Opt.lDefaultAnnualRate);
    AddOpenChoice(l);
    return l;
}

void TbufAffHse::InitInputs()
{
    Rec.lAnnualIncome = "Buyer&s Annual Income?:";
    Rec.lCashAvailable = "Cash &Available?:";
    Rec.lRate = kRateLabel;
    Rec.lNumPmts = kPeriodsLabel;
    Rec.lEstTaxIns = "Est. Ta&xes && Insurance?:";
    Rec.lEstMaintenance = "Est. &Maintenance?:";
    Rec.lPercentIncome = "Percent of &Income for Payments? (%):";
    Rec.lPV = "Amount Financed:";
    Rec.lAffordableAmount = "Affordable Amount:";
    Rec.lResult.clear();
    Rec.oedAnnualIncome = 0;
    Rec.oedCashAvailable = 0;
    Rec.oedRate = 0;
    Rec.oedNumPmts = 0;
    Rec.oedEstTaxIns = 0;
    Rec.oedEstMaintenance = 0;
    Rec.oedPercentIncome = 0;
    Rec.oedPV = 0;
    Rec.oedAffordableAmount = 0;
}

void TbufAffHse::InitOptions()
{
    Opt.lDefaultAnnualRate = kRateLabel;
    Opt.oedDefaultAnnualRate = 0;
    Open = TOpenChoice{};
}

void TbufAffHse::Calculate()
{
    engine_.SetInputs(Rec.oedNumPmts, Money(Rec.oedAnnualIncome), Money(Rec.oedCashAvailable),
                      static_cast<double>(Rec.oedRate), Money(Rec.oedEstTaxIns), Money(Rec.oedEstMaintenance),
                      static_cast<double>(Rec.oedPercentIncome));
    engine_.Calculate();
    Rec.oedPV = engine_.AmountFinanced.ToDouble();
    Rec.oedAffordableAmount = engine_.HousePrice.ToDouble();
    Rec.lResult = engine_.CashText.substr(0, 255);
}

std::vector<std::string> TbufAffHse::ReportLines()
{
    // The taxes caption loses its first two "&": the accelerator and one of
    // the pair that shows a single "&" on the window.
    const std::string taxes = Cap(Cap(Rec.lEstTaxIns));
    return {
        Format("\t%-38s\t%16.2m", {Cap(Rec.lAnnualIncome), Rec.oedAnnualIncome}),
        Format("\t%-38s\t%16.2m", {Cap(Rec.lCashAvailable), Rec.oedCashAvailable}),
        Format("\t%-38s\t%16.4n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("\t%-38s\t%16d", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("\t%-38s\t%16.2m", {taxes, Rec.oedEstTaxIns}),
        Format("\t%-38s\t%16.2m", {Cap(Rec.lEstMaintenance), Rec.oedEstMaintenance}),
        Format("\t%-38s\t%16.2n", {Cap(Rec.lPercentIncome), static_cast<double>(Rec.oedPercentIncome)}),
        Format("\t%-38s\t%16.2m", {Cap(Rec.lPV), Rec.oedPV}),
        Format("\t%-38s\t%16.2m", {Cap(Rec.lAffordableAmount), Rec.oedAffordableAmount}),
        Format("\t%35s ", {Rec.lResult}),
    };
}

std::vector<std::string> TbufAffHse::ClipboardLines()
{
    const std::string taxes = Cap(Cap(Rec.lEstTaxIns));
    return {
        Format("%-38s %16.2m\r\n", {Cap(Rec.lAnnualIncome), Rec.oedAnnualIncome}),
        Format("%-38s %16.2m\r\n", {Cap(Rec.lCashAvailable), Rec.oedCashAvailable}),
        Format("%-38s %16.2n\r\n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("%-38s %16d\r\n", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("%-38s %16.2m\r\n", {taxes, Rec.oedEstTaxIns}),
        Format("%-38s %16.2m\r\n", {Cap(Rec.lEstMaintenance), Rec.oedEstMaintenance}),
        Format("%-38s %16.2n\r\n", {Cap(Rec.lPercentIncome), static_cast<double>(Rec.oedPercentIncome)}),
        Format("%-38s %16.2m\r\n", {Cap(Rec.lPV), Rec.oedPV}),
        Format("%-38s %16.2m\r\n", {Cap(Rec.lAffordableAmount), Rec.oedAffordableAmount}),
        Format("\r\n\t%40s", {Rec.lResult}),
    };
}

void TbufAffHse::ApplyLocalDefaults() { Rec.oedRate = Opt.oedDefaultAnnualRate; }
void TbufAffHse::ApplyGlobalDefaults() { Rec.oedRate = SettingsStore().AnnualRate(); }

// ---------------------------------------------------------------------------
// TbufBalloonPmt

TbufBalloonPmt::TbufBalloonPmt() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufBalloonPmt::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lRate", Rec.lRate).Label("lPeriodDue", Rec.lPeriodDue).Label("lPmt", Rec.lPmt);
    l.Label("lFV", Rec.lFV).Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR).Label("lPmtMthd", Rec.lPmtMthd);
    l.Label("lInterest", Rec.lInterest);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Integer("oedPeriodDue", Rec.oedPeriodDue).StoredUnder(Rec.lPeriodDue);
    l.Double("oedPmt", Rec.oedPmt).StoredUnder(Rec.lPmt);
    l.Double("oedFV", Rec.oedFV).StoredUnder(Rec.lFV);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Double("oedInterest", Rec.oedInterest);
    l.Label("lHelpText", Rec.lHelpText);
    return l;
}

TTransferList TbufBalloonPmt::OptionsRecord()
{
    TTransferList l;
    // This calculator's record starts with the option buttons.
    l.Radio("rbLastCalc", Open.rbLastCalc)
        .Radio("rbDefaults", Open.rbDefaults)
        .Radio("rbLocal", Open.rbLocal)
        .Radio("rbGlobal", Open.rbGlobal)
        .Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultPmtMthd", Opt.lDefaultPmtMthd)
        .Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR)
        .Label("lDefaultPYR", Opt.lDefaultPYR)
        .Label("lDefaultRate", Opt.lDefaultRate);
    l.Combo("cbxDefaultPmtMthd", Opt.cbxDefaultPmtMthd).StoredUnder(Opt.lDefaultPmtMthd);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredUnder(Opt.lDefaultPYR);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
    return l;
}

void TbufBalloonPmt::InitInputs()
{
    Rec.lPV = kAmountLabel;
    Rec.lRate = kRateLabel;
    Rec.lPeriodDue = "Ball&oon Due at Payment No.?:";
    Rec.lPmt = "Periodic Pa&yment?:";
    Rec.lFV = "Final &Balloon Payment?:";
    Rec.lPYR = kPaymentPeriodLabel;
    Rec.lCmpPYR = kCompoundingLabel;
    Rec.lPmtMthd = kPaymentMethodLabel;
    Rec.lInterest = "Total Interest:";
    Rec.lHelpText = "Enter a Zero '0'  for Unknown Value";
    Rec.oedPV = 0;
    Rec.oedRate = 0;
    Rec.oedPeriodDue = 0;
    Rec.oedPmt = 0;
    Rec.oedFV = 0;
    Rec.oedInterest = 0;
    SetPaymentPeriods(Rec.cbxPYR, kMonthlyPeriod);
    SetCompoundings(Rec.cbxCmpPYR, kMonthlyCompounding);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
}

void TbufBalloonPmt::InitOptions()
{
    Opt.lDefaultPmtMthd = kPaymentMethodLabel;
    Opt.lDefaultCmpPYR = kCompoundingLabel;
    Opt.lDefaultPYR = kPaymentPeriodLabel;
    Opt.lDefaultRate = kRateLabel;
    SetPaymentMethods(Opt.cbxDefaultPmtMthd, 0);
    SetCompoundings(Opt.cbxDefaultCmpPYR, kEvery4WeeksCompounding);
    SetPaymentPeriods(Opt.cbxDefaultPYR, kBiMonthlyPeriod);
    Opt.oedDefaultRate = 0;
    Open = TOpenChoice{};
}

void TbufBalloonPmt::Calculate()
{
    // Simple compounding goes to the engine as it is.
    UnknownCode = engine_.SetInputs(0, Rec.oedPeriodDue, Money(Rec.oedPV), static_cast<double>(Rec.oedRate),
                                    Money(Rec.oedPmt), Money(Rec.oedFV), Code(Rec.cbxPYR.ItemIndex + 1),
                                    Code(Rec.cbxCmpPYR.ItemIndex), Rec.cbxPmtMthd.ItemIndex == 1, 0);
    engine_.Calculate();
    const int16_t period = FitCount(engine_.BalloonPeriod);
    Rec.oedPV = engine_.Amount.ToDouble();
    Rec.oedRate = static_cast<float>(engine_.Rate);
    Rec.oedPeriodDue = period;
    Rec.oedPmt = engine_.Payment.ToDouble();
    Rec.oedFV = engine_.BalloonAmount.ToDouble();
    Rec.oedInterest = engine_.TotalInterest.ToDouble();
}

std::vector<std::string> TbufBalloonPmt::ReportLines()
{
    return {
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPV), Rec.oedPV}),
        Format("\t%-24s\t%16.4n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("\t%-28s\t%12d", {Cap(Rec.lPeriodDue), static_cast<int>(Rec.oedPeriodDue)}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPmt), Rec.oedPmt}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lFV), Rec.oedFV}),
        Format("\t%-24s\t%s", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lInterest), Rec.oedInterest}),
    };
}

std::vector<std::string> TbufBalloonPmt::ClipboardLines()
{
    return {
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPV), Rec.oedPV}),
        Format("%-24s %16.2n\r\n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("%-28s %12d\r\n", {Cap(Rec.lPeriodDue), static_cast<int>(Rec.oedPeriodDue)}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPmt), Rec.oedPmt}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lFV), Rec.oedFV}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lInterest), Rec.oedInterest}),
    };
}

void TbufBalloonPmt::ApplyLocalDefaults()
{
    Rec.cbxPmtMthd.Select(Opt.cbxDefaultPmtMthd.ItemIndex);
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufBalloonPmt::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, nullptr, &Rec.oedRate}.FromGlobal();
}

void TbufBalloonPmt::CopyInputsFrom(TCalcBuffer& source)
{
    const double interest = Rec.oedInterest;
    TLoanBuffer::CopyInputsFrom(source);
    Rec.oedInterest = interest;
}

// ---------------------------------------------------------------------------
// TbufRemainingBalance

TbufRemainingBalance::TbufRemainingBalance() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufRemainingBalance::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate).Label("lPYR", Rec.lPYR);
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lPmtMthd", Rec.lPmtMthd).Label("lAmortMthd", Rec.lAmortMthd);
    l.Label("lBalAfter", Rec.lBalAfter).Label("lFV", Rec.lFV).Label("lPmt", Rec.lPmt);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Combo("cbxAmortMthd", Rec.cbxAmortMthd).StoredUnder(Rec.lAmortMthd);
    l.Integer("oedBalAfter", Rec.oedBalAfter).StoredUnder(Rec.lBalAfter);
    l.Double("oedFV", Rec.oedFV);
    l.Double("oedPmt", Rec.oedPmt);
    return l;
}

TTransferList TbufRemainingBalance::OptionsRecord()
{
    TTransferList l;
    Opt.AddTo(l);
    AddOpenChoice(l);
    return l;
}

void TbufRemainingBalance::InitInputs()
{
    Rec.lPV = kAmountLabel;
    Rec.lNumPmts = kPeriodsLabel;
    Rec.lRate = kRateLabel;
    Rec.lPYR = kPaymentPeriodLabel;
    Rec.lCmpPYR = kCompoundingLabel;
    Rec.lPmtMthd = kPaymentMethodLabel;
    Rec.lAmortMthd = kAmortMethodLabel;
    Rec.lBalAfter = "&Balance AFTER Payment? (#):";
    Rec.lFV = "Remaining Balance:";
    Rec.lPmt = DeleteFirstChar('?', kPeriodicPaymentLabel); // a result, so no question mark
    Rec.oedPV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    Rec.oedBalAfter = 0;
    Rec.oedFV = 0;
    Rec.oedPmt = 0;
    SetPaymentPeriods(Rec.cbxPYR, kMonthlyPeriod);
    SetCompoundings(Rec.cbxCmpPYR, kMonthlyCompounding);
    SetPaymentMethods(Rec.cbxPmtMthd, 0);
    SetAmortMethods(Rec.cbxAmortMthd, 0);
}

void TbufRemainingBalance::InitOptions()
{
    Opt.Init(kMonthlyCompounding, kMonthlyPeriod);
    Open = TOpenChoice{};
}

void TbufRemainingBalance::Calculate()
{
    const int32_t method = Rec.cbxAmortMthd.ItemIndex;
    std::unique_ptr<TschSimpleBaseAmort> schedule;
    switch (method) {
    case amNormal: schedule = std::make_unique<TschSimpleNormalAmort>(); break;
    case amCanadian: schedule = std::make_unique<TschSimpleCanadianAmort>(); break;
    case amFixedPrincipal: schedule = std::make_unique<TschSimpleFixPrinAmort>(); break;
    case amInterestOnly: schedule = std::make_unique<TschSimpleIntOnlyAmort>(); break;
    case amRule78: schedule = std::make_unique<TschSimpleRules78Amort>(); break;
    default: RaiseScheduleError(215); // No Interest has no balance to run down
    }

    // A Canadian mortgage is paid monthly and compounded semiannually; the
    // window shows the corrected choices after Calc.
    if (method == amCanadian) {
        if (Rec.cbxPYR.ItemIndex != kMonthlyPeriod)
            Rec.cbxPYR.Select(kMonthlyPeriod);
        if (Rec.cbxCmpPYR.ItemIndex != kSemiannualCompounding)
            Rec.cbxCmpPYR.Select(kSemiannualCompounding);
    }
    const int32_t f = Rec.cbxPYR.ItemIndex + 1;
    const int32_t c = Rec.cbxCmpPYR.ItemIndex;
    const long double annual = static_cast<long double>(Rec.oedRate) / 100.0L;
    const long double i = rateEq_.PeriodicRate(Code(f), Code(c), annual, RateBasis);

    const bool advance = Rec.cbxPmtMthd.ItemIndex == 1;
    loan_.SetInputs(Rec.oedNumPmts, advance, Money(Rec.oedPV), static_cast<double>(i), Currency{},
                    Code(method));
    loan_.Calculate();
    const double payment = loan_.GetPayment().ToDouble();

    const int32_t n = Rec.oedBalAfter;
    if (n <= 0 || n > Rec.oedNumPmts)
        RaiseScheduleError(201);
    schedule->SetParameters(static_cast<uint16_t>(Rec.oedNumPmts), Code(f), Rec.oedPV, payment,
                            static_cast<float>(annual), Code(c), Code(method), advance, RateBasis,
                            kFeesWithFirstPayment, lpIncreasePayment, false, 0.0);
    schedule->Calculate();
    const double balance = schedule->GetBalance(n - 1); // the balance after payment n
    Rec.oedPmt = payment;
    Rec.oedFV = balance;
}

std::vector<std::string> TbufRemainingBalance::ReportLines()
{
    return {
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPV), Rec.oedPV}),
        Format("\t%-24s\t%16d", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("\t%-24s\t%16.4n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("\t%-28s\t%12d", {Cap(Rec.lBalAfter), static_cast<int>(Rec.oedBalAfter)}),
        Format("\t%-24s\t%s", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("\t%-24s\t%s", {Cap(Rec.lAmortMthd), Rec.cbxAmortMthd.Selected()}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lFV), Rec.oedFV}),
        Format("\t%-24s\t%16.2m", {Cap(Rec.lPmt), Rec.oedPmt}),
    };
}

std::vector<std::string> TbufRemainingBalance::ClipboardLines()
{
    return {
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPV), Rec.oedPV}),
        Format("%-24s %16d\r\n", {Cap(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)}),
        Format("%-24s %16.2n\r\n", {Cap(Rec.lRate), static_cast<double>(Rec.oedRate)}),
        Format("%-28s %12d\r\n", {Cap(Rec.lBalAfter), static_cast<int>(Rec.oedBalAfter)}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPYR), Rec.cbxPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lPmtMthd), Rec.cbxPmtMthd.Selected()}),
        Format("%-24s %16s\r\n", {Cap(Rec.lAmortMthd), Rec.cbxAmortMthd.Selected()}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lFV), Rec.oedFV}),
        Format("%-24s %16.2m\r\n", {Cap(Rec.lPmt), Rec.oedPmt}),
    };
}

void TbufRemainingBalance::ApplyLocalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.From(Opt);
}

void TbufRemainingBalance::ApplyGlobalDefaults()
{
    TLoanTerms{&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxPmtMthd, &Rec.cbxAmortMthd, &Rec.oedRate}.FromGlobal();
}

// ---------------------------------------------------------------------------
// TbufSecondMortgage

TbufSecondMortgage::TbufSecondMortgage() : TLoanBuffer(kTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufSecondMortgage::MainRecord()
{
    TTransferList l;
    l.Label("lPP", Rec.lPP).Label("lCA", Rec.lCA).Label("lFM", Rec.lFM).Label("lFT", Rec.lFT);
    l.Label("lFIR", Rec.lFIR).Label("lSIR", Rec.lSIR).Label("lFP", Rec.lFP).Label("lSP", Rec.lSP);
    l.Label("lBP", Rec.lBP).Label("lSM", Rec.lSM);
    l.Double("oedPP", Rec.oedPP).StoredUnder(Rec.lPP);
    l.Double("oedCA", Rec.oedCA).StoredUnder(Rec.lCA);
    l.Double("oedFM", Rec.oedFM).StoredUnder(Rec.lFM);
    l.Integer("oedFT", Rec.oedFT).StoredUnder(Rec.lFT);
    l.Single("oedFIR", Rec.oedFIR).StoredUnder(Rec.lFIR);
    l.Single("oedSIR", Rec.oedSIR).StoredUnder(Rec.lSIR);
    l.Double("oedFP", Rec.oedFP);
    l.Double("oedSP", Rec.oedSP);
    l.Double("oedBP", Rec.oedBP);
    l.Double("oedSM", Rec.oedSM);
    return l;
}

TTransferList TbufSecondMortgage::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultFIR", Opt.lDefaultFIR).Label("lDefaultSIR", Opt.lDefaultSIR);
    l.Single("oedDefaultFIR", Opt.oedDefaultFIR).StoredUnder(Opt.lDefaultFIR);
    l.Single("oedDefaultSIR", Opt.oedDefaultSIR).StoredUnder(Opt.lDefaultSIR);
    AddOpenChoice(l);
    return l;
}

void TbufSecondMortgage::InitInputs()
{
    Rec.lPP = "Pu&rchase Price?:";
    Rec.lCA = "Cash A&vailable?:";
    Rec.lFM = "First &Mortgage?:";
    Rec.lFT = "Firs&t Term? (Months) (#):";
    Rec.lFIR = "First &Interest Rate? (%):";
    Rec.lSIR = "&Second Interest Rate? (%):";
    Rec.lFP = "First Payment:";
    Rec.lSP = "Second Payment:";
    Rec.lBP = "Both Payments Total:";
    Rec.lSM = "Second Mortgage: ";
    Rec.oedPP = 0;
    Rec.oedCA = 0;
    Rec.oedFM = 0;
    Rec.oedFT = 0;
    Rec.oedFIR = 0;
    Rec.oedSIR = 0;
    Rec.oedFP = 0;
    Rec.oedSP = 0;
    Rec.oedBP = 0;
    Rec.oedSM = 0;
}

void TbufSecondMortgage::InitOptions()
{
    Opt.lDefaultFIR = "First &Interest Rate? (%):";
    Opt.lDefaultSIR = "&Second Interest Rate? (%):";
    Opt.oedDefaultFIR = 0;
    Opt.oedDefaultSIR = 0;
    Open = TOpenChoice{};
}

void TbufSecondMortgage::Calculate()
{
    engine_.SetInputs(Rec.oedFT, Money(Rec.oedPP), Money(Rec.oedCA), Money(Rec.oedFM),
                      static_cast<double>(Rec.oedFIR), static_cast<double>(Rec.oedSIR));
    engine_.Calculate();
    Rec.oedFP = engine_.FirstPayment.ToDouble();
    Rec.oedSP = engine_.SecondPayment.ToDouble();
    Rec.oedBP = engine_.BothPayment.ToDouble();
    Rec.oedSM = engine_.SecondMortgage.ToDouble();
}

std::vector<std::string> TbufSecondMortgage::ReportLines()
{
    return {
        Format("\t%-35s\t%16.2m", {Cap(Rec.lPP), Rec.oedPP}),
        Format("\t%-35s\t%16.2m", {Cap(Rec.lCA), Rec.oedCA}),
        Format("\t%-35s\t%16.2m", {Cap(Rec.lFM), Rec.oedFM}),
        Format("\t%-35s\t%16d", {Cap(Rec.lFT), static_cast<int>(Rec.oedFT)}),
        Format("\t%-35s\t%16.4n", {Cap(Rec.lFIR), static_cast<double>(Rec.oedFIR)}),
        Format("\t%-35s\t%16.4n", {Cap(Rec.lSIR), static_cast<double>(Rec.oedSIR)}),
        Format("\t%-35s\t%16.2m", {Cap(Rec.lFP), Rec.oedFP}),
        Format("\t%-35s\t%16.2m", {Cap(Rec.lSP), Rec.oedSP}),
        Format("\t%-35s\t%16.2m", {Cap(Rec.lBP), Rec.oedBP}),
        Format("\t%-35s\t%16.2m", {Cap(Rec.lSM), Rec.oedSM}),
    };
}

std::vector<std::string> TbufSecondMortgage::ClipboardLines()
{
    return {
        Format("%-35s %16.2m\r\n", {Cap(Rec.lPP), Rec.oedPP}),
        Format("%-35s %16.2m\r\n", {Cap(Rec.lCA), Rec.oedCA}),
        Format("%-35s %16.2m\r\n", {Cap(Rec.lFM), Rec.oedFM}),
        Format("%-35s %16d\r\n", {Cap(Rec.lFT), static_cast<int>(Rec.oedFT)}),
        Format("%-35s %16.4n\r\n", {Cap(Rec.lFIR), static_cast<double>(Rec.oedFIR)}),
        Format("%-35s %16.4n\r\n", {Cap(Rec.lSIR), static_cast<double>(Rec.oedSIR)}),
        Format("%-35s %16.2m\r\n", {Cap(Rec.lFP), Rec.oedFP}),
        Format("%-35s %16.2m\r\n", {Cap(Rec.lSP), Rec.oedSP}),
        Format("%-35s %16.2m\r\n", {Cap(Rec.lBP), Rec.oedBP}),
        Format("%-35s %16.2m\r\n", {Cap(Rec.lSM), Rec.oedSM}),
    };
}

void TbufSecondMortgage::ApplyLocalDefaults()
{
    Rec.oedFIR = Opt.oedDefaultFIR;
    Rec.oedSIR = Opt.oedDefaultSIR;
}

void TbufSecondMortgage::ApplyGlobalDefaults()
{
    Rec.oedFIR = SettingsStore().FirstInterestRate();
    Rec.oedSIR = SettingsStore().SecondInterestRate();
}

} // namespace kelro
