#include "finance/fv_details_form.h"

namespace kelro {

TbufFVCFDetail::TbufFVCFDetail()
    : TPeriodDetailBuffer({.Wraps = true, .RefusesRange = false, .RateFromCurrent = false, .CommitsAll = false},
                          &Record::oedRate,
                          {{&Record::oedInt, &TFVScheduleRow::Interest},
                           {&Record::oedRunningAmt, &TFVScheduleRow::RunningAmount},
                           {&Record::oedRunningInt, &TFVScheduleRow::RunningInterest},
                           {&Record::oedFV, &TFVScheduleRow::FutureValue},
                           {&Record::oedTax, &TFVScheduleRow::Tax},
                           {&Record::oedLostPurchasingPower, &TFVScheduleRow::LostPurchasingPower},
                           {&Record::oedRealFV, &TFVScheduleRow::RealFutureValue}})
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
    return RunPeriodDetail<TfrmFVCFDetail>(rows, index, periodsPerYear, datesEditable, parent);
}

} // namespace kelro
