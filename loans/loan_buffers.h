#pragma once
// The buffers of the six loan calculators: the loan, accelerated payment,
// affordable house, balloon payment, remaining balance and bridge loan
// calculators. Each holds the record of its window's controls, runs its
// engine on the record and writes the results back, and makes the report
// and clipboard lines. None of them has case files: the last calculation is
// kept in the registry under the calculator's key.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/amortization/balloon.h"
#include "engine/core/currency.h"
#include "engine/tvm/finance_equations.h"
#include "engine/core/global_types.h"
#include "engine/loans/loan_equations.h"
#include "shell/calc_buffer.h"

namespace kelro {

// What the six loan buffers share: money handed to the engine, the combo
// box item lists, the single-page report centred on 4.25 inches and the
// clipboard text built from one list of lines.
class TLoanBuffer : public TCalcBuffer {
public:
    using TCalcBuffer::TCalcBuffer;

    // The page centre of every loan report, in inches.
    static constexpr double ReportCentre = 4.25;

    // The lines after the report's common opening, each starting with a tab.
    virtual std::vector<std::string> ReportLines() = 0;
    // The clipboard lines after the title, each ending in CR LF (the
    // affordable house's last one does not).
    virtual std::vector<std::string> ClipboardLines() = 0;

    void OnPrint(TReport& report) final;
    std::string ClipboardText() final;

    // An amount as the engine takes it: x 10000 rounded to the nearest unit.
    // Raises 401 for a value outside Currency.
    static Currency Money(double value);

    // Item lists of the combo boxes; each combo keeps its own copy.
    static void SetPaymentPeriods(TComboSlot& combo, int32_t index);
    static void SetCompoundings(TComboSlot& combo, int32_t index);
    static void SetPaymentMethods(TComboSlot& combo, int32_t index);
    static void SetAmortMethods(TComboSlot& combo, int32_t index);

    // The 16-bit count fields of the windows: a solved term or period that
    // does not fit raises 702 (the payment barely covers the interest)
    // instead of wrapping round to a wrong number.
    static int16_t FitCount(int64_t value);
};

// Local defaults of the loan, accelerated payment and remaining balance
// calculators (labels, combos, rate, then the five option buttons).
struct TLoanDefaults {
    std::string lDefaultAmortMthd, lDefaultPmtMthd, lDefaultCmpPYR, lDefaultPYR, lDefaultRate;
    TComboSlot cbxDefaultAmortMthd, cbxDefaultPmtMthd, cbxDefaultCmpPYR, cbxDefaultPYR;
    float oedDefaultRate = 0;

    // Captions, rate 0, both methods index 0 and the given period indexes.
    void Init(int32_t compoundingIndex, int32_t periodIndex);
    void AddTo(TTransferList& list);
};

// The four loan combos and the rate of a record, as the defaults set them.
struct TLoanTerms {
    TComboSlot* PYR;
    TComboSlot* CmpPYR;
    TComboSlot* PmtMthd;
    TComboSlot* AmortMthd; // nullptr where the calculator has none
    float* Rate;

    void From(const TLoanDefaults& defaults) const;
    // The settings store's global defaults.
    void FromGlobal() const;
};

// ---------------------------------------------------------------------------
// Loan calculator: solves whichever of amount, periods, rate and payment is
// left at zero. The buffer is itself the solver, so the unknown of the
// previous calculation is solved again when no input is zero.
class TbufLoan : public TLoanBuffer, public TequLoan {
public:
    static constexpr const char* kTitle = "Loan Calculator";

    struct Record {
        std::string lPV, lNumPmts, lRate, lPmt, lPYR, lCmpPYR, lPmtMthd, lAmortMthd, lInterest;
        double oedPV = 0;
        int16_t oedNumPmts = 0;
        float oedRate = 0;
        double oedPmt = 0;
        TComboSlot cbxPYR, cbxCmpPYR, cbxPmtMthd, cbxAmortMthd;
        double oedInterest = 0;
    } Rec;
    TLoanDefaults Opt;
    uint8_t RateBasis = 0; // always Ordinary

    TbufLoan();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void Calculate() override;
    std::vector<std::string> ReportLines() override;
    std::vector<std::string> ClipboardLines() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequRate rateEq_;
};

// ---------------------------------------------------------------------------
// Accelerated payment calculator: periods to pay off and interest saved by an
// extra amount paid with every payment from a given period on.
class TbufAcceleratedPmt : public TLoanBuffer {
public:
    static constexpr const char* kTitle = "Accelerated Payment Calculator";

    struct Record {
        std::string lCmpPYR, lPV, lNumPmts, lRate, lIncAfter, lExtraPd, lPYR, lPmtMthd, lAmortMthd, lNewNumPmts,
            lIntSaved;
        double oedIntSaved = 0;
        int16_t oedNewNumPmts = 0;
        TComboSlot cbxAmortMthd, cbxPmtMthd, cbxCmpPYR, cbxPYR;
        double oedExtraPd = 0;
        int16_t oedIncAfter = 0;
        float oedRate = 0;
        int16_t oedNumPmts = 0;
        double oedPV = 0;
    } Rec;
    TLoanDefaults Opt;

    TbufAcceleratedPmt();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void Calculate() override;
    std::vector<std::string> ReportLines() override;
    std::vector<std::string> ClipboardLines() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // The inputs only; the results stay this window's own.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    TequAcceleratedPmt engine_;
};

// ---------------------------------------------------------------------------
// Affordable house calculator: the loan a share of income carries and the
// house price it allows with the cash available.
class TbufAffHse : public TLoanBuffer {
public:
    static constexpr const char* kTitle = "Affordable House Calculator";

    struct Record {
        std::string lAnnualIncome, lCashAvailable, lRate, lNumPmts, lEstTaxIns, lEstMaintenance, lPercentIncome, lPV,
            lAffordableAmount, lResult;
        double oedAnnualIncome = 0;
        double oedCashAvailable = 0;
        float oedRate = 0;
        int16_t oedNumPmts = 0;
        double oedEstTaxIns = 0;
        double oedEstMaintenance = 0;
        float oedPercentIncome = 0;
        double oedPV = 0;
        double oedAffordableAmount = 0;
    } Rec;
    struct Options {
        std::string lDefaultAnnualRate;
        float oedDefaultAnnualRate = 0;
    } Opt;

    TbufAffHse();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void Calculate() override;
    std::vector<std::string> ReportLines() override;
    std::vector<std::string> ClipboardLines() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequAffordableHouse engine_;
};

// ---------------------------------------------------------------------------
// Balloon payment calculator: solves whichever of amount, rate, balloon
// payment number, payment and balloon amount is left at zero. The solver
// lives as long as the window and keeps its unknown between calculations.
class TbufBalloonPmt : public TLoanBuffer {
public:
    static constexpr const char* kTitle = "Balloon Payment Calculator";

    struct Record {
        std::string lPV, lRate, lPeriodDue, lPmt, lFV, lPYR, lCmpPYR, lPmtMthd, lInterest;
        double oedPV = 0;
        float oedRate = 0;
        int16_t oedPeriodDue = 0;
        double oedPmt = 0;
        double oedFV = 0;
        TComboSlot cbxPYR, cbxCmpPYR, cbxPmtMthd;
        double oedInterest = 0;
        std::string lHelpText;
    } Rec;
    struct Options {
        std::string lDefaultPmtMthd, lDefaultCmpPYR, lDefaultPYR, lDefaultRate;
        TComboSlot cbxDefaultPmtMthd, cbxDefaultCmpPYR, cbxDefaultPYR;
        float oedDefaultRate = 0;
    } Opt;
    // The engine's unknown of the last Calc (set even when the solve failed).
    uint8_t UnknownCode = 0;

    TbufBalloonPmt();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void Calculate() override;
    std::vector<std::string> ReportLines() override;
    std::vector<std::string> ClipboardLines() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // The inputs only; the total interest stays this window's own.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    TequBalloonPmt engine_;
};

// ---------------------------------------------------------------------------
// Remaining balance calculator: the payment of a loan and its balance after
// payment N of its simple schedule.
class TbufRemainingBalance : public TLoanBuffer {
public:
    static constexpr const char* kTitle = "Remaining Balance Calculator";

    struct Record {
        std::string lPV, lNumPmts, lRate, lPYR, lCmpPYR, lPmtMthd, lAmortMthd, lBalAfter, lFV, lPmt;
        double oedPV = 0;
        int16_t oedNumPmts = 0;
        float oedRate = 0;
        TComboSlot cbxPYR, cbxCmpPYR, cbxPmtMthd, cbxAmortMthd;
        int16_t oedBalAfter = 0;
        double oedFV = 0;
        double oedPmt = 0;
    } Rec;
    TLoanDefaults Opt;
    uint8_t RateBasis = 0; // always Ordinary

    TbufRemainingBalance();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void Calculate() override;
    std::vector<std::string> ReportLines() override;
    std::vector<std::string> ClipboardLines() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequLoan loan_;
    TequRate rateEq_;
};

// ---------------------------------------------------------------------------
// Bridge loan calculator: the second mortgage that closes a purchase and the
// monthly payments of both loans.
class TbufSecondMortgage : public TLoanBuffer {
public:
    static constexpr const char* kTitle = "Bridge Loan Calculator";

    struct Record {
        std::string lPP, lCA, lFM, lFT, lFIR, lSIR, lFP, lSP, lBP, lSM;
        double oedPP = 0;
        double oedCA = 0;
        double oedFM = 0;
        int16_t oedFT = 0;
        float oedFIR = 0;
        float oedSIR = 0;
        double oedFP = 0;
        double oedSP = 0;
        double oedBP = 0;
        double oedSM = 0;
    } Rec;
    struct Options {
        std::string lDefaultFIR, lDefaultSIR;
        float oedDefaultFIR = 0;
        float oedDefaultSIR = 0;
    } Opt;

    TbufSecondMortgage();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void Calculate() override;
    std::vector<std::string> ReportLines() override;
    std::vector<std::string> ClipboardLines() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequSecondMortgage engine_;
};

} // namespace kelro
