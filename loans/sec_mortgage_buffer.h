#pragma once
// Bridge loan calculator: the second mortgage that closes a purchase and the
// monthly payments of both loans.
#include <string>

#include "engine/loans/loan_equations.h"
#include "loans/loan_buffer_base.h"

namespace kelro {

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
    void ClearResults() override;
    TResultRows Rows() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequSecondMortgage engine_;
};

} // namespace kelro
