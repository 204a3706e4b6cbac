#pragma once
// Balloon payment calculator: solves whichever of amount, rate, balloon
// payment number, payment and balloon amount is left at zero. The solver
// lives as long as the window and keeps its unknown between calculations.
#include <string>

#include "engine/amortization/balloon.h"
#include "loans/loan_buffer_base.h"

namespace kelro {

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
    // The total interest; the other figures are the user's.
    void ClearResults() override;
    TResultRows Rows() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // The inputs only; the total interest stays this window's own.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    TequBalloonPmt engine_;
};

} // namespace kelro
