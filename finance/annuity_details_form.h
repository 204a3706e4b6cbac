#pragma once
// Period Detail of the annuity schedule: one period's withdrawal and rate
// with its interest, running totals and balance.
#include <string>
#include <vector>

#include "engine/schedules/schedule_rows.h"
#include "finance/period_detail.h"

namespace kelro {

struct TAnnuityDetailRecord {
    std::string lPmtNo, lDate, lAmt, IInt, lRate, lRunningAmt, lRunningInt, IBalance;
    TStDate oedDate = BadDate;
    double oedAmt = 0;
    std::string oedPmtNo;
    double oedInt = 0;
    float oedRate = 0;
    double oedRunningAmt = 0;
    double oedRunningInt = 0;
    double oedBalance = 0;
};

// Prior at the first period and Next at the last stay where they are; a
// copy's From must lie in 1 .. rows - 2, its To in 2 .. rows - 1, From below
// To, or the copy is refused; the rate copy starts at the current period;
// OK writes every field shown back.
class TbufAnnuityCFDetail : public TPeriodDetailBuffer<TAnnuityScheduleRow, TAnnuityDetailRecord> {
public:
    using Record = TAnnuityDetailRecord;
    TbufAnnuityCFDetail();
    TTransferList List() override;
};

class TfrmAnnuityCFDetail : public TPeriodDetailForm {
    Q_OBJECT
public:
    explicit TfrmAnnuityCFDetail(QWidget* parent = nullptr);
    TbufAnnuityCFDetail& Buffer() { return buffer_; }
    // Loads the rows (520 missing, 519 empty, 514 outside) and shows the row
    // at index.
    void Setup(std::vector<TAnnuityScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear);

private:
    TbufAnnuityCFDetail buffer_;
};

// Runs the dialog; true when it was closed with OK, and only then are the
// rows changed. index comes back as the period shown last.
bool EditAnnuityPeriod(std::vector<TAnnuityScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                       QWidget* parent = nullptr);

} // namespace kelro
