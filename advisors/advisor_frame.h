#pragma once
// The advisor window: a calculator window that leads the user through a
// fixed sequence of pages instead of one form with a Calc button. It keeps
// what every calculator window does (the buffer and its records, the start
// rule, Options page, Undo, Reset, Copy, last calculation, positions, the
// Windows menu item, the published record) and departs in its layout and its
// steps:
//   - a menu bar (File, Reports, Navigate, Help: each advisor's menus are
//     data, TAdvisorMenus) above a 625 x 457 client area;
//   - the input pages (each with a "k/N" counter), the result pages and
//     Options last, over one button bar: Print, Copy, Reset, Undo, Prior,
//     Next, Help, Close;
//   - Prior and Next move to the neighbouring page (wrapping at the ends),
//     running a leaving step for the page left and an entering step for the
//     page reached; a click on a page's tab and the Navigate items run the
//     same two steps;
//   - the result pages, Print and Copy show the results of the inputs on the
//     pages: reaching a result page, Print and Copy calculate first whenever
//     an input changed since this window last calculated, and a calculation
//     refused shows its reason and leaves no results.
// An advisor's window derives from this, builds its pages into the group
// boxes AddInputPage / AddResultPage return, and adds its own steps by
// overriding LeavingPage, EnteringPage and btnNextClick.
#include <QString>
#include <memory>
#include <vector>

#include "advisors/advisor_buffer.h"
#include "shell/calc_frame.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QMenu;
class QMenuBar;

namespace kelro {

// One item of an advisor's menus.
struct TAdvisorMenuItem {
    enum class Does {
        ShowPage,  // the leaving step, the page, the entering step
        Prior,
        Next,
        Charts,
        Help,      // as the Help button
        Nothing,   // an item without an action
        Separator,
    };
    const char* Caption = "";
    const char* Name = "";        // objectName of the action
    Does Action = Does::Nothing;
    const char* Page = nullptr;   // objectName of the page of ShowPage
};

// The menus besides "&File": an empty list means no such menu.
struct TAdvisorMenus {
    std::vector<TAdvisorMenuItem> Reports;
    std::vector<TAdvisorMenuItem> Navigate;
    std::vector<TAdvisorMenuItem> Bar;   // items standing on the menu bar itself
    TAdvisorMenuItem::Does Help = TAdvisorMenuItem::Does::Help;
};

class TAdvisorFrame : public TCalcFrame {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 625;
    static constexpr int ClientHeight = 457;
    static constexpr int OptionsHelpContext = 301;

    explicit TAdvisorFrame(std::unique_ptr<TAdvisorBuffer> buffer, QWidget* owner = nullptr);

    TAdvisorBuffer& Advisor() const { return static_cast<TAdvisorBuffer&>(Buffer()); }

    QMenuBar* MainMenu = nullptr;
    QWidget* ButtonBar = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;

    // ---- handlers --------------------------------------------------------
    virtual void btnNextClick();
    virtual void btnPriorClick();
    // A Navigate or Reports item: the leaving step, the page, the entering
    // step (also when the page is showing already).
    void ShowPage(QWidget* page);
    virtual void ChartsClick() {}
    // Results brought up to date first (UpdateResults).
    void btnPrintClick() override;
    void btnCopyClick() override;
    // The inputs replaced: the results are out of date, and a result page
    // showing shows none.
    void btnUndoClick() override;
    void btnResetClick() override;
    void btnSaveClick() override;
    void btnLoadClick() override;
    void btnHelpClick() override;
    void PageControl1Change(int index) override;

    QWidget* CurrentPage() const;
    // The menu item called name, or nullptr.
    QAction* MenuItem(const char* name) const;

protected:
    // ---- building --------------------------------------------------------
    // An input page before the result pages: the page, a group box filling
    // it (whose layout the window sets) and the counter in its lower right
    // corner. counterName names the counter label when a record holds it.
    QGroupBox* AddInputPage(const char* page, const QString& caption, const char* group, const QString& groupTitle,
                            const QString& counter, const char* counterName = nullptr);
    // A result page after the input pages; counter as above or empty.
    QGroupBox* AddResultPage(const char* page, const QString& caption, const char* group, const QString& groupTitle,
                             const QString& counter = {});
    QWidget* Page(const char* name) const;
    // The File menu, then menus.
    void SetMenus(const TAdvisorMenus& menus);
    // A push button of the bar, placed before Help.
    QPushButton* AddBarButton(const char* name, const QString& caption);
    // A word-wrapped text of the record spanning the grid's columns.
    QLabel* AddText(QGridLayout* grid, int row, const char* name, int columns = 3);
    // A check box without a caption (a record's slot) in column 2.
    QCheckBox* AddCheck(QGridLayout* grid, int row, const char* name);
    // A Y/N field.
    TEntryField* AddYesNo(QGridLayout* grid, int row, const char* label, const char* field);

    // ---- steps -------------------------------------------------------------
    // Leaving a page. Default: from Options, LockForOptions(false) and the
    // options to the registry.
    virtual void LeavingPage(QWidget* page);
    // Entering a page. Default: on Options, LockForOptions(true), the
    // options from the registry and the option groups' states; on a result
    // page, UpdateResults.
    virtual void EnteringPage(QWidget* page);
    void LockForOptions(bool locked);
    // Controls to the record, the calculation, record to the controls and
    // the record published as the last calculated one. A calculation that
    // fails shows its error and leaves no results of an earlier one on the
    // result pages. False when it failed.
    bool CalculateStep();
    // After every calculation, good or failed (results shown or cleared).
    virtual void ShowResults() {}
    bool IsResultPage(QWidget* page) const;
    // The results are those of the inputs on the pages: CalculateStep,
    // unless no input changed since this window last calculated (so what the
    // user wrote into a narrative stays). False when a calculation failed.
    bool UpdateResults();
    // The next UpdateResults calculates: a "&Calc" button, whatever changed.
    void ResultsOutOfDate() { resultsCurrent_ = false; }
    // Every input the user changes puts the results out of date.
    void InputEdited(QWidget* control) override;
    // Makes page current without the leaving step, then runs the entering
    // step (the calculating Next handlers have run the leaving step first).
    void MoveTo(QWidget* page);
    // The page step places away in tab order, wrapping at the ends.
    QWidget* NeighbourPage(QWidget* page, int step) const;
    void SetNextCaption(const QString& caption, bool menuItemToo = false);
    // Prior and Next, button and menu item.
    void EnablePrior(bool on, bool menuItemToo = false);
    void EnableNext(bool on, bool menuItemToo = false);

    // ---- opening -------------------------------------------------------------
    void FormShow() override;
    // The start rule: the other window's inputs, else the last calculation,
    // then the local or global defaults when the advisor has them.
    virtual void StartInputs();
    virtual bool HasDefaults() const { return true; }
    // The window's own field states once the record is on the form and the
    // window has its size.
    virtual void AfterFormShow() {}
    // The report title the window gives its buffer on opening; default the
    // caption with the window number.
    virtual void SetReportTitle() {}

    // ---- files ------------------------------------------------------------------
    virtual QString SaveFilter() const { return QString::fromStdString(Buffer().FileFilter()); }
    virtual QString LoadFilter() const { return SaveFilter(); }
    // Whether a chosen file's folder becomes the data folder on loading.
    virtual bool LoadKeepsFolder() const { return true; }

private:
    void BuildButtonBar();
    void AddMenuItems(QMenu* menu, const std::vector<TAdvisorMenuItem>& items);
    QAction* MakeAction(QWidget* parent, const TAdvisorMenuItem& item);
    void RunMenuItem(const TAdvisorMenuItem& item);
    void FallBackToLocalDefaults();
    void CheckRecords();
    void Switch(QWidget* page);
    // After Undo, Reset and Load: the results are out of date; a result page
    // showing them shows none.
    void InputsReplaced();
    void ClearShownResults();
    QGroupBox* AddPage(const char* page, const QString& caption, const char* group, const QString& groupTitle,
                       const QString& counter, const char* counterName, int index);

    QHBoxLayout* bar_ = nullptr;
    QWidget* current_ = nullptr;
    std::vector<QWidget*> resultPages_;
    // The results on the result pages were made from the inputs as they are.
    bool resultsCurrent_ = false;
    int inputPages_ = 0;
    bool switching_ = false;
};

} // namespace kelro
