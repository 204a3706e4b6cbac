#pragma once
// What the buffers of the three cash-flow schedule calculators (present value
// of a series, annuity, future value) share beyond the frame, as the window
// sees it: the schedule rows its grid and dialogs work on, the list of
// periods handed to the adjust dialog, the two reports (a one-page summary
// printed at once and a schedule with a cover page shown in the preview) and
// their common parts, and the "Prepared For" block of the current account.
// The rows, the engine and the case file of one kind of schedule are
// finance/schedule_rows_buffer.h.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/amortization/amort_account_rec.h"
#include "engine/core/text_format.h"
#include "engine/dates/st_date.h"
#include "engine/schedules/cash_flow_errors.h"
#include "finance/date_text.h"
#include "finance/schedule_layout.h"
#include "shell/calc_buffer.h"

namespace kelro {

// One period as the adjust dialog sees it.
struct TAdjustNode {
    static constexpr size_t LabelCapacity = 15;
    // A schedule copies at most this many characters of its row labels.
    static constexpr size_t CopiedLabel = 12;

    std::string Label;
    int32_t Position = 0; // the row's index in the schedule (0 = opening row)
    TStDate Date = BadDate;
    double Amount = 0;
    double Rate = 0;      // percent
};
using TAdjustList = std::vector<TAdjustNode>;

// How a "Prepared For" block decides that a phone number is worth a line.
enum class TPhoneRule {
    HasDigits,      // what is left after up to two '-' are removed is not blank
    FifthCharacter, // the number's fifth character is not a blank
};

// "First M. Last": the first name, a blank, the initial with "." and a
// blank when there is one, the last name.
std::string PreparedForName(const TAmortAccountRec& account);
// The block's lines as caption and value, in order: "Prepared For:",
// "Business:", "Address:", the second address line, city and state (always),
// postal code, country, "Phone1:", "Phone2:", "Ext:"; lines with nothing to
// say are left out. Not the "Prepared By:" line.
std::vector<std::pair<std::string, std::string>> PreparedForLines(const TAmortAccountRec& account,
                                                                   TPhoneRule phones);

// The calendar year of a day.
int CalendarYear(TStDate date);

// The item lists of the schedule windows' combo boxes, with the item
// chosen.
void FillFrequencyItems(TComboSlot& combo, int chosen);   // "Daily" .. "Annually" (code = index + 1)
void FillCompoundingItems(TComboSlot& combo, int chosen); // "Continuous" .. "Simple" (code = index)
void FillRateBasisItems(TComboSlot& combo, int chosen);   // "Ordinary" .. "Actual/Actual"
void FillTimingItems(TComboSlot& combo, int chosen);      // "Arrears", "Advance"
// Whether index is an item of the combo box's list.
bool IsItemOf(int index, const TComboSlot& combo);

// What a grid cell of the schedule shows.
struct TScheduleCell {
    enum class Kind { None, Text, Date, Number };
    Kind What = Kind::None;
    std::string Text;
    TStDate Date = BadDate;
    double Number = 0;
};

// The buffer of a schedule window. The rows themselves live in the
// calculator's buffer (TScheduleRowsBuffer); the window reaches them through
// these operations.
class TScheduleBuffer : public TCalcBuffer {
public:
    using TCalcBuffer::TCalcBuffer;

    // ---- the schedule ----------------------------------------------------------
    virtual int RowCount() const = 0;
    // Year number of a row: 1 for the calendar year of the first row, one
    // more at each change of calendar year.
    virtual int32_t YearOfRow(int index) const = 0;
    // Date of a row (BadDate outside the rows).
    virtual TStDate ScheduleDate(int index) const = 0;
    // Column column of row index in the grid; nothing outside the rows.
    virtual TScheduleCell Cell(int index, int column) const = 0;
    // Year number of the last row, 0 without rows.
    int32_t LastYear() const { return RowCount() > 0 ? YearOfRow(RowCount() - 1) : 0; }
    // The inputs the window needs for its tabs and dialogs.
    virtual TStDate StartDate() const = 0;
    virtual int FrequencyCode() const = 0; // 1..10
    virtual int RateBasisIndex() const = 0;
    // The value shown in the regular amount field and in the annual rate field.
    virtual double RegularAmount() const = 0;
    virtual double AnnualRate() const = 0;

    // Recomputes every row from the rows' own dates, amounts and rates.
    virtual void Recalculate() = 0;
    // The totals of the Calculator page go; the rows, which the user may
    // have edited period by period, stay.
    virtual void ClearTotals() = 0;
    // Fills list with one node per row; nullptr raises 517.
    virtual void CopyToAdjustList(TAdjustList* list) const = 0;
    // For every index below both counts, the node's amount and rate go into
    // the row at that index; nullptr raises 517.
    virtual void LoadAdjustedList(const TAdjustList* list) = 0;
    // Every row's amount (or rate), the opening row's included.
    virtual void ResetAmounts(double amount) = 0;
    virtual void ResetRates(double rate) = 0;

    // ---- reports and clipboard -------------------------------------------------
    // The one-page summary, straight to the printer.
    void PrintSummary();
    // The schedule with its cover page, through the preview. accepted: the
    // account dialog was closed with OK, so the cover shows the "Prepared
    // For" block.
    void PrintSchedule(bool accepted);
    // The summary followed by the schedule, tab-separated (the Schedule page's
    // Copy).
    virtual std::string ScheduleClipboardText() = 0;
    // Whether the last account dialog before a schedule report was accepted.
    bool AccountAccepted = false;

    // The payment period's label as the settings have always named its
    // value ("Payme&nt Period?:"), and as the schedule windows show it: their
    // Navigate menu takes the "n", so the label's accelerator is the "o".
    static constexpr const char* PaymentPeriodName = "Payme&nt Period?:";
    static std::string PaymentPeriodLabel() { return MoveAccelerator(PaymentPeriodName, 12); }

    // Counts the times the rows were built, recomputed or loaded, so a
    // window knows when to show them again.
    unsigned long long Generation() const { return generation_; }

    // The report body of either report, for tests and the print runner.
    void OnPrint(TReport& report) override;
    ReportPageSetup PageSetup() const override;
    // Case files of the schedules are finance files: refused with 412.
    [[noreturn]] void RefuseFile(const std::string& why) override;
    ReportDelivery Delivery() const override;

protected:
    virtual void OnPrintSummary(TReport& report) = 0;
    virtual void OnPrintSchedule(TReport& report) = 0;
    virtual ReportPageSetup SummaryPageSetup() const = 0;
    virtual ReportPageSetup SchedulePageSetup() const = 0;

    // The preparer of the settings.
    static std::string Preparer();
    // The current account's block, each line through format (a caption and
    // a value), centred at centre, followed by two new lines and "Prepared
    // By:"; it starts 8.5 inches down the page, or so much higher that it
    // ends on the page's last line.
    static void PrintPreparedForCover(TReport& report, const std::string& format, double centre);
    // The block as clipboard lines, each through format and CR LF.
    static std::string PreparedForText(const std::string& format, TPhoneRule phones, bool trimName);
    // The common opening of a schedule page: a new page, two new lines,
    // "Prepared For: " at forX, "Prepared By: " right-aligned at 7.9, a new
    // line, the title in bold centred on the paper, "Prepared On: " and
    // today's date at forX, pageFormat with the page number right-aligned
    // at 7.9, three new lines.
    void PrintPageOpening(TReport& report, const std::string& title, double forX,
                          const std::string& pageFormat) const;
    // The column headings of a schedule page in bold italic, line by line,
    // then a rule from 0.2 to 8.0 inches under them; the rows start 0.07
    // inch lower so the rule stays clear of them.
    static void PrintHeadings(TReport& report, const std::vector<std::vector<TReportHeading>>& lines);
    // The opening of the one-page summary: the title in bold centred on the
    // paper 1.5 inches down, then two new lines.
    void PrintSummaryTitle(TReport& report) const;
    // Lines centred on the paper, each followed by a new line.
    static void PrintCentred(TReport& report, const std::vector<TCentredLine>& lines);
    // Two captions and values a line: captions left-aligned, values
    // right-aligned, where at says.
    static void PrintPairs(TReport& report, const TPairColumns& at, const std::vector<TPairLine>& lines);
    // The cover page of the schedule report: three new lines, title in bold
    // centred on the paper, three new lines, the lines centred; then, when
    // the account dialog was accepted, the "Prepared For" block through
    // preparedForFormat.
    void PrintCover(TReport& report, const std::string& title, const std::vector<TCentredLine>& lines,
                    const std::string& preparedForFormat) const;
    // A centred line: format with the label's caption and the value.
    static TCentredLine CoverLine(const std::string& format, const std::string& label, const FormatArg& value);
    // The settings store's global choices for the ones a schedule has
    // (nullptr for one it lacks), each taken when it is an item of the list.
    struct TGlobalChoices {
        TComboSlot* Method = nullptr;
        TComboSlot* Compounding = nullptr;
        TComboSlot* Frequency = nullptr;
        TComboSlot* RateBasis = nullptr;
    };
    static void ApplyGlobalChoices(const TGlobalChoices& choices);
    // Raises 512 (cash-flow error) when a combo box's choice is not an item
    // of its list: no code the engine knows.
    static void RequireChoices(std::initializer_list<const TComboSlot*> choices);
    void Touch() { ++generation_; }

private:
    bool schedule_ = false;
    unsigned long long generation_ = 0;
};

} // namespace kelro
