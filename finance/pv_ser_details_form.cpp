#include "finance/pv_ser_details_form.h"

namespace kelro {

TbufPVCFDetail::TbufPVCFDetail()
    : TPeriodDetailBuffer({.Wraps = true, .RefusesRange = false, .RateFromCurrent = false, .CommitsAll = false},
                          nullptr,
                          {{&Record::oedRunningAmt, &TPVScheduleRow::RunningAmount},
                           {&Record::oedPV, &TPVScheduleRow::PresentValue},
                           {&Record::oedRunningPV, &TPVScheduleRow::RunningPV}})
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
    return RunPeriodDetail<TfrmPVCFDetail>(rows, index, periodsPerYear, datesEditable, parent);
}

} // namespace kelro
