#pragma once
// The amortization schedule's buffer: the window's inputs, the twelve loan
// settings and the loan options its menus and dialogs edit, the Options
// page; it solves the one unknown input and builds the dated schedule
// (engine/amortization/amort_flex_methods.h), keeps the schedule lines and
// the figures of the last calculation, totals fiscal years for the year
// tabs, answers the summary's figure queries, keeps the loan in the .amo
// case file, the 400-byte loan record and the registry, and gives the
// annual percentage rate, the disclosure statement, the schedule report and
// the clipboard text.
//
// Lines are the dated schedule's rows (TFlexAmortRow): Pmt is the payment,
// TransDate the date, PmtNoYr the label, Rate and AccrualRt the annual
// rates in percent, RateChng the rate-change mark.
//
// Failures are schedule errors (RaiseScheduleError) or the engine's own;
// a file that is not an amortization case file is finance error 412.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "amortization/apr_disclosure_buffer.h"
#include "amortization/apr_disclosure_report.h"
#include "engine/amortization/amort_account_rec.h"
#include "engine/amortization/amort_flex_methods.h"
#include "engine/amortization/amort_loan_rec.h"
#include "engine/tvm/cash_flow.h"
#include "shell/loan_terms_buffer.h"

namespace kelro {

inline constexpr const char* AmortTitle = "Amortization Schedule";

// The .amo case file: a 752-byte header (signature "Amt", version 1.0,
// the rest zero), the 331-byte account contact, the 400-byte loan record,
// then the loan record's line count of 344-byte schedule lines.
inline constexpr size_t AmoHeaderSize = 752;
inline constexpr size_t AmoLinesOffset = AmoHeaderSize + TAmortAccountRec::ByteSize + TAmortLoanRec::ByteSize;

// A year tab: its text (the last two digits of the year the fiscal year
// ends in) and the calendar year its first month falls in.
struct TYearTab {
    std::string Text;
    int StartYear = 0;
};

class TbufFlexAmort : public TLoanTermsBuffer {
public:
    // Unknowns the calculation may solve (SolvedUnknown).
    enum : uint8_t { suNone = 0, suAmount = 1, suPeriods = 2, suRate = 3, suPayment = 4 };

    // The Calculator page, in transfer order.
    struct TAmortInputRec {
        std::string lPV, lNumPmts, lRate, lPmt, lOrigDate, lFirstPmtDate, lPYR, lCmpPYR, lPoints, lAmortMthd,
            lAnnualTotals, lTotalPmt, lTotalPrincipal, lTotalInterest, lRunningTotals, lRunningTotalPmt,
            lRunningTotalPrincipal, lRunningTotalInterest;
        double Amount = 0;
        uint16_t Periods = 0; // initial periods
        float Rate = 0;       // annual, percent
        double Payment = 0;
        TStDate OriginationDate = 0;
        TStDate FirstPaymentDate = 0;
        TComboSlot PaymentPeriod, Compounding;
        float Points = 0; // percent of the amount
        TComboSlot Method;
    } Rec;

    // The Options page, in transfer order (after the five start choices).
    struct TAmortOptionsRec {
        std::string lDefaultRate, lDefaultPYR, lDefaultCmpPYR, lDefaultRateBasis, lDefaultAccelMthd,
            lDefaultPointsPaidMthd, lDefaultLongInterestPmtMthd, lDefaultLongInterestCalcMthd,
            lDefaultShortInterestPmtMthd, lDefaultShortInterestCalcMthd, lLongPeriodSettings, lShortPeriodSettings,
            lDefaultAmortMthd, lDefaultPoints;
        float DefaultRate = 0;
        TComboSlot DefaultPaymentPeriod, DefaultCompounding, DefaultRateBasis, DefaultAcceleration,
            DefaultPointsPaidHow, DefaultOddDaysPaidWhen, DefaultOddDaysCalc, DefaultShortPaidHow, DefaultShortCalc,
            DefaultMethod;
        float DefaultPoints = 0;
        std::vector<std::string> Memo1; // the notice beside the defaults
    } Opt;

    // ---- loan settings (codes of the option-name tables) ----------------------
    uint8_t RateBasis = 0;          // 0..5
    uint8_t Acceleration = 0;       // 0 none, 1 Half Monthly, 2 Prepaid Principal
    uint8_t LastPeriodAdjust = 0;   // 0..2
    uint8_t WeekendAdjust = 0;      // 0..3
    uint8_t LastDayOfMonth = 0;     // 0..1
    uint8_t OddDaysCalc = 0;        // 0..5
    uint8_t OddDaysPaidWhen = 0;    // 0..3
    uint8_t PointsPaidHow = 0;      // 1 With Origination, 2 With First, 3 Amortized
    uint8_t ShortPeriodCalc = 0;    // 1 Prorated, 2 Simple 360, 3 Simple 365
    uint8_t ShortPeriodPaidHow = 0; // 0..2
    uint8_t TwiceMonthlyRule = 0;   // 0..12
    bool USRule = false;

    // ---- loan options ----------------------------------------------------------
    bool ForcePayment = true;
    bool OptimizePayments = true;
    bool RecalcAfterZeroPmt = true;
    bool QuickSaveLoad = true;
    int32_t YearEnding = 12; // month that ends the fiscal year
    int32_t InterestOnlyPeriods = 0;
    Currency OneTimeFees;
    int32_t BalloonPeriod = 0;
    Currency BalloonAmount;
    // A balloon amount of a cent or more (less counts as none).
    bool HasBalloonAmount() const { return BalloonAmount.Raw() >= Currency::Scale / 100; }

    // ---- codes of the last calculation ----------------------------------------
    uint8_t PaymentFrequency = 6; // 1..10
    uint8_t CompoundingCode = 6;  // 0..11
    uint8_t MethodCode = 0;       // 0..5
    bool Advance = false;         // origination date = first payment date
    uint8_t SolvedUnknown = suNone;

    // ---- figures of the last calculation ----------------------------------------
    Currency LevelPayment, FirstPayment, LastPayment;
    TStDate LastPaymentDate = 0;
    int32_t LastPaymentNumber = 0;
    Currency TotalPayments, TotalPrincipal, TotalInterest; // running totals of the last line
    Currency FinalInterest, FinalPrincipal, FinalPayment;  // the last line's, kept for a balloon loan
    Currency PointsAmount, OddDaysInterest;
    int32_t OddDays = 0;
    int32_t PeriodsToFirstPayment = 0;
    double FractionToFirstPayment = 0;
    int32_t DaysToFirstPayment = 0;
    int32_t LoanDays = 0;
    long double APR = 0; // percent
    // The first payment's own Appendix J count (TequAPR::FirstPayment): full
    // unit periods to it, the odd fraction before them and its days; and
    // whether the later payments are one unit period apart (the APR was
    // solved with these figures) or each was counted at its own time.
    int32_t AprUnitPeriodsToFirst = 0;
    double AprFractionToFirst = 0;
    int32_t AprOddDays = 0;
    bool AprEvenlySpaced = true;

    // ---- fiscal-year totals (CalcYearTotals, SelectAllYears) -------------------
    int32_t YearFirstPeriod = 0, YearLastPeriod = 0;
    Currency YearPayments, YearInterest, YearPrincipal;
    Currency YearRunningPayments, YearRunningInterest, YearRunningPrincipal;

    // ---- lists ------------------------------------------------------------------
    TFlexAmortRows Lines;     // the schedule
    TFlexAmortRows BaseLines; // the loan again without payment changes and extra payments
    TCashFlowList AprFlows;   // the APR's dated flows

    // ---- disclosure and report -------------------------------------------------
    TAprDisclosureInfo DisclosureInfo;
    uint8_t LateChargeKind = 0; // 0 a fixed amount, 1 a percent of the payment
    bool PrintDetails = false;  // the report prints the loan details and "Prepared For"

    TbufFlexAmort();
    ~TbufFlexAmort() override;

    // ---- records and defaults -----------------------------------------------------
    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    // Captions; amount, periods, rate, payment 0; originated today, first
    // payment on the 1st of next month (the month after when today is not
    // the 1st); Monthly, Monthly, no points, Normal; December year end;
    // forced, optimised payments recalculated after a zero payment; no
    // interest-only periods, fees or balloon. The loan settings stay.
    void InitInputs() override;
    void InitOptions() override;
    // Rate, points, method, payment period and compounding, and the rate
    // basis, acceleration, points, odd-days and short-period settings of
    // the Options page.
    void ApplyLocalDefaults() override;
    // The global loan defaults of the settings store: rate, points,
    // payment period, compounding, amortizing method, rate basis and the
    // loan settings the store keeps.
    void ApplyGlobalDefaults() override;
    void SetTitle(const std::string& title) override { TLoanTermsBuffer::SetTitle(title); }
    const std::string& ReportTitle() const { return Title(); }

    // ---- calculation (amort_buffer_calculation.cpp) ---------------------------------
    // Solves the unknown (the amount, periods, rate or payment left at 0)
    // and builds the schedule into Lines.
    void Calculate() override { Calculate(Lines); }
    // The same into dest. Canadian loans are made monthly with semiannual
    // compounding (and the window shows it); No Interest takes the rate as
    // 0; payment optimisation reaches the engine only for Normal and
    // Canadian loans. The solved unknown goes back into the inputs; a
    // payment the user gave is never solved again. Raises 215 for an
    // unknown method, 222 for an Interest Only payment the user gave
    // unless payments are forced, the engine's errors. On failure dest
    // keeps its lines.
    void Calculate(TFlexAmortRows& dest);
    // Rebuilds dest (Lines by default) from its edited lines without
    // solving anything. Raises 216 for Half Monthly acceleration without
    // monthly payments, the checks of Calculate, the engine's errors.
    void Recalculate() { Recalculate(Lines); }
    void Recalculate(TFlexAmortRows& dest);
    // BaseLines: the loan with the dates and rates of Lines but the level
    // payment and no extra payments. Inputs, unknown and figures are kept.
    void BuildBaseLines();
    void ClearLines() { Lines.clear(); }
    // The lines of a loan just read (a case file, the database) become the
    // schedule, to be recalculated. A payment its lines mark as calculated
    // is the solved unknown; a line whose rate differs from the line before
    // it is marked as a rate change.
    void TakeLoadedLines(TFlexAmortRows lines);
    // Lines the user's edit changed (their date, payment or its mark, extra
    // payment, advance or rates differ from `before`, the lines as they
    // were) are worked out at the next Recalc, also where they had their
    // own figures.
    void TakeEdits(const TFlexAmortRows& before);
    bool HasSchedule() const { return !Lines.empty(); }
    // Raises 219 beyond the last line.
    const TFlexAmortRow& GetLine(int32_t index) const;

    // ---- fiscal years (amort_buffer_calculation.cpp) ------------------------------------
    // The first month of the fiscal year (January for a December year end).
    int32_t FirstFiscalMonth() const { return YearEnding >= 12 || YearEnding < 1 ? 1 : YearEnding + 1; }
    // "All" is not among them: one tab per fiscal year from the one holding
    // the origination date to the one holding the last line.
    std::vector<TYearTab> YearTabs() const;
    // Totals of the lines dated in the fiscal year that starts on the 1st
    // of firstMonth in year: payments (extra payments included, so that
    // payments are principal and interest), interest, principal, and the
    // running totals of its last line. Without lines in that year the sums
    // are 0, YearLastPeriod is YearFirstPeriod - 1 and the running totals
    // are those of the line before it.
    void CalcYearTotals(int32_t firstMonth, int32_t year);
    void SelectAllYears();
    // What the lines pay in all, extra payments included: TotalPrincipal +
    // TotalInterest. (TotalPayments, which the loan record keeps, counts
    // the payments alone.)
    Currency TotalPaid() const;

    // ---- figures by period, the line index (amort_buffer_figures.cpp) ------------------
    // Balance and date of a line; 214 outside the schedule.
    double BalanceAtPeriod(int32_t period, TStDate& date) const;
    // Balance of the last line dated on or before date (date and period
    // take that line's); 226 before the origination, 227 when that line is
    // the origination line.
    double BalanceAtDate(TStDate& date, int32_t& period) const;
    // BalanceAtDate plus the interest accrued from that line to date.
    double PayoffAtDate(TStDate date, int32_t& period);
    // Running totals of a line of Lines (BaseLines for the base interest);
    // 214 outside the schedule, 225 when the line's number is not its index.
    double RunningPaymentsAt(int32_t period) const;
    double RunningPrincipalAt(int32_t period) const;
    double RunningExtraPaymentsAt(int32_t period) const;
    double RunningInterestAt(int32_t period) const;
    double BaseRunningInterestAt(int32_t period) const;
    double ExtraPaymentAt(int32_t period) const;
    // Future value, at the end of period, of the extra payments through it
    // at the annual rate; their plain sum at a rate of 0.
    double ExtraPaymentsFutureValue(int32_t period, double ratePercent);
    // Present value, at the date of the line of period, of the payments of
    // the lines after it at the annual rate; their plain sum at a rate of 0.
    double RemainingPaymentsPresentValue(int32_t period, double ratePercent);

    // ---- case file (amort_buffer_file.cpp) ----------------------------------------------
    const TCalculatorRec* FileRec() const override { return &AmortCalcRec; }
    std::string FileFilter() const override { return "AMORT (*.amo)"; }
    [[noreturn]] void RefuseFile(const std::string& why) override;
    // Writes the whole file through a temporary file; refuses (nothing
    // written) a loan that would not open again (WhyNotOpenedAgain).
    void SaveToFile(const std::string& path) override;
    // Reads and checks the whole file (header, size = 1483 + 344 x lines,
    // codes, dates, numbers) before anything changes; then the account
    // contact, the loan record, the inputs and settings, and the lines.
    // Raises 412 for a file that fails.
    void LoadFromFile(const std::string& path) override;
    // The file's bytes; LoadFromBytes checks and takes them as a file.
    std::vector<uint8_t> FileBytes();
    void LoadFromBytes(std::span<const uint8_t> bytes);

    // ---- loan record (amort_buffer_loan_record.cpp) -------------------------------------
    // The loan record, made zero-filled on first use.
    TAmortLoanRec& LoanRecord();
    bool HasLoanRecord() const { return loanRec_ != nullptr; }
    // The loan record when one was made, else nullptr.
    const TAmortLoanRec* ExistingLoanRecord() const { return loanRec_.get(); }
    TAmortAccountRec& AccountRecord() const { return *account_; }
    // Buffer -> loan record (the loan number, the collateral texts and the
    // reserved bytes stay as they were).
    void PackLoanRecord();
    // Before a database save: the loan record packed; refuses a loan that
    // would not be got again (WhyNotOpenedAgain).
    void PrepareLoanRecord();
    // Why the loan, saved as it stands (its loan record, packed here, and
    // its lines), would not open again: Open and Get recalculate what they read, and that
    // calculation's refusal is the reason. Empty where it opens.
    std::string WhyNotOpenedAgain();
    // The inputs, settings and figures the loan record holds, written into r
    // (its other fields stay as they are).
    void FillLoanTerms(TAmortLoanRec& r) const;
    // Loan record -> buffer; false, nothing changed, without a record or
    // when a code or date of the record is out of range.
    bool UnpackLoanRecord();
    // Why a loan record cannot be taken, empty when it can.
    static std::string CheckLoanRecord(const TAmortLoanRec& rec);
    // The loan's payment as the loan record, the case file, the database and
    // the registry keep it (and every earlier version kept it): a Half
    // Monthly loan's is the monthly payment its schedule halves, two of the
    // half payments its lines pay and its payment field shows; any other
    // loan's is the field's.
    double StoredPayment() const { return PaymentStoredFor(Rec.Payment); }
    // A Half Monthly loan's: the monthly payment the half shown was made of
    // (ShowMonthlyPayment), where it still shows that half; else two of
    // the half.
    double PaymentStoredFor(double shown) const;
    // What the payment field shows of a payment kept so, under the
    // acceleration the buffer holds: a Half Monthly loan's field shows the
    // half its lines pay (half the monthly payment, an odd cent's half paid
    // as the whole cent above, as the schedule pays it).
    double PaymentShownFor(double stored) const;
    // PaymentShownFor(stored), with the monthly payment it was made of
    // remembered: doubling the half again gives back that very payment, so
    // a payment typed stays as typed through Half Monthly chosen and
    // dropped, and a loan read keeps the payment it was saved with.
    double ShowMonthlyPayment(double stored);
    void TakeStoredPayment(double stored) { Rec.Payment = ShowMonthlyPayment(stored); }

    // ---- registry (amort_buffer_registry.cpp) -------------------------------------------
    void SaveLast() override;
    // Every value of the last calculation but the two dates.
    void LoadLast() override;
    void WriteOptions() override;
    void ReadOptions() override;

    // ---- annual percentage rate and disclosure (amort_buffer_apr.cpp) --------------------
    // Money reaching the borrower at origination, net of what is paid then
    // (points and odd-days interest paid with the origination, one-time
    // fees): the amount financed.
    double AmountFinanced() const;
    // What the payments of lines 1 on (with their extra payments) add up to.
    double TotalOfPayments() const;
    // Total of payments less the amount financed: interest, points and fees.
    double FinanceCharge() const;
    // Flow 0 on the origination date: minus the amount financed; then each
    // line's date and payment with its extra payment.
    void BuildAprFlows();
    // The actuarial APR of the flows, unit period the payment period, months
    // counted back on the day the payments are scheduled (AprSeriesDay).
    // Raises 410 when no rate balances them; APR keeps its value then.
    // Also sets the first payment's count (AprOddDays, AprUnitPeriodsToFirst,
    // AprFractionToFirst, AprEvenlySpaced).
    void CalculateAPR();
    // The day of the month the schedule's payments of `frequency` fall on,
    // as the APR counts months: 31 for a schedule kept on month ends (the
    // month-end rule with a first payment on a month's last day, or twice
    // monthly on the 15th and last day), the first payment's day for other
    // monthly and longer periods, 0 where no day applies.
    int AprSeriesDay(uint8_t frequency) const;
    // Runs of lines 1 on with the same payment, described by the payment
    // period, " Beginning " and the run's first date.
    void BuildAprPaymentSchedule(std::vector<TAprPmtRec>& list) const;
    void SetDisclosureInfo(const TAprDisclosureInfo& info)
    {
        DisclosureInfo = info;
        LateChargeKind = info.LateChargeKind;
    }
    // The statement with its figures, ready to print.
    TrptAPRDisclosure DisclosureStatement();
    // CalculateAPR, then the statement through the report runner.
    void PrintAprDisclosure();

    // ---- schedule report and clipboard (amort_buffer_report.cpp) ----------------------
    // The report opens with a title page (inputs, settings, and with
    // PrintDetails the collateral and "Prepared For"), then lists every line
    // under a page header with each fiscal year's totals (extra payments
    // counted as payments). Printed through the preview.
    ReportPageSetup PageSetup() const override;
    ReportDelivery Delivery() const override { return ReportDelivery::Preview; }
    void OnPrint(TReport& report) override;
    std::string ClipboardText() override;
    // The grid's and clipboard's label of a line: its label, a double
    // dagger when its rate changed, a dagger when it has an extra payment.
    static std::string MarkedLabel(const TFlexAmortRow& line);

    // ---- codes read from the input record ----------------------------------------------
    uint8_t PaymentFrequencyOfInputs() const { return Code(Rec.PaymentPeriod.ItemIndex + 1); }
    // Payment periods a year of the payment period (365 for daily).
    int32_t PeriodsPerYear() const;

private:
    std::unique_ptr<TschFlexAmort> MakeSchedule(uint8_t method);
    void SetParameters(TschFlexAmort& s, uint8_t method) const;
    void TakeFigures(const TschFlexAmort& s);
    const TFlexAmortRow& LineAt(const TFlexAmortRows& lines, int32_t period) const;
    const TFlexAmortRow& RunningLineAt(const TFlexAmortRows& lines, int32_t period) const;
    // The payment the engine solved in the last calculation, while the
    // payment field still holds it.
    bool PaymentIsSolved() const;
    // An Interest Only loan's payment read back (the loan record, the last
    // calculation kept) counts as solved.
    void TakeInterestOnlyPaymentAsSolved();
    // Raises, with WhyNotOpenedAgain's reason, for a loan that would not
    // open again.
    void RefuseUnopenedSave();

    TAmortAccountRec* account_;
    std::unique_ptr<TAmortLoanRec> loanRec_;
    std::optional<double> solvedPayment_;
    // The monthly payment a Half Monthly payment field shows the half of.
    std::optional<double> monthlyPayment_;
};

// A date in the date mask (a four-digit year when century is set); empty
// for a date that is no day number.
std::string AmortDateText(TStDate date, bool century = true);

// True when the phone text, without its first two '-' and trimmed, holds
// anything.
bool HasPhoneDigits(const std::string& text);

// "First I. Last": the parts the contact has.
std::string ContactName(const std::string& first, const std::string& initial, const std::string& last);

} // namespace kelro
