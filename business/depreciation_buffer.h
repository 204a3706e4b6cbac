#pragma once
// What the four depreciation buffers share (MACRS, straight line, sum of the
// years' digits, declining balance): the schedule of the last calculation
// kept together with the inputs it came from, and the report and clipboard
// text made of those inputs and that schedule. The schedule is printed in
// one column group up to 36 rows and in two beyond, 37 lines a page, the
// headings repeated on each page.
//
// The book-depreciation calculators (straight line, sum of years, declining
// balance) share one more layer, TBookDepreciationBuffer: the same fields
// in a record whose order and captions each calculator gives, a case file
// that is the header and the whole record, and the percentage (business use
// or acceleration) with its local and global default.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/currency.h"
#include "engine/depreciation/depreciation_row.h"
#include "shell/calc_buffer.h"
#include "shell/settings_store.h"

namespace kelro {

// The values a numeric input takes: its window's field refuses others when
// typed, and a case file holding another is refused whole.
struct TInputRange {
    const char* Control;
    double Low, High;
};

// What the money and recovery-period pictures hold: nine whole digits and
// cents ("$###,###,###.##"), seven for the section 179 deduction
// ("$#,###,###.##"), three or two and a tenth for the recovery period
// ("###.#", "##.#"); a sign may be typed before any of them. Business use
// is a share of the asset's use, 0 to 100 percent; the acceleration takes
// what its picture "iii" holds.
inline constexpr double MaxDepreciationMoney = 999'999'999.99;
inline constexpr double Max179Deduction = 9'999'999.99;
inline constexpr double MaxBusinessUsePct = MaxBusinessUsePercent;
inline constexpr double MaxAccelerationPct = MaxAccelerationPercent;

class TDepreciationBuffer : public TCalcBuffer {
public:
    using TCalcBuffer::TCalcBuffer;

    // The rows of the last successful calculation (empty before one, after
    // a load and, for MACRS, after a failed one).
    const TDepreciationRows& Schedule() const { return schedule_; }
    bool Calculated() const { return !schedule_.empty(); }
    void EmptySchedule();
    // The schedule goes: it was made from inputs no longer shown.
    void ClearResults() override { EmptySchedule(); }

    // Print and Copy show the inputs of the calculation that made the
    // schedule, never inputs typed since. 303 without a schedule.
    void PrintSchedule();
    std::string ClipboardText() override;
    void OnPrint(TReport& report) override;
    // Margins of an inch at top and bottom.
    ReportPageSetup PageSetup() const override;
    [[noreturn]] void RefuseFile(const std::string& why) override;

    // The range of each numeric input, for the window's fields and the case
    // file's check; a control the main record does not hold (a default on
    // the Options page) is the window's only.
    virtual std::vector<TInputRange> InputRanges() const = 0;

    // Stored inputs and defaults outside their ranges are not taken.
    void LoadLast() override;
    void ReadOptions() override;

    // Lines of the schedule table on one page, and the rows a page holds
    // in one group and in two.
    static constexpr int LinesPerPage = 37;
    static constexpr size_t OneGroupRows = 36;
    // Column groups of a report of `rows` rows: 1 up to 36, else 2.
    static int GroupsFor(size_t rows) { return rows <= OneGroupRows ? 1 : 2; }

    // An amount as the book-depreciation engine takes it; 312 for a value
    // that is not a finite number within its range.
    static Currency DepreciationMoney(double value);

protected:
    // The input lines of the calculated inputs: report and clipboard.
    virtual TResultRows CalculatedInputRows() const = 0;
    // Blank lines on the clipboard between the inputs and the schedule
    // heading beyond those the input lines end with.
    virtual std::string ClipboardAfterInputs() const { return {}; }
    // After the schedule: the MACRS note.
    virtual void PrintAfterTable(TReport&) const {}
    virtual std::string ClipboardAfterTable() const { return {}; }
    // Takes a calculation's rows; the derived buffer keeps a copy of its
    // record beside them.
    void KeepSchedule(TDepreciationRows rows) { schedule_ = std::move(rows); }
    // 309 when a numeric input of a record read from a file lies outside
    // its range.
    void CheckInputRanges(const TTransferList& record) const;
    // Runs `read`, which fills record's fields from the settings, then puts
    // back the value each ranged field held before where the one read lies
    // outside its range.
    void ReadKeepingRanges(const TTransferList& record, const std::function<void()>& read);

private:
    void PrintHeadings(TReport& report, int groups, const float gap) const;
    TDepreciationRows schedule_;
};

// The fields of a book-depreciation record; each calculator lists them in
// its own order with its own captions.
struct TBookDepreciationRecord {
    std::string lAsset, lBookValue, lSalvageValue, lRecoveryPeriod, lPercent, lDateInService;
    std::string lYear1, lAmount1, lBasis1, lYear2, lAmount2, lBasis2;
    std::string oedAsset;
    double oedBookValue = 0;
    double oedSalvageValue = 0;
    float oedRecoveryPeriod = 0;
    int16_t oedPercent = 0; // business use, or acceleration
    TStDate oedDateInService = BadDate;
};

// What tells the three book-depreciation calculators apart.
struct TBookDepreciationKind {
    const char* Title;
    const TCalculatorRec* File;
    const char* Filter;
    const char* PercentControl;        // "oedBusinessUsePct" or "oedAccelPct"
    const char* PercentLabelControl;   // "lBusinessUsePct" or "lAccelPct"
    const char* DefaultPercentControl; // on the Options page
    const char* DefaultPercentLabelControl;
    // Built-in captions, which are also the registry names of the fields.
    const char* AssetCaption;
    const char* BookValueCaption;
    const char* SalvageCaption;
    const char* RecoveryCaption;
    const char* PercentCaption;
    const char* DateCaption;
    size_t AssetLength;     // 40, or 15 for declining balance
    const char* BuiltInAsset;
    bool AssetLast;         // declining balance: inputs first, asset last
    bool SaveNeedsSchedule; // declining balance
    int CaptionWidth;       // of the clipboard lines: 24, or 30
    int DateCaptionWidth;   // of the report's date line: 24, or 10
    int BlankLinesAfterInputs; // on the clipboard: 1, or 2
    double PercentLow, PercentHigh; // the percentage's range
    // The percentage is a business use: the rows show that share of each
    // year while the book value falls by the whole (not acceleration).
    bool PercentIsBusinessUse;
};

class TBookDepreciationBuffer : public TDepreciationBuffer {
public:
    explicit TBookDepreciationBuffer(const TBookDepreciationKind& kind);

    TBookDepreciationRecord Rec;
    struct Options {
        std::string lDefaultPercent;
        int16_t oedDefaultPercent = 0;
    } Opt;

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    // The engine refuses bad inputs before it touches anything: the last
    // schedule and its inputs stay then.
    void Calculate() override;
    void ApplyLocalDefaults() override;
    const TCalculatorRec* FileRec() const override { return kind_.File; }
    std::string FileFilter() const override { return kind_.Filter; }
    // 303 without a schedule where the calculator asks for one; a load
    // replaces the whole record, captions included, and empties the schedule.
    void SaveToFile(const std::string& path) override;
    // The record is read and its inputs' ranges checked (309) before it
    // replaces the window's.
    void LoadFromFile(const std::string& path) override;
    std::vector<TInputRange> InputRanges() const override;

    const TBookDepreciationKind& Kind() const { return kind_; }

protected:
    // The engine run on the record's inputs, filling rows; raises the
    // engine's refusals.
    virtual void RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows) = 0;
    TResultRows CalculatedInputRows() const override;
    std::string ClipboardAfterInputs() const override;

private:
    TTransferList RecordOf(TBookDepreciationRecord& r) const;
    const TBookDepreciationKind& kind_;
    TBookDepreciationRecord calculated_;
};

} // namespace kelro
