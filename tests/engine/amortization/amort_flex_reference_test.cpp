// The dated schedule's rows against a reference build that does everything
// the plain way, row by row: each payment date from TcalcDateMath's stepping,
// each loan year from DateDiff, each label from PeriodLabel, each period's
// interest from TequRate and TequFV afresh, each row a new record appended.
// The schedule itself carries dates forward, keeps growth factors and labels
// rows only when they are read; on a few hundred random loans of every
// method and setting both must give the same rows, bit for bit, and the
// same results.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <typeinfo>

#include "engine/amortization/amort_flex_methods.h"
#include "engine/core/coded_error.h"
#include "engine/core/global_types.h"
#include "engine/dates/clock.h"
#include "engine/dates/date_math.h"
#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

// A kind of the dated schedule whose payment rows (after the first) are
// built by the reference loop. Everything else (solving, the origination and
// first payment rows, optimisation, closing) is the kind's own.
template <class Kind>
class Reference : public Kind {
public:
    // Works out the finance charge F in cents before the kind builds its own first payment row. It
    // reads rows_.front(), so the origination row must already be there. Example: 36 payments of
    // 304.22 on a 10,000.00 opening balance give F = 36 x 30422 - 1000000 = 95192 cents. Payment
    // 1's share is then llround(36 x 95192 / 666) = 5146 cents, or 51.46.
    void AddFirstPaymentRow() override
    {
        // The Rule of 78's spreads the finance charge its payments carry: what
        // they pay beyond the balance the origination row opens with, in
        // cents; the first payment's share is the kind's own row.
        financeCents_ = std::llround(this->Payment.ToExtended() * 100) * this->Term -
                        std::llround(this->rows_.front().PrinBal * 100);
        // Counts payment 1's share as already allocated because the kind's own row carries it.
        // Rule78Row adds each later share, so the last payment can take exactly what remains.
        allocatedCents_ = Rule78Cents(1);
        Kind::AddFirstPaymentRow();
    }

    // Builds each payment row after the first from the row before it, stepping the date, then
    // applying the method's row rule. It stops at the term or when the balance is no longer
    // positive.
    void BuildRows() override
    {
        // Resets the date stepper for each build. Its DayOfMonth is the first payment's day, so
        // later dates keep that day where the month allows.
        dates_ = TcalcDateMath{};
        int d, m, y;
        StDateToDMY(this->FirstPaymentDate, d, m, y);
        dates_.DayOfMonth = d;
        auto& rows = this->rows_;
        for (;;) {
            TFlexAmortRow row = NewRow();
            // prev is a reference into rows and is used only before push_back. After push_back the
            // vector may have reallocated.
            TFlexAmortRow& prev = rows.back();
            // NextRow fails on a bad date or one past LimitDate, and the build then raises
            // schedule error 221.
            if (!NextRow(prev, row))
                RaiseScheduleError(221);
            switch (this->Method) {
            case amFixedPrincipal: FixedPrincipalRow(prev, row); break;
            case amInterestOnly: InterestOnlyRow(prev, row); break;
            case amNoInterest: NoInterestRow(prev, row); break;
            case amRule78: Rule78Row(prev, row); break;
            default: LevelRow(prev, row); break;
            }
            rows.push_back(row);
            // Written as !(PrinBal > 0), so a NaN balance also ends the loop rather than running
            // on to the term.
            if (row.TransNo == this->Term || !(row.PrinBal > 0))
                break;
        }
        // Interest-only rows never reduce the balance, so the principal is repaid on the last row
        // after the loop.
        if (this->Method == amInterestOnly)
            RepayOnLastRow();
        // LastYear is the loan year of the last row, as NextRow labelled it.
        this->LastYear = rows.back().NumYears;
    }

private:
    TcalcDateMath dates_;
    int64_t financeCents_ = 0, allocatedCents_ = 0;

    // Payment k's share of F, (n - k + 1) F / (n (n + 1) / 2), to the cent
    // (half away from zero, in long double).
    int64_t Rule78Cents(int k) const
    {
        // Sum of the years' digits, n(n + 1) / 2. A term of 0 or less makes it non-positive, and
        // every share is then 0. With a term of 1 the only payment gets all of F.
        const long double n = this->Term;
        const long double digits = n * (n + 1) / 2;
        if (digits <= 0)
            return 0;
        return std::llround((n - k + 1) * static_cast<long double>(financeCents_) / digits);
    }

    // Each row starts with the loan's payment, rate and frequencies and one period since the last
    // row. NextRow then sets the numbers, date, balance and DaysSince.
    TFlexAmortRow NewRow() const
    {
        TFlexAmortRow row;
        row.DueDate = Today();
        row.PenaltyDt = Today();
        row.Pmt = this->Payment.ToDouble();
        row.DaysSince = static_cast<int16_t>(DaysPerPeriod[this->PaymentFrequency]);
        row.PerSince = 1.0;
        row.Rate = this->Rate;
        row.AccrualRt = this->Rate;
        row.PmtFreq = this->PaymentFrequency;
        row.CmpFreq = this->Compounding;
        return row;
    }

    // Steps numbering and balance from prev and finds the next payment date, then the loan year,
    // label and days in the period. Returns false when no valid date within LimitDate exists.
    bool NextRow(const TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        row.TransNo = static_cast<int16_t>(prev.TransNo + 1);
        row.PmtNo = static_cast<int16_t>(prev.PmtNo + 1);
        row.PrinBal = prev.PrinBal;
        const uint8_t f = this->PaymentFrequency;
        // The month-end rule applies only when it is asked for, the frequency is not daily, and
        // the first payment itself falls on a month end.
        if (this->LastDayOfMonth == 1 && f != pfDaily && dates_.IsMonthEnd(this->FirstPaymentDate)) {
            TStDate from = prev.TransDate;
            if (this->WeekendAdjust != 0 && IsMonthFrequency(f)) {
                int d, m, y;
                StDateToDMY(from, d, m, y);
                // For month-based frequencies with weekend adjustment, a previous date on day 1 or
                // 2 is taken back d days to the prior month's last day. Any other day goes to its
                // own month's last day, so stepping starts from a true month end.
                from = d <= 2 ? from - d : dates_.LastDayOfMonth(from);
            }
            row.TransDate = dates_.NextMonthEndDate(f, from, this->TwiceMonthlyRule, this->WeekendAdjust);
        } else {
            row.TransDate = dates_.NextPaymentDate(f, prev.TransDate, this->TwiceMonthlyRule, this->WeekendAdjust);
        }
        if (row.TransDate == BadDate || row.TransDate > this->LimitDate)
            return false;
        // Whole years from the first payment plus one, so payments in the first twelve months are
        // in year 1.
        row.NumYears = static_cast<int16_t>(DateDiff(this->FirstPaymentDate, row.TransDate).Years + 1);
        row.PmtNoYr = dates_.PeriodLabel(row.TransNo, row.NumYears, true, '0', '/');
        // Rate bases 3 and up count the actual days between the two dates. Lower bases use the
        // fixed days per period of the row's frequency.
        row.DaysSince = static_cast<int16_t>(this->RateBasis >= 3 ? row.TransDate - prev.TransDate
                                                                  : DaysPerPeriod[row.PmtFreq]);
        return true;
    }

    // Interest on balance from prev's date to row's. A zero accrual rate gives 0 at once.
    // Otherwise, discrete or simple compounding also records the periodic and daily rates on prev,
    // which is why prev is not const. Any other compounding code is treated as continuous, over
    // the period's span in years.
    double PeriodInterest(TFlexAmortRow& prev, const TFlexAmortRow& row, double balance)
    {
        if (prev.AccrualRt == 0)
            return 0;
        const long double annual = prev.AccrualRt / 100.0L;
        const uint8_t c = this->Compounding;
        const uint8_t basis = this->RateBasis;
        TequFV fv;
        if (c >= 1 && c <= kCompoundSimple) {
            const bool simple = c == kCompoundSimple;
            TequRate rate;
            prev.AccPerRt = static_cast<double>(
                rate.PeriodicRateAt(this->PaymentFrequency, c, annual, basis, row.TransDate));
            prev.AccDlyRt =
                static_cast<double>(TequRate::ConvertNominal(1, CompoundingsPerYear[c], annual) / rate.YearDays);
            if (basis >= 3)
                fv.LumpFV(row.DaysSince, simple, prev.AccPerRt, balance);
            else
                fv.LumpFVReal(simple, prev.AccPerRt, row.PerSince, balance);
        } else {
            long double years;
            if (basis >= 3)
                years = TequRate::PeriodsToYearsAt(row.DaysSince, this->PaymentFrequency, basis, row.TransDate);
            else
                years = TequRate::PeriodsToYearsAt(1, this->PaymentFrequency, basis, row.TransDate) * row.PerSince;
            fv.ContinuousFV(static_cast<double>(annual), years, balance);
        }
        return static_cast<double>(fv.Interest);
    }

    // Under the US rule, interest runs on the balance less the unpaid accrued interest. A payment
    // below the interest adds the shortfall to RunAccrued. A payment above it pays accrued
    // interest down, never below zero: with 10.00 accrued and 15.00 over, AccruedInt becomes
    // -10.00 and RunAccrued 0.
    void RowInterest(TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        const double balance =
            this->USRule && std::fabs(prev.RunAccrued) >= 0.0001 ? prev.PrinBal - prev.RunAccrued : prev.PrinBal;
        const double interest = PeriodInterest(prev, row, balance);
        row.Interest = interest;
        // During the interest-only periods the payment is set to the period's interest.
        if (row.PmtNo <= this->InterestOnlyPeriods)
            row.Pmt = row.Interest;
        const double pay = row.Pmt + row.ExtraPmt;
        if (pay < interest) {
            row.AccruedInt = interest - pay;
            row.RunAccrued = prev.RunAccrued + row.AccruedInt;
        } else if (pay > interest && prev.RunAccrued > 0) {
            row.AccruedInt = -(pay - interest);
            row.RunAccrued = prev.RunAccrued + row.AccruedInt;
            if (row.RunAccrued < 0) {
                row.AccruedInt -= row.RunAccrued;
                row.RunAccrued = 0;
            }
        } else if (pay == interest && prev.RunAccrued > 0) {
            row.RunAccrued = prev.RunAccrued;
        } else {
            row.RunAccrued = 0;
        }
    }

    static void RunTotals(const TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        row.RunPmt = prev.RunPmt + row.Pmt;
        row.RunExtra = prev.RunExtra + row.ExtraPmt;
        row.RunPrincipal = prev.RunPrincipal + row.Principal;
        row.RunInterest = prev.RunInterest + row.Interest;
    }

    // Level payment row: interest is added to the balance and the payment taken off it, and the
    // principal is the payment less the interest.
    void LevelRow(TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        RowInterest(prev, row);
        row.PrinBal = prev.PrinBal + row.Interest - row.Pmt;
        row.Principal = row.Pmt - row.Interest;
        row.RunPmt = prev.RunPmt + row.Pmt;
        row.RunPrincipal = prev.RunPrincipal + row.Principal;
        row.RunInterest = prev.RunInterest + row.Interest;
    }

    // The fixed principal amount, read only when Kind derives from TschFixPrinAmort. Every other
    // kind gets 0.
    double Fixed() const
    {
        if constexpr (std::is_base_of_v<TschFixPrinAmort, Kind>)
            return this->FixedPrincipal;
        return 0;
    }

    // The payment is the fixed principal plus interest on the previous balance.
    void FixedPrincipalRow(TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        row.Interest = PeriodInterest(prev, row, prev.PrinBal);
        row.Pmt = Fixed() + row.Interest;
        row.PrinBal = prev.PrinBal - Fixed();
        row.Principal = Fixed();
        RunTotals(prev, row);
    }

    // The payment is the interest alone, and the balance stays unchanged until RepayOnLastRow.
    void InterestOnlyRow(TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        row.Interest = PeriodInterest(prev, row, prev.PrinBal);
        row.Pmt = row.Interest;
        row.PrinBal = prev.PrinBal;
        row.Principal = 0;
        RunTotals(prev, row);
    }

    void NoInterestRow(TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        row.Interest = 0;
        row.Pmt = Fixed();
        row.PrinBal = prev.PrinBal - row.Pmt;
        row.Principal = row.Pmt;
        RunTotals(prev, row);
    }

    // Every payment but the last takes its own rounded share. The last takes F less what was
    // allocated, so the shares add up to F exactly: 35 shares summing to 950.51 leave 1.41 of
    // 951.92. Principal is written only on rows marked CalcPrin.
    void Rule78Row(TFlexAmortRow& prev, TFlexAmortRow& row)
    {
        // The last payment carries what the others left of F.
        const int64_t cents = row.TransNo >= this->Term ? financeCents_ - allocatedCents_ : Rule78Cents(row.TransNo);
        allocatedCents_ += cents;
        row.Interest = static_cast<double>(cents) / 100;
        row.PrinBal = prev.PrinBal + row.Interest - row.Pmt;
        if (row.CalcPrin)
            row.Principal = row.Pmt - row.Interest;
        RunTotals(prev, row);
    }

    // Needs the origination row and at least one payment, and a positive final balance. Running
    // totals are recomputed from the row before, so they include the added principal.
    void RepayOnLastRow()
    {
        auto& rows = this->rows_;
        if (rows.size() < 2)
            return;
        TFlexAmortRow& l = rows.back();
        const TFlexAmortRow& p = rows[rows.size() - 2];
        const double b = l.PrinBal;
        if (!(b > 0))
            return;
        l.Pmt += b + l.ExtraPmt;
        l.Principal += b;
        l.ExtraPmt = 0;
        l.PrinBal = 0;
        RunTotals(p, l);
    }
};

// A random loan of the method, with settings the method accepts.
Loan RandomLoan(std::mt19937& rng, uint8_t method)
{
    // Both bounds are inclusive.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    Loan l;
    l.method = method;
    l.frequency = static_cast<uint8_t>(pick(1, 10));
    l.compounding = static_cast<uint8_t>(pick(0, 11));
    l.rateBasis = static_cast<uint8_t>(pick(0, 5));
    // Canadian loans are fixed at frequency 6 with compounding 9. Rule of 78's loans compound at
    // their payment frequency on basis 0.
    if (method == amCanadian) {
        l.frequency = 6;
        l.compounding = 9;
    }
    if (method == amRule78) {
        l.compounding = l.frequency;
        l.rateBasis = 0;
    }
    // Daily and weekly loans are kept shorter so every loan ends before 2079.
    const int maxTerm = l.frequency <= 3 ? 2000 : l.frequency == 4 || l.frequency == 5 ? 600 : 360;
    l.term = pick(1, maxTerm);
    // Days 1 to 28 exist in every month. Adding 0 to 3 days lets some dates reach later days or
    // the next month.
    l.origination = D(pick(1995, 2030), pick(1, 12), pick(1, 28)) + pick(0, 3);
    l.first = chance(10) ? l.origination : l.origination + pick(1, 120);
    l.amount = pick(100, 500000) + pick(0, 99) / 100.0;
    l.rate = method == amNoInterest ? 0 : pick(0, 2000) / 100.0;
    l.payment = 0;
    // Level payment for periodic rate i, scaled by 90 to 130 percent and rounded to cents.
    // Example: 10,000.00 at 0.5 % over 36 with pick 100 gives 304.22.
    if (chance(25) && method != amNoInterest && l.rate > 0) {
        // A payment given near the level payment: short, long or exact.
        const double i = l.rate / 100 / std::max(PaymentsPerYear[l.frequency], 1);
        const double level = l.amount * i / (1 - std::pow(1 + i, -l.term));
        l.payment = std::round(level * pick(90, 130)) / 100.0;
    }
    l.points = chance(30) ? pick(0, 300) / 100.0 : 0;
    l.pointsPaidHow = static_cast<uint8_t>(pick(0, 3));
    l.oddDaysCalc = static_cast<uint8_t>(pick(0, 5));
    l.oddDaysPaidWhen = static_cast<uint8_t>(pick(0, 3));
    l.shortPeriodPaidHow = static_cast<uint8_t>(pick(0, 2));
    l.weekendAdjust = chance(30) ? static_cast<uint8_t>(pick(1, 3)) : 0;
    l.lastDayOfMonth = static_cast<uint8_t>(chance(30));
    // Moves the first payment to its month's last day, so NextRow's month-end branch is exercised.
    if (l.lastDayOfMonth && chance(70)) {
        // A first payment on a month end, so the month-end rule applies.
        int d, m, y;
        StDateToDMY(l.first, d, m, y);
        l.first = D(y, m, DaysInMonth(m, y));
    }
    l.twiceMonthlyRule = static_cast<uint8_t>(pick(0, 12));
    l.lastPeriodAdjust = static_cast<uint8_t>(pick(0, 2));
    // The US rule is chosen only when compounding is at least the payment frequency code.
    l.usRule = static_cast<uint8_t>(chance(20) && l.compounding >= l.frequency);
    l.forcePayment = chance(10);
    l.recalcAfterZeroPmt = chance(20);
    const bool level = method == amNormal || method == amCanadian;
    l.interestOnly = chance(15) ? pick(1, 12) : 0;
    // Balloons are set only for level methods without interest-only periods, with the period
    // inside the term.
    if (level && l.interestOnly == 0 && chance(15)) {
        l.balloonPeriod = pick(1, l.term);
        if (chance(50))
            l.balloonAmount = std::round(l.amount * pick(10, 60)) / 100.0;
    }
    // Frequency 6 may take any acceleration from 0 to 2. Other frequencies get 2 one time in five,
    // otherwise 0.
    l.acceleration = static_cast<uint8_t>(l.frequency == 6 ? pick(0, 2) : chance(20) ? 2 : 0);
    l.optimizePayments = level && chance(10);
    return l;
}

// What a calculation left behind: the error it raised (if any), the rows and
// the result fields.
struct Outcome {
    std::string error;
    TFlexAmortRows rows;
    std::vector<double> results;
};

// Errors are caught and kept as text, so both schedules are compared even when they fail. Rows and
// results are read whether or not Calculate finished.
Outcome Run(TschFlexAmort& s, const Loan& l)
{
    Outcome out;
    try {
        Apply(s, l);
        s.Calculate();
    } catch (const ECodedError& e) {
        // The dynamic type name together with the code tells error kinds apart, not just their
        // codes.
        out.error = std::string(typeid(e).name()) + " " + std::to_string(e.Code());
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.rows = s.Rows();
    out.results = {Money(s.Amount), s.Rate, static_cast<double>(s.Term), Money(s.Payment),
                   static_cast<double>(s.Unknown), Money(s.FinalBalance), Money(s.LastInterest),
                   Money(s.LastPrincipal), Money(s.LastPmt), Money(s.FirstPayment), s.OddFraction,
                   static_cast<double>(s.LastDate), static_cast<double>(s.LastPaymentNumber),
                   Money(s.LastPayment), Money(s.OddDaysInterest), static_cast<double>(s.OddDays),
                   static_cast<double>(s.OddWholePeriods), Money(s.PointsAmount), Money(s.LastAdjustment),
                   static_cast<double>(s.LoanDays), Money(s.FinanceCharge), Money(s.TotalPayments),
                   Money(s.TotalPrincipal), static_cast<double>(s.LastYear), static_cast<double>(s.BalloonPeriod),
                   Money(s.BalloonAmount)};
    return out;
}

template <class Kind>
void ExpectSameAsReference(uint8_t method, unsigned seed, int loans)
{
    // A fixed seed gives the same loans on every run, so a failure can be reproduced by its loan
    // index.
    std::mt19937 rng(seed);
    int built = 0;
    for (int k = 0; k < loans; ++k) {
        const Loan l = RandomLoan(rng, method);
        Kind fast;
        Reference<Kind> reference;
        const Outcome a = Run(fast, l);
        const Outcome b = Run(reference, l);
        SCOPED_TRACE(testing::Message() << "loan " << k << " method " << int(method) << " term " << l.term
                                        << " frequency " << int(l.frequency) << " basis " << int(l.rateBasis)
                                        << " compounding " << int(l.compounding));
        EXPECT_EQ(a.error, b.error);
        // A different row count makes the row-by-row check meaningless, so it ends the test. The
        // loop reports only the first differing row.
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (size_t r = 0; r < a.rows.size(); ++r) {
            if (!(a.rows[r] == b.rows[r])) {
                ADD_FAILURE() << "row " << r << " differs: balance " << a.rows[r].PrinBal << " / "
                              << b.rows[r].PrinBal << ", date " << a.rows[r].TransDate << " / "
                              << b.rows[r].TransDate << ", label " << a.rows[r].PmtNoYr << " / "
                              << b.rows[r].PmtNoYr;
                break;
            }
        }
        EXPECT_EQ(a.results, b.results);
        // Counts loans that built without error and with at least two payment rows after the
        // origination.
        built += a.error.empty() && a.rows.size() > 2;
    }
    // The loans must mostly build, or the comparison says little.
    EXPECT_GT(built, loans / 2);
}

// Each method gets its own seed and loan count.
TEST(FlexAmortReference, NormalRowsMatchTheReferenceBuild) { ExpectSameAsReference<TschNormalAmort>(0, 101, 150); }
TEST(FlexAmortReference, CanadianRowsMatchTheReferenceBuild)
{
    ExpectSameAsReference<TschCanadianAmort>(1, 202, 40);
}
TEST(FlexAmortReference, FixedPrincipalRowsMatchTheReferenceBuild)
{
    ExpectSameAsReference<TschFixPrinAmort>(2, 303, 60);
}
TEST(FlexAmortReference, InterestOnlyRowsMatchTheReferenceBuild)
{
    ExpectSameAsReference<TschIntOnlyAmort>(3, 404, 60);
}
TEST(FlexAmortReference, NoInterestRowsMatchTheReferenceBuild) { ExpectSameAsReference<TschNoIntAmort>(4, 505, 40); }
TEST(FlexAmortReference, Rule78RowsMatchTheReferenceBuild) { ExpectSameAsReference<TschRules78Amort>(5, 606, 40); }

} // namespace
