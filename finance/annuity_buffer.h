#pragma once
// Buffer of the annuity schedule calculator: how long a sum lasts when an
// amount that grows with inflation is taken out (or paid in) every period
// while the balance earns interest; the schedule runs until the balance is
// used up or 99 years have passed. Case file .aty.
#include <cstdint>
#include <string>

#include "engine/schedules/finance_schd.h"
#include "finance/schedule_rows_buffer.h"

namespace kelro {

inline constexpr const char* AnnuityTitle = "Annuity Schedule";

class TbufAnnuity : public TScheduleRowsBuffer<TAnnuityScheduleRow, TschAnnuity> {
public:
    struct Record {
        std::string lPV, lWithdrawal, lStartingDate, lRate, lPYR, lCmpPYR, lRateBasis, lPmtMthd, lInflationRate,
            lTaxRate, lTotalPI, lTotInt, lTotalAfterTaxWithdrawal, lNumPmts, lTerm, lEndingDate, lGrowingBalance;
        double oedPV = 0;
        double oedWithdrawal = 0; // negative for money taken out
        TStDate oedStartingDate = BadDate;
        float oedRate = 0;
        TComboSlot cbxPYR;       // frequency code = index + 1
        TComboSlot cbxCmpPYR;    // compounding code = index
        TComboSlot cbxRateBasis; // rate-basis code = index
        TComboSlot cbxPmtMthd;   // 0 arrears, 1 advance
        float oedInflationRate = 0;
        float oedTaxRate = 0;
        double oedTotalPI = 0; // net cash flow
        double oedTotInt = 0;
        double oedTotalAfterTaxWithdrawal = 0;
        double oedTotPmts = 0;
        float oedTerm = 0;
        TStDate oedEndingDate = BadDate;
    } Rec;

    struct Options {
        std::string lDefaultPmt, lDefaultCmpPYR, lDefaultPYR, lDefaultRate;
        TComboSlot cbxDefaultPmt, cbxDefaultCmpPYR, cbxDefaultPYR;
        float oedDefaultRate = 0;
    } Opt;

    TbufAnnuity();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

    void ClearTotals() override;

    TStDate StartDate() const override { return Rec.oedStartingDate; }
    int FrequencyCode() const override { return Rec.cbxPYR.ItemIndex + 1; }
    int RateBasisIndex() const override { return Rec.cbxRateBasis.ItemIndex; }
    double RegularAmount() const override { return Rec.oedWithdrawal; }
    double AnnualRate() const override;

    std::string ClipboardText() override;
    std::string ScheduleClipboardText() override;

    const TCalculatorRec* FileRec() const override { return &AnnuityCalcRec; }
    std::string FileFilter() const override { return "Annuity"; }
    void SaveToFile(const std::string& path) override;
    // The whole file is checked before anything changes (finance error 412
    // otherwise). The rate basis and tax rate are not in the file and keep
    // their values; the after-tax total comes from the last row.
    void LoadFromFile(const std::string& path) override;

protected:
    void OnPrintSummary(TReport& report) override;
    void OnPrintSchedule(TReport& report) override;
    const TScheduleLayout<TAnnuityScheduleRow>& Layout() const override;
    // The schedule runs until the balance is used up; the status label
    // tells why one did not. Raises 512 for a choice outside its list or a
    // bad date (cash-flow error).
    void SetEngineInputs() override;
    void TakeTotals() override;

private:
    // The fields of the .aty file after its header: 109 bytes, then the rows.
    static TCaseLayout CaseLayout(Record& r);
    void PrintPageHeader(TReport& report) const;
};

} // namespace kelro
