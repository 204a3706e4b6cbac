// The amortization schedule buffer's 400-byte loan record, which the case
// file and the loan database carry: made, packed from the buffer, checked and
// unpacked into it.
#include "amortization/amort_buffer.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/round_to.h"

namespace kelro {

namespace {

bool InRange(int value, int lo, int hi) { return value >= lo && value <= hi; }

} // namespace

// ---------------------------------------------------------------------------
// Loan record

TAmortLoanRec& TbufFlexAmort::LoanRecord()
{
    if (!loanRec_)
        loanRec_ = std::make_unique<TAmortLoanRec>();
    return *loanRec_;
}

void TbufFlexAmort::PackLoanRecord() { FillLoanTerms(LoanRecord()); }

void TbufFlexAmort::PrepareLoanRecord()
{
    // The weighing packs the loan record it weighs.
    RefuseUnopenedSave();
}

std::string TbufFlexAmort::WhyNotOpenedAgain()
{
    PackLoanRecord();
    // What Open and Get do with what a save stores: the record taken, the
    // lines as their bytes give them, Recalc. The account is not read: the
    // shared contact stays as it is.
    TbufFlexAmort opened;
    try {
        const TAmortLoanRec& saved = LoanRecord();
        if (std::string why = CheckLoanRecord(saved); !why.empty())
            return why;
        opened.LoanRecord() = saved;
        opened.UnpackLoanRecord();
        TFlexAmortRows lines;
        lines.reserve(Lines.size());
        for (const TFlexAmortRow& line : Lines)
            lines.push_back(TFlexAmortRow::Decode(line.Encode()));
        opened.TakeLoadedLines(std::move(lines));
        if (opened.HasSchedule())
            opened.Recalculate();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void TbufFlexAmort::RefuseUnopenedSave()
{
    const std::string why = WhyNotOpenedAgain();
    if (!why.empty())
        throw std::runtime_error("This loan cannot be saved as it stands: opened again, it would not calculate.\r\r" +
                                 why);
}

void TbufFlexAmort::FillLoanTerms(TAmortLoanRec& r) const
{
    r.Amount = Rec.Amount;
    r.Periods = Rec.Periods;
    r.Rate = Rec.Rate;
    r.Payment = StoredPayment();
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

double TbufFlexAmort::PaymentShownFor(double stored) const
{
    if (Acceleration != laHalfMonthly)
        return stored;
    // Beyond what money holds (a damaged record) there is no cent to pay:
    // the half as it stands, refused at Calc like any payment out of range.
    if (!(std::fabs(stored) < 1e13))
        return stored / 2;
    // As the schedule halves a payment given.
    return HalfOfMonthlyPayment(Money(stored)).ToDouble();
}

double TbufFlexAmort::ShowMonthlyPayment(double stored)
{
    monthlyPayment_ = stored;
    return PaymentShownFor(stored);
}

double TbufFlexAmort::PaymentStoredFor(double shown) const
{
    if (Acceleration != laHalfMonthly)
        return shown;
    // 304.23 a month is paid as 152.12 every two weeks, and so is 304.24:
    // the half shown is doubled only where it was not made of a payment
    // given.
    if (monthlyPayment_ && std::fabs(PaymentShownFor(*monthlyPayment_) - shown) < 0.005)
        return *monthlyPayment_;
    return shown * 2;
}

bool TbufFlexAmort::UnpackLoanRecord()
{
    if (!loanRec_ || !CheckLoanRecord(*loanRec_).empty())
        return false;
    const TAmortLoanRec& r = *loanRec_;
    Rec.Amount = r.Amount;
    Rec.Periods = r.Periods;
    Rec.Rate = r.Rate;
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
    TakeStoredPayment(r.Payment);
    // The loaded payment is the loan's own: it is not solved again, and
    // nothing shown is marked as solved here (from the file or the database).
    // An Interest Only loan's payment is always one its schedule solved (a
    // payment given is refused at Calc unless payments are forced, which
    // solves it): Recalc and Calc solve it again rather than refuse it.
    TakeInterestOnlyPaymentAsSolved();
    SolvedUnknown = suNone;
    return true;
}

} // namespace kelro
