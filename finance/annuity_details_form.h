#pragma once
// Period Detail of the annuity schedule: one period's withdrawal and rate
// with its interest, running totals and balance.
#include <string>
#include <vector>

#include "engine/schedules/schedule_rows.h"
#include "finance/period_detail.h"

namespace kelro {

class TbufAnnuityCFDetail : public TPeriodDetailBuffer<TAnnuityScheduleRow> {
public:
    struct Record {
        std::string lPmtNo, lDate, lAmt, IInt, lRate, lRunningAmt, lRunningInt, IBalance;
        TStDate oedDate = BadDate;
        double oedAmt = 0;
        std::string oedPmtNo;
        double oedInt = 0;
        float oedRate = 0;
        double oedRunningAmt = 0;
        double oedRunningInt = 0;
        double oedBalance = 0;
    } Rec;

    TbufAnnuityCFDetail();
    TTransferList List() override;
    double RecordAmount() const override { return Rec.oedAmt; }
    double RecordRate() const override;
    // From must lie in 1 .. rows - 2, To in 2 .. rows - 1, and From below
    // To; otherwise the copy is refused.
    TCopyRange CopyAmounts(int from, int to, double annualIncrease, double amount) override;
    TCopyRange CopyRates(int from, int to, double rate) override;
    int RateCopySeed() const override { return Index(); }

protected:
    // Prior at the first period and Next at the last stay where they are.
    bool Wraps() const override { return false; }
    void LoadRecord(const TAnnuityScheduleRow& row) override;
    void StoreRecord(TAnnuityScheduleRow& row) override;
    void CommitRow(const TAnnuityScheduleRow& work, TAnnuityScheduleRow& caller) override;

private:
    bool InRange(int from, int to) const;
};

class TfrmAnnuityCFDetail : public TPeriodDetailForm {
    Q_OBJECT
public:
    explicit TfrmAnnuityCFDetail(QWidget* parent = nullptr);
    TbufAnnuityCFDetail& Buffer() { return buffer_; }
    void Setup(std::vector<TAnnuityScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear);

private:
    TbufAnnuityCFDetail buffer_;
};

// Runs the dialog; true when it was closed with OK, and only then are the
// rows changed. index comes back as the period shown last.
bool EditAnnuityPeriod(std::vector<TAnnuityScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                       QWidget* parent = nullptr);

} // namespace kelro
