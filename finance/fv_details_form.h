#pragma once
// Period Detail of the future value schedule: one period's deposit and
// rate with its interest, running totals, future value, tax, lost
// purchasing power and net future value.
#include <string>
#include <vector>

#include "engine/schedules/schedule_rows.h"
#include "finance/period_detail.h"

namespace kelro {

struct TFVDetailRecord {
    std::string lPmtNo, lDate, lAmt, IInt, lRate, lRunningAmt, lRunningInt, IFV, lTax, lLostPurchasingPower, IRealFV;
    TStDate oedDate = BadDate;
    double oedAmt = 0;
    std::string oedPmtNo;
    double oedInt = 0;
    float oedRate = 0;
    double oedRunningAmt = 0, oedRunningInt = 0, oedFV = 0, oedTax = 0, oedLostPurchasingPower = 0, oedRealFV = 0;
};

// Prior at the first period and Next at the last go round; From below 1 or
// To past the last period raise 514 and To below From copies nothing; OK
// writes back the date, the deposit and the rate.
class TbufFVCFDetail : public TPeriodDetailBuffer<TFVScheduleRow, TFVDetailRecord> {
public:
    using Record = TFVDetailRecord;
    TbufFVCFDetail();
    TTransferList List() override;
};

class TfrmFVCFDetail : public TPeriodDetailForm {
    Q_OBJECT
public:
    explicit TfrmFVCFDetail(QWidget* parent = nullptr);
    TbufFVCFDetail& Buffer() { return buffer_; }
    // Loads the rows (520 missing, 519 empty, 514 outside) and shows the row
    // at index.
    void Setup(std::vector<TFVScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear);

private:
    TbufFVCFDetail buffer_;
};

// Runs the dialog; true when it was closed with OK, and only then are the
// rows changed. index comes back as the period shown last.
bool EditFVPeriod(std::vector<TFVScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                  QWidget* parent = nullptr);

} // namespace kelro
