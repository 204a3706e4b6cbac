#include "finance/fv_details_form.h"

#include "engine/core/round_to.h"

namespace kelro {

TbufFVCFDetail::TbufFVCFDetail()
{
    Rec.lPmtNo = "Period:";
    Rec.lDate = "Date:";
    Rec.lAmt = "&Amount?:";
    Rec.IInt = "Interest:";
    Rec.lRate = "&Rate? (%):";
    Rec.lRunningAmt = "Running Amount:";
    Rec.lRunningInt = "Running Interest:";
    Rec.IFV = "Future Value:";
    Rec.lTax = "Tax:";
    Rec.lLostPurchasingPower = "Lost Purchasing Power:";
    Rec.IRealFV = "Real Future Value: ";
}

TTransferList TbufFVCFDetail::List()
{
    TTransferList l;
    l.Label("lPmtNo", Rec.lPmtNo).Label("lDate", Rec.lDate).Label("lAmt", Rec.lAmt).Label("IInt", Rec.IInt);
    l.Label("lRate", Rec.lRate).Label("lRunningAmt", Rec.lRunningAmt).Label("lRunningInt", Rec.lRunningInt);
    l.Label("IFV", Rec.IFV).Label("lTax", Rec.lTax).Label("lLostPurchasingPower", Rec.lLostPurchasingPower);
    l.Label("IRealFV", Rec.IRealFV);
    l.Date("oedDate", Rec.oedDate).Double("oedAmt", Rec.oedAmt).String("oedPmtNo", Rec.oedPmtNo, 15);
    l.Double("oedInt", Rec.oedInt).Single("oedRate", Rec.oedRate);
    l.Double("oedRunningAmt", Rec.oedRunningAmt).Double("oedRunningInt", Rec.oedRunningInt);
    l.Double("oedFV", Rec.oedFV).Double("oedTax", Rec.oedTax);
    l.Double("oedLostPurchasingPower", Rec.oedLostPurchasingPower).Double("oedRealFV", Rec.oedRealFV);
    return l;
}

double TbufFVCFDetail::RecordRate() const { return WidenSingle(Rec.oedRate); }

void TbufFVCFDetail::LoadRecord(const TFVScheduleRow& row)
{
    Rec.oedDate = row.Date;
    Rec.oedAmt = row.Amount;
    Rec.oedPmtNo = row.Label;
    Rec.oedInt = row.Interest;
    Rec.oedRate = static_cast<float>(row.Rate);
    Rec.oedRunningAmt = row.RunningAmount;
    Rec.oedRunningInt = row.RunningInterest;
    Rec.oedFV = row.FutureValue;
    Rec.oedTax = row.Tax;
    Rec.oedLostPurchasingPower = row.LostPurchasingPower;
    Rec.oedRealFV = row.RealFutureValue;
}

void TbufFVCFDetail::StoreRecord(TFVScheduleRow& row)
{
    row.Date = Rec.oedDate;
    row.Amount = Rec.oedAmt;
    row.Label = CutLabel(Rec.oedPmtNo, TFVScheduleRow::LabelCapacity);
    row.Interest = Rec.oedInt;
    // A rate nobody touched keeps every digit the row had.
    if (static_cast<float>(row.Rate) != Rec.oedRate)
        row.Rate = WidenSingle(Rec.oedRate);
    row.RunningAmount = Rec.oedRunningAmt;
    row.RunningInterest = Rec.oedRunningInt;
    row.FutureValue = Rec.oedFV;
    row.Tax = Rec.oedTax;
    row.LostPurchasingPower = Rec.oedLostPurchasingPower;
    row.RealFutureValue = Rec.oedRealFV;
}

void TbufFVCFDetail::CommitRow(const TFVScheduleRow& work, TFVScheduleRow& caller)
{
    caller.Date = work.Date;
    caller.Amount = work.Amount;
    caller.Rate = work.Rate;
}

bool TbufFVCFDetail::CheckRange(int from, int to) const
{
    if (from < 1 || to > RowCount() - 1)
        RaiseCashFlowError(514);
    return from <= to;
}

TCopyRange TbufFVCFDetail::CopyAmounts(int from, int to, double annualIncrease, double amount)
{
    if (!CheckRange(from, to))
        return TCopyRange::Nothing;
    SpreadAmounts(from, to, annualIncrease, amount, [](TFVScheduleRow& r) -> double& { return r.Amount; },
                  [this](double a) { Rec.oedAmt = a; });
    return TCopyRange::Apply;
}

TCopyRange TbufFVCFDetail::CopyRates(int from, int to, double rate)
{
    if (!CheckRange(from, to))
        return TCopyRange::Nothing;
    for (int k = from; k <= to; ++k) {
        Work[static_cast<size_t>(k)].Rate = rate;
        if (k == Index())
            Rec.oedRate = static_cast<float>(rate);
    }
    return TCopyRange::Apply;
}

TfrmFVCFDetail::TfrmFVCFDetail(QWidget* parent) : TPeriodDetailForm(buffer_, parent)
{
    setObjectName("frmFVCFDetail");
    AddText("lPmtNo", "oedPmtNo", 15);
    AddDate("lDate", "oedDate");
    AddAmount("lAmt", "oedAmt");
    AddMoney("IInt", "oedInt");
    AddRate("lRate", "oedRate");
    AddMoney("lRunningAmt", "oedRunningAmt");
    AddMoney("lRunningInt", "oedRunningInt");
    AddMoney("IFV", "oedFV");
    AddMoney("lTax", "oedTax");
    AddMoney("lLostPurchasingPower", "oedLostPurchasingPower");
    AddMoney("IRealFV", "oedRealFV");
    FinishLayout(311, 364);
}

void TfrmFVCFDetail::Setup(std::vector<TFVScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear)
{
    buffer_.Load(rows, index, periodsPerYear);
    TPeriodDetailForm::Setup(datesEditable);
}

bool EditFVPeriod(std::vector<TFVScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                  QWidget* parent)
{
    TfrmFVCFDetail dialog(parent);
    dialog.Setup(&rows, index, datesEditable, periodsPerYear);
    const bool ok = dialog.exec() == QDialog::Accepted;
    index = dialog.Buffer().Index();
    return ok;
}

} // namespace kelro
