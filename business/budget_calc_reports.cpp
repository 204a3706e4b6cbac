// The budget window's reports and clipboard text: Print through the Budget
// Information dialog, Copy of the month shown or all twelve, the two cash
// flow reports and the cash on hand they start from, and the savings and
// loan summary.
#include "business/budget_calc.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "business/budget_info_form.h"
#include "business/budget_init_cash_form.h"
#include "platform/clipboard.h"

namespace kelro {

void TcalcBudget::btnPrintClick()
{
    TfrmBudgetAccountInfo dialog(this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Its close box prints nothing; Skip prints without the Prepared-For
    // parts.
    if (!ok && !dialog.Skipped)
        return;
    TbufBudget& b = Buf();
    b.Report.PreparedFor = ok;
    b.Report.RangeChoice = dialog.RangeChoice;
    b.Report.PrintWhat = dialog.PrintWhat;
    if (dialog.From >= 1 && dialog.From <= 12)
        b.Report.FirstMonth = dialog.From - 1;
    if (dialog.To >= 1 && dialog.To <= 12)
        b.Report.LastMonth = dialog.To - 1;
    Guarded([this] {
        FormToBuffer();
        Buf().Report.CurrentMonth = CurrentMonth();
        Buf().Print();
    });
}

void TcalcBudget::btnCopyClick()
{
    pumnuBudget->popup(btnCopy->mapToGlobal(QPoint(btnCopy->width() / 2, 0)));
}

void TcalcBudget::pumnuCurrentMonthCopyClick(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (!item)
        return;
    const bool all = item->data().toInt() == 2;
    // An amount typed but not yet left counts, as it does for Print.
    Guarded([&] {
        FormToBuffer();
        BufferToForm();
        SetClipboardText(Buf().ClipboardText(all, CurrentMonth()));
    });
}

void TcalcBudget::mnuRptProjectedClick()
{
    Guarded([this] {
        FormToBuffer();
        Buf().SetReportMonth(false, 0);
        Buf().SetReportMonth(true, 11);
        Buf().PrintCashFlows(BudgetProjected);
    });
}

void TcalcBudget::mnuReportActualClick()
{
    Guarded([this] {
        FormToBuffer();
        Buf().SetReportMonth(false, 0);
        Buf().SetReportMonth(true, 11);
        Buf().PrintCashFlows(BudgetActual);
    });
}

void TcalcBudget::mnuRptSavingsloanSummaryClick()
{
    btnCalcClick();
    Guarded([this] {
        Buf().SetReportMonth(false, 0);
        Buf().SetReportMonth(true, 11);
        Buf().PrintAnalysis();
    });
}

void TcalcBudget::mnuInitialCOHClick()
{
    double cash = Buf().InitialCash;
    if (EditInitialCash(cash, this))
        Buf().InitialCash = cash;
}

} // namespace kelro
