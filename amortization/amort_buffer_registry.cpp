// The amortization schedule buffer's last calculation and options in the
// registry, under the calculator's key.
#include "amortization/amort_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/settings_store.h"

namespace kelro {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Registry values of the last calculation that have fixed names.
constexpr const char* kYearEnding = "Year Ending";
// LoadLast looks values up by these exact strings, trailing colons and spaces included. A changed
// spelling makes it fall back to defaults for values already stored under the old name.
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
    // An out-of-range value falls back to def, and def itself is not checked. For example, a
    // stored Year Ending of 13 lies outside 1..12, so 12 is returned.
    const int32_t v = s.ReadInteger(name, def);
    return static_cast<uint8_t>(v >= lo && v <= hi ? v : def);
}

void ReadCombo(const TStRegIniEx& s, const QString& name, TComboSlot& combo)
{
    // The current ItemIndex is the default, so a missing or out-of-range index leaves the
    // selection as it stands. LoadLast therefore selects its own default before each call.
    const int32_t v = s.ReadInteger(name, combo.ItemIndex);
    if (v >= 0 && v < static_cast<int32_t>(combo.Items.size()))
        combo.Select(v);
}

float ReadSingle(const TStRegIniEx& s, const QString& name, float current)
{
    // Keeps current for NaN, infinity, or anything a float cannot hold. For example, 1e40 leaves
    // the value unchanged, while 1e30 is narrowed to float.
    const double v = s.ReadFloat(name, current);
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : current;
}

Currency ReadMoney(const TStRegIniEx& s, const char* name, Currency current)
{
    try {
        // The current amount is the read default, so a missing value comes back as it was.
        return Currency::FromDouble(s.ReadFloat(name, current.ToDouble()));
    } catch (const std::exception&) {
        return current; // not a number, or beyond what money holds
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Registry

void TbufFlexAmort::SaveLast()
{
    TStRegIniEx& s = SettingsStore();
    // Each registry method sets the subkey first, because the settings store is shared and writes
    // go to its current subkey.
    s.SetCurSubKey(Q(CalculatorKey()));
    s.WriteFloat(Q(Rec.lPV), Rec.Amount);
    s.WriteInteger(Q(Rec.lNumPmts), Rec.Periods);
    s.WriteFloat(Q(Rec.lRate), Rec.Rate);
    // Writes the payment in the loan record's form, the same one LoadLast hands back to
    // TakeStoredPayment.
    s.WriteFloat(Q(Rec.lPmt), StoredPayment());
    s.WriteDate(Q(Rec.lOrigDate), Rec.OriginationDate);
    s.WriteDate(Q(Rec.lFirstPmtDate), Rec.FirstPaymentDate);
    s.WriteInteger(Q(Rec.lPYR), Rec.PaymentPeriod.ItemIndex);
    s.WriteInteger(Q(Rec.lCmpPYR), Rec.Compounding.ItemIndex);
    s.WriteFloat(Q(Rec.lPoints), Rec.Points);
    s.WriteInteger(Q(Rec.lAmortMthd), Rec.Method.ItemIndex);
    // Year Ending and Quick Save & Load are kept only here, not in the loan record.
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
    // A non-finite amount read back becomes 0.
    Rec.Amount = std::isfinite(amount) ? amount : 0;
    // Clamped before narrowing to uint16_t. For example, 70000 becomes 65535 and -5 becomes 0.
    Rec.Periods = static_cast<uint16_t>(std::clamp(s.ReadInteger(Q(Rec.lNumPmts), 0), 0, 65535));
    Rec.Rate = ReadSingle(s, Q(Rec.lRate), 0);
    // Read here, but taken only after Acceleration has been read, so that TakeStoredPayment runs
    // with the loaded acceleration code.
    const double payment = s.ReadFloat(Q(Rec.lPmt), 0);
    // The monthly period is selected first, so an invalid stored index leaves monthly rather than
    // whatever was selected before.
    Rec.PaymentPeriod.Select(MonthlyPeriod);
    ReadCombo(s, Q(Rec.lPYR), Rec.PaymentPeriod);
    Rec.Compounding.Select(MonthlyCompounding);
    ReadCombo(s, Q(Rec.lCmpPYR), Rec.Compounding);
    Rec.Points = ReadSingle(s, Q(Rec.lPoints), 0);
    // Method falls back to its first item in the same way.
    Rec.Method.Select(0);
    ReadCombo(s, Q(Rec.lAmortMthd), Rec.Method);
    YearEnding = ReadCode(s, kYearEnding, 12, 1, 12);
    // A missing value here turns forced payment calculation on.
    ForcePayment = s.ReadBoolean(kForcePayment, true);
    RecalcAfterZeroPmt = s.ReadBoolean(kRecalcAfterZero, false);
    OptimizePayments = s.ReadBoolean(kOptimize, false);
    QuickSaveLoad = s.ReadBoolean(kQuickSaveLoad, true);
    RateBasis = ReadCode(s, kRateBasis, 0, 0, 5);
    Acceleration = ReadCode(s, kAcceleration, 0, 0, 2);
    // Kept as the loan record keeps it (a Half Monthly loan's monthly).
    TakeStoredPayment(std::isfinite(payment) ? payment : 0);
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
    // A negative stored count keeps the current one. No upper bound is applied.
    InterestOnlyPeriods = interestOnly >= 0 ? interestOnly : InterestOnlyPeriods;
    OneTimeFees = ReadMoney(s, kOneTimeFees, OneTimeFees);
    const int32_t balloonPeriod = s.ReadInteger(kBalloonPeriod, BalloonPeriod);
    // The balloon period is bounded the same way: only a negative value is ignored.
    BalloonPeriod = balloonPeriod >= 0 ? balloonPeriod : BalloonPeriod;
    BalloonAmount = ReadMoney(s, kBalloonAmount, BalloonAmount);
    // Runs last, once the payment, acceleration and interest-only count have all been loaded.
    TakeInterestOnlyPaymentAsSolved();
}

void TbufFlexAmort::WriteOptions()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(Q(CalculatorKey()));
    // Option keys are the label prefixed with "Default", with the label's '&' or '?' kept as
    // written.
    auto name = [](const std::string& label) { return "Default" + Q(label); };
    s.WriteFloat(name(Opt.lDefaultRate), Opt.DefaultRate);
    s.WriteInteger(name(Opt.lDefaultPYR), Opt.DefaultPaymentPeriod.ItemIndex);
    s.WriteInteger(name(Opt.lDefaultCmpPYR), Opt.DefaultCompounding.ItemIndex);
    // The five radio choices of Open are stored as separate booleans under fixed names, each
    // written as it stands.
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
    // Every read defaults to the value Opt or Open already holds, so a key that is absent changes
    // nothing.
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

} // namespace kelro
