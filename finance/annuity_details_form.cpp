#include "finance/annuity_details_form.h"

#include "engine/core/round_to.h"

namespace kelro {

TbufAnnuityCFDetail::TbufAnnuityCFDetail()
{
    Rec.lPmtNo = "Period:";
    Rec.lDate = "Date:";
    Rec.lAmt = "Withdrawal?:";
    Rec.IInt = "Interest:";
    Rec.lRate = "&Rate? (%):";
    Rec.lRunningAmt = "Running Withdrawal :";
    Rec.lRunningInt = "Running Interest:";
    Rec.IBalance = "Balance :";
}

TTransferList TbufAnnuityCFDetail::List()
{
    TTransferList l;
    l.Label("lPmtNo", Rec.lPmtNo).Label("lDate", Rec.lDate).Label("lAmt", Rec.lAmt).Label("IInt", Rec.IInt);
    l.Label("lRate", Rec.lRate).Label("lRunningAmt", Rec.lRunningAmt).Label("lRunningInt", Rec.lRunningInt);
    l.Label("IBalance", Rec.IBalance);
    l.Date("oedDate", Rec.oedDate).Double("oedAmt", Rec.oedAmt).String("oedPmtNo", Rec.oedPmtNo, 15);
    l.Double("oedInt", Rec.oedInt).Single("oedRate", Rec.oedRate);
    l.Double("oedRunningAmt", Rec.oedRunningAmt).Double("oedRunningInt", Rec.oedRunningInt);
    l.Double("oedBalance", Rec.oedBalance);
    return l;
}

double TbufAnnuityCFDetail::RecordRate() const { return WidenSingle(Rec.oedRate); }

void TbufAnnuityCFDetail::LoadRecord(const TAnnuityScheduleRow& row)
{
    Rec.oedDate = row.Date;
    Rec.oedAmt = row.Withdrawal;
    Rec.oedPmtNo = row.Label;
    Rec.oedInt = row.Interest;
    Rec.oedRate = static_cast<float>(row.Rate);
    Rec.oedRunningAmt = row.RunningWithdrawals;
    Rec.oedRunningInt = row.RunningInterest;
    Rec.oedBalance = row.Balance;
}

void TbufAnnuityCFDetail::StoreRecord(TAnnuityScheduleRow& row)
{
    row.Date = Rec.oedDate;
    row.Withdrawal = Rec.oedAmt;
    row.Label = CutLabel(Rec.oedPmtNo, TAnnuityScheduleRow::LabelCapacity);
    row.Interest = Rec.oedInt;
    // A rate nobody touched keeps every digit the row had.
    if (static_cast<float>(row.Rate) != Rec.oedRate)
        row.Rate = WidenSingle(Rec.oedRate);
    row.RunningWithdrawals = Rec.oedRunningAmt;
    row.RunningInterest = Rec.oedRunningInt;
    row.Balance = Rec.oedBalance;
}

void TbufAnnuityCFDetail::CommitRow(const TAnnuityScheduleRow& work, TAnnuityScheduleRow& caller)
{
    caller.Date = work.Date;
    caller.Withdrawal = work.Withdrawal;
    caller.Label = work.Label;
    caller.Interest = work.Interest;
    caller.Rate = work.Rate;
    caller.RunningWithdrawals = work.RunningWithdrawals;
    caller.RunningInterest = work.RunningInterest;
    caller.Balance = work.Balance;
}

bool TbufAnnuityCFDetail::InRange(int from, int to) const
{
    const int n = RowCount();
    return from >= 1 && from <= n - 2 && to >= 2 && to <= n - 1 && from < to;
}

TCopyRange TbufAnnuityCFDetail::CopyAmounts(int from, int to, double annualIncrease, double amount)
{
    if (!InRange(from, to))
        return TCopyRange::Refused;
    SpreadAmounts(from, to, annualIncrease, amount,
                  [](TAnnuityScheduleRow& r) -> double& { return r.Withdrawal; }, [this](double a) { Rec.oedAmt = a; });
    return TCopyRange::Apply;
}

TCopyRange TbufAnnuityCFDetail::CopyRates(int from, int to, double rate)
{
    if (!InRange(from, to))
        return TCopyRange::Refused;
    for (int k = from; k <= to; ++k) {
        Work[static_cast<size_t>(k)].Rate = rate;
        if (k == Index())
            Rec.oedRate = static_cast<float>(rate);
    }
    return TCopyRange::Apply;
}

TfrmAnnuityCFDetail::TfrmAnnuityCFDetail(QWidget* parent) : TPeriodDetailForm(buffer_, parent)
{
    setObjectName("frmAnnuityCFDetail");
    AddText("lPmtNo", "oedPmtNo", 15);
    AddDate("lDate", "oedDate");
    AddAmount("lAmt", "oedAmt");
    AddMoney("IInt", "oedInt");
    AddRate("lRate", "oedRate");
    AddMoney("lRunningAmt", "oedRunningAmt");
    AddMoney("lRunningInt", "oedRunningInt");
    AddMoney("IBalance", "oedBalance");
    FinishLayout(311, 285);
}

void TfrmAnnuityCFDetail::Setup(std::vector<TAnnuityScheduleRow>* rows, int index, bool datesEditable,
                                int periodsPerYear)
{
    buffer_.Load(rows, index, periodsPerYear);
    TPeriodDetailForm::Setup(datesEditable);
}

bool EditAnnuityPeriod(std::vector<TAnnuityScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                       QWidget* parent)
{
    TfrmAnnuityCFDetail dialog(parent);
    dialog.Setup(&rows, index, datesEditable, periodsPerYear);
    const bool ok = dialog.exec() == QDialog::Accepted;
    index = dialog.Buffer().Index();
    return ok;
}

} // namespace kelro
