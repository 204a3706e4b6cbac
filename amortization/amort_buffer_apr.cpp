// The amortization schedule buffer's annual percentage rate and disclosure
// statement: the amount financed, the finance charge, the APR's dated flows
// and the statement's payment schedule.
#include "amortization/amort_buffer.h"

#include <cmath>
#include <cstdint>

#include "engine/core/global_types.h"
#include "engine/core/round_to.h"
#include "engine/dates/date_math.h"
#include "engine/tvm/apr_actuarial.h"

namespace kelro {

namespace {

constexpr uint8_t kFifteenthAndLastDay = 2; // twice-monthly rule "15th & Last Day"

// Money as the schedule and the statement show it: whole cents, half away
// from zero.
int64_t CentsOf(double value) { return static_cast<int64_t>(std::llround(RoundTo(MoneyDecimals, value) * 100)); }
double Dollars(int64_t cents) { return static_cast<double>(cents) / 100; }

// What a payment line pays, as its group of the statement's payment
// schedule shows it.
int64_t PaidCents(const TFlexAmortRow& line) { return CentsOf(line.Pmt + line.ExtraPmt); }

} // namespace

// ---------------------------------------------------------------------------
// Annual percentage rate and disclosure
//
// The statement's figures are those of the lines it lists, in the cents it
// prints them in: the total of payments is the sum of its payment schedule,
// the amount financed what the origination line advanced less what was paid
// at closing and the fees, and the finance charge the difference. The APR
// is solved on the same cents, so that amount financed + finance charge =
// total of payments holds on the page as it does in the rate.

double TbufFlexAmort::AmountFinanced() const
{
    if (Lines.empty())
        return Dollars(CentsOf(Rec.Amount) - CentsOf(PointsAmount.ToDouble()) - CentsOf(OneTimeFees.ToDouble()));
    const TFlexAmortRow& origination = Lines.front();
    return Dollars(CentsOf(origination.Advance) - CentsOf(origination.Pmt) - CentsOf(OneTimeFees.ToDouble()));
}

double TbufFlexAmort::TotalOfPayments() const
{
    int64_t total = 0;
    for (size_t k = 1; k < Lines.size(); ++k)
        total += PaidCents(Lines[k]);
    return Dollars(total);
}

double TbufFlexAmort::FinanceCharge() const
{
    return Dollars(CentsOf(TotalOfPayments()) - CentsOf(AmountFinanced()));
}

void TbufFlexAmort::BuildAprFlows()
{
    AprFlows.clear();
    if (Lines.empty())
        return;
    AprFlows.push_back({Lines.front().TransDate, -AmountFinanced()});
    for (size_t k = 1; k < Lines.size(); ++k)
        AprFlows.push_back({Lines[k].TransDate, Dollars(PaidCents(Lines[k]))});
}

void TbufFlexAmort::CalculateAPR()
{
    BuildAprFlows();
    // The unit period is the period the lines are paid in (Half Monthly
    // acceleration pays every two weeks).
    const uint8_t frequency = Lines.size() > 1 ? Lines[1].PmtFreq : PaymentFrequency;
    const int seriesDay = AprSeriesDay(frequency);
    APR = TequAPR::Solve(AprFlows, frequency, WidenSingle(Rec.Rate), seriesDay);
    const TAprFirstPayment first = TequAPR::FirstPayment(AprFlows, frequency, seriesDay);
    AprUnitPeriodsToFirst = first.UnitPeriods;
    AprFractionToFirst = first.Fraction;
    AprOddDays = first.OddDays;
    AprEvenlySpaced = first.EvenlySpaced;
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
        const double paid = Dollars(PaidCents(line));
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

} // namespace kelro
