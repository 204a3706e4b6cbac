#pragma once
// The amortization schedule window: the loan's inputs, the dated schedule
// in a grid with year tabs and yearly and running totals, the "*" beside
// the solved input, the status panels, the menus of the schedule's
// commands and the Options page with the local defaults of the loan
// settings.
//
// Departures from the calculator frame: the buttons sit in one bar below
// the grid; Calc and ReCalc show their errors and keep what was shown;
// every input change hides the schedule until the next Calc; an edit of
// the schedule's lines keeps them on show, waiting for Recalc, which Save,
// Copy, Print, Chart, Summary and the APR views run first; the Options
// page suspends the menus; Open and Save keep the loan as a .amo case file
// or in the loan database, and recalculate what they load.
//
// Nothing typed into a schedule goes without a word: a change that takes
// the schedule away (an input, a loan setting that moves a figure, a
// choice of the loan, Reset) sets it aside for Undo and says which edits of
// its lines Calc will not make again; Close, Reset and Open ask before a
// loan that was not saved as it shows, a line edit waiting for Recalc, line
// edits such a change set aside, a loan whose save failed or a loan the
// database no longer holds, goes; a save onto a loan of the database that
// another window or program saved since this window got it asks which of
// the two to keep, and one of a loan another user deleted says so and
// offers to save it anew. What each command does to the loan, in its
// order, is the loan actions' (amort_loan_actions.h), over the buffer and
// the loan's session (amort_loan_session.h); the window shows what they
// leave and puts up the dialogs they ask for.
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_actions.h"
#include "amortization/amort_loan_edits.h"
#include "amortization/amort_loan_session.h"
#include "platform/message_box.h"
#include "shell/loan_frame.h"

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QTabBar;

namespace kelro {

class TTableGrid;

class TcalcAmort : public TLoanFrame, private TLoanWindowPort {
    Q_OBJECT
public:
    explicit TcalcAmort(QWidget* owner = nullptr);
    TbufFlexAmort& Buf() const { return static_cast<TbufFlexAmort&>(Buffer()); }

    bool Calculated() const { return actions_.Session().IsCalculated(); }
    // The lines on show were edited (or the payment after a zero payment
    // is to be solved again) since they were calculated: Recalc applies it.
    bool WaitingForRecalc() const { return actions_.Session().IsWaitingForRecalc(); }
    // The status panel's text (0..3).
    QString StatusPanel(int index) const;
    // The loan on show or set aside is not saved as it is (the session's
    // Unsaved): Close, Reset and Open ask first.
    bool UnsavedLoan() const { return actions_.Session().Unsaved(); }

    // ---- handlers --------------------------------------------------------------
    void btnCalcClick() override;
    void btnReCalcClick();
    void btnResetClick() override;
    // Undoes the last change and keeps what was done before it (the
    // session's steps): a line edit, a loan setting, or a change that set
    // the schedule aside, which comes back when nothing but typing changed
    // since, with the inputs of the last calculation; before any Calc what
    // was typed stays.
    void btnUndoClick() override;
    void btnPrintClick() override;
    void btnCopyClick() override;
    void btnSaveClick() override;
    void btnLoadClick() override;
    void btnHelpClick() override;
    void btnChartClick();
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void YearsChange(int index);
    void PageControl1Change(int index) override;
    // A Year Ending item (month 1..12).
    void mnuYearEndingClick(int month);
    void mnuForcePmtCalcClick();
    void mnuOptimizePmtsClick();
    void mnuRecalcPmtAfterZeroClick();
    void mnuQuickSaveLoadClick();
    void mnuSaveClick();
    void mnuAPRDisclosureClick();
    void mnuDatabasePathClick();
    void mnuPackClick();
    // An input typed or chosen: the schedule on show set aside for Undo,
    // none on show.
    void InputEdited();
    // A choice the schedule is built on made outside the input fields (the
    // balloon, the interest-only periods, the forced and optimised
    // payments), applied by `apply`: as a typed change, the schedule on show
    // is set aside for Undo with the choices it was made with, and Calc is
    // open again.
    void ScheduleChoiceChanged(const std::function<void()>& apply);
    // The schedule's lines changed by `edit` (true when it changed them), as
    // Period Details, the adjustments and Recalc Pmt After 0 Pmt change
    // them: they act at the next Recalc, and until then the schedule waits
    // for it. Nothing changed after all leaves the schedule as it was.
    void EditLines(const std::function<bool()>& edit);

    // ---- the dialogs' commands (amort_calc_dialogs.cpp) ---------------------------
    void mnuLoanSettingsClick();
    void mnuOneTimeFeesClick();
    void mnuIntialInterestOnlyClick();
    void mnuBalloonInfoClick();
    // The eight adjust items: kind 0 regular payments, 1 extra payments,
    // 2 rates, 3 accrual rates; byPeriod for "Periodic Adjust".
    void mnuAdjustClick(uint8_t kind, bool byPeriod);
    // Period details of the grid's active line.
    void grdTransDblClick();
    void mnuSummaryClick();
    void mnuAPRDetailClick();

    // ---- controls ----------------------------------------------------------------
    TTableGrid* grdTrans = nullptr;
    QTabBar* Years = nullptr;
    QFrame* TotalPanel = nullptr;
    QFrame* ButtonBar = nullptr;
    QPushButton* btnFirst = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnLast = nullptr;
    QPushButton* btnOpen = nullptr; // the frame's Load button
    QPushButton* btnChart = nullptr;
    QPushButton* btnReCalc = nullptr;
    QLabel* lAsteriskPV = nullptr;
    QLabel* lAsteriskNumPmts = nullptr;
    QLabel* lAsteriskRate = nullptr;
    QLabel* lAsteriskPmt = nullptr;
    QMenuBar* mnuAmort = nullptr;

    // Menu items by their names (mnuCalc, mnuCharts ...); nullptr for none.
    QAction* MenuItem(const char* name) const;

protected:
    void FormShow() override;
    void TransferToForm() override;
    void TransferFromForm() override;
    void AfterCalc() override;
    void AfterLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks first when a loan not saved, or a line edit, would go with the
    // window (Cancel keeps it open).
    void closeEvent(QCloseEvent* event) override;
    // A menu item's hint shows on the status line while the item is
    // highlighted.
    bool event(QEvent* event) override;
    // Before printing and a Quick Save: the loan and contact details
    // dialog; true (OK) when the report prints them.
    bool EditLoanDetails() override;

private:
    // ---- what the loan actions ask of the window (TLoanWindowPort)
    void TakeInputs() override { TransferFromForm(); }
    void ShowInputs() override { TransferToForm(); }
    void ShowSchedule() override;
    void ShowLinesEdited(bool waiting) override;
    void ShowScheduleKept() override;
    void ShowNoSchedule() override;
    void ShowSettings() override;
    void ResetInputs() override;
    double PaymentShown() override;
    void ShowPayment(double payment) override;
    MsgResult Ask(const QString& text, MsgIcon icon, MsgButtons buttons) override;
    void Tell(const QString& text, MsgIcon icon) override;
    bool Guarded(const std::function<void()>& action) override { return TLoanFrame::Guarded(action); }
    QString SaveFileName() override;
    void OpenCaseFile() override;
    std::unique_ptr<TLoanDatabaseWindow> DatabaseWindow() override;

    void BuildCalculatorPage();
    void BuildOptionsPage();
    void BuildMenus();
    void ConnectInputs();
    void ConnectDialogCommands();
    // Lines of the schedule in a year (its payments a year).
    int32_t LinesPerYear() const;
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {});

    // Window steps.
    void ShowResults(bool on);
    void UpdateSolvedMarker();
    void UpdateTermField();
    // The term the window shows (0: to be solved), with an edit still in
    // the field taken over.
    int32_t TermEntered();
    // The value of an input field, an edit still in it taken over; none
    // where the window has no such field.
    std::optional<long double> FieldValue(const char* name);
    void BuildYearTabs(int select = 0);
    void SelectAllYears();
    void SetTotalLabels(Currency pmt, Currency principal, Currency interest, Currency runPmt, Currency runPrincipal,
                        Currency runInterest);
    // The status panels of a calculated schedule: the rate basis and
    // acceleration of the loan settings, then the last payment and the marks.
    void SetStatusPanels();
    // The rate basis and acceleration in force, once the status line names
    // them (from the first Calc or change of them on); the rate basis not
    // while the hint of a field stands there.
    void ShowSettingsPanels();
    // The status line of a window without a schedule: which line edits a
    // schedule set aside holds that Calc will not make (Undo brings them
    // back), else the hint for the unknown.
    void ShowNotCalculatedStatus();
    // Edits waiting for Recalc applied before the schedule is saved, copied,
    // printed, charted, summed up or disclosed: false when there is no
    // schedule to give (none, or Recalc failed and said why).
    bool RecalcIfWaiting() { return actions_.RecalcIfWaiting(); }
    // The balloon's and the interest-only periods' menu hints, "Current
    // value N".
    void ShowCountHints();
    void MoveYearTab(int to);
    void EnableMenus(bool on);

    // What the commands do to the loan on show: its schedule's state, Undo,
    // and its saves.
    TLoanActions actions_;
    // The status line names the loan settings in force.
    bool settingsNamed_ = false;
    // A field's hint stands in the status line's first panel.
    bool fieldHint_ = false;
    // The window was let close: it is not asked again.
    bool closed_ = false;
    bool transferring_ = false;
    // The menu item's hint the status line shows, if any.
    QString menuHint_;
    int shownFirstPeriod_ = 0;
    QLabel* panels_[4] = {};
    // The totals under the grid: payments, principal, interest of the year
    // shown, then the same running totals.
    QLabel* totalLabels_[6] = {};
    QActionGroup* yearEnding_ = nullptr;
    std::vector<QAction*> yearItems_;
    std::vector<TYearTab> tabs_;
    std::vector<QMenu*> menus_;
    mutable QHash<QByteArray, QPointer<QAction>> menuItems_;
};

namespace amort_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace amort_calc

} // namespace kelro
