#pragma once
// Buffer of the rental income analysis calculator: the purchase, financing,
// operation, taxation and sale of a rental property on one page of 30
// inputs, and the year-by-year cash flow of the holding period. Its case
// file is the record's image; its last calculation lives in the registry.
#include <array>
#include <string>
#include <vector>

#include "engine/schedules/rental_schd.h"
#include "shell/calc_buffer.h"

namespace kelro {

inline constexpr const char* RentalTitle = "Rental Income Analysis Calculator";

class TbufRentalAnalysis : public TCalcBuffer {
public:
    static constexpr int LabelCount = 30;
    // Index of each label in the record (and of its row on screen: the
    // first 15 stand in the left column, the rest in the right one).
    enum Label {
        lPrice, lBusinessUse, lFV, lAnnualAppreciation, lPV1, lRate1, lNumPmts1, lPmtMthd1, lPoints1, lTaxBracket,
        lMonthlyExpenses, lAnnualExpenseIncrease, lInitialRepairs, lPropTaxes, lAnnualPropTaxInc, lClosingDate,
        lUsefulLife, lSaleDate, lSellingCosts, lPV2, lRate2, lNumPmts2, lPmtMthd2, lPoints2, lAllowableLosses,
        lMonthlyRents, lAnnualRentInc, lOccupancyRate, lDepreciationBasis, lTaxEffect,
    };
    // The label controls' names, in record order.
    static const std::array<const char*, LabelCount>& LabelNames();
    // The captions InitInputs writes, in record order.
    static const std::array<const char*, LabelCount>& BuiltInCaptions();

    struct Record {
        std::array<std::string, LabelCount> Labels;
        double oedPrice = 0;
        float oedBusinessUse = 0;
        double oedFV = 0; // selling price
        float oedAnnualAppreciation = 0;
        double oedPV1 = 0;
        float oedRate1 = 0;
        int16_t oedNumPmts1 = 0;
        float oedPoints1 = 0;
        float oedTaxBracket = 0;
        double oedMonthlyExpenses = 0;
        float oedAnnualExpenseIncrease = 0;
        double oedInitialRepairs = 0;
        double oedPropTaxes = 0;
        float oedAnnualPropTaxInc = 0;
        float oedUsefulLife = 0;
        float oedSellingCosts = 0;
        double oedPV2 = 0;
        float oedRate2 = 0;
        int16_t oedNumPmts2 = 0;
        float oedPoints2 = 0;
        double oedAllowableLosses = 0;
        double oedMonthlyRents = 0;
        float oedAnnualRentInc = 0;
        int16_t oedOccupancyRate = 0;
        TComboSlot cbxPmtMthd1; // MortgagePaymentMethodNames
        TStDate oedClosingDate = BadDate;
        TStDate oedSaleDate = BadDate;
        TComboSlot cbxPmtMthd2;
        TComboSlot cbxTaxEffect; // TaxEffectNames
        double oedDepreciationBasis = 0;
    } Rec;

    struct Options {
        std::string lDefaultPmtMthd1, lDefaultTaxEffect;
        TComboSlot cbxDefaultPmtMthd1;
        TComboSlot cbxDefaultTaxEffect;
    } Opt;

    TbufRentalAnalysis();

    // The record image is the case file's body: 8,614 bytes.
    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Replaces the rows by the analysis of the record. Raises the cash-flow
    // schedule's errors (513 when the sale is not after the closing, 532
    // for a holding period of 40 whole years or more, 512 for a choice
    // outside its list); the rows stay as they were then.
    void Calculate() override;
    // The rows of an earlier analysis.
    void ClearResults() override { rows_.clear(); }
    const std::vector<TRentalYearRow>& ScheduleRows() const { return rows_; }
    // The row at a 0-based index, or nullptr.
    const TRentalYearRow* Row(int index) const;

    // The inputs text (Inputs page) and the inputs and schedule text
    // (Schedule page).
    std::string ClipboardText() override;
    std::string ScheduleClipboardText();

    // The inputs page on the printer (schedule false) or the inputs with
    // the schedule in the preview (true).
    void PrintReport(bool schedule);
    void OnPrint(TReport& report) override;
    void PrintSummary(TReport& report);
    void PrintSchedule(TReport& report);
    ReportPageSetup PageSetup() const override;
    ReportDelivery Delivery() const override;
    // The schedule report prints the Prepared For block after the inputs.
    bool PreparedFor = false;

    const TCalculatorRec* FileRec() const override { return &RentalCalcRec; }
    std::string FileFilter() const override { return "Rental Analysis (*.rnt)"; }
    [[noreturn]] void RefuseFile(const std::string& why) override;

    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // The whole record, captions included; combo boxes keep their texts and
    // items and take the item index.
    void CopyInputsFrom(TCalcBuffer& source) override;

    // A phone number with digits once its first two "-" are gone.
    static bool PhoneHasDigits(const std::string& number);

private:
    void PrintPageHeader(TReport& report);
    std::string InputsText(bool schedule);

    std::vector<TRentalYearRow> rows_;
    TschRentalAnalysis engine_;
    bool printSchedule_ = false;
};

} // namespace kelro
