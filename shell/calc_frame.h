#pragma once
// The calculator window: everything the 33 calculator windows share. A
// calculator derives its window from TCalcFrame, hands it its buffer
// (calc_buffer.h), and builds its own controls into InputGrid() and
// LocalDefaultsGrid() with the objectNames its records list. The frame
// does the rest: the start rule on first show, the Options page, Calc,
// Undo, Reset, Print, Copy, Save, Load, Help and Close, the last
// calculation and options in the registry, Last files, positions, the
// Windows menu item and the hourglass. See docs/calculator.md.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/entry_fields.h"
#include "shell/calc_buffer.h"
#include "shell/calculator_module.h"

class QAction;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace kelro {

class TDateSpinner;

// The hourglass for the life of the object; restored however the scope ends.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

class TCalcFrame : public QWidget {
    Q_OBJECT
public:
    // Creation: builds the common pages and buttons (Save and Load when the
    // buffer has a file descriptor), names the window as number 1 and
    // restores window 1's position. The buffer lives as long as the window.
    explicit TCalcFrame(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner = nullptr);
    ~TCalcFrame() override;

    TCalcBuffer& Buffer() const { return *buffer_; }
    QString BaseTitle() const;
    int WindowNumber() const { return number_; }
    const TCalculatorFlags& Flags() const { return flags_; }
    // The help context of the Help button.
    void SetMainHelpContext(int context) { mainHelpContext_ = context; }
    int MainHelpContext() const { return mainHelpContext_; }

    // ---- the module's entry functions ---------------------------------------
    // Keeps number, cell and flags; caption := base title + " " + number;
    // restores that window's position when RestorePositions; shows the
    // window modeless.
    void ShowCalculatorWindow(int number, TCalcWindowCell* cell, const TCalculatorFlags& flags);
    // An item with the caption in the main window's "Windows" menu; it goes
    // when the window goes.
    void AddCalculatorMenuItem(QMenu* windowsMenu);
    void ActivateCalculatorWindow();

    // The buffer of the open window of this calculator that last completed
    // Calc, or nullptr.
    static TCalcBuffer* LastCalculatedRecord(const std::string& baseTitle);

    // ---- handlers (the buttons call these) ------------------------------------
    virtual void btnCalcClick();
    virtual void btnUndoClick();
    virtual void btnResetClick();
    virtual void btnPrintClick();
    virtual void btnCopyClick();
    virtual void btnSaveClick();
    virtual void btnLoadClick();
    virtual void btnHelpClick();
    virtual void btnCloseClick();
    virtual void PageControl1Change(int index);
    virtual void OptionPageClick();

    // Common controls, named as the calculators' records name them.
    QTabWidget* PageControl1 = nullptr;
    QWidget* pgCalculator = nullptr;
    QWidget* pgOptions = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* btnCalc = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnSave = nullptr; // only with case files
    QPushButton* btnLoad = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnUndo = nullptr;
    QGroupBox* gbxOpenUses = nullptr;
    QGroupBox* gbxDefaults = nullptr;
    QGroupBox* gbxLocalDefaults = nullptr;
    QRadioButton* rbLastCalc = nullptr;
    QRadioButton* rbDefaults = nullptr;
    QRadioButton* rbLocal = nullptr;
    QRadioButton* rbGlobal = nullptr;
    QRadioButton* rbPublisher = nullptr;

protected:
    // ---- building the calculator's controls ------------------------------------
    // The grid of the Calculator page's panel, left of Calc, Close, Help.
    QGridLayout* InputGrid() const { return inputGrid_; }
    // The grid inside "Local Defaults" on the Options page.
    QGridLayout* LocalDefaultsGrid() const { return localGrid_; }
    // One row of a grid: the label (column 0, caption from the record) and
    // its field (column 1). The label's mnemonic focuses the field.
    QLabel* AddLabel(QGridLayout* grid, int row, int column, const char* name);
    TNumericField* AddNumeric(QGridLayout* grid, int row, const char* label, const char* field, FieldType type,
                              const std::string& mask);
    // A read-only numeric result, skipped by Tab.
    TNumericField* AddResult(QGridLayout* grid, int row, const char* label, const char* field, FieldType type,
                             const std::string& mask);
    TDateField* AddDate(QGridLayout* grid, int row, const char* label, const char* field,
                        const char* spinner = nullptr);
    QComboBox* AddCombo(QGridLayout* grid, int row, const char* label, const char* field);
    TSimpleField* AddSimple(QGridLayout* grid, int row, const char* label, const char* field, int maxLength);
    // Masks: the design-time mask in the United States, the masks of
    // GlobalMasks elsewhere.
    static std::string MoneyMask(const std::string& design = "$###,###,###.##");
    static std::string CountMask(const std::string& design);
    static std::string RateMask(const std::string& design = "##.####");
    static std::string DateMask();
    // F1 on the control (or a control inside it) opens this context.
    static void SetHelpContext(QWidget* control, int context);
    static int HelpContextOf(QWidget* control);

    // ---- steps a calculator may extend ---------------------------------------
    // The start rule, run on the first show.
    virtual void FormShow();
    // Fixes the window to the size its layouts ask for once every width set
    // while building has reached them.
    void FitToLayout();
    virtual void TransferToForm();
    virtual void TransferFromForm();
    virtual void ReadOptionsToForm();
    virtual void WriteOptionsFromForm();
    virtual void EnableOptionGroups();
    // Why an entry field or grid cell refused what was typed goes to the
    // status bar; run once the controls are built.
    void ShowEntryMessages();
    // Runs after a Calc whose calculation succeeded (solved-field marks ...).
    virtual void AfterCalc() {}
    // After a calculation failed, or an input changed since it: the buffer
    // forgets its results and the screen shows them gone, while what was
    // typed stays as typed; then AfterResultsCleared. keep: the control the
    // user is typing in, left as it is even when it shows a result.
    void ClearResults(QWidget* keep = nullptr);
    // The same with another way of forgetting (a schedule window's totals
    // without its rows).
    void ForgetResults(const std::function<void()>& forget, QWidget* keep = nullptr);
    // Shows the emptied results that are not fields of the record
    // (schedule grids ...).
    virtual void AfterResultsCleared() {}
    // The user changed an input: typed into a field of the main record,
    // chose in one of its lists, ticked one of its boxes, stepped one of its
    // dates, edited a grid cell, or ran a command that rewrote inputs
    // (Clear ...). Results shown apart from the inputs were made from other
    // inputs: by default they are cleared at once. A value the calculator
    // solved for in an input field is an input from then on and stays.
    virtual void InputEdited(QWidget* control);
    // Connects the user's changes of the main record's controls and of the
    // window's grids to InputEdited; run once the controls are built.
    void WatchInputs();
    // Runs after a Load that succeeded: shows what the buffer now holds
    // apart from the record (grid refresh ...). Default: as after results
    // were cleared, for a file that brings none apart from the record.
    virtual void AfterLoad() { AfterResultsCleared(); }
    // Runs when Save has its file name, before the record is taken from the
    // screen and written (a schedule brings its rows up to date).
    virtual void BeforeSave() {}
    // Closing: options, last calculation, position, published record.
    virtual void FormClose();

    // Runs action; an exception ends it and is shown in the error box.
    // False when it failed.
    bool Guarded(const std::function<void()>& action);
    // The same, with beforeError run first when it fails (so the box never
    // stands over results the failure made void).
    bool Guarded(const std::function<void()>& action, const std::function<void()>& beforeError);
    // Publishes this window's record as the calculator's last calculation,
    // as Calc does after a calculation (for windows whose Calc is not the
    // frame's, or that publish their record also after a failure).
    void PublishLastCalculated();

    // The Print button's hint. Where it names [Ctrl][P], the key prints as
    // the button does, from any page of the window.
    virtual QString PrintHint() const;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildPages();
    void BindPrintKey();
    void FinishLayout();
    void StartRule();
    void ApplyDefaults();
    void FallBackToLocalDefaults();
    QString Caption() const;
    QString WindowKey() const;

    std::unique_ptr<TCalcBuffer> buffer_;
    int number_ = 1;
    TCalcWindowCell* cell_ = nullptr;
    TCalculatorFlags flags_;
    int mainHelpContext_ = 0;
    int previousPage_ = 0;
    bool shownOnce_ = false;
    bool closing_ = false;
    bool watchingInputs_ = false;
    QGridLayout* inputGrid_ = nullptr;
    QGridLayout* localGrid_ = nullptr;
    QPointer<QAction> menuItem_;
};

// Module start-up: the calculator's registry keys (base title + " 1",
// base title + " 2", base title) under the product key.
void CreateCalculatorKeys(const std::string& baseTitle);

// The module entry functions for a window class derived from TCalcFrame
// whose constructor takes the owner:
//     RegisterCalculatorModule(TCalculatorId::Loan, CalculatorModuleOf<TcalcLoan>());
void FrameShowCalculatorWindow(QWidget* window, int number, TCalcWindowCell* cell, const TCalculatorFlags& flags);
void FrameAddCalculatorMenuItem(QWidget* window, QMenu* windowsMenu);
void FrameActivateCalculatorWindow(QWidget* window);

template <class Window>
TCalculatorModule CalculatorModuleOf()
{
    TCalculatorModule m;
    m.CreateCalculatorWindow = [](QWidget* owner) -> QWidget* { return new Window(owner); };
    m.ShowCalculatorWindow = &FrameShowCalculatorWindow;
    m.AddCalculatorMenuItem = &FrameAddCalculatorMenuItem;
    m.ActivateCalculatorWindow = &FrameActivateCalculatorWindow;
    return m;
}

} // namespace kelro
