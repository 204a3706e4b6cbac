#include "finance/annuity_details_form.h"

namespace kelro {

TbufAnnuityCFDetail::TbufAnnuityCFDetail()
    : TPeriodDetailBuffer({.Wraps = false, .RefusesRange = true, .RateFromCurrent = true, .CommitsAll = true},
                          &Record::oedRate,
                          {{&Record::oedInt, &TAnnuityScheduleRow::Interest},
                           {&Record::oedRunningAmt, &TAnnuityScheduleRow::RunningWithdrawals},
                           {&Record::oedRunningInt, &TAnnuityScheduleRow::RunningInterest},
                           {&Record::oedBalance, &TAnnuityScheduleRow::Balance}})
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

void TfrmAnnuityCFDetail::Setup(std::vector<TAnnuityScheduleRow>* rows, int index, bool datesEditable, int periodsPerYear)
{
    buffer_.Load(rows, index, periodsPerYear);
    TPeriodDetailForm::Setup(datesEditable);
}

bool EditAnnuityPeriod(std::vector<TAnnuityScheduleRow>& rows, int& index, int periodsPerYear, bool datesEditable,
                       QWidget* parent)
{
    return RunPeriodDetail<TfrmAnnuityCFDetail>(rows, index, periodsPerYear, datesEditable, parent);
}

} // namespace kelro
