#pragma once
// Buffer of the loan comparison advisor: two loans side by side (amount,
// term, rate, payment and compounding periods, points and how they are
// paid) and the years until the property is sold; the engine's narrative
// says which loan costs less. The record is also the .lcm case file's
// image.
#include <string>
#include <vector>

#include "advisors/advisor_buffer.h"
#include "engine/advisors/loan_compare.h"

namespace kelro {

class TbufLoanCompare : public TAdvisorBuffer {
public:
    static constexpr const char* kTitle = "Loan Comparison Advisor";
    static constexpr size_t RecordBytes = 5210;

    struct Record {
        std::vector<std::string> Memo1; // the narrative lines
        std::string lLoan1, lLoan2, lPV, lNumPmts, lRate, lPoints, lPointsPaidMthdSimple, lSldAfter, lText1, lText2,
            lText3, Label5;
        double oedPV1 = 0, oedPV2 = 0;
        int16_t oedNumPmts1 = 0, oedNumPmts2 = 0;
        float oedRate1 = 0, oedRate2 = 0, oedPoints1 = 0, oedPoints2 = 0;
        TComboSlot cbxPointsPaidMthdSimple1, cbxPointsPaidMthdSimple2;
        int16_t oedSoldAfter = 0;
        std::string lPYR;
        TComboSlot cbxPYR1;
        std::string lCmpPYR;
        TComboSlot cbxCmpPYR1, cbxPYR2, cbxCmpPYR2;
    } Rec;

    struct Options {
        std::string lDefaultRate, lDefaultPoints, lDefaultPointsPd, lDefaultPYR, lDefaultCmpPYR;
        float oedDefaultRate = 0, oedDefaultPoints = 0;
        TComboSlot cbxDefaultPointsPd, cbxDefaultPYR, cbxDefaultCmpPYR;
    } Opt;

    TbufLoanCompare();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises 110 to 113 for a zero amount, number of payments, rate or years
    // held; the narrative keeps its lines then.
    void Calculate() override;
    void ClearResults() override { Rec.Memo1.clear(); }
    // The figures of the last calculation.
    const TadvLoanCompare& Results() const { return engine_; }

    std::string ClipboardText() override;
    void OnPrint(TReport& report) override;
    ReportPageSetup PageSetup() const override;

    const TCalculatorRec* FileRec() const override { return &LoanCompareCalcRec; }
    [[noreturn]] void RefuseFile(const std::string& why) override;

    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // Every field of the other window's record, captions too; this window
    // keeps its own narrative.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    struct CompareRow {
        std::string Label;
        std::string Report1, Report2; // each loan's value on the report
        std::string Clipboard;        // the whole clipboard line
    };
    std::vector<CompareRow> CompareRows() const;

    TadvLoanCompare engine_;
};

} // namespace kelro
