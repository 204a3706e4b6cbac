#pragma once
// Buffer of the return on investment calculator: an amount invested on one
// date and returned on another; gain or loss, percentage, annualized return
// and years between the dates. It has no local or global defaults.
#include <string>

#include "engine/tvm/pmt_roi.h"
#include "finance/single_value_buffer.h"

namespace kelro {

inline constexpr const char* ROITitle = "Return on Investment (ROI)";

class TbufROI : public TSingleValueBuffer {
public:
    struct Record {
        std::string lAmtInv, lStartDate, lAmtRet, lEndDate, lGainLoss, lPctGainLoss, lAnnualizedROI, lNumYears;
        double oedAmtInv = 0;
        TStDate oedStartDate = BadDate;
        double oedAmtRet = 0;
        TStDate oedEndDate = BadDate;
        double oedGainLoss = 0;
        double oedPctGainLoss = 0;
        float oedAnnualizedROI = 0;
        float oedNumYears = 0;
    } Rec;

    TbufROI();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises 411 when the start date is not before the end date, 405 when
    // either amount is 0; the record keeps its previous results.
    void Calculate() override;
    void ClearResults() override;
    TResultRows Rows() override;

private:
    TequROI roi_;
};

} // namespace kelro
