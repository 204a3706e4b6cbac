#pragma once
// Period Detail of the present value of a series: one period's amount with
// its running amount, present value and running present value; amounts
// only (the series has no rates).
#include <string>
#include <vector>

#include "engine/schedules/schedule_rows.h"
#include "finance/period_detail.h"

namespace kelro {

struct TPVDetailRecord {
    std::string lPmtNo, lDate, lAmt, lRunningAmt, lRunningPV, IPV;
    double oedAmt = 0;
    std::string oedPmtNo;
    double oedRunningAmt = 0;
    double oedRunningPV = 0;
    double oedPV = 0;
    TStDate oedDate = BadDate;
};

// Prior at the first period and Next at the last go round; From below 1 or
// To past the last period raise 514 and From after To copies nothing; OK
// writes back the amount and the date.
class TbufPVCFDetail : public TPeriodDetailBuffer<TPVScheduleRow, TPVDetailRecord> {
public:
    using Record = TPVDetailRecord;
    TbufPVCFDetail();
    TTransferList List() override;
};

class TfrmPVCFDetail : public TPeriodDetailForm {
    Q_OBJECT
public:
    explicit TfrmPVCFDetail(QWidget* parent = nullptr);
    TbufPVCFDetail& Buffer() { return buffer_; }
    // Loads the rows (520 missing, 519 empty, 514 outside) and shows the row
    // at index.
    void Setup(std::vector<TPVScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear);

private:
    TbufPVCFDetail buffer_;
};

// Runs the dialog; true when it was closed with OK, and only then are the
// rows changed. index comes back as the period shown last.
bool EditPVPeriod(std::vector<TPVScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                  QWidget* parent = nullptr);

} // namespace kelro
