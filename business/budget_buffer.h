#pragma once
// Buffer of the budget calculator: a household budget of 37 accounts for the
// twelve months of one cycle (January to December, no year), each month
// twice, as projected and as actual amounts. It holds the 24 month records,
// the record of the two amount pages (one month of one type at a time), the
// editable account names of the two prompt pages, the options, the initial
// cash on hand and the settings of the printed reports; it totals a month
// through TequBudget, copies a month from the one before, sums a range of
// months, and reads and writes the budget files (budget_month.h).
#include <array>
#include <string>

#include "business/budget_month.h"
#include "business/budget_report.h"
#include "engine/business/business_equations.h"
#include "shell/calc_buffer.h"

namespace kelro {

inline constexpr const char* BudgetTitle = "Budget Calculator";

class TbufBudget : public TCalcBuffer {
public:
    // The record of the two amount pages: labels, the three totals as text
    // and the 37 amounts. Labels and amounts are kept in amount order; the
    // transfer list puts them in the window's order.
    struct DisplayRecord {
        std::array<std::string, BudgetAccountCount> Labels;
        std::array<double, BudgetAccountCount> Amounts{};
        std::string lTotalMonInc, strTotalMonInc, lSurplusDeficit, strSurplusDeficit, lTotalMonExp, strTotalMonExp;
    } Display;

    // The record of the two prompt pages: a caption and an editable name
    // (at most 30 characters) per account, amount order.
    struct PromptRecord {
        std::array<std::string, BudgetAccountCount> Labels;
        std::array<std::string, BudgetAccountCount> Names;
    } Prompts;

    // The options record besides the five buttons (Open).
    std::string lpromptFile;
    std::string oedPromptFile;

    // [type][month]: the month records, changed only by StoreMonth,
    // Calculate, CopyPriorMonth and the file readers.
    TBudgetMonths Months{};
    // Sums of SumMonths, projected and actual.
    std::array<TBudgetMonthRec, 2> Sums{};
    // Kept in memory only.
    double InitialCash = 0;
    TBudgetReportSettings Report;

    // The month and type the amount pages show; Calculate() and the frame
    // work on them.
    int ShownType = BudgetActual;
    int ShownMonth = 0;

    TbufBudget();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    TTransferList PromptRecordList();

    // Built-in labels, "0" totals, the surplus text "strTotalMonInc", all
    // amounts 0.
    void InitInputs() override;
    // The two total texts "0" and the 37 amounts 0; labels stay.
    void ClearValues();
    // Last entered calculation and Publisher's; no prompt file.
    void InitOptions() override;
    // The prompt file named in the options when it holds names, else the
    // built-in names, into the prompt record.
    void InitPrompts();
    // The prompt record's names become the amount pages' labels.
    void ApplyPrompts();

    // Month record [type][month] to the amount pages and back (texts cut to
    // 18 characters). Raise std::out_of_range for a type or month outside
    // its range.
    const TBudgetMonthRec& LoadMonth(int type, int month);
    void StoreMonth(int type, int month);
    // Stores the amount pages into month [type][month] and totals it:
    // amounts to currency (ties to even at 1/10000), TequBudget, the twelve
    // results and three of them as money text of at most 18 characters.
    void Calculate(int type, int month);
    void Calculate() override { Calculate(ShownType, ShownMonth); }
    // The three totals of the amount pages (the month records keep theirs,
    // which the next Calculate makes again).
    void ClearResults() override;
    // Totals a month record from its own amounts (after a load or a copy,
    // whose amounts arrive without their totals).
    void RecalculateMonth(TBudgetMonthRec& rec) const;
    // The months as the window, the reports and the clipboard show them: a
    // month never totalled (every month of a new budget) with the totals of
    // its amounts, which it takes itself when it is stored.
    TBudgetMonths MonthsShown() const;
    // The expense part (incomePage false) or the income part of the month
    // before (December before January) of the same type, through the amount
    // pages into month [type][month], which is then totalled again.
    void CopyPriorMonth(int month, int type, bool incomePage);
    // Sums the amounts and results of months first..last of one type into
    // Sums[type]; all zero when last is before first.
    void SumMonths(int first, int last, int type);
    void SetReportMonth(bool isLast, int month);
    // The other window's whole amount-page record: its names stay, its
    // amounts and totals give way when this window loads its own month.
    void CopyInputsFrom(TCalcBuffer& source) override;

    // ---- files ------------------------------------------------------------------
    const TCalculatorRec* FileRec() const override { return &BudgetCalcRec; }
    std::string FileFilter() const override { return "Budget Calculator (*.bdg)"; }
    static constexpr const char* PromptFileFilter = "Budget Calculator Prompts (*.bdp)";
    // The prompt record's names and the 24 month records.
    void SaveToFile(const std::string& path) override;
    // A version 1.1 or 1.0 case file: its names become the amount pages'
    // labels, its months replace all 24; a month whose stored totals do not
    // follow from its amounts is totalled again. The whole file is checked
    // first; a file that is not one raises 601 and changes nothing.
    void LoadFromFile(const std::string& path) override;
    void SavePrompts(const std::string& path);
    // The names of a version 1.1 prompt file into the prompt record (601
    // otherwise, nothing changed).
    void LoadPrompts(const std::string& path);
    bool KeepsLastFile() const override { return true; }
    // Last.bdg in the per-user data folder: the amount pages' labels (cut to
    // 30 characters) and the 24 month records.
    void SaveLast() override;
    // Reads Last.bdg when it exists (checked whole, 601 otherwise).
    void LoadLast() override;
    [[noreturn]] void RefuseFile(const std::string& why) override;

    // ---- reports and clipboard ---------------------------------------------------
    // The monthly budget report over the chosen months and types.
    void Print();
    // The cash flows of projected (0) or actual (1) months, first to last.
    void PrintCashFlows(int type);
    // SumMonths of both types over first..last, then the analysis.
    void PrintAnalysis();
    ReportPageSetup PageSetup() const override;
    ReportDelivery Delivery() const override { return ReportDelivery::Preview; }
    void OnPrint(TReport& report) override;
    // The listing of one month or of all twelve.
    std::string ClipboardText(bool allMonths, int month) const;
    std::string ClipboardText() override { return ClipboardText(false, ShownMonth); }
    TBudgetLabels Labels() const;

private:
    enum class ReportKind { Monthly, CashFlows, Analysis };
    void PrintReport(ReportKind kind);
    void TakeFile(const TBudgetFile& file);
    void StoreInto(TBudgetMonthRec& rec) const;
    TBudgetMonthRec Shown(const TBudgetMonthRec& rec) const;
    std::array<std::string, BudgetAccountCount> CutNames(const std::array<std::string, BudgetAccountCount>& names) const;

    mutable TequBudget equation_; // a calculator, no state between calls
    ReportKind report_ = ReportKind::Monthly;
};

} // namespace kelro
