#pragma once
// Buffer of the lease-versus-buy advisor: the answers about an asset that
// can be bought on credit or leased, handed in one call to the engine's
// analysis, and what comes back: the resale values, the narrative, a table
// of 61 rows of yearly cash flows already written as text, and the three
// figures of the charts. It keeps the .lb case file (version 1.2; 1.1 is
// read too), the last calculation in the registry, the clipboard text and
// two reports, the narrative and the cash flows.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "advisors/advisor_buffer.h"
#include "engine/advisors/lease_buy.h"

namespace kelro {

class TReportFlow;

// One row of the cash-flow table: its label, and the text of cell 0
// (origination) to cell 31 (year 31). Row 1 also carries the column
// headings: heading 0 "Year:", heading 1 "Origination", heading k + 1 year k.
struct TCashFlowRow {
    static constexpr int CellCount = 32;
    std::string Label;
    std::array<std::string, CellCount + 1> Headings;
    std::array<std::string, CellCount> Cells;
};

class TbufLeaseBuy : public TAdvisorBuffer {
public:
    static constexpr const char* kTitle = "Lease v. Buy Advisor";
    static constexpr int TableRows = 61;
    static constexpr size_t FileRecordBytes = 219;
    // Version 1.1 ended before the two names.
    static constexpr size_t OldFileRecordBytes = 157;
    // The purchase frequency's own registry name; the lease frequency keeps
    // the label's, "Payment fre&quency?:".
    static constexpr const char* kPurchaseFrequencyName = "Purchase Payment fre&quency?:";

    struct Record {
        // General Info
        std::string lGenInfo1, lGenInfo2, lAsset, lBuyerLessee, lDiscountRate, lBusinessUsePercent, lTaxRate,
            lTaxRateSale, lTaxRateProperty, lPropTaxOnPurchase, lPropTaxOnLease, lGenInfo3, lGenInfo4;
        std::string oedAsset, oedBuyerLessee;
        float oedDiscountRate = 0;
        int8_t oedBusinessUsePercent = 0;
        float oedTaxRate = 0, oedTaxRateSale = 0, oedTaxRateProperty = 0;
        bool oedPropTaxOnPurchase = false, oedPropTaxOnLease = false;
        // Purchase
        std::string lPurchaseInfo1, lPurchaseInfo2, lPrice, lPurchaseSalesTax, lTaxFinanced, lPurchaseDeposit,
            lPurchaseRate, lPurchaseNumPmts, lPurchasePmtPYR, lPurchaseEndValue, lDeductablePercent;
        double oedPrice = 0;
        float oedPurchaseSalesTax = 0;
        bool oedTaxFinanced = false;
        double oedPurchaseDeposit = 0;
        float oedPurchaseRate = 0;
        int16_t oedPurchaseNumPmts = 0;
        TComboSlot cbxPurchasePmtPYR;
        bool OverrideEndPurchase = false;
        double oedPurchaseEndValue = 0;
        float oedDeductablePercent = 0;
        // Lease
        std::string lLeaseInfo1, lLeaseInfo2, lLeasePmt, lLeaseNumPmts, lLeasePmtPYR, lLeaseSalesTax, lLeaseDeposit,
            lAcquisitionCosts, lLeaseMiscExpense, lLeaseEndExpense, lLeaseEndValue, lLeaseEndOptionPrice;
        bool OverrideEndLease = false;
        double oedLeasePmt = 0;
        int16_t oedLeaseNumPmts = 0;
        TComboSlot cbxLeasePmtPYR;
        float oedLeaseSalesTax = 0;
        double oedLeaseDeposit = 0, oedAcquisitionCosts = 0, oedLeaseMiscExpense = 0, oedLeaseEndExpense = 0,
               oedLeaseEndValue = 0, oedLeaseEndOptionPrice = 0;
        // Business Rules
        std::string lDepInfo1, lDepInfo2, lDepreciate, lLife, lDepreciationMthd, lSection179Amt, lDeductDepositWhen,
            lDeductSalesTaxWhen, lListed, lLibertyZoneProperty, lAuto, lElectricAuto;
        bool oedDepreciate = false;
        float oedLife = 0;
        TComboSlot oedDepreciationMthd;
        double oedSection179Amt = 0;
        TComboSlot oedDeductDepositWhen, oedDeductSalesTaxWhen;
        bool oedListed = false, oedLibertyZoneProperty = false, oedAuto = false, oedElectricAuto = false;
    } Rec;

    struct Options {
        std::string lDefaultDepreciationMthd, lDefaultDeductDepositWhen, lDefaultDeductSalesTaxWhen,
            lDefaultLeasePmtPYR, lDefaultPurchaseRate;
        TComboSlot oedDefaultDepreciationMthd, oedDefaultDeductDepositWhen, oedDefaultDeductSalesTaxtWhen,
            cbxDefaultLeasePmtPYR;
        float oedDefaultPurchaseRate = 0;
    } Opt;

    // The rows 1 to 61 of the cash-flow table (index 0 is row 1).
    std::array<TCashFlowRow, TableRows> CashFlows;
    std::vector<std::string> Narrative;
    // The present values of each side's cost (outflows, negative) and the
    // loan's interest, from the last calculation.
    double NetPurchaseCost = 0, NetLeaseCost = 0, TotalLoanInterest = 0;
    // Which reports Print makes; the window sets them before each print.
    bool PrintCashFlows = true;
    bool PrintNarrative = false;

    // autoTablesFolder: where auto.bin lies (the program's folder).
    explicit TbufLeaseBuy(const std::filesystem::path& autoTablesFolder);

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // The engine's analysis. Raises the engine's errors (102 to 109, 103
    // for a term past year 31, and those of the depreciation family); the
    // record, narrative, table and chart figures keep their contents then.
    void Calculate() override;
    void ClearResults() override;
    // The table's row r (1 to 61).
    const TCashFlowRow& Row(int r) const { return CashFlows[static_cast<size_t>(r - 1)]; }
    // The last cell of the analysis: n, or n + 1 with a partial last year;
    // -1 before any calculation.
    int FinalColumn() const { return finalColumn_; }

    std::string ClipboardText() override;
    // The narrative report, then the cash-flow report, as the two choices
    // say; each through the preview with the chosen printer.
    void PrintReports();
    void OnPrint(TReport& report) override;
    ReportPageSetup PageSetup() const override;
    ReportDelivery Delivery() const override { return ReportDelivery::Preview; }

    const TCalculatorRec* FileRec() const override { return &LeaseBuyCalcRec; }
    std::string FileFilter() const override { return "Lease Calculator (*.lb)"; }
    [[noreturn]] void RefuseFile(const std::string& why) override;
    // Header and the 219-byte value record of version 1.2.
    void SaveToFile(const std::string& path) override;
    // Version 1.2, or 1.1 (whose file has no names: this window's stay),
    // checked whole before anything changes.
    void LoadFromFile(const std::string& path) override;
    std::vector<uint8_t> FileImage() const;

    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // Every input value of the other window, not the names and captions.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    std::vector<TInputSection> Sections() const;
    void BuildTable();
    void PrintNarrativeReport(TReport& report) const;
    // Where the cash-flow report puts its labels and year columns at the
    // printer font (LayOutCashFlows).
    struct CashFlowLayout {
        bool AsDrawn = true;           // the 10-point layout: labels at 0.75, columns ending at 4.5 to 7.5
        int Columns = 4;               // year columns a page
        double LabelX = 0.75;          // where labels start
        double LabelRoom = 0.0;        // room the labels have before the first column; they wrap past it
        std::vector<double> Ends;      // each column's right end
        double CellWidth = 0.0;        // the widest figure or heading
        bool Stacked = false;          // each label over its figure, too narrow for both on a line
    };
    CashFlowLayout LayOutCashFlows(TReportFlow& flow) const;
    void PrintCashFlowReport(TReport& report) const;
    void PrintCashFlowHeading(TReportFlow& flow, const CashFlowLayout& layout, int firstCell) const;

    TadvLeaseBuy engine_;
    int finalColumn_ = -1;
    enum class Report { Narrative, CashFlows } printing_ = Report::Narrative;
};

} // namespace kelro
