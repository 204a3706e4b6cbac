// The amortization schedule buffer's calculation: the unknown solved and the
// dated schedule built, rebuilt from edited lines, the base schedule without
// payment changes, and the fiscal years of the year tabs.
#include "amortization/amort_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/amortization/schedule_errors.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/loans/loan_equations.h"
#include "engine/loans/loan_errors.h"

namespace kelro {

namespace {

constexpr uint8_t kMonthlyFrequency = 6;
constexpr uint8_t kSemiannualCompounding = 9;

bool LevelPaymentMethod(uint8_t method) { return method == amNormal || method == amCanadian; }

} // namespace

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

void TbufFlexAmort::TakeInterestOnlyPaymentAsSolved()
{
    if (Code(Rec.Method.ItemIndex) == amInterestOnly)
        solvedPayment_ = Rec.Payment;
    else
        solvedPayment_.reset();
}

void TbufFlexAmort::SetParameters(TschFlexAmort& s, uint8_t method) const
{
    // An Interest Only payment the engine solved last time is solved again:
    // only a payment the user typed is theirs. A Half Monthly loan's payment
    // field holds what its lines pay every two weeks; the schedule takes the
    // monthly payment it halves.
    const double payment = method == amInterestOnly && PaymentIsSolved() ? 0.0 : StoredPayment();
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
            Rec.PaymentPeriod.Select(MonthlyPeriod);
        }
        if (CompoundingCode != kSemiannualCompounding) {
            CompoundingCode = kSemiannualCompounding;
            Rec.Compounding.Select(kSemiannualCompounding);
        }
    }
    Advance = Rec.OriginationDate == Rec.FirstPaymentDate;

    SetParameters(*s, MethodCode);
    // The rows a new Calc replaces were put away when an input changed;
    // their storage takes the new ones. Rows still shown stay until the
    // schedule is built (it may fail).
    if (dest.empty())
        s->ReuseRowStorage(std::move(dest));
    s->Calculate();

    // Half Monthly acceleration pays half the monthly payment every two
    // weeks: the engine keeps the half and twice the term. The payment shown
    // is the half the lines pay; the term stays the monthly one.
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
    case suPayment: Rec.Payment = s->Payment.ToDouble(); break;
    default: break;
    }
    if (SolvedUnknown == suPayment) {
        solvedPayment_ = Rec.Payment;
        monthlyPayment_.reset();
    } else {
        solvedPayment_.reset();
    }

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
        std::optional<double> solvedPayment, monthlyPayment;
        Currency levelPayment, firstPayment, lastPayment, totalPayments, totalPrincipal, totalInterest,
            finalInterest, finalPrincipal, finalPayment, pointsAmount, oddDaysInterest;
        TStDate lastPaymentDate;
        int32_t lastPaymentNumber, oddDays, periodsToFirst, daysToFirst, loanDays;
        double fractionToFirst;
    };
    const Saved saved{Rec, SolvedUnknown, PaymentFrequency, CompoundingCode, MethodCode, Advance, solvedPayment_,
                      monthlyPayment_, LevelPayment, FirstPayment, LastPayment, TotalPayments, TotalPrincipal,
                      TotalInterest, FinalInterest, FinalPrincipal, FinalPayment, PointsAmount, OddDaysInterest,
                      LastPaymentDate, LastPaymentNumber, OddDays, PeriodsToFirstPayment, DaysToFirstPayment,
                      LoanDays, FractionToFirstPayment};
    auto restore = [&] {
        Rec = saved.rec;
        SolvedUnknown = saved.solved;
        PaymentFrequency = saved.frequency;
        CompoundingCode = saved.compounding;
        MethodCode = saved.method;
        Advance = saved.advance;
        solvedPayment_ = saved.solvedPayment;
        monthlyPayment_ = saved.monthlyPayment;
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

void TbufFlexAmort::TakeLoadedLines(TFlexAmortRows lines)
{
    Lines = std::move(lines);
    // The lines tell whether the loan's payment was solved. (The loan
    // record keeps no unknown; which other input was solved is not told.)
    if (PaymentSolvedIn(Lines))
        SolvedUnknown = suPayment;
    // A line whose rate differs from the line before it is a rate change, as
    // every Recalc marks it; lines an older version worked out keep their
    // figures, and get the mark they lacked.
    for (size_t i = 1; i < Lines.size(); ++i)
        if (Lines[i].Rate != Lines[i - 1].Rate)
            Lines[i].RateChng = true;
}

void TbufFlexAmort::TakeEdits(const TFlexAmortRows& before)
{
    for (size_t i = 0; i < Lines.size() && i < before.size(); ++i) {
        if (!SameLineEdits(before[i], Lines[i]))
            WorkedOutHere(Lines[i]);
    }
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
        YearPayments = YearPayments + Money(Lines[i].Pmt) + Money(Lines[i].ExtraPmt);
        YearInterest = YearInterest + Money(Lines[i].Interest);
        YearPrincipal = YearPrincipal + Money(Lines[i].Principal);
    }
    YearFirstPeriod = static_cast<int32_t>(first);
    YearLastPeriod = static_cast<int32_t>(stop) - 1;
    if (stop > 0) {
        const TFlexAmortRow& last = Lines[stop - 1];
        YearRunningPayments = Money(last.RunPmt) + Money(last.RunExtra);
        YearRunningInterest = Money(last.RunInterest);
        YearRunningPrincipal = Money(last.RunPrincipal);
    }
}

Currency TbufFlexAmort::TotalPaid() const
{
    return Lines.empty() ? TotalPayments : TotalPayments + Money(Lines.back().RunExtra);
}

void TbufFlexAmort::SelectAllYears()
{
    YearFirstPeriod = 0;
    YearLastPeriod = static_cast<int32_t>(Lines.size()) - 1;
}

} // namespace kelro
