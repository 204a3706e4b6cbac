#pragma once
// The budget calculator window: one month of one type (projected or actual)
// at a time on two amount pages (Expenses, Income), the 37 account names on
// two prompt pages, and the Options page. It moves between months (the
// twelve wrap), switches type and page, copies the month before ("Dupe"),
// and starts the budget files, the reports and the clipboard text.
//
// Departures from the calculator frame: the last calculation lives in
// Last.bdg; the Options page offers no local, global or publisher's
// defaults; a record taken over from the other budget window keeps only its
// names; Calc also runs when any amount field is left; Reset clears the
// amounts on screen; the help contexts are 309 and 301.
#include "business/budget_buffer.h"
#include "shell/calc_frame.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;

namespace kelro {

class TNumericField;

class TcalcBudget : public TCalcFrame {
    Q_OBJECT
public:
    explicit TcalcBudget(QWidget* owner = nullptr);
    TbufBudget& Buf() const { return static_cast<TbufBudget&>(Buffer()); }

    int CurrentMonth() const { return Buf().ShownMonth; }
    int CurrentType() const { return Buf().ShownType; }
    // 0 Expenses, 1 Income.
    int PageFlag() const { return pageFlag_; }
    bool PromptsChanged() const { return promptsChanged_; }
    QString StatusText() const;

    // ---- handlers ------------------------------------------------------------------
    void btnCalcClick() override;
    void btnResetClick() override;
    void btnPrintClick() override;
    void btnCopyClick() override;
    void btnSaveClick() override;
    void btnLoadClick() override;
    void btnHelpClick() override;
    void PageControl1Change(int index) override;
    void btnPrior6Click();
    void btnPriorClick();
    void btnNextClick();
    void btnNext6Click();
    void btnActualProjectedToggleClick();
    void btnToggleInputPgClick();
    void btnDupeClick();
    void btnFileBrowseClick();
    void mnuJanClick(QObject* sender);
    void mnuRptProjectedClick();
    void mnuReportActualClick();
    void mnuRptSavingsloanSummaryClick();
    void mnuInitialCOHClick();
    void pumnuCurrentMonthCopyClick(QObject* sender);
    // Ctrl+Page Up (256), Ctrl+Page Down (257), Ctrl+Enter (258) in an
    // amount field.
    void oedMortRentPmtUserCommand(TNumericField* field, int command);

    // Pages, the controls below them and the menus.
    QWidget* pgExpenses = nullptr;
    QWidget* pgIncome = nullptr;
    QWidget* pgExpensePrompts = nullptr;
    QWidget* pgIncomePrompts = nullptr;
    QToolButton* btnPrior6 = nullptr;
    QToolButton* btnPrior = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnNext6 = nullptr;
    QPushButton* btnActualProjectedToggle = nullptr;
    QPushButton* btnToggleInputPg = nullptr;
    QPushButton* btnDupe = nullptr;
    QPushButton* btnFileBrowse = nullptr;
    QMenuBar* MainMenu = nullptr;
    QMenu* pumnuBudget = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;
    // Record 1 from the form (the frame's Calc then totals the month).
    void TransferFromForm() override;
    // BufferToForm: the buffer's month onto the amount pages.
    void TransferToForm() override;
    void EnableOptionGroups() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The property of an amount field holding its account code, and the
    // data of the Navigation menu's first month item (January).
    static constexpr const char* kTagProperty = "kelroBudgetTag";
    static constexpr int kFirstMonthTag = 70;
    // prefix + the account's stem + suffix: the name of the account's label
    // or field ("oed" + "MortRentPmt").
    static QString ControlName(const char* prefix, int code, const char* suffix = "");

    void BuildPages();
    void BuildButtons();
    void BuildMenus();
    QGroupBox* AmountGroup(QWidget* page, const char* name, const char* title, BudgetGroup group);
    QGroupBox* PromptGroup(QWidget* page, const char* name, const char* title, BudgetGroup group);

    // The window steps.
    void FormToBuffer();
    void BufferToForm();
    void PromptsToBuffer();
    void PromptsToForm();
    void OptionsToBuffer();
    void OptionsToForm();
    void EnablePageButtons();
    void CopyPriorValue(int tag);
    void LeavePage(QWidget* page);
    void EnterPage(QWidget* page);
    // FormToBuffer, month := next(month), BufferToForm, status text.
    void MoveTo(int month);
    void SetType(int type);
    void UpdateStatus();
    bool OnAmountPage() const;
    // The prompt-page Save and Load, and the case-file Save and Load.
    void SavePromptFile();
    void LoadPromptFile();
    void SaveCaseFile();
    void LoadCaseFile();

    QLabel* status_ = nullptr;
    QWidget* shownPage_ = nullptr;
    int pageFlag_ = 0;
    bool promptsChanged_ = false;
    bool started_ = false;
    bool closing_ = false;
    QAction* mnuActual_ = nullptr;
    QAction* mnuProjected_ = nullptr;
};

namespace budget_calc {
// Registers the window with the launcher and creates its registry keys
// (and those of the Budget Information dialog).
void RegisterModule();
} // namespace budget_calc

} // namespace kelro
