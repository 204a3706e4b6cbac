#pragma once
// Accelerated payment calculator: periods to pay off and interest saved by an
// extra amount paid with every payment from a given period on.
#include <string>

#include "engine/loans/loan_equations.h"
#include "loans/loan_buffer_base.h"

namespace kelro {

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
    void ClearResults() override;
    TResultRows Rows() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // The inputs only; the results stay this window's own.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    TequAcceleratedPmt engine_;
};

} // namespace kelro
