// The budget window's months: the pages and what leaving and entering each
// does, moving between the twelve months and the two types, the amount
// fields' keys, and the commands on the month shown (Calc, Reset, Dupe).
#include "business/budget_calc.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include "engine/core/text_format.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"

namespace kelro {

namespace {

// Entry-field user commands of the amount fields.
constexpr int kPriorMonthCommand = 256;
constexpr int kNextMonthCommand = 257;
constexpr int kPriorValueCommand = 258;

} // namespace

// ---- pages ---------------------------------------------------------------------

void TcalcBudget::PageControl1Change(int index)
{
    QWidget* entered = PageControl1->widget(index);
    QWidget* left = shownPage_;
    shownPage_ = entered;
    if (!started_ || left == entered)
        return;
    Guarded([&] { LeavePage(left); });
    Guarded([&] { EnterPage(entered); });
    EnablePageButtons();
}

void TcalcBudget::LeavePage(QWidget* page)
{
    if (page == pgOptions) {
        OptionsToBuffer();
    } else if (page == pgExpenses || page == pgIncome) {
        FormToBuffer();
    } else if ((page == pgExpensePrompts || page == pgIncomePrompts) && promptsChanged_) {
        const MsgResult answer = ShowMessage(MessageRequest{
            this, ApplicationTitle,
            "Do you want the changed prompts to be\r\rused by the current expense and income screens?",
            MsgIcon::Question, MsgButtons::YesNo});
        if (answer == MsgResult::Yes)
            PromptsToBuffer();
    }
}

void TcalcBudget::EnterPage(QWidget* page)
{
    if (page == pgOptions) {
        OptionsToForm();
    } else if (page == pgExpensePrompts || page == pgIncomePrompts) {
        PromptsToForm();
    } else {
        BufferToForm();
        pageFlag_ = page == pgIncome ? 1 : 0;
        btnToggleInputPg->setText(BudgetPageNames[static_cast<size_t>(1 - pageFlag_)]);
    }
}

void TcalcBudget::btnToggleInputPgClick()
{
    PageControl1->setCurrentWidget(PageControl1->currentWidget() == pgIncome ? pgExpenses : pgIncome);
}

// ---- months and types ---------------------------------------------------------------

void TcalcBudget::MoveTo(int month)
{
    Guarded([&] {
        FormToBuffer();
        Buf().ShownMonth = month;
        BufferToForm();
    });
    UpdateStatus();
}

void TcalcBudget::btnPriorClick() { MoveTo(CurrentMonth() == 0 ? 11 : CurrentMonth() - 1); }

void TcalcBudget::btnNextClick() { MoveTo(CurrentMonth() == 11 ? 0 : CurrentMonth() + 1); }

void TcalcBudget::btnPrior6Click() { MoveTo(CurrentMonth() >= 6 ? CurrentMonth() - 6 : CurrentMonth() + 6); }

void TcalcBudget::btnNext6Click() { MoveTo(CurrentMonth() <= 5 ? CurrentMonth() + 6 : CurrentMonth() - 6); }

void TcalcBudget::mnuJanClick(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (!item)
        return;
    const int tag = item->data().toInt();
    if (tag < kFirstMonthTag || tag >= kFirstMonthTag + BudgetMonthCount)
        return;
    MoveTo(tag - kFirstMonthTag);
}

void TcalcBudget::SetType(int type)
{
    Guarded([&] {
        FormToBuffer();
        Buf().ShownType = type;
        BufferToForm();
    });
    UpdateStatus();
    const int other = Buf().ShownType == BudgetActual ? BudgetProjected : BudgetActual;
    btnActualProjectedToggle->setText(BudgetTypeNames[static_cast<size_t>(other)]);
    mnuProjected_->setEnabled(Buf().ShownType == BudgetActual);
    mnuActual_->setEnabled(Buf().ShownType == BudgetProjected);
}

void TcalcBudget::btnActualProjectedToggleClick()
{
    SetType(CurrentType() == BudgetActual ? BudgetProjected : BudgetActual);
}

// ---- amount fields -----------------------------------------------------------------

bool TcalcBudget::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<TNumericField*>(watched);
    if (!field || !field->property(kTagProperty).isValid())
        return TCalcFrame::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && started_ && !closing_ && isVisible()) {
        // Leaving an amount field totals the month, as Calc does; a window
        // or pop-up taking the focus is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            btnCalcClick();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            int command = 0;
            if (key->key() == Qt::Key_PageUp)
                command = kPriorMonthCommand;
            else if (key->key() == Qt::Key_PageDown)
                command = kNextMonthCommand;
            else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                command = kPriorValueCommand;
            if (command) {
                oedMortRentPmtUserCommand(field, command);
                return true;
            }
        }
    }
    return TCalcFrame::eventFilter(watched, event);
}

void TcalcBudget::oedMortRentPmtUserCommand(TNumericField* field, int command)
{
    switch (command) {
    case kPriorMonthCommand: btnPriorClick(); break;
    case kNextMonthCommand: btnNextClick(); break;
    case kPriorValueCommand:
        if (field)
            CopyPriorValue(field->property(kTagProperty).toInt());
        break;
    default: break;
    }
}

void TcalcBudget::CopyPriorValue(int tag)
{
    const bool income = tag >= 41 && tag <= 46;
    const bool expense = tag >= 1 && tag <= 31;
    if (!((pageFlag_ == 1 && income) || (pageFlag_ == 0 && expense)))
        return;
    const int prior = CurrentMonth() == 0 ? 11 : CurrentMonth() - 1;
    const double value =
        Buf().Months[static_cast<size_t>(CurrentType())][static_cast<size_t>(prior)].Amount(tag);
    // Only that field changes; the month is stored when it is left.
    if (auto* field = findChild<TNumericField*>(ControlName("oed", tag))) {
        field->SetValue(value);
        field->setModified(true);
        InputEdited(field);
    }
}

// ---- buttons -------------------------------------------------------------------------

void TcalcBudget::btnCalcClick()
{
    if (OnAmountPage())
        TCalcFrame::btnCalcClick();
}

void TcalcBudget::btnResetClick()
{
    Guarded([this] {
        Buf().ClearValues();
        // The totals of the amounts shown, all 0, read as money reads, as a
        // new window's do; the surplus follows them, whatever the month held
        // (the month takes the zeros only when it is stored).
        const std::string zero = Format("%m", {0.0});
        Buf().Display.strTotalMonInc = Buf().Display.strTotalMonExp = Buf().Display.strSurplusDeficit = zero;
        kelro::TransferToForm(this, Buf().MainRecord());
    });
}

void TcalcBudget::btnDupeClick()
{
    const MsgResult answer = ShowMessage(MessageRequest{
        this, ApplicationTitle,
        "This will set the current month's amounts\n\requal to the prior month's amounts.\n\rThis CANNOT be "
        "undone!! Continue?\n\r\n\rNote: To duplicate one value from prior month\n\rpress && hold [Ctrl] && then "
        "press [Enter].\n\r",
        MsgIcon::Warning, MsgButtons::YesNo});
    if (answer != MsgResult::Yes)
        return;
    Guarded([this] {
        Buf().CopyPriorMonth(CurrentMonth(), CurrentType(), pageFlag_ == 1);
        BufferToForm();
    });
}

} // namespace kelro
