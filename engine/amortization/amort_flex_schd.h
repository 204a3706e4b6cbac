#pragma once
// The dated (flexible) amortization schedule behind the amortization window,
// the loan database and the advisors. Given a loan's terms and its loan
// settings in one SetParameters call, Calculate solves whichever of amount,
// term, rate, payment, balloon period or balloon amount is left at zero,
// builds a dated row for the origination and for every payment (odd first
// periods, points, interest-only periods, balloon, acceleration, weekend and
// month-end rules, the 1 January 2079 limit), tidies the last payment and
// fills the public result fields.
//
// One object serves one calculation: construct the kind of the amortizing
// method (Create), SetParameters, Calculate (or LoadTransactions with rows
// the user edited), CopyTo, read the results. This file holds what every
// kind shares; the kinds are in engine/amortization/amort_flex_methods.h.
//
// Money is Currency in the fields and double in the rows; dates are day
// numbers; rates are annual percent unless a comment says fraction. Every
// failure is an EScheduleException (engine/schedule_errors.h) unless a
// comment names another family.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/amortization/amort_flex_row.h"
#include "engine/amortization/amort_schd.h"
#include "engine/amortization/balloon.h"
#include "engine/amortization/period_growth.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/core/currency.h"
#include "engine/dates/date_math.h"
#include "engine/dates/date_stepper.h"
#include "engine/tvm/finance_equations.h"

namespace kelro {

class TequLoan;

// Raised (text "Unknown schedule error.") for a frequency, compounding, rate
// basis, twice-monthly rule or weekend code outside its table, a negative
// count, a non-finite rate or an invalid date.
constexpr int ScheduleInputOutOfRange = 200;

// Codes of the loan settings.
enum FirstPeriodKinds : uint8_t { fpShort = 0, fpRegular = 1, fpLong = 2 };
enum OddDaysCalcs : uint8_t {
    odNoOddInterest = 0, odProrated, odSimple360, odSimple365, odCompound360, odCompound365
};
enum OddDaysPaidWhens : uint8_t { opNone = 0, opWithOrigination, opWithFirst, opAmortized };
enum PointsPaidHows : uint8_t { ppWithOrigination = 1, ppWithFirst = 2, ppFinanced = 3 };
enum LoanAccelerations : uint8_t { laNone = 0, laHalfMonthly = 1, laPrepaidPrincipal = 2 };
enum ShortPeriodPaidHows : uint8_t { spNoReduction = 0, spReduceFirst = 1 };
// Short Period Interest Calculation (counted from 1, as the odd-days methods
// of the same names); other codes leave the short period to the rate basis.
enum ShortPeriodCalcs : uint8_t { scProrated = 1, scSimple360 = 2, scSimple365 = 3 };
// Unknown codes beyond the loan solver's 1-4.
constexpr uint8_t luBalloonPeriod = 9, luBalloonAmount = 10;

// What a term of `term` payments allows: at least one payment amortizes, so
// all but one may be initial interest-only periods; a balloon falls within
// the term, at the latest on its last payment. A term of 0 is still to be
// solved (or, with a balloon, is the balloon's) and limits neither. Where a
// user types these counts, the same limits refuse them first.
constexpr int32_t MostInterestOnlyPeriods(int32_t term) { return term - 1; }
constexpr int32_t LatestBalloonPeriod(int32_t term) { return term; }
// The same limits in the words the user reads where the count is typed and
// where a calculation refuses it: "Interest-only periods: 0 to 35 for a
// 36-payment loan", "Balloon period: 0 to 36 for a 36-payment loan" (a term
// of 0: "0 or more").
std::string InterestOnlyRangeText(int32_t term);
std::string BalloonPeriodRangeText(int32_t term);

// What a Half Monthly loan pays every two weeks of a monthly payment given:
// half of it, to the ten-thousandth money holds, then to the cent (half of
// an odd cent is paid as the whole cent above). The schedule pays it, the
// payment field shows it, and a line paying it pays the loan's payment.
Currency HalfOfMonthlyPayment(Currency monthly);

class TschFlexAmort : public TschBaseAmort {
public:
    // --- inputs (stored by SetParameters) ---
    Currency Amount;
    double Rate = 0;               // annual, percent
    int32_t Term = 0;              // number of payments
    Currency Payment;              // level payment
    int32_t OriginationDate = 0;
    int32_t FirstPaymentDate = 0;
    double Points = 0;             // percent of the amount
    uint8_t PaymentFrequency = 6;  // 1..10
    uint8_t Compounding = 6;       // 0..11
    uint8_t Method = 0;            // 0..5
    uint8_t Acceleration = laNone;
    uint8_t LastPeriodAdjust = 0;  // 0 none, 1 increase payment, 2 reduce interest
    uint8_t WeekendAdjust = 0;     // 0..3
    bool ForcePayment = false;     // always solve the payment
    uint8_t LastDayOfMonth = 0;    // 1: month-end first payment keeps month ends
    uint8_t OddDaysCalc = odNoOddInterest;
    uint8_t OddDaysPaidWhen = opNone;
    uint8_t PointsPaidHow = 0;     // 1 origination, 2 first payment, 3 financed; else not charged
    uint8_t RateBasis = 0;         // 0..5
    uint8_t ShortPeriodCalc = 0;   // interest of a short first period (ShortPeriodCalcs)
    uint8_t ShortPeriodPaidHow = spNoReduction;
    uint8_t TwiceMonthlyRule = 0;  // 0..12
    bool USRule = false;           // no interest on deferred interest
    int32_t InterestOnlyPeriods = 0; // doubled with the term by Half Monthly acceleration
    bool OptimizePayments = false;
    bool RecalcAfterZeroPmt = false;
    // Inputs that a balloon solve may fill.
    int32_t BalloonPeriod = 0;
    Currency BalloonAmount;

    // --- derived ---
    uint8_t PeriodRateBasis = 0;   // 3 -> 2, 4 and 5 -> 1, others unchanged
    bool PaymentsInAdvance = false; // OriginationDate == FirstPaymentDate
    uint8_t FirstPeriodKind = fpRegular;
    int32_t LimitDate;             // 1 January 2079

    // --- results ---
    uint8_t Unknown = 0;           // 0 none, 1 amount, 2 term, 3 rate, 4 payment, 9, 10 balloon
    Currency FinalBalance;         // last balance before the last-period adjustment
    Currency LastInterest, LastPrincipal, LastPmt;
    Currency FirstPayment;
    double OddFraction = 0;
    int32_t LastDate = 0;
    int32_t LastPaymentNumber = 0;
    Currency LastPayment;
    Currency OddDaysInterest;
    int32_t OddDays = 0;
    int32_t OddWholePeriods = 0;
    Currency PointsAmount;
    Currency LastAdjustment;       // + added to the last row, - taken from it
    int32_t LoanDays = 0;
    Currency FinanceCharge;
    Currency TotalPayments, TotalPrincipal;
    int32_t LastYear = 0;

    // --- work ---
    Currency OddDaysForFirst;      // odd-days interest still to go on the first payment
    bool Optimizing = false;

    TschFlexAmort();
    ~TschFlexAmort() override;

    // The schedule of amortizing method `method` (defined beside the kinds,
    // in amort_flex_methods.cpp). Raises 215 for a method with no schedule
    // kind.
    static std::unique_ptr<TschFlexAmort> Create(uint8_t method);

    // Stores every value and returns PaymentsInAdvance. Raises
    // ScheduleInputOutOfRange for a code outside its table, a negative term,
    // amount, payment, points or balloon amount, a rate or points that is
    // not finite, a date that is not
    // a valid day number, or a first payment more than 32767 days after the
    // origination (more than a row counts); the loan family's 703 ("Rate less
    // than '0.00'.") for a negative rate; 215 for a method code
    // above 5; 218 when the first payment is before the origination; 204 when
    // the US rule is set and compounding is more frequent than payments.
    // Interest-only periods and a balloon period are the user's settings, a
    // loan stored long ago may hold any: they are stored as they are and
    // refused, saying what to change, by the calculation (214).
    virtual bool SetParameters(int32_t term, int32_t originationDate, Currency amount, Currency payment, double rate,
                               int32_t firstPaymentDate, int32_t balloonPeriod, Currency balloonAmount,
                               int32_t interestOnlyPeriods, double points, uint8_t paymentFrequency,
                               uint8_t compounding, uint8_t method, uint8_t rateBasis, uint8_t acceleration,
                               uint8_t lastPeriodAdjust, uint8_t weekendAdjust, uint8_t lastDayOfMonth,
                               uint8_t oddDaysCalc, uint8_t oddDaysPaidWhen, uint8_t pointsPaidHow,
                               uint8_t shortPeriodCalc, uint8_t shortPeriodPaidHow, uint8_t twiceMonthlyRule,
                               uint8_t usRule, bool forcePayment, bool optimizePayments, bool recalcAfterZeroPmt);

    // Solves the unknown (the field left at zero; a payment the user gave is
    // never solved again, so with every field given there is none, Unknown
    // is 0 and no row is marked CalcPmt) and builds the schedule. Only a
    // solved payment is optimised. A solved amount or payment is in whole
    // cents, with a balloon as without: with a balloon, the cent whose
    // schedule comes nearer the balloon, and the balloon row takes what
    // the cent payment leaves (it may differ from the balloon asked for by
    // what that fraction of a cent repays). Half Monthly's half payment is
    // in cents too. Every row's interest is then that of the cent balance
    // above it, rounded to the cent, and the running totals are the sums of
    // the rows' cents. Raises 228 (optimising with
    // a method other than Normal or Canadian), 235 (a balloon with such a
    // method), 216 (Half Monthly without monthly payments), 231 (interest-only
    // periods with a balloon), 214 (interest-only periods or a balloon
    // period below 0 or beyond what the term, given or solved, allows: see
    // MostInterestOnlyPeriods; the text names the setting, its range and the
    // menu item that changes it), the balloon solver's 211, 230, 232, 238, the
    // loan solver's errors (ELoanException) and 221 when a payment date would
    // pass LimitDate (the rows built so far stay).
    void Calculate() override;

    // Recomputes the schedule from `rows` (origination row first, as CopyTo
    // gave them and the user edited them), after SetParameters with the loan's
    // values. Read from the rows: TransDate, Pmt, ExtraPmt, CalcPmt, Rate,
    // AccrualRt and PmtNo; the rest is recomputed. Rows are appended (dated by
    // the payment rules) while the loan is unpaid and the term allows, and
    // cut after the row that pays it off; reaching LimitDate while appending
    // ends the schedule quietly. Results are read as after Calculate.
    // Raises 229 for null rows, ScheduleInputOutOfRange (before anything
    // changes) for a date that is not a day number, comes before the row
    // above it or more than 32767 days after it, or a payment, extra payment,
    // rate, principal or balance that is not finite (its text names the row
    // and what is wrong with it); 214 as Calculate for
    // interest-only periods or a balloon period beyond the term; each kind
    // adds its own errors. Every line kept (all but those cut after a
    // payoff) comes back with its own notes (TFlexAmortNotes: comment,
    // escrow, advance ...), whatever its kind rebuilt: KeepNotesOf.
    void LoadTransactions(const TFlexAmortRows* rows);

    // Replaces *dest with copies of every row in order; nothing happens when
    // dest is the schedule's own list. Raises 220 for a null dest.
    void CopyTo(TFlexAmortRows* dest) const;
    // Hands the rows over to *dest (its own rows are dropped) instead of
    // copying them, for a caller done with the schedule's rows: the schedule
    // is left without any. Raises 220 for a null dest.
    void MoveRowsTo(TFlexAmortRows* dest);
    // Builds the next schedule in the storage of a list the caller has done
    // with (its rows are dropped): the memory of the last schedule of the
    // same size is still mapped and partly in cache, a new block is not.
    void ReuseRowStorage(TFlexAmortRows&& spare);
    // Raises 219 for a null dst.
    static void CopyRow(const TFlexAmortRow& src, TFlexAmortRow* dst);
    // The rows, labelled.
    const TFlexAmortRows& Rows() const
    {
        LabelRows();
        return rows_;
    }

    std::size_t RowCount() const override { return rows_.size(); }
    // Last row's PrinBal and TransNo (0 for an empty schedule).
    double GetFinalBalance() const override;
    int32_t GetLastPeriodNumber() const override;
    // By 0-based row index (= TransNo for rows the schedule built); raise 214
    // outside 0..LastRowIndex. The running totals also raise 225 when the row
    // at the index does not carry that TransNo.
    double GetInterest(int32_t index) const override;
    double GetPayment(int32_t index) const override;
    double GetPrincipal(int32_t index) const override;
    double GetCumInterest(int32_t index) const override;
    double GetCumPayments(int32_t index) const override;
    double GetCumPrincipal(int32_t index) const override;

    // Interest accrued from `row` over the period `partial` describes (its
    // TransDate, PerSince and DaysSince), at row's accrual rate and the
    // schedule's frequency, compounding and rate basis. Raises 219 when
    // either is null, and the finance range error for a bad code.
    double AccruedInterest(const TFlexAmortRow* row, const TFlexAmortRow* partial);

    // The last-period adjustment and the result fields of the last row.
    void FinishSchedule() override;

    // The payment rows after the first, one loop for every kind: each row
    // is dated (221 past LimitDate, the rows before it kept), given its
    // figures by the kind (FillRow), and the last is the one numbered Term or
    // the one that pays the loan off.
    void BuildRows() override;
    // The origination row (classification of the first period, points,
    // odd-days interest) after clearing the rows.
    virtual void AddOriginationRow();
    // The first payment row after the origination row.
    virtual void AddFirstPaymentRow();

protected:
    // Calculate with every figure given (Unknown 0, no balloon), the loan
    // solver set up with them: a kind whose rows cannot be the loan those
    // figures make refuses it here, before any row is built. Nothing by
    // default.
    virtual void CheckGivenFigures(TequLoan& /*given*/) {}

    // The payment as Calculate solved it, before it was rounded to cents
    // (solvedExactly_: a payment was solved).
    long double exactPayment_ = 0;
    bool solvedExactly_ = false;
    // Mutable for the labels only: they are text for the reader, made when
    // the rows are read (Rows, CopyTo), not while the rows are built, which
    // the payment optimisation does hundreds of times.
    mutable TFlexAmortRows rows_;
    TcalcDateMath dates_;
    TequRate rate2_;
    TStDate today_ = 0; // due dates of new rows, read once per build
    // The series' date one period before the first payment (SetFirstPeriod).
    TStDate firstPeriodStart_ = 0;
    // Payment dates of the build: stepped with the calendar parts carried
    // forward when the stepper takes the frequency and weekend setting,
    // else by dates_ (which remembers the weekend-adjusted stepping).
    TPaymentDateStepper stepper_{6, false};
    bool steppedByStepper_ = false;
    bool monthEndSteps_ = false; // month-end first payment kept at month ends
    TWholeYearsSince yearsSinceFirst_{1, 1, 2000}; // loan years of stepped dates
    TPeriodGrowth growth_;
    // The accrual rates of the last PeriodInterest: rows rarely change rate,
    // so the conversions are only redone when an input of theirs changes.
    struct AccrualRates {
        double annual = -1;
        uint8_t frequency = 0, compounding = 0, basis = 0;
        int32_t year = 0;
        double periodic = 0, daily = 0;
        int32_t yearDays = 0;
    } accrual_;
    // The loan year changes once a year: the last one found holds for the
    // dates from yearFrom_ up to a week before the next anniversary.
    TStDate yearFrom_ = 0, yearUntil_ = 0;
    int16_t yearValue_ = 1;

    // The terms the rows are built on, for Calculate and LoadTransactions
    // alike: a balloon period ends the term (the last row takes the rest);
    // Half Monthly acceleration pays half the payment every two weeks, with
    // twice the payments and twice the interest-only periods.
    void TermsOfTheRows();
    // Set-up shared by Calculate and LoadTransactions: points, the day of
    // month the payment dates keep, the rate basis of periodic rates.
    void PrepareBuild();
    // Forgets what the last build stepped; due dates of new rows are today.
    void ResetStepping();
    // The start every LoadTransactions shares: 229 for null rows, the
    // balloon and Half Monthly settings applied as Calculate applies them,
    // the set-up, and the rows replaced by a copy of `rows`.
    void BeginLoad(const TFlexAmortRows* rows);
    // Raises 220 for null rows; the schedule's own list is left as it is.
    void ReplaceRows(const TFlexAmortRows* rows);
    // The kind's recalculation of LoadTransactions, its figures only: the
    // notes of the rows are given back after it, by KeepNotesOf.
    virtual void LoadEditedRows(const TFlexAmortRows* rows) = 0;
    // Each row takes the notes of the row given in its place (the same
    // index): no method reads them, so none may lose them, also where it
    // builds its rows anew. Rows appended past the rows given keep the
    // defaults they were made with.
    void KeepNotesOf(const TFlexAmortRows& given);
    // Recomputes the rows from row `from` (1, the first payment, unless rows
    // before it have their own figures) on with `recompute`(index, next
    // incoming row or null), appending rows after the last while the loan is
    // unpaid (and, with stopAtTerm, until the row numbered Term), and drops
    // the rows after the one where it stopped. Rows recomputed are this
    // program's (WorkedOutHere). A `from` past the last row recomputes none
    // and only appends.
    void RecalculateRows(const std::function<void(size_t, const TFlexAmortRow*)>& recompute, bool stopAtTerm,
                         size_t from = 1);
    // The rows at the start that have their own figures (HasOwnFigures)
    // stay as they are; returns the index of the first row to recompute: 1
    // when the first payment row has none, the row count when every row
    // does. Classifies the first period (SetFirstPeriod), on the origination
    // row itself only when the first payment row is recomputed. Rows kept
    // get running totals of their figures (nothing deferred), and points
    // their loan charges at closing or with the first payment that the rows
    // kept do not show are charged on them, as a schedule built here would.
    size_t KeepOwnFigureRows();
    // Charges that go on the first payment row besides the period's interest:
    // points paid with the first payment and odd-days interest paid with it.
    // `origination` must describe the first period (SetFirstPeriod).
    double FirstRowCharges(const TFlexAmortRow& origination);
    // The period the first payment row covers (as the first build gives it):
    // the whole first period for a short or regular one, which the
    // origination row then no longer describes; one period for a long one.
    void FirstPeriodSpan(TFlexAmortRow& origination, TFlexAmortRow& first) const;
    // The result fields of the last row.
    void TakeResults();
    // Running totals of `row` from `prev`.
    static void RunTotals(const TFlexAmortRow& prev, TFlexAmortRow& row);

    // A new row with the defaults every builder starts from.
    TFlexAmortRow NewRow() const;
    // Loan year of a payment date: whole years since the first payment, plus 1.
    int16_t LoanYear(TStDate date);
    // Classifies the first period (short, regular, long) and describes its
    // odd part on the origination row.
    void SetFirstPeriod(TFlexAmortRow& origination);
    // Interest from prev's date to row's on `balance`, rounded to cents; sets
    // prev's periodic and daily accrual rates. From the origination to the
    // first payment of a short first period the interest is figured by
    // ShortPeriodCalc when it names a method (the part of a full period the
    // first payment row describes, or the whole period).
    double PeriodInterest(TFlexAmortRow& prev, const TFlexAmortRow& row, double balance);
    double PeriodInterest(TFlexAmortRow& prev, const TFlexAmortRow& row) {
        return PeriodInterest(prev, row, prev.PrinBal);
    }
    // Whether prev to row is the short first period and ShortPeriodCalc
    // names the method its interest is figured by.
    bool ShortPeriodByMethod(const TFlexAmortRow& prev, const TFlexAmortRow& row) const;
    // Period interest without interest on deferred interest under the US rule.
    double InterestExcludingDeferred(TFlexAmortRow& prev, const TFlexAmortRow& row);
    // Row interest with the interest-only periods and the deferred-interest
    // bookkeeping.
    // `charges` (points or odd-days interest of the first payment) count as
    // interest of the row.
    void RowInterest(TFlexAmortRow& prev, TFlexAmortRow& row, double charges = 0);
    // Numbers, date, loan year and days of the row after prev; false when
    // the date passes LimitDate. Its label is made when the rows are read.
    bool NextRow(const TFlexAmortRow& prev, TFlexAmortRow& row);
    // The kind's figures of a payment row after the first, whose numbers,
    // date and days NextRow has set: interest, payment, principal, balance
    // and running totals.
    virtual void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) = 0;
    // Whether FillRow is the level payment's (principal is the payment less
    // the interest): BuildRows then builds the plain runs of rows itself.
    virtual bool LevelPaymentRows() const { return false; }
    // What the kind does once the rows of BuildRows are built.
    virtual void CloseRows() {}
    bool HasBalloon() const { return BalloonPeriod > 0 || BalloonAmount > Currency(); }

    // The schedule's rows from the loan's inputs: the origination, the first
    // payment and the rest.
    void BuildSchedule();

private:
    void CheckAndStore(int32_t term, int32_t originationDate, Currency amount, Currency payment, double rate,
                       int32_t firstPaymentDate, int32_t balloonPeriod, Currency balloonAmount,
                       int32_t interestOnlyPeriods, double points, uint8_t paymentFrequency, uint8_t compounding,
                       uint8_t method, uint8_t rateBasis, uint8_t acceleration, uint8_t lastPeriodAdjust,
                       uint8_t weekendAdjust, uint8_t lastDayOfMonth, uint8_t oddDaysCalc, uint8_t oddDaysPaidWhen,
                       uint8_t pointsPaidHow, uint8_t shortPeriodCalc, uint8_t shortPeriodPaidHow,
                       uint8_t twiceMonthlyRule, uint8_t usRule, bool forcePayment, bool optimizePayments,
                       bool recalcAfterZeroPmt);
    // 214 for interest-only periods or a balloon period below 0 or beyond
    // what a given Term allows, saying which, its range and where to change it.
    void CheckCountsWithinTerm() const;
    void SolveWithBalloon();
    void SolveWithoutBalloon(long double periodicRate);
    // With a balloon, of the two cents either side of half the payment
    // solved, the Half Monthly payment whose schedule pays nearer the
    // balloon on its last row (the lower as near), its schedule built.
    void HalfPaymentNearerTheBalloon();
    // Odd-days interest of a long first period on the origination balance.
    double OddDaysInterestOf(TFlexAmortRow& origination);
    // Interest on `balance` at `annualPercent` by an odd-days method
    // (OddDaysCalcs 1..5) over `periods` payment periods or `days` days,
    // rounded to cents; 0 for another code.
    double OddPartInterest(uint8_t method, double periods, int32_t days, double balance, double annualPercent);
    // The level payment again after amortized odd-days interest raised the
    // opening balance.
    void ResolvePaymentOn(double balance);
    // The accrual rates at an annual rate as of a date (kept while their
    // inputs stay the same); sets rate_'s year length.
    const AccrualRates& AccrualAt(double annualRate, TStDate date);
    // Level payment rows while nothing but the balance changes from row to
    // row: no rate of a row's own, no interest-only period, no deferred
    // interest carried, dates from the stepper, a rate basis with a fixed
    // year. Each is what NextRow and the level FillRow make of it, in one
    // loop. True when the last row is built; false when a row needs the
    // general loop, which goes on from the last row built.
    bool BuildLevelRows(const TFlexAmortRow& blank);
    void OptimizePayment();
    const TFlexAmortRow& RowAt(int32_t index) const;
    const TFlexAmortRow& CumRowAt(int32_t index) const;
    TStDate NextPaymentDateAfter(TStDate date);
    // Year of a row's date (the date just stepped is known without converting).
    int YearOf(TStDate date) const;
    // Labels the rows stepped since the last call.
    void LabelRows() const;
    static void LabelRow(TFlexAmortRow& row);

    // Rows from this index on were stepped without their label (npos: none).
    mutable std::size_t unlabelledFrom_ = static_cast<std::size_t>(-1);
};

} // namespace kelro
