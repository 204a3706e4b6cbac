#pragma once
// The buffer of a calculator window: its records, its calculation, its
// report, clipboard text and files. Plain C++; the window (calc_frame.h)
// copies its controls into the records before every action and back after.
//
// A calculator's buffer derives from TCalcBuffer and gives:
//   MainRecord()    the one list of the window's controls, in record order,
//                   each bound to a field of the buffer's record;
//   OptionsRecord() the same for the Options page (local defaults and the
//                   five option buttons, bound to Open);
//   Rows()          the results as the report and the clipboard show them,
//                   one list (TResultRows below);
//   InitInputs(), InitOptions(), Calculate();
// and, where it has them, ApplyLocalDefaults(), ApplyGlobalDefaults(),
// SaveToFile(), LoadFromFile(). Registry options and the last calculation
// come for free from the records' stored names (StoredUnder / StoredAs).
// See docs/calculator.md.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/global_types.h"
#include "engine/core/text_format.h"
#include "platform/report.h"
#include "platform/transfer.h"

namespace kelro {

// The five option buttons of the Options page.
struct TOpenChoice {
    bool rbLocal = false;
    bool rbGlobal = false;
    bool rbPublisher = true;
    bool rbLastCalc = true;
    bool rbDefaults = false;
};

// A calculator's results as its report and its clipboard text show them:
// one list of rows, each made once from its caption and value and printed
// through a report format and a clipboard format. A report line starts
// with a tab (the caption column of PrintOpening) and puts the value in the
// second tab column; a clipboard line puts the value after one blank and
// ends in CR LF.
//
//     TResultRows rows(38);                        // caption column width
//     rows.Row(Rec.lAmtInv, Rec.oedAmtInv, "%16.2m");
//     rows.Row(Rec.lRate, Rec.oedRate, "%16.4n", "%16.2n");  // report, clipboard
//     rows.Choice(Rec.lPYR, Rec.cbxPYR);
//     rows.Blank();
//     if (...) rows.Row(...);                      // a row shown only sometimes
//
// Captions are the labels of the record with their first "&" removed.
class TResultRows {
public:
    explicit TResultRows(int captionWidth = 24);

    // The caption left-justified in the caption column, then the value
    // through valueFormat, one Format directive ("%16.2m", "%16d").
    TResultRows& Row(const std::string& label, const FormatArg& value, std::string_view valueFormat);
    // The same with its own directive on each side (a rate with four
    // decimals on the report and two on the clipboard).
    TResultRows& Row(const std::string& label, const FormatArg& value, std::string_view reportFormat,
                     std::string_view clipboardFormat);
    // The chosen item of a combo box: as it is on the report (the value
    // column right-justifies it), right-justified in 16 on the clipboard.
    TResultRows& Choice(const std::string& label, const TComboSlot& combo);
    // An empty line on both.
    TResultRows& Blank();

    // A row of any other layout: the same values through a whole report
    // line format and a clipboard format that carries its own line end (a
    // last line may go without one).
    TResultRows& Line(std::string_view reportFormat, std::string_view clipboardFormat,
                      std::initializer_list<FormatArg> values);
    // A row on one side only.
    TResultRows& ReportLine(std::string_view format, std::initializer_list<FormatArg> values = {});
    TResultRows& ClipboardLine(std::string_view format, std::initializer_list<FormatArg> values = {});

    // Each report line, in order, for TReport::PrintLn.
    std::vector<std::string> ReportLines() const;
    // The clipboard lines joined (without the title).
    std::string ClipboardText() const;

private:
    struct Texts {
        std::optional<std::string> Report;
        std::optional<std::string> Clipboard;
    };
    std::string CaptionFormat() const;

    int captionWidth_;
    std::vector<Texts> rows_;
};

// The tabs of a report's opening: tab 1 left-justified at centre - w and
// tab 2 right-justified after it (w from the font size, margins 2), the
// caption and value columns of its result rows.
void SetOpeningTabs(TReport& report, double centre);

class TCalcBuffer {
public:
    // baseTitle: the calculator's title, which names its registry key.
    explicit TCalcBuffer(std::string baseTitle);
    virtual ~TCalcBuffer();
    TCalcBuffer(const TCalcBuffer&) = delete;
    TCalcBuffer& operator=(const TCalcBuffer&) = delete;

    const std::string& BaseTitle() const { return baseTitle_; }
    // The report and clipboard title: the window caption.
    const std::string& Title() const { return title_; }
    virtual void SetTitle(const std::string& title) { title_ = title; }

    // ---- records ---------------------------------------------------------
    // The lists are rebuilt on each call; they point into this buffer.
    virtual TTransferList MainRecord() = 0;
    virtual TTransferList OptionsRecord() = 0;

    // Label captions and built-in (publisher's) inputs into the main record.
    virtual void InitInputs() = 0;
    // Options record: captions, built-in local defaults, the five buttons.
    virtual void InitOptions() = 0;

    // ---- actions ---------------------------------------------------------
    // Reads the inputs from the record, runs the engine, writes the
    // results; raises the engine family's error on bad input.
    virtual void Calculate() = 0;
    // Forgets the results of an earlier calculation once they no longer
    // belong to the inputs (a calculation with these failed): the result
    // fields of the record back to their built-in values, schedules and
    // totals emptied; the inputs stay. Default: nothing, for a calculator
    // whose figures are all inputs.
    virtual void ClearResults() {}
    // The results as the report and the clipboard show them. Default: none
    // (a calculator whose report and clipboard text are laid out otherwise
    // overrides OnPrint and ClipboardText instead).
    virtual TResultRows Rows() { return TResultRows(); }
    // The report lines of Rows().
    std::vector<std::string> ReportLines() { return Rows().ReportLines(); }
    // The clipboard text, lines ending in CR LF. Default: ClipboardHeader()
    // and the clipboard lines of Rows().
    virtual std::string ClipboardText();
    // The report page. Default: PrintOpening() at ReportCentre(), then the
    // report lines of Rows().
    virtual void OnPrint(TReport& report);
    // Where the single-page report centres its title and columns: 4.25
    // inches; the single-value finance calculators centre on the paper.
    virtual double ReportCentre(const TReport& report) const;
    // Report settings: 1 copy, pages 1-9999, 6 lines per inch, margins 0.
    virtual ReportPageSetup PageSetup() const { return {}; }
    // Single-page reports print at once; schedules open the preview.
    virtual ReportDelivery Delivery() const { return ReportDelivery::Direct; }
    // Runs the report through the printer chosen in the settings, with
    // the printer font and paper width of the settings.
    void Print();

    // ---- case files --------------------------------------------------------
    // The calculator's file descriptor, or nullptr without case files (no
    // Save or Load button).
    virtual const TCalculatorRec* FileRec() const { return nullptr; }
    // The file-type filter of the dialogs, "IRR (*.irr)".
    virtual std::string FileFilter() const;
    // The open dialog's filter where it names the files otherwise than the
    // save dialog. Default: FileFilter().
    virtual std::string OpenFileFilter() const { return FileFilter(); }
    // Default: the 19-byte header and the main record's image. Loads
    // check the whole file before anything changes and raise the family's
    // error through RefuseFile(); a load then clears the results, which
    // the file does not hold beside the record.
    virtual void SaveToFile(const std::string& path);
    virtual void LoadFromFile(const std::string& path);
    // Raises the calculator family's "unsupported file" error (finance
    // 412, business 601 ...). Default: a plain runtime error.
    [[noreturn]] virtual void RefuseFile(const std::string& why);

    // ---- last calculation and options --------------------------------------
    // True for the calculators that keep their last calculation in a Last
    // file (Last.irr ...) instead of the registry; they also show the
    // hourglass while opening.
    virtual bool KeepsLastFile() const { return false; }
    // Registry form: each stored slot of the main record under its name in
    // the calculator's key (reads fall back to the record's value). File
    // form: SaveToFile / LoadFromFile on the Last file; no file, no change.
    virtual void SaveLast();
    virtual void LoadLast();
    // After LoadLast: the results beside the inputs it brought back. The
    // registry keeps the inputs and, of a calculation's results, only some;
    // those must not stand beside the built-in values of the rest, so by
    // default they go (no results until Calc). A Last file holds the whole
    // record and stays as read. A calculator that can work its results out
    // again from the inputs does so instead. Shows no error: inputs that
    // cannot be calculated leave no results.
    virtual void RestoreLastResults();
    // Each stored slot of the options record under "Default" + its name,
    // then the five buttons.
    virtual void WriteOptions();
    virtual void ReadOptions();
    virtual void ApplyLocalDefaults() {}
    virtual void ApplyGlobalDefaults() {}
    // Copies the values of another window's record (not the captions; of
    // combo boxes the item index). Default: every slot of the main record.
    virtual void CopyInputsFrom(TCalcBuffer& source);

    // ---- helpers for calculators -------------------------------------------
    // Registry key of the calculator: product key + "\" + base title.
    std::string CalculatorKey() const;
    // The title, then two CR LF.
    std::string ClipboardHeader() const;
    // The common opening of a single-page report: the printer font, tab 1
    // left-justified at centre - w and tab 2 right-justified after it (w
    // from the font size, margins 2), the title in bold centred at 1.5
    // inches, two new lines. centre: PaperWidth()/2 for the finance
    // calculators, 4.25 for the others.
    void PrintOpening(TReport& report, double centre) const;
    // A caption without its accelerator "&".
    static std::string Caption(const std::string& label);
    // The label with its accelerator moved before character position
    // (counted from 0 once the old "&" is gone): "Payme&nt Period?:", 3 ->
    // "Pay&ment Period?:". A window whose letter another control or menu
    // already takes moves it so.
    static std::string MoveAccelerator(const std::string& label, size_t position);
    // Appends the five option buttons in the usual order: rbLocal,
    // rbGlobal, rbPublisher, rbLastCalc, rbDefaults. Calculators whose
    // record orders them otherwise list them one by one.
    void AddOpenChoice(TTransferList& list);

    // Calculate(), or where it raises, ClearResults(): the results of the
    // inputs the record holds, or none; never an error.
    void RecalculateQuietly();

    // The option buttons; the options record binds them to its slots.
    TOpenChoice Open;

private:
    std::string baseTitle_;
    std::string title_;
};

} // namespace kelro
