#pragma once
// Period Detail of the future value schedule: one period's deposit and
// rate with its interest, running totals, future value, tax, lost
// purchasing power and net future value.
#include <string>
#include <vector>

#include "engine/schedules/schedule_rows.h"
#include "finance/period_detail.h"

namespace kelro {

class TbufFVCFDetail : public TPeriodDetailBuffer<TFVScheduleRow> {
public:
    struct Record {
        std::string lPmtNo, lDate, lAmt, IInt, lRate, lRunningAmt, lRunningInt, IFV, lTax, lLostPurchasingPower,
            IRealFV;
        TStDate oedDate = BadDate;
        double oedAmt = 0;
        std::string oedPmtNo;
        double oedInt = 0;
        float oedRate = 0;
        double oedRunningAmt = 0, oedRunningInt = 0, oedFV = 0, oedTax = 0, oedLostPurchasingPower = 0,
               oedRealFV = 0;
    } Rec;

    TbufFVCFDetail();
    TTransferList List() override;
    double RecordAmount() const override { return Rec.oedAmt; }
    double RecordRate() const override;
    // From below 1 or To past the last period raise 514; To below From
    // copies nothing.
    TCopyRange CopyAmounts(int from, int to, double annualIncrease, double amount) override;
    TCopyRange CopyRates(int from, int to, double rate) override;

protected:
    bool Wraps() const override { return true; }
    void LoadRecord(const TFVScheduleRow& row) override;
    void StoreRecord(TFVScheduleRow& row) override;
    // The caller's row takes the date, the deposit and the rate.
    void CommitRow(const TFVScheduleRow& work, TFVScheduleRow& caller) override;

private:
    bool CheckRange(int from, int to) const;
};

class TfrmFVCFDetail : public TPeriodDetailForm {
    Q_OBJECT
public:
    explicit TfrmFVCFDetail(QWidget* parent = nullptr);
    TbufFVCFDetail& Buffer() { return buffer_; }
    void Setup(std::vector<TFVScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear);

private:
    TbufFVCFDetail buffer_;
};

// Runs the dialog; true when it was closed with OK, and only then are the
// rows changed. index comes back as the period shown last.
bool EditFVPeriod(std::vector<TFVScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                  QWidget* parent = nullptr);

} // namespace kelro
