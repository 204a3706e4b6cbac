// The amortization schedule buffer's records: the Calculator and Options
// pages with their captions and built-in values, and the local and global
// defaults. The calculation, the figures by period, the loan record, the
// case file, the registry, the APR and disclosure, and the report each have
// a file of their own beside this one.
#include "amortization/amort_buffer.h"

#include "engine/core/globals.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

void SetItems(TComboSlot& combo, NameList names, int32_t index)
{
    FillStringsFromArray(names, static_cast<int>(names.size()) - 1, combo.Items);
    combo.Select(index);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, records, defaults

TbufFlexAmort::TbufFlexAmort() : TLoanTermsBuffer(AmortTitle), account_(&DefaultAccount())
{
    InitInputs();
    InitOptions();
}

TbufFlexAmort::~TbufFlexAmort() = default;

TTransferList TbufFlexAmort::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV)
        .Label("lNumPmts", Rec.lNumPmts)
        .Label("lRate", Rec.lRate)
        .Label("lPmt", Rec.lPmt)
        .Label("lOrigDate", Rec.lOrigDate)
        .Label("lFirstPmtDate", Rec.lFirstPmtDate)
        .Label("lPYR", Rec.lPYR)
        .Label("lCmpPYR", Rec.lCmpPYR)
        .Label("lPoints", Rec.lPoints)
        .Label("lAmortMthd", Rec.lAmortMthd)
        .Label("lAnnualTotals", Rec.lAnnualTotals)
        .Label("lTotalPmt", Rec.lTotalPmt)
        .Label("lTotalPrincipal", Rec.lTotalPrincipal)
        .Label("lTotalInterest", Rec.lTotalInterest)
        .Label("lRunningTotals", Rec.lRunningTotals)
        .Label("lRunningTotalPmt", Rec.lRunningTotalPmt)
        .Label("lRunningTotalPrincipal", Rec.lRunningTotalPrincipal)
        .Label("lRunningTotalInterest", Rec.lRunningTotalInterest);
    l.Double("oedPV", Rec.Amount)
        .Word("oedNumPmts", Rec.Periods)
        .Single("oedRate", Rec.Rate)
        .Double("oedPmt", Rec.Payment)
        .Date("oedOrgDate", Rec.OriginationDate)
        .Date("oedFirstPmtDate", Rec.FirstPaymentDate)
        .Combo("cbxPYR", Rec.PaymentPeriod)
        .Combo("cbxCmpPYR", Rec.Compounding)
        .Single("oedPoints", Rec.Points)
        .Combo("cbxAmortMthd", Rec.Method);
    return l;
}

TTransferList TbufFlexAmort::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc)
        .Radio("rbDefaults", Open.rbDefaults)
        .Radio("rbLocal", Open.rbLocal)
        .Radio("rbGlobal", Open.rbGlobal)
        .Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultRate", Opt.lDefaultRate)
        .Label("lDefaultPYR", Opt.lDefaultPYR)
        .Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR)
        .Label("lDefaultRateBasis", Opt.lDefaultRateBasis)
        .Label("lDefaultAccelMthd", Opt.lDefaultAccelMthd)
        .Label("lDefaultPointsPaidMthd", Opt.lDefaultPointsPaidMthd)
        .Label("lDefaultLongInterestPmtMthd", Opt.lDefaultLongInterestPmtMthd)
        .Label("lDefaultLongInterestCalcMthd", Opt.lDefaultLongInterestCalcMthd)
        .Label("lDefaultShortInterestPmtMthd", Opt.lDefaultShortInterestPmtMthd)
        .Label("lDefaultShortInterestCalcMthd", Opt.lDefaultShortInterestCalcMthd)
        .Label("lLongPeriodSettings", Opt.lLongPeriodSettings)
        .Label("lShortPeriodSettings", Opt.lShortPeriodSettings)
        .Label("lDefaultAmortMthd", Opt.lDefaultAmortMthd)
        .Label("lDefaultPoints", Opt.lDefaultPoints);
    l.Single("oedDefaultRate", Opt.DefaultRate)
        .Combo("cbxDefaultPYR", Opt.DefaultPaymentPeriod)
        .Combo("cbxDefaultCmpPYR", Opt.DefaultCompounding)
        .Combo("cbxDefaultRateBasis", Opt.DefaultRateBasis)
        .Combo("cbxDefaultAccelMthd", Opt.DefaultAcceleration)
        .Combo("cbxDefaultPointsPaidMthd", Opt.DefaultPointsPaidHow)
        .Combo("cbxDefaultLongInterestPmtMthd", Opt.DefaultOddDaysPaidWhen)
        .Combo("cbxDefaultLongInterestCalcMthd", Opt.DefaultOddDaysCalc)
        .Combo("cbxDefaultShortInterestPmtMthd", Opt.DefaultShortPaidHow)
        .Combo("cbxDefaultShortInterestCalcMthd", Opt.DefaultShortCalc)
        .Combo("cbxDefaultAmortMthd", Opt.DefaultMethod)
        .Single("oedDefaultPoints", Opt.DefaultPoints)
        .Memo("Memo1", Opt.Memo1);
    return l;
}

void TbufFlexAmort::InitInputs()
{
    Rec.lPV = "&Amount of Loan?:";
    Rec.lNumPmts = "Initial &Periods? (#):";
    Rec.lRate = "Annual &Rate? (%):";
    Rec.lPmt = "Per&iodic Payment?:";
    Rec.lOrigDate = "Ori&gination Date?:";
    Rec.lFirstPmtDate = "&1st Payment Date?:";
    Rec.lPYR = "Payme&nt Period?:";
    Rec.lCmpPYR = "Compounding Perio&d?:";
    Rec.lPoints = "Poin&ts? (%):";
    Rec.lAmortMthd = "Amorti&zing Method?:";
    Rec.lAnnualTotals = "Annual Totals:";
    Rec.lRunningTotals = "Running Totals:";
    Rec.Amount = 0;
    Rec.Periods = 0;
    Rec.Rate = 0;
    Rec.Payment = 0;
    const TStDate today = Today();
    Rec.OriginationDate = today;
    int d = 0, m = 0, y = 0;
    StDateToDMY(today, d, m, y);
    const int ahead = d == 1 ? 1 : 2;
    const int index = y * 12 + (m - 1) + ahead;
    Rec.FirstPaymentDate = DMYtoStDate(1, index % 12 + 1, index / 12);
    SetPaymentPeriods(Rec.PaymentPeriod, MonthlyPeriod);
    SetCompoundings(Rec.Compounding, MonthlyCompounding);
    Rec.Points = 0;
    SetAmortMethods(Rec.Method, 0);
    YearEnding = 12;
    ForcePayment = true;
    RecalcAfterZeroPmt = true;
    OptimizePayments = true;
    InterestOnlyPeriods = 0;
    OneTimeFees = Currency();
    BalloonPeriod = 0;
    BalloonAmount = Currency();
    solvedPayment_.reset();
    monthlyPayment_.reset();
}

void TbufFlexAmort::InitOptions()
{
    Open.rbLastCalc = true;
    Open.rbDefaults = false;
    Open.rbLocal = false;
    Open.rbGlobal = false;
    Open.rbPublisher = true;
    Opt.lDefaultRate = "Annual &Rate? (%):";
    Opt.lDefaultPYR = "Payme&nt Period?:";
    Opt.lDefaultCmpPYR = "Compounding Perio&d?:";
    Opt.lDefaultRateBasis = "Rate Basis?:";
    Opt.lDefaultAccelMthd = "Loan Acceleration Method?:";
    Opt.lDefaultPointsPaidMthd = "Points Paid How?:";
    Opt.lDefaultLongInterestPmtMthd = "Odd Days Interest Paid When?:";
    Opt.lDefaultLongInterestCalcMthd = "Odd Days Interest Calculation?:";
    Opt.lDefaultShortInterestPmtMthd = "Short Period Interest Paid How?:";
    Opt.lDefaultShortInterestCalcMthd = "Short Period Interest Calculation?:";
    Opt.lLongPeriodSettings = "Long Initial Period Settings:";
    Opt.lShortPeriodSettings = "Short Initial Period Settings:";
    Opt.lDefaultAmortMthd = "Amorti&zing Method?:";
    Opt.lDefaultPoints = "Points?:";
    Opt.DefaultRate = 0;
    Opt.DefaultPoints = 0;
    SetPaymentPeriods(Opt.DefaultPaymentPeriod, MonthlyPeriod);
    SetCompoundings(Opt.DefaultCompounding, MonthlyCompounding);
    SetItems(Opt.DefaultRateBasis, RateBasisNames, 0);
    SetItems(Opt.DefaultAcceleration, LoanAccelerationNames, 0);
    SetItems(Opt.DefaultPointsPaidHow, PointsPaidHowNames, 1);
    SetItems(Opt.DefaultOddDaysPaidWhen, OddDaysPaidWhenNames, 1);
    SetItems(Opt.DefaultOddDaysCalc, OddDaysCalcNames, 2);
    SetItems(Opt.DefaultShortPaidHow, ShortPeriodPaidHowNames, 1);
    SetItems(Opt.DefaultShortCalc, ShortPeriodCalcNames, 2);
    SetAmortMethods(Opt.DefaultMethod, 0);
    Opt.Memo1 = {"Please note: Like",    "all option pages,",   "these setting",     "control the",
                 "calculator's",         "STARTING values",     "only. So after",    "making a change",
                 "here, you'll have",    "to close the",        "calculator and",    "restart it. If you",
                 "want to change a",     "setting for the",     "CURRENT",           "calculation, then",
                 "please go to",         "menu choice",         "{Preferences}",     "{Loan Settings}."};
}

void TbufFlexAmort::ApplyLocalDefaults()
{
    Rec.Rate = Opt.DefaultRate;
    Rec.Points = Opt.DefaultPoints;
    Rec.Method.Select(Opt.DefaultMethod.ItemIndex);
    Rec.PaymentPeriod.Select(Opt.DefaultPaymentPeriod.ItemIndex);
    Rec.Compounding.Select(Opt.DefaultCompounding.ItemIndex);
    RateBasis = Code(Opt.DefaultRateBasis.ItemIndex);
    Acceleration = Code(Opt.DefaultAcceleration.ItemIndex);
    OddDaysPaidWhen = Code(Opt.DefaultOddDaysPaidWhen.ItemIndex);
    OddDaysCalc = Code(Opt.DefaultOddDaysCalc.ItemIndex);
    ShortPeriodPaidHow = Code(Opt.DefaultShortPaidHow.ItemIndex);
    PointsPaidHow = Code(Opt.DefaultPointsPaidHow.ItemIndex + 1);
    ShortPeriodCalc = Code(Opt.DefaultShortCalc.ItemIndex + 1);
}

void TbufFlexAmort::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    Rec.Rate = s.AnnualRate();
    Rec.Points = s.Points();
    Rec.PaymentPeriod.Select(s.PaymentPeriod());
    Rec.Compounding.Select(s.CompoundingPeriod());
    Rec.Method.Select(s.AmortizingMethod());
    RateBasis = s.RateBasis();
    Acceleration = s.LoanAccelerationMethod();
    PointsPaidHow = static_cast<uint8_t>(s.PointsAre() + 1);
    TwiceMonthlyRule = s.TwiceMonthlyDays();
    OddDaysCalc = s.OddDaysInterestCalc();
    OddDaysPaidWhen = s.OddDaysInterestPaidWhen();
    ShortPeriodCalc = static_cast<uint8_t>(s.ShortPeriodInterestCalc() + 1);
    ShortPeriodPaidHow = s.ShortPeriodInterestPaidHow();
    USRule = s.ApplyUSRule() != 0;
}

} // namespace kelro
