#include "finance/pv_ser_details_form.h"

namespace kelro {

TbufPVCFDetail::TbufPVCFDetail()
{
    Rec.lPmtNo = "Period:";
    Rec.lDate = "Date:";
    Rec.lAmt = "&Amount?:";
    Rec.lRunningAmt = "Running Amount:";
    Rec.lRunningPV = "Running PV:";
    Rec.IPV = "Present &Value:";
}

TTransferList TbufPVCFDetail::List()
{
    TTransferList l;
    l.Label("lPmtNo", Rec.lPmtNo).Label("lDate", Rec.lDate).Label("lAmt", Rec.lAmt);
    l.Label("lRunningAmt", Rec.lRunningAmt).Label("lRunningPV", Rec.lRunningPV).Label("IPV", Rec.IPV);
    l.Double("oedAmt", Rec.oedAmt).String("oedPmtNo", Rec.oedPmtNo, 15);
    l.Double("oedRunningAmt", Rec.oedRunningAmt).Double("oedRunningPV", Rec.oedRunningPV);
    l.Double("oedPV", Rec.oedPV).Date("oedDate", Rec.oedDate);
    return l;
}

void TbufPVCFDetail::LoadRecord(const TPVScheduleRow& row)
{
    Rec.oedDate = row.Date;
    Rec.oedAmt = row.Amount;
    Rec.oedPmtNo = row.Label;
    Rec.oedRunningAmt = row.RunningAmount;
    Rec.oedPV = row.PresentValue;
    Rec.oedRunningPV = row.RunningPV;
}

void TbufPVCFDetail::StoreRecord(TPVScheduleRow& row)
{
    row.Date = Rec.oedDate;
    row.Amount = Rec.oedAmt;
    row.Label = CutLabel(Rec.oedPmtNo, TPVScheduleRow::LabelCapacity);
    row.RunningAmount = Rec.oedRunningAmt;
    row.PresentValue = Rec.oedPV;
    row.RunningPV = Rec.oedRunningPV;
}

void TbufPVCFDetail::CommitRow(const TPVScheduleRow& work, TPVScheduleRow& caller)
{
    caller.Amount = work.Amount;
    caller.Date = work.Date;
}

TCopyRange TbufPVCFDetail::CopyAmounts(int from, int to, double annualIncrease, double amount)
{
    if (to > RowCount() - 1 || from < 1)
        RaiseCashFlowError(514);
    if (from > to)
        return TCopyRange::Nothing;
    SpreadAmounts(from, to, annualIncrease, amount, [](TPVScheduleRow& r) -> double& { return r.Amount; },
                  [this](double a) { Rec.oedAmt = a; });
    return TCopyRange::Apply;
}

TfrmPVCFDetail::TfrmPVCFDetail(QWidget* parent) : TPeriodDetailForm(buffer_, parent)
{
    setObjectName("frmPVCFDetail");
    AddText("lPmtNo", "oedPmtNo", 15);
    AddDate("lDate", "oedDate");
    AddAmount("lAmt", "oedAmt");
    AddMoney("lRunningAmt", "oedRunningAmt");
    AddMoney("IPV", "oedPV");
    AddMoney("lRunningPV", "oedRunningPV");
    FinishLayout(311, 285);
}

void TfrmPVCFDetail::Setup(std::vector<TPVScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear)
{
    buffer_.Load(rows, index, periodsPerYear);
    TPeriodDetailForm::Setup(datesEditable);
}

bool EditPVPeriod(std::vector<TPVScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                  QWidget* parent)
{
    TfrmPVCFDetail dialog(parent);
    dialog.Setup(&rows, index, datesEditable, periodsPerYear);
    const bool ok = dialog.exec() == QDialog::Accepted;
    index = dialog.Buffer().Index();
    return ok;
}

} // namespace kelro
