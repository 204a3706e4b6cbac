#pragma once
// Remaining balance calculator: the payment of a loan and its balance after
// payment N of its simple schedule.
#include <string>

#include "engine/loans/loan_equations.h"
#include "engine/tvm/finance_equations.h"
#include "loans/loan_buffer_base.h"

namespace kelro {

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
    void ClearResults() override;
    TResultRows Rows() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequLoan loan_;
    TequRate rateEq_;
};

} // namespace kelro
