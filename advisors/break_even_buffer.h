#pragma once
// Buffer of the break-even advisor: the selling price per unit, three lists
// of 50 cost rows (fixed, variable and per-unit component costs) and the
// units and sales at which the price covers them. It keeps its case files
// (.brk) and its last calculation (last.brk) in one format: the header, the
// 9252-byte record and the 150 rows.
#include <span>
#include <string>
#include <vector>

#include "advisors/advisor_buffer.h"
#include "engine/advisors/break_even.h"

namespace kelro {

class TReportFlow;

class TbufBreakEven : public TAdvisorBuffer {
public:
    static constexpr const char* kTitle = "Break Even Point Calculator";
    // Options and the keys of the module live under this name.
    static constexpr const char* kOptionsKey = "Break Even Advisor";
    static constexpr const char* kLastFile = "last.brk";
    static constexpr int CostRows = 50;
    static constexpr size_t RecordBytes = 9252;
    static constexpr size_t FileBytes = 15271;

    struct Record {
        std::string lPrice, lSellingInfo1, lSellingInfo2, lSellingInfo3, lSellingInfo5, lSellingInfo4;
        double oedPrice = 0;
        std::string lFixedInfo1, lFixedInfo3, lFixedInfo4, lFixedInfo2, lFixedCost, lTotalFixedCosts,
            strTotalFixedCosts;
        std::string lVariableInfo1, lVariableInfo2, lVariableInfo3, lVariableInfo4, lVariableCosts,
            lTotalVariableCosts, strTotalVariableCosts;
        std::string IUnitInfo1, lUnitInfo2, lUnitInfo3, lUnitInfo4, lUnitCost, lTotalUnitCost, strTotalUnitCost;
        std::string lResultInfo1, lResultInfo2, lResultInfo3, lResultInfo4, lUnitBrkEven, lSaleBrkEven, lFixCostSal,
            lVarCostSal, lMatCostSal;
        double oedUnitBrkEven = 0;
        double oedSaleBrkEven = 0;
        float oedFixCostSal = 0;
        float oedVarCostSal = 0;
        float oedMatCostSal = 0;
    } Rec;

    // Exactly CostRows rows each.
    std::vector<TCostRow> FixedCosts, VariableCosts, ComponentCosts;

    TbufBreakEven();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    // The 50 built-in rows of each list.
    void InitCostLists();

    // Runs the engine on the counted rows and the price; results, the three
    // total texts and the three percentage captions into the record. Raises
    // 122 when the component costs exceed the price; the record keeps what
    // it held.
    void Calculate() override;
    void ClearResults() override;
    // True after a calculation whose price equals the component costs: no
    // number of units ever covers the fixed and variable costs.
    bool NoBreakEvenPoint() const { return noBreakEven_; }

    // The list's own total text := the sum of its rows; each returns that
    // total (the component total per unit). Then the same calculation runs,
    // so each raises 122 as Calculate does, with the text already set.
    double TotalFixedCosts();
    double TotalVariableCosts();
    double TotalComponentCosts();
    // The three total texts := the sums of their rows, without a price.
    void TotalsFromRows();

    // The rows of a list that have an amount; a row whose amount is exactly
    // 0 is a blank line, skipped (never the end of the list).
    static std::vector<TCostRow> Counted(const std::vector<TCostRow>& rows);

    std::string ClipboardText() override;
    void OnPrint(TReport& report) override;
    ReportPageSetup PageSetup() const override;

    const TCalculatorRec* FileRec() const override;
    std::string FileFilter() const override { return "Break Even Advisor (*.brk)"; }
    [[noreturn]] void RefuseFile(const std::string& why) override;
    void SaveToFile(const std::string& path) override;
    // Checks the whole file (header, size, every number) before the record
    // or any row changes.
    void LoadFromFile(const std::string& path) override;
    std::vector<uint8_t> FileImage();

    bool KeepsLastFile() const override { return true; }
    void SaveLast() override;
    void LoadLast() override;
    void WriteOptions() override;
    void ReadOptions() override;
    // Price, results and captions; not the cost rows, and so not their
    // totals, which follow this buffer's own rows.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    static TTransferList RecordList(Record& record);
    TadvBreakEven Run();
    double ListTotal(const std::vector<TCostRow>& rows, std::string& text);
    // A line of the report and the clipboard: its caption, its value and
    // the whole line as the report format makes it ("%-45s %16.2m").
    struct PrintedLine {
        std::string Caption;
        std::string Value;
        std::string Line;
    };
    static PrintedLine Printed(const std::string& format, const std::string& caption, const FormatArg& value);
    void PrintHeading(TReportFlow& flow) const;
    // A line at x as the report draws it, or where it does not fit the
    // paper at the printer font (asDrawn false), its caption from x and its
    // value at the right end of the printable area.
    static void PrintLine(TReportFlow& flow, const PrintedLine& line, double x, bool asDrawn);
    void PrintCostList(TReportFlow& flow, const char* heading, const std::vector<TCostRow>& rows,
                       const PrintedLine& total, bool asDrawn) const;
    std::vector<PrintedLine> ResultLines() const;

    bool noBreakEven_ = false;
};

} // namespace kelro
