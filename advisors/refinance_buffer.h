#pragma once
// Buffer of the refinance advisor: general assumptions (deductibility of
// interest and points, how points are paid, years until the sale, tax
// bracket, discount rate, whether to invest the difference), the current
// loan and the possible new loan; the engine's three-paragraph narrative
// says whether refinancing pays. The record is also the .ref case file's
// image.
#include <string>
#include <vector>

#include "advisors/advisor_buffer.h"
#include "engine/advisors/refinance.h"

namespace kelro {

class TbufRefinance : public TAdvisorBuffer {
public:
    static constexpr const char* kTitle = "Refinance Advisor";
    static constexpr size_t RecordBytes = 8643;

    struct Record {
        std::string lGenInfo1, lGenInfo2, lGenInfo3, lGenInfo4, lAsset, lDeduct, lPntsAre, lSldAfter, lProTaxBracket,
            lDiscRate, lInvestDifference;
        std::string oedAsset;
        TComboSlot cbxDeduct, cbxPointsAre;
        int16_t oedSoldAfter = 0;
        float oedProTaxBracket = 0, oedDiscountRate = 0;
        TComboSlot cbxInvestDifference;
        std::string lLeaseInfo1, lLeaseInfo2, lCurrentLender, lCurrentloanbalance, lPmtsRem, lCurrentRate, lCurrentPYR;
        std::string oedCurrentLender;
        double oedCurrentloanbalance = 0;
        int16_t oedPmtsRemaining = 0;
        float oedCurrentRate = 0;
        TComboSlot cbxCurrentPYR;
        std::string lPurchaseInfo1, lPurchaseInfo2, lPossibleLender, lNewPV, lNumPmts, lPossibleRate, lPossiblePYR,
            lPoints, lMisc, lPenalty;
        std::string oedPossibleLender;
        double oedNewPV = 0;
        int16_t oedNumPmts = 0;
        float oedPossibleRate = 0;
        TComboSlot cbxPossiblePYR;
        float oedPoints = 0;
        double oedMisc = 0, oedPenalty = 0;
        std::vector<std::string> Memo1; // the narrative lines
    } Rec;

    struct Options {
        std::string lDefaultCurrentPyr, lDefaultAnnualRate, lDefaultPoints, lDefaultDeduct, lDefaultPntsAre,
            lDefaultDiscRate, lDefaultInvestDifference;
        TComboSlot cbxDefaultCurrentPYR;
        float oedDefaultAnnualRate = 0, oedDefaultPoints = 0;
        TComboSlot cbxDefaultDeduct, cbxDefaultPointsAre;
        float OedDefaultDiscRate = 0;
        TComboSlot cbxDefaultInvestDifference;
    } Opt;

    TbufRefinance();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises 114 to 121 (terms over 40 years, different periods per year,
    // zero terms or rates, fewer than 1 year until the sale); the narrative
    // keeps its lines then.
    void Calculate() override;
    void ClearResults() override { Rec.Memo1.clear(); }
    // The figures of the last calculation.
    const TadvRefinance& Results() const { return engine_; }

    std::string ClipboardText() override;
    void OnPrint(TReport& report) override;
    ReportPageSetup PageSetup() const override;

    const TCalculatorRec* FileRec() const override { return &RefinanceCalcRec; }
    std::string FileFilter() const override { return "Refinance Advisor (*.ref)"; }
    [[noreturn]] void RefuseFile(const std::string& why) override;

    // The local defaults: points, how points are paid, the current loan's
    // payment period and rate, the discount rate and the deductibility; the
    // invest-the-difference default is kept but not applied.
    void ApplyLocalDefaults() override;
    // The settings store's global values; each list index clamped into the
    // list it selects from.
    void ApplyGlobalDefaults() override;
    // Every field of the other window's record, captions too; this window
    // keeps its own narrative.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    std::vector<TInputSection> Sections() const;

    TadvRefinance engine_;
};

} // namespace kelro
