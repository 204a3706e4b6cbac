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
//   InitInputs(), InitOptions(), Calculate(), OnPrint(), ClipboardText();
// and, where it has them, ApplyLocalDefaults(), ApplyGlobalDefaults(),
// SaveToFile(), LoadFromFile(). Registry options and the last calculation
// come for free from the records' stored names (StoredUnder / StoredAs).
// See docs/calculator.md.
#include <string>

#include "engine/core/global_types.h"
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
    // The clipboard text, lines ending in CR LF; see ClipboardHeader().
    virtual std::string ClipboardText() = 0;
    // The report page; see PrintOpening().
    virtual void OnPrint(TReport& report) = 0;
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
    // Default: the 19-byte header and the main record's image. Loads
    // check the whole file before anything changes and raise the family's
    // error through RefuseFile().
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
    // Appends the five option buttons in the usual order: rbLocal,
    // rbGlobal, rbPublisher, rbLastCalc, rbDefaults. Calculators whose
    // record orders them otherwise list them one by one.
    void AddOpenChoice(TTransferList& list);

    // The option buttons; the options record binds them to its slots.
    TOpenChoice Open;

private:
    std::string baseTitle_;
    std::string title_;
};

} // namespace kelro
