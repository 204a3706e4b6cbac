#pragma once
// Loan calculator: solves whichever of amount, periods, rate and payment is
// left at zero. The buffer is itself the solver, so the unknown of the
// previous calculation is solved again when no input is zero.
#include <string>

#include "engine/loans/loan_equations.h"
#include "engine/tvm/finance_equations.h"
#include "loans/loan_buffer_base.h"

namespace kelro {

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
    // The total interest; the four terms are the user's.
    void ClearResults() override;
    TResultRows Rows() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequRate rateEq_;
};

} // namespace kelro
