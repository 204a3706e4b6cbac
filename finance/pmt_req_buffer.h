#pragma once
// Buffer of the payment required calculator: the level end-of-period
// deposit that grows to a target over a number of periods, with the total
// invested, the gain, the term in years and the years to double.
#include <string>

#include "engine/tvm/pmt_roi.h"
#include "finance/single_value_buffer.h"

namespace kelro {

inline constexpr const char* PmtReqTitle = "Payment Required Calculator";

class TbufPmtReq : public TSingleValueBuffer {
public:
    struct Record {
        std::string lPmt, lNumPmts, lRate, lPYR, lCmpPYR, lGain, lFV, lPrincipal, lNumYears, lTimeToDouble;
        double oedFV = 0;
        int16_t oedNumPmts = 0;
        float oedRate = 0;
        TComboSlot cbxPYR;    // payment-frequency code = index + 1
        TComboSlot cbxCmpPYR; // "Continuous" and the ten frequencies: compounding code 0..10
        double oedPmt = 0;
        double oedPrincipal = 0;
        double oedGain = 0;
        float OedNumYears = 0;
        float oedTimeToDouble = 0;
    } Rec;

    struct Options {
        std::string lCmpPYR, lPYR, lRate;
        TComboSlot cbxDefaultCmpPYR;
        TComboSlot cbxDefaultPYR;
        float oedDefaultRate = 0;
    } Opt;

    TbufPmtReq();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises, in this order, 407 for a rate not above 0, 406 for a future
    // value not above 0, 404 for fewer than one period;
    // FinanceCodeOutOfRange for a choice outside its list; 401 when the
    // future value or a result leaves the money range.
    void Calculate() override;
    void ClearResults() override;
    TResultRows Rows() override;

    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

private:
    TequPmtRequired pmt_;
};

} // namespace kelro
