#include "amortization/amort_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/amortization/schedule_errors.h"
#include "engine/core/binary_io.h"
#include "engine/core/finance_errors.h"
#include "engine/core/globals.h"
#include "engine/core/masks.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "engine/dates/date_math.h"
#include "engine/loans/loan_equations.h"
#include "engine/loans/loan_errors.h"
#include "engine/schedules/finance_schd.h"
#include "engine/tvm/apr_actuarial.h"
#include "engine/tvm/finance_equations.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr uint8_t kMonthlyFrequency = 6;
constexpr int32_t kMonthlyIndex = 5;
constexpr uint8_t kSemiannualCompounding = 9;
constexpr uint8_t kFifteenthAndLastDay = 2; // twice-monthly rule "15th & Last Day"
constexpr int32_t kMonthlyCompoundingIndex = 6;

void SetItems(TComboSlot& combo, NameList names, int32_t index)
{
    FillStringsFromArray(names, static_cast<int>(names.size()) - 1, combo.Items);
    combo.Select(index);
}

bool LevelPaymentMethod(uint8_t method) { return method == amNormal || method == amCanadian; }

// Rate basis of per-period rates: the Actual bases count periods as their
// Ordinary counterparts do.
uint8_t PeriodRateBasis(uint8_t basis)
{
    switch (basis) {
    case 3: return 2;
    case 4:
    case 5: return 1;
    default: return basis;
    }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Registry values of the last calculation that have fixed names.
constexpr const char* kYearEnding = "Year Ending";
constexpr const char* kForcePayment = "Force Payment Calculation:";
constexpr const char* kRecalcAfterZero = "Recalc Pmt After 0 Pmt:";
constexpr const char* kOptimize = "Optimize Payments:";
constexpr const char* kQuickSaveLoad = "Quick Save & Load";
constexpr const char* kRateBasis = "Rate Basis?:";
constexpr const char* kAcceleration = "Loan Acceleration Method?:";
constexpr const char* kPointsPaidHow = "&Points Paid How?:";
constexpr const char* kLastPeriodAdjust = "Last Period Adjusting Method?:";
constexpr const char* kUSRule = "Apply US Rule?:";
constexpr const char* kTwiceMonthly = "Twice Monthly Days?:";
constexpr const char* kWeekendAdjust = "Weekend Adjustment Method?:";
constexpr const char* kLastDayOfMonth = "Last Day of Month Adjustment?:";
constexpr const char* kOddDaysPaidWhen = "Odd Days Interest Paid When?:";
constexpr const char* kOddDaysCalc = "Odd Days Interest Calculation?:";
constexpr const char* kShortPaidHow = "Short Period Interest Paid How?:";
constexpr const char* kShortCalc = "Short Period Interest Calculation?:";
constexpr const char* kInterestOnly = "Number of Initial Interest Only Periods:";
constexpr const char* kOneTimeFees = "Total One Time Fees:";
constexpr const char* kBalloonPeriod = "Balloon Period Number :";
constexpr const char* kBalloonAmount = "Final Balloon Amount :";

// A code read from the registry: the stored value when it lies in lo..hi,
// else the default.
uint8_t ReadCode(const TStRegIniEx& s, const char* name, int def, int lo, int hi)
{
    const int32_t v = s.ReadInteger(name, def);
    return static_cast<uint8_t>(v >= lo && v <= hi ? v : def);
}

void ReadCombo(const TStRegIniEx& s, const QString& name, TComboSlot& combo)
{
    const int32_t v = s.ReadInteger(name, combo.ItemIndex);
    if (v >= 0 && v < static_cast<int32_t>(combo.Items.size()))
        combo.Select(v);
}

float ReadSingle(const TStRegIniEx& s, const QString& name, float current)
{
    const double v = s.ReadFloat(name, current);
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : current;
}

Currency ReadMoney(const TStRegIniEx& s, const char* name, Currency current)
{
    try {
        return Currency::FromDouble(s.ReadFloat(name, current.ToDouble()));
    } catch (const std::exception&) {
        return current; // not a number, or beyond what money holds
    }
}

bool InRange(int value, int lo, int hi) { return value >= lo && value <= hi; }

} // namespace

std::string AmortDateText(TStDate date, bool century)
{
    if (!IsValidStDate(date))
        return {};
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    std::string mask = GlobalMasks().GetDateMask(century);
    if (mask.empty())
        mask = century ? "mm/dd/yyyy" : "mm/dd/yy";
    std::string out;
    for (size_t i = 0; i < mask.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c)
            ++run;
        auto padded = [](int value, size_t width) {
            std::string digits = std::to_string(value);
            if (digits.size() > width)
                digits = digits.substr(digits.size() - width);
            while (digits.size() < width)
                digits.insert(digits.begin(), '0');
            return digits;
        };
        switch (c) {
        case 'm': out += padded(m, 2); break;
        case 'd': out += padded(d, 2); break;
        case 'y': out += padded(y, run <= 2 ? 2 : 4); break;
        default: out.append(run, mask[i]); break;
        }
        i += run;
    }
    return out;
}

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
    SetPaymentPeriods(Rec.PaymentPeriod, kMonthlyIndex);
    SetCompoundings(Rec.Compounding, kMonthlyCompoundingIndex);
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
    SetPaymentPeriods(Opt.DefaultPaymentPeriod, kMonthlyIndex);
    SetCompoundings(Opt.DefaultCompounding, kMonthlyCompoundingIndex);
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

// ---------------------------------------------------------------------------
// Calculation

std::unique_ptr<TschFlexAmort> TbufFlexAmort::MakeSchedule(uint8_t method)
{
    if (method > amRule78)
        RaiseScheduleError(215);
    if (method == amInterestOnly && !ForcePayment && !PaymentIsSolved() && Rec.Payment > 0.001)
        RaiseScheduleError(222);
    if (method == amNoInterest)
        Rec.Rate = 0;
    return TschFlexAmort::Create(method);
}

bool TbufFlexAmort::PaymentIsSolved() const
{
    return solvedPayment_ && std::fabs(*solvedPayment_ - Rec.Payment) < 0.005;
}

void TbufFlexAmort::SetParameters(TschFlexAmort& s, uint8_t method) const
{
    // An Interest Only payment the engine solved last time is solved again:
    // only a payment the user typed is theirs.
    const double payment = method == amInterestOnly && PaymentIsSolved() ? 0.0 : Rec.Payment;
    // Less than a cent is no balloon, here as on the window (the term
    // field stays open below a cent).
    const Currency balloon = HasBalloonAmount() ? BalloonAmount : Currency();
    s.SetParameters(Rec.Periods, Rec.OriginationDate, Money(Rec.Amount), Money(payment), WidenSingle(Rec.Rate),
                    Rec.FirstPaymentDate, BalloonPeriod, balloon, InterestOnlyPeriods, WidenSingle(Rec.Points),
                    PaymentFrequency, CompoundingCode, method, RateBasis, Acceleration, LastPeriodAdjust,
                    WeekendAdjust, LastDayOfMonth, OddDaysCalc, OddDaysPaidWhen, PointsPaidHow, ShortPeriodCalc,
                    ShortPeriodPaidHow, TwiceMonthlyRule, USRule ? 1 : 0, ForcePayment,
                    OptimizePayments && LevelPaymentMethod(method), RecalcAfterZeroPmt);
}

void TbufFlexAmort::TakeFigures(const TschFlexAmort& s)
{
    LastPaymentNumber = s.LastPaymentNumber;
    LastPaymentDate = s.LastDate;
    LastPayment = s.LastPayment;
    TotalPayments = s.TotalPayments;
    TotalPrincipal = s.TotalPrincipal;
    TotalInterest = s.FinanceCharge;
    OddDaysInterest = s.OddDaysInterest;
    OddDays = s.OddDays;
    PointsAmount = s.PointsAmount;
    FirstPayment = s.FirstPayment;
    LevelPayment = s.Payment;
    PeriodsToFirstPayment = s.OddWholePeriods;
    FractionToFirstPayment = s.OddFraction;
    LoanDays = s.LoanDays;
    DaysToFirstPayment = Rec.FirstPaymentDate - Rec.OriginationDate;
}

void TbufFlexAmort::Calculate(TFlexAmortRows& dest)
{
    MethodCode = Code(Rec.Method.ItemIndex);
    const std::unique_ptr<TschFlexAmort> s = MakeSchedule(MethodCode);

    PaymentFrequency = Code(Rec.PaymentPeriod.ItemIndex + 1);
    CompoundingCode = Code(Rec.Compounding.ItemIndex);
    if (MethodCode == amCanadian) {
        if (PaymentFrequency != kMonthlyFrequency) {
            PaymentFrequency = kMonthlyFrequency;
            Rec.PaymentPeriod.Select(kMonthlyIndex);
        }
        if (CompoundingCode != kSemiannualCompounding) {
            CompoundingCode = kSemiannualCompounding;
            Rec.Compounding.Select(kSemiannualCompounding);
        }
    }
    Advance = Rec.OriginationDate == Rec.FirstPaymentDate;

    SetParameters(*s, MethodCode);
    s->Calculate();

    // Half Monthly acceleration pays half the monthly payment every two
    // weeks: the engine keeps the half and twice the term, the inputs keep
    // the monthly figures.
    const bool halfMonthly = Acceleration == laHalfMonthly;
    SolvedUnknown = s->Unknown <= suPayment ? s->Unknown : static_cast<uint8_t>(suNone);
    switch (SolvedUnknown) {
    case suAmount: Rec.Amount = s->Amount.ToDouble(); break;
    case suPeriods: {
        const int64_t periods = halfMonthly ? s->Term / 2 : s->GetLastPeriodNumber();
        if (periods < 0 || periods > std::numeric_limits<uint16_t>::max())
            RaiseLoanError(702);
        Rec.Periods = static_cast<uint16_t>(periods);
        break;
    }
    case suRate: Rec.Rate = static_cast<float>(s->Rate); break;
    case suPayment: Rec.Payment = (halfMonthly ? s->Payment.ToDouble() * 2 : s->Payment.ToDouble()); break;
    default: break;
    }
    if (SolvedUnknown == suPayment)
        solvedPayment_ = Rec.Payment;
    else
        solvedPayment_.reset();

    s->MoveRowsTo(&dest);
    TakeFigures(*s);
    if (BalloonPeriod != 0 || HasBalloonAmount()) {
        FinalInterest = s->LastInterest;
        FinalPrincipal = s->LastPrincipal;
        FinalPayment = s->LastPmt;
    } else {
        FinalInterest = FinalPrincipal = FinalPayment = Currency();
    }
    if (SolvedUnknown != suPayment)
        for (TFlexAmortRow& line : dest)
            line.CalcPmt = false;
    if (Acceleration == laPrepaidPrincipal)
        Recalculate(dest);
}

void TbufFlexAmort::Recalculate(TFlexAmortRows& dest)
{
    PaymentFrequency = Code(Rec.PaymentPeriod.ItemIndex + 1);
    CompoundingCode = Code(Rec.Compounding.ItemIndex);
    if (Acceleration == laHalfMonthly && PaymentFrequency != kMonthlyFrequency)
        RaiseScheduleError(216);
    const std::unique_ptr<TschFlexAmort> s = MakeSchedule(MethodCode);
    SetParameters(*s, MethodCode);
    s->LoadTransactions(&dest);
    s->MoveRowsTo(&dest);
    TakeFigures(*s);
    if (BalloonPeriod != 0) {
        FinalInterest = s->LastInterest;
        FinalPrincipal = s->LastPrincipal;
        FinalPayment = s->LastPmt;
    }
}

void TbufFlexAmort::BuildBaseLines()
{
    // The base schedule is a side calculation: whatever it solves or fails
    // on, the inputs, the unknown and the figures of the shown schedule stay.
    struct Saved {
        TAmortInputRec rec;
        uint8_t solved, frequency, compounding, method;
        bool advance;
        std::optional<double> solvedPayment;
        Currency levelPayment, firstPayment, lastPayment, totalPayments, totalPrincipal, totalInterest,
            finalInterest, finalPrincipal, finalPayment, pointsAmount, oddDaysInterest;
        TStDate lastPaymentDate;
        int32_t lastPaymentNumber, oddDays, periodsToFirst, daysToFirst, loanDays;
        double fractionToFirst;
    };
    const Saved saved{Rec, SolvedUnknown, PaymentFrequency, CompoundingCode, MethodCode, Advance, solvedPayment_,
                      LevelPayment, FirstPayment, LastPayment, TotalPayments, TotalPrincipal, TotalInterest,
                      FinalInterest, FinalPrincipal, FinalPayment, PointsAmount, OddDaysInterest, LastPaymentDate,
                      LastPaymentNumber, OddDays, PeriodsToFirstPayment, DaysToFirstPayment, LoanDays,
                      FractionToFirstPayment};
    auto restore = [&] {
        Rec = saved.rec;
        SolvedUnknown = saved.solved;
        PaymentFrequency = saved.frequency;
        CompoundingCode = saved.compounding;
        MethodCode = saved.method;
        Advance = saved.advance;
        solvedPayment_ = saved.solvedPayment;
        LevelPayment = saved.levelPayment;
        FirstPayment = saved.firstPayment;
        LastPayment = saved.lastPayment;
        TotalPayments = saved.totalPayments;
        TotalPrincipal = saved.totalPrincipal;
        TotalInterest = saved.totalInterest;
        FinalInterest = saved.finalInterest;
        FinalPrincipal = saved.finalPrincipal;
        FinalPayment = saved.finalPayment;
        PointsAmount = saved.pointsAmount;
        OddDaysInterest = saved.oddDaysInterest;
        LastPaymentDate = saved.lastPaymentDate;
        LastPaymentNumber = saved.lastPaymentNumber;
        OddDays = saved.oddDays;
        PeriodsToFirstPayment = saved.periodsToFirst;
        DaysToFirstPayment = saved.daysToFirst;
        LoanDays = saved.loanDays;
        FractionToFirstPayment = saved.fractionToFirst;
    };
    try {
        BaseLines.clear();
        Calculate(BaseLines);
        const size_t common = std::min(BaseLines.size(), Lines.size());
        for (size_t i = common; i-- > 0;) {
            BaseLines[i].Rate = Lines[i].Rate;
            BaseLines[i].AccrualRt = Lines[i].AccrualRt;
            BaseLines[i].TransDate = Lines[i].TransDate;
        }
        Recalculate(BaseLines);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

const TFlexAmortRow& TbufFlexAmort::GetLine(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= Lines.size())
        RaiseScheduleError(219);
    return Lines[static_cast<size_t>(index)];
}

int32_t TbufFlexAmort::PeriodsPerYear() const
{
    const uint8_t f = IsPaymentFrequency(PaymentFrequency) ? PaymentFrequency : kMonthlyFrequency;
    return PaymentsPerYear[f];
}

// ---------------------------------------------------------------------------
// Fiscal years

std::vector<TYearTab> TbufFlexAmort::YearTabs() const
{
    std::vector<TYearTab> tabs;
    if (Lines.empty())
        return tabs;
    const int32_t firstMonth = FirstFiscalMonth();
    auto endYear = [firstMonth](TStDate date) {
        int d = 0, m = 0, y = 0;
        StDateToDMY(date, d, m, y);
        return firstMonth != 1 && m >= firstMonth ? y + 1 : y;
    };
    const int from = endYear(Lines.front().TransDate);
    const int to = endYear(Lines.back().TransDate);
    for (int y = from; y <= to; ++y)
        tabs.push_back({Format("%.2d", {y % 100}), firstMonth == 1 ? y : y - 1});
    return tabs;
}

void TbufFlexAmort::CalcYearTotals(int32_t firstMonth, int32_t year)
{
    YearPayments = YearInterest = YearPrincipal = Currency();
    YearRunningPayments = YearRunningInterest = YearRunningPrincipal = Currency();
    YearFirstPeriod = 0;
    YearLastPeriod = -1;
    if (Lines.empty())
        return;
    const TStDate start = DMYtoStDate(1, std::clamp(firstMonth, 1, 12), year);
    const TStDate end = IncDate(start, 0, 0, 1);
    size_t first = 0;
    while (first < Lines.size() && Lines[first].TransDate < start)
        ++first;
    size_t stop = first;
    while (stop < Lines.size() && (end == BadDate || Lines[stop].TransDate < end))
        ++stop;
    for (size_t i = first; i < stop; ++i) {
        YearPayments = YearPayments + Money(Lines[i].Pmt);
        YearInterest = YearInterest + Money(Lines[i].Interest);
        YearPrincipal = YearPrincipal + Money(Lines[i].Principal);
    }
    YearFirstPeriod = static_cast<int32_t>(first);
    YearLastPeriod = static_cast<int32_t>(stop) - 1;
    if (stop > 0) {
        const TFlexAmortRow& last = Lines[stop - 1];
        YearRunningPayments = Money(last.RunPmt);
        YearRunningInterest = Money(last.RunInterest);
        YearRunningPrincipal = Money(last.RunPrincipal);
    }
}

void TbufFlexAmort::SelectAllYears()
{
    YearFirstPeriod = 0;
    YearLastPeriod = static_cast<int32_t>(Lines.size()) - 1;
}

// ---------------------------------------------------------------------------
// Figures by period

const TFlexAmortRow& TbufFlexAmort::LineAt(const TFlexAmortRows& lines, int32_t period) const
{
    if (period < 0 || static_cast<size_t>(period) >= lines.size())
        RaiseScheduleError(214);
    return lines[static_cast<size_t>(period)];
}

const TFlexAmortRow& TbufFlexAmort::RunningLineAt(const TFlexAmortRows& lines, int32_t period) const
{
    const TFlexAmortRow& line = LineAt(lines, period);
    if (line.TransNo != period)
        RaiseScheduleError(225);
    return line;
}

double TbufFlexAmort::BalanceAtPeriod(int32_t period, TStDate& date) const
{
    const TFlexAmortRow& line = LineAt(Lines, period);
    date = line.TransDate;
    return line.PrinBal;
}

double TbufFlexAmort::BalanceAtDate(TStDate& date, int32_t& period) const
{
    if (Lines.empty())
        RaiseScheduleError(214);
    if (date < Lines.front().TransDate)
        RaiseScheduleError(226);
    size_t found = 0;
    while (found + 1 < Lines.size() && Lines[found + 1].TransDate <= date)
        ++found;
    const TFlexAmortRow& line = Lines[found];
    date = line.TransDate;
    period = line.TransNo;
    if (period == 0)
        RaiseScheduleError(227);
    return line.PrinBal;
}

double TbufFlexAmort::PayoffAtDate(TStDate date, int32_t& period)
{
    TStDate lineDate = date;
    double balance = BalanceAtDate(lineDate, period);
    if (lineDate == date)
        return balance;
    const TFlexAmortRow& line = Lines[static_cast<size_t>(period)];
    MethodCode = Code(Rec.Method.ItemIndex);
    const std::unique_ptr<TschFlexAmort> s = MakeSchedule(MethodCode);
    SetParameters(*s, MethodCode);
    const int32_t days = date - line.TransDate;
    if (days > std::numeric_limits<int16_t>::max())
        RaiseScheduleError(214);
    TFlexAmortRow partial = line;
    partial.TransDate = date;
    partial.DaysSince = static_cast<int16_t>(days);
    TcalcDateMath dates;
    partial.PerSince = static_cast<double>(dates.PeriodsAndOddDays(line.TransDate, date, line.PmtFreq));
    s->PaymentFrequency = line.PmtFreq;
    s->Compounding = line.CmpFreq;
    balance += s->AccruedInterest(&line, &partial);
    return balance;
}

double TbufFlexAmort::RunningPaymentsAt(int32_t period) const { return RunningLineAt(Lines, period).RunPmt; }
double TbufFlexAmort::RunningPrincipalAt(int32_t period) const { return RunningLineAt(Lines, period).RunPrincipal; }
double TbufFlexAmort::RunningExtraPaymentsAt(int32_t period) const { return RunningLineAt(Lines, period).RunExtra; }
double TbufFlexAmort::RunningInterestAt(int32_t period) const { return RunningLineAt(Lines, period).RunInterest; }
double TbufFlexAmort::BaseRunningInterestAt(int32_t period) const
{
    return RunningLineAt(BaseLines, period).RunInterest;
}
double TbufFlexAmort::ExtraPaymentAt(int32_t period) const { return LineAt(Lines, period).ExtraPmt; }

double TbufFlexAmort::ExtraPaymentsFutureValue(int32_t period, double ratePercent)
{
    if (period < 0 || Lines.empty())
        RaiseScheduleError(214);
    const int32_t p = std::min<int32_t>(period, static_cast<int32_t>(Lines.size()) - 1);
    double sum = 0;
    for (int32_t i = 0; i <= p; ++i)
        sum += Lines[static_cast<size_t>(i)].ExtraPmt;
    // Without interest, or with a single payment to grow, the future value
    // is what was paid.
    if (!(ratePercent > 0.0001) || p <= 1 || sum == 0)
        return sum;
    // Row k of the series is line k: it starts one payment period before
    // the first payment, so each extra payment grows from its own line to
    // line p, where the future value is taken.
    TcalcDateMath dates;
    const uint8_t frequency = Lines[1].PmtFreq;
    const TStDate start = dates.PreviousPaymentDate(frequency, Lines[1].TransDate, TwiceMonthlyRule, WeekendAdjust);
    TschFV fv;
    fv.SetInputs(p, IsValidStDate(start) ? start : Lines[0].TransDate, Currency(), Money(1.0), ratePercent, frequency,
                 Lines[1].CmpFreq, RateBasis, 0, 0.0, 0.0);
    for (int32_t i = 0; i <= p; ++i)
        fv.SetPeriodDeposit(i, i == 0 ? 0.0 : Lines[static_cast<size_t>(i)].ExtraPmt);
    fv.Recalculate(nullptr);
    return fv.FutureValue.ToDouble();
}

double TbufFlexAmort::RemainingPaymentsPresentValue(int32_t period, double ratePercent)
{
    if (period < 0 || Lines.empty())
        RaiseScheduleError(214);
    const size_t p = std::min<size_t>(static_cast<size_t>(period), Lines.size() - 1);
    if (!(ratePercent > 0.0001)) {
        double sum = 0;
        for (size_t k = p + 1; k < Lines.size(); ++k)
            sum += Lines[k].Pmt + Lines[k].ExtraPmt;
        return sum;
    }
    TequRate rate;
    const long double r = rate.PeriodicRate(PaymentFrequency, CompoundingCode, ratePercent / 100.0L,
                                            PeriodRateBasis(RateBasis));
    // Payments in advance: the first falls on the origination date, the
    // others a period apart, so line k lies k - 1 periods from the start.
    const size_t shift = Advance ? 1 : 0;
    const size_t from = Advance ? std::max<size_t>(p, 1) : p;
    long double pv = 0;
    for (size_t k = p + 1; k < Lines.size(); ++k) {
        const long double periods = static_cast<long double>((k - shift) - (from - shift));
        pv += (Lines[k].Pmt + Lines[k].ExtraPmt) / std::pow(1 + r, periods);
    }
    return static_cast<double>(pv);
}

// ---------------------------------------------------------------------------
// Loan record

TAmortLoanRec& TbufFlexAmort::LoanRecord()
{
    if (!loanRec_)
        loanRec_ = std::make_unique<TAmortLoanRec>();
    return *loanRec_;
}

void TbufFlexAmort::PackLoanRecord()
{
    TAmortLoanRec& r = LoanRecord();
    r.Amount = Rec.Amount;
    r.Periods = Rec.Periods;
    r.Rate = Rec.Rate;
    r.Payment = Rec.Payment;
    r.OriginationDate = Rec.OriginationDate;
    r.FirstPaymentDate = Rec.FirstPaymentDate;
    r.PaymentFrequency = PaymentFrequency;
    r.CompoundingCode = CompoundingCode;
    r.Points = Rec.Points;
    r.MethodCode = MethodCode;
    r.RateBasis = RateBasis;
    r.Advance = Advance ? 1 : 0;
    r.Acceleration = Acceleration;
    r.PointsPaidHow = PointsPaidHow;
    r.TwiceMonthlyRule = TwiceMonthlyRule;
    r.WeekendAdjust = WeekendAdjust;
    r.LastPeriodAdjust = LastPeriodAdjust;
    r.USRule = USRule ? 1 : 0;
    r.LastDayOfMonth = LastDayOfMonth;
    r.OddDaysPaidWhen = OddDaysPaidWhen;
    r.OddDaysCalc = OddDaysCalc;
    r.ShortPeriodPaidHow = ShortPeriodPaidHow;
    r.ShortPeriodCalc = ShortPeriodCalc;
    r.TotalPayments = TotalPayments.ToDouble();
    r.OddDaysInterest = OddDaysInterest.ToDouble();
    r.OddDays = OddDays;
    r.InterestOnlyPeriods = InterestOnlyPeriods;
    r.BalloonPeriod = BalloonPeriod;
    r.OneTimeFees = OneTimeFees.ToDouble();
    r.PointsAmount = PointsAmount.ToDouble();
    r.DaysToFirstPayment = DaysToFirstPayment;
    r.PeriodsToFirstPayment = PeriodsToFirstPayment;
    r.FractionToFirstPayment = FractionToFirstPayment;
    r.LoanDays = LoanDays;
    r.ForcePayment = ForcePayment ? 1 : 0;
    r.RecalcAfterZeroPmt = RecalcAfterZeroPmt ? 1 : 0;
    r.OptimizePayments = OptimizePayments ? 1 : 0;
    r.BalloonAmount = BalloonAmount.ToDouble();
    r.LineCount = static_cast<int32_t>(Lines.size());
}

std::string TbufFlexAmort::CheckLoanRecord(const TAmortLoanRec& r)
{
    struct CodeRange {
        const char* what;
        int value, lo, hi;
    };
    const CodeRange codes[] = {
        {"payment period", r.PaymentFrequency, 1, 10},
        {"compounding", r.CompoundingCode, 0, 11},
        {"amortizing method", r.MethodCode, 0, 5},
        {"rate basis", r.RateBasis, 0, 5},
        {"acceleration", r.Acceleration, 0, 2},
        {"points paid how", r.PointsPaidHow, 0, 3},
        {"twice-monthly days", r.TwiceMonthlyRule, 0, 12},
        {"weekend adjustment", r.WeekendAdjust, 0, 3},
        {"last period adjustment", r.LastPeriodAdjust, 0, 2},
        {"last day of month", r.LastDayOfMonth, 0, 1},
        {"odd days paid when", r.OddDaysPaidWhen, 0, 3},
        {"odd days calculation", r.OddDaysCalc, 0, 5},
        {"short period paid how", r.ShortPeriodPaidHow, 0, 2},
        {"short period calculation", r.ShortPeriodCalc, 0, 3},
    };
    for (const CodeRange& c : codes)
        if (!InRange(c.value, c.lo, c.hi))
            return std::string("the ") + c.what + " code " + std::to_string(c.value) + " is out of range";
    if (!IsValidStDate(r.OriginationDate) || !IsValidStDate(r.FirstPaymentDate))
        return "a loan date is not a calendar date";
    if (r.LineCount < 0)
        return "the line count is negative";
    if (!std::isfinite(r.Rate) || !std::isfinite(r.Points))
        return "a rate is not a number";
    for (const double money : {r.OneTimeFees, r.BalloonAmount, r.TotalPayments, r.OddDaysInterest, r.PointsAmount})
        if (!(std::fabs(money) < 1e14))
            return "an amount is beyond what money holds";
    return {};
}

bool TbufFlexAmort::UnpackLoanRecord()
{
    if (!loanRec_ || !CheckLoanRecord(*loanRec_).empty())
        return false;
    const TAmortLoanRec& r = *loanRec_;
    Rec.Amount = r.Amount;
    Rec.Periods = r.Periods;
    Rec.Rate = r.Rate;
    Rec.Payment = r.Payment;
    Rec.OriginationDate = r.OriginationDate;
    Rec.FirstPaymentDate = r.FirstPaymentDate;
    Rec.Points = r.Points;
    Rec.PaymentPeriod.Select(r.PaymentFrequency - 1);
    Rec.Compounding.Select(r.CompoundingCode);
    MethodCode = r.MethodCode;
    Rec.Method.Select(r.MethodCode);
    PaymentFrequency = r.PaymentFrequency;
    CompoundingCode = r.CompoundingCode;
    RateBasis = r.RateBasis;
    Advance = r.Advance != 0;
    Acceleration = r.Acceleration;
    PointsPaidHow = r.PointsPaidHow;
    TwiceMonthlyRule = r.TwiceMonthlyRule;
    WeekendAdjust = r.WeekendAdjust;
    LastPeriodAdjust = r.LastPeriodAdjust;
    USRule = r.USRule != 0;
    LastDayOfMonth = r.LastDayOfMonth;
    OddDaysPaidWhen = r.OddDaysPaidWhen;
    OddDaysCalc = r.OddDaysCalc;
    ShortPeriodPaidHow = r.ShortPeriodPaidHow;
    ShortPeriodCalc = r.ShortPeriodCalc;
    TotalPayments = Money(r.TotalPayments);
    OddDaysInterest = Money(r.OddDaysInterest);
    OddDays = r.OddDays;
    InterestOnlyPeriods = r.InterestOnlyPeriods;
    BalloonPeriod = r.BalloonPeriod;
    OneTimeFees = Money(r.OneTimeFees);
    PointsAmount = Money(r.PointsAmount);
    DaysToFirstPayment = r.DaysToFirstPayment;
    PeriodsToFirstPayment = r.PeriodsToFirstPayment;
    FractionToFirstPayment = r.FractionToFirstPayment;
    LoanDays = r.LoanDays;
    ForcePayment = r.ForcePayment != 0;
    RecalcAfterZeroPmt = r.RecalcAfterZeroPmt != 0;
    OptimizePayments = r.OptimizePayments != 0;
    BalloonAmount = Money(r.BalloonAmount);
    // The loaded payment is the loan's own: it is not solved again.
    solvedPayment_.reset();
    return true;
}

// ---------------------------------------------------------------------------
// Case file

void TbufFlexAmort::RefuseFile(const std::string&) { RaiseFinanceError(412); }

std::vector<uint8_t> TbufFlexAmort::FileBytes()
{
    PackLoanRecord();
    ByteWriter w(AmoLinesOffset + Lines.size() * TFlexAmortRow::Size);
    w.ShortString(AmortCalcRec.Signature, TCalcFileHeader::SignatureCapacity);
    w.U8(AmortCalcRec.Major);
    w.U8(AmortCalcRec.Minor);
    w.PadTo(AmoHeaderSize);
    w.Bytes(account_->Encode());
    w.Bytes(loanRec_->Encode());
    for (const TFlexAmortRow& line : Lines)
        w.Bytes(line.Encode());
    return w.Take();
}

void TbufFlexAmort::SaveToFile(const std::string& path) { WriteFileAtomically(path, FileBytes()); }

void TbufFlexAmort::LoadFromFile(const std::string& path) { LoadFromBytes(ReadWholeFile(path)); }

void TbufFlexAmort::LoadFromBytes(std::span<const uint8_t> bytes)
{
    const kelro::RefuseFile refuse = [this](const std::string& why) { RefuseFile(why); };
    if (bytes.size() < AmoLinesOffset)
        refuse("the file is shorter than its records");
    CheckHeader(bytes, AmortCalcRec, refuse);
    // The signature is compared as written: "Amt", not "AMT".
    if (bytes[0] != 3 || bytes[1] != 'A' || bytes[2] != 'm' || bytes[3] != 't')
        refuse("the signature is not the amortization schedule's");

    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    try {
        account = TAmortAccountRec::Decode(bytes.subspan(AmoHeaderSize, TAmortAccountRec::ByteSize));
        loan = TAmortLoanRec::Decode(bytes.subspan(AmoHeaderSize + TAmortAccountRec::ByteSize, TAmortLoanRec::ByteSize));
        const std::string why = CheckLoanRecord(loan);
        if (!why.empty())
            refuse(why);
        const size_t expected = AmoLinesOffset + static_cast<size_t>(loan.LineCount) * TFlexAmortRow::Size;
        if (bytes.size() != expected)
            refuse("the file's size does not match its line count");
        lines.reserve(static_cast<size_t>(loan.LineCount));
        for (int32_t i = 0; i < loan.LineCount; ++i) {
            const size_t at = AmoLinesOffset + static_cast<size_t>(i) * TFlexAmortRow::Size;
            TFlexAmortRow line = TFlexAmortRow::Decode(bytes.subspan(at, TFlexAmortRow::Size));
            if (!IsValidStDate(line.TransDate) || !IsPaymentFrequency(line.PmtFreq) || !IsCompounding(line.CmpFreq))
                refuse("schedule line " + std::to_string(i) + " holds a date or code out of range");
            lines.push_back(line);
        }
    } catch (const EBinaryFormat& e) {
        refuse(e.what());
    }

    // Everything checked: take it.
    *account_ = account;
    LoanRecord() = loan;
    UnpackLoanRecord();
    Lines = std::move(lines);
    // A loaded loan solved nothing here.
    SolvedUnknown = suNone;
}

// ---------------------------------------------------------------------------
// Registry

void TbufFlexAmort::SaveLast()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(Q(CalculatorKey()));
    s.WriteFloat(Q(Rec.lPV), Rec.Amount);
    s.WriteInteger(Q(Rec.lNumPmts), Rec.Periods);
    s.WriteFloat(Q(Rec.lRate), Rec.Rate);
    s.WriteFloat(Q(Rec.lPmt), Rec.Payment);
    s.WriteDate(Q(Rec.lOrigDate), Rec.OriginationDate);
    s.WriteDate(Q(Rec.lFirstPmtDate), Rec.FirstPaymentDate);
    s.WriteInteger(Q(Rec.lPYR), Rec.PaymentPeriod.ItemIndex);
    s.WriteInteger(Q(Rec.lCmpPYR), Rec.Compounding.ItemIndex);
    s.WriteFloat(Q(Rec.lPoints), Rec.Points);
    s.WriteInteger(Q(Rec.lAmortMthd), Rec.Method.ItemIndex);
    s.WriteInteger(kYearEnding, YearEnding);
    s.WriteBoolean(kForcePayment, ForcePayment);
    s.WriteBoolean(kRecalcAfterZero, RecalcAfterZeroPmt);
    s.WriteBoolean(kOptimize, OptimizePayments);
    s.WriteBoolean(kQuickSaveLoad, QuickSaveLoad);
    s.WriteInteger(kRateBasis, RateBasis);
    s.WriteInteger(kAcceleration, Acceleration);
    s.WriteInteger(kPointsPaidHow, PointsPaidHow);
    s.WriteInteger(kLastPeriodAdjust, LastPeriodAdjust);
    s.WriteBoolean(kUSRule, USRule);
    s.WriteInteger(kTwiceMonthly, TwiceMonthlyRule);
    s.WriteInteger(kWeekendAdjust, WeekendAdjust);
    s.WriteInteger(kLastDayOfMonth, LastDayOfMonth);
    s.WriteInteger(kOddDaysPaidWhen, OddDaysPaidWhen);
    s.WriteInteger(kOddDaysCalc, OddDaysCalc);
    s.WriteInteger(kShortPaidHow, ShortPeriodPaidHow);
    s.WriteInteger(kShortCalc, ShortPeriodCalc);
    s.WriteInteger(kInterestOnly, InterestOnlyPeriods);
    s.WriteFloat(kOneTimeFees, OneTimeFees.ToDouble());
    s.WriteInteger(kBalloonPeriod, BalloonPeriod);
    s.WriteFloat(kBalloonAmount, BalloonAmount.ToDouble());
}

void TbufFlexAmort::LoadLast()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(Q(CalculatorKey()));
    const double amount = s.ReadFloat(Q(Rec.lPV), 0);
    Rec.Amount = std::isfinite(amount) ? amount : 0;
    Rec.Periods = static_cast<uint16_t>(std::clamp(s.ReadInteger(Q(Rec.lNumPmts), 0), 0, 65535));
    Rec.Rate = ReadSingle(s, Q(Rec.lRate), 0);
    const double payment = s.ReadFloat(Q(Rec.lPmt), 0);
    Rec.Payment = std::isfinite(payment) ? payment : 0;
    Rec.PaymentPeriod.Select(kMonthlyIndex);
    ReadCombo(s, Q(Rec.lPYR), Rec.PaymentPeriod);
    Rec.Compounding.Select(kMonthlyCompoundingIndex);
    ReadCombo(s, Q(Rec.lCmpPYR), Rec.Compounding);
    Rec.Points = ReadSingle(s, Q(Rec.lPoints), 0);
    Rec.Method.Select(0);
    ReadCombo(s, Q(Rec.lAmortMthd), Rec.Method);
    YearEnding = ReadCode(s, kYearEnding, 12, 1, 12);
    ForcePayment = s.ReadBoolean(kForcePayment, true);
    RecalcAfterZeroPmt = s.ReadBoolean(kRecalcAfterZero, false);
    OptimizePayments = s.ReadBoolean(kOptimize, false);
    QuickSaveLoad = s.ReadBoolean(kQuickSaveLoad, true);
    RateBasis = ReadCode(s, kRateBasis, 0, 0, 5);
    Acceleration = ReadCode(s, kAcceleration, 0, 0, 2);
    PointsPaidHow = ReadCode(s, kPointsPaidHow, 1, 0, 3);
    LastPeriodAdjust = ReadCode(s, kLastPeriodAdjust, 1, 0, 2);
    USRule = s.ReadBoolean(kUSRule, false);
    TwiceMonthlyRule = ReadCode(s, kTwiceMonthly, 0, 0, 12);
    WeekendAdjust = ReadCode(s, kWeekendAdjust, 0, 0, 3);
    LastDayOfMonth = ReadCode(s, kLastDayOfMonth, 1, 0, 1);
    OddDaysPaidWhen = ReadCode(s, kOddDaysPaidWhen, 1, 0, 3);
    OddDaysCalc = ReadCode(s, kOddDaysCalc, 2, 0, 5);
    ShortPeriodPaidHow = ReadCode(s, kShortPaidHow, 1, 0, 2);
    ShortPeriodCalc = ReadCode(s, kShortCalc, 2, 0, 3);
    const int32_t interestOnly = s.ReadInteger(kInterestOnly, InterestOnlyPeriods);
    InterestOnlyPeriods = interestOnly >= 0 ? interestOnly : InterestOnlyPeriods;
    OneTimeFees = ReadMoney(s, kOneTimeFees, OneTimeFees);
    const int32_t balloonPeriod = s.ReadInteger(kBalloonPeriod, BalloonPeriod);
    BalloonPeriod = balloonPeriod >= 0 ? balloonPeriod : BalloonPeriod;
    BalloonAmount = ReadMoney(s, kBalloonAmount, BalloonAmount);
    solvedPayment_.reset();
}

void TbufFlexAmort::WriteOptions()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(Q(CalculatorKey()));
    auto name = [](const std::string& label) { return "Default" + Q(label); };
    s.WriteFloat(name(Opt.lDefaultRate), Opt.DefaultRate);
    s.WriteInteger(name(Opt.lDefaultPYR), Opt.DefaultPaymentPeriod.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultCmpPYR), Opt.DefaultCompounding.ItemIndex);
    s.WriteBoolean("DefaultLast entered calculation", Open.rbLastCalc);
    s.WriteBoolean("DefaultDefaults", Open.rbDefaults);
    s.WriteBoolean("DefaultLocal", Open.rbLocal);
    s.WriteBoolean("DefaultGlobal", Open.rbGlobal);
    s.WriteBoolean("DefaultPublisher's", Open.rbPublisher);
    s.WriteInteger(name(Opt.lDefaultRateBasis), Opt.DefaultRateBasis.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultAccelMthd), Opt.DefaultAcceleration.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultPointsPaidMthd), Opt.DefaultPointsPaidHow.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultLongInterestPmtMthd), Opt.DefaultOddDaysPaidWhen.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultLongInterestCalcMthd), Opt.DefaultOddDaysCalc.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultShortInterestPmtMthd), Opt.DefaultShortPaidHow.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultShortInterestCalcMthd), Opt.DefaultShortCalc.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultAmortMthd), Opt.DefaultMethod.ItemIndex);
    s.WriteFloat(name(Opt.lDefaultPoints), Opt.DefaultPoints);
}

void TbufFlexAmort::ReadOptions()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(Q(CalculatorKey()));
    auto name = [](const std::string& label) { return "Default" + Q(label); };
    Opt.DefaultRate = ReadSingle(s, name(Opt.lDefaultRate), Opt.DefaultRate);
    ReadCombo(s, name(Opt.lDefaultPYR), Opt.DefaultPaymentPeriod);
    ReadCombo(s, name(Opt.lDefaultCmpPYR), Opt.DefaultCompounding);
    Open.rbLastCalc = s.ReadBoolean("DefaultLast entered calculation", Open.rbLastCalc);
    Open.rbDefaults = s.ReadBoolean("DefaultDefaults", Open.rbDefaults);
    Open.rbLocal = s.ReadBoolean("DefaultLocal", Open.rbLocal);
    Open.rbGlobal = s.ReadBoolean("DefaultGlobal", Open.rbGlobal);
    Open.rbPublisher = s.ReadBoolean("DefaultPublisher's", Open.rbPublisher);
    ReadCombo(s, name(Opt.lDefaultRateBasis), Opt.DefaultRateBasis);
    ReadCombo(s, name(Opt.lDefaultAccelMthd), Opt.DefaultAcceleration);
    ReadCombo(s, name(Opt.lDefaultPointsPaidMthd), Opt.DefaultPointsPaidHow);
    ReadCombo(s, name(Opt.lDefaultLongInterestPmtMthd), Opt.DefaultOddDaysPaidWhen);
    ReadCombo(s, name(Opt.lDefaultLongInterestCalcMthd), Opt.DefaultOddDaysCalc);
    ReadCombo(s, name(Opt.lDefaultShortInterestPmtMthd), Opt.DefaultShortPaidHow);
    ReadCombo(s, name(Opt.lDefaultShortInterestCalcMthd), Opt.DefaultShortCalc);
    ReadCombo(s, name(Opt.lDefaultAmortMthd), Opt.DefaultMethod);
    Opt.DefaultPoints = ReadSingle(s, name(Opt.lDefaultPoints), Opt.DefaultPoints);
}

// ---------------------------------------------------------------------------
// Annual percentage rate and disclosure

double TbufFlexAmort::AmountFinanced() const
{
    if (Lines.empty())
        return Rec.Amount - PointsAmount.ToDouble() - OneTimeFees.ToDouble();
    const TFlexAmortRow& origination = Lines.front();
    return origination.Advance - origination.Pmt - OneTimeFees.ToDouble();
}

double TbufFlexAmort::TotalOfPayments() const
{
    double total = 0;
    for (size_t k = 1; k < Lines.size(); ++k)
        total += Lines[k].Pmt + Lines[k].ExtraPmt;
    return total;
}

double TbufFlexAmort::FinanceCharge() const { return TotalOfPayments() - AmountFinanced(); }

void TbufFlexAmort::BuildAprFlows()
{
    AprFlows.clear();
    if (Lines.empty())
        return;
    AprFlows.push_back({Lines.front().TransDate, -AmountFinanced()});
    for (size_t k = 1; k < Lines.size(); ++k)
        AprFlows.push_back({Lines[k].TransDate, Lines[k].Pmt + Lines[k].ExtraPmt});
}

void TbufFlexAmort::CalculateAPR()
{
    BuildAprFlows();
    // The unit period is the period the lines are paid in (Half Monthly
    // acceleration pays every two weeks).
    const uint8_t frequency = Lines.size() > 1 ? Lines[1].PmtFreq : PaymentFrequency;
    APR = TequAPR::Solve(AprFlows, frequency, WidenSingle(Rec.Rate), AprSeriesDay(frequency));
}

int TbufFlexAmort::AprSeriesDay(uint8_t frequency) const
{
    if (frequency == pfTwiceMonthly)
        return TwiceMonthlyRule == kFifteenthAndLastDay ? 31 : 0;
    if (!IsMonthFrequency(frequency) || !IsValidStDate(Rec.FirstPaymentDate))
        return 0;
    // A schedule whose month-end rule keeps the payments on month ends is a
    // month-end series, whatever day the first payment falls on.
    TcalcDateMath dates;
    if (LastDayOfMonth == 1 && dates.IsMonthEnd(Rec.FirstPaymentDate))
        return 31;
    int day = 0, month = 0, year = 0;
    StDateToDMY(Rec.FirstPaymentDate, day, month, year);
    return day;
}

void TbufFlexAmort::BuildAprPaymentSchedule(std::vector<TAprPmtRec>& list) const
{
    list.clear();
    for (size_t k = 1; k < Lines.size(); ++k) {
        const TFlexAmortRow& line = Lines[k];
        const double paid = static_cast<double>(RoundTo(2, line.Pmt + line.ExtraPmt));
        if (!list.empty() && list.back().Amount == paid) {
            ++list.back().Count;
            continue;
        }
        const uint8_t f = IsPaymentFrequency(line.PmtFreq) ? line.PmtFreq : PaymentFrequency;
        const std::string period = IsPaymentFrequency(f) ? std::string(PaymentFrequencyNames[f - 1]) : std::string();
        list.push_back({1, paid, period + " Beginning " + AmortDateText(line.TransDate)});
    }
}

TrptAPRDisclosure TbufFlexAmort::DisclosureStatement()
{
    CalculateAPR();
    TrptAPRDisclosure statement;
    BuildAprPaymentSchedule(statement.PaymentSchedule);
    TAprDisclosureInfo info = DisclosureInfo;
    info.LateChargeKind = LateChargeKind;
    statement.SetData(info, {static_cast<float>(APR), FinanceCharge(), AmountFinanced(), TotalOfPayments()});
    return statement;
}

void TbufFlexAmort::PrintAprDisclosure() { DisclosureStatement().Print(); }

// ---------------------------------------------------------------------------
// Report and clipboard

ReportPageSetup TbufFlexAmort::PageSetup() const
{
    ReportPageSetup s;
    s.Copies = 1;
    s.FirstPage = 1;
    s.LastPage = 9999;
    s.LinesPerInch = 6;
    s.MarginTop = 0.5;
    s.MarginBottom = 0.5;
    s.MarginLeft = 0.75;
    s.MarginRight = 0.75;
    return s;
}

std::string TbufFlexAmort::MarkedLabel(const TFlexAmortRow& line)
{
    std::string label = line.PmtNoYr.str();
    if (line.RateChng)
        label += "\u2021";
    if (std::fabs(line.ExtraPmt) > 0.001)
        label += "\u2020";
    return label;
}

} // namespace kelro
