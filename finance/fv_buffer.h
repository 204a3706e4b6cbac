#pragma once
// Buffer of the future value schedule calculator: an initial balance and a
// regular deposit grow period by period at rates that may change; each
// period shows the interest, the running totals, the tax on each calendar
// year's interest, the purchasing power lost to inflation and the net
// future value. Case file .fv.
#include <cstdint>
#include <string>

#include "engine/dates/date_math.h"
#include "engine/schedules/finance_schd.h"
#include "finance/schedule_rows_buffer.h"

namespace kelro {

inline constexpr const char* FVSchdTitle = "Future Value Schedule";

class TbufFV : public TScheduleRowsBuffer<TFVScheduleRow, TschFV> {
public:
    static constexpr size_t StartingDayCapacity = 15;

    struct Record {
        std::string lPV, lNumPmts, lRate, lDeposit, lStartingDate, lStartingDay, lPYR, lCmpPYR, lRateBasis,
            lPmtMthd, lMarginalTaxRate, lInflationRate, lFV, lPrincipal, lGain, lTaxesPaid, lInflationLoss, lRealFV,
            lEndingDate, lTerm;
        double oedPV = 0;
        int16_t oedNumPmts = 0;
        float oedRate = 0;
        double oedDeposit = 0;
        TStDate oedStartingDate = BadDate;
        std::string oedStartingDay;
        TComboSlot cbxPYR;       // frequency code = index + 1
        TComboSlot cbxCmpPYR;    // compounding code = index
        TComboSlot cbxRateBasis; // rate-basis code = index
        TComboSlot cbxPmtMthd;   // 1: deposits earn interest in their own period
        float oedMarginalTaxRate = 0;
        float oedInflationRate = 0;
        double oedFV = 0;
        double oedPrincipal = 0;
        double oedGain = 0;
        double oedTaxesPaid = 0;
        double oedInflationLoss = 0;
        double oedRealFV = 0;
        TStDate oedEndingDate = BadDate;
        float oedTerm = 0;
    } Rec;

    struct Options {
        std::string lDefaultRate, lDefaultMarginalTaxRate, lDefaultInflationRate, lDefaultPYR, lDefaultCmpPYR,
            lDefaultPmtMthd, lDefaultRateBasis, lDefaultStartingDate;
        float oedDefaultRate = 0, oedDefaultMarginalTaxRate = 0, oedDefaultInflationRate = 0;
        TComboSlot cbxDefaultPYR, cbxDefaultCmpPYR, cbxDefaultPmtMthd, cbxDefaultRateBasis, cbxDefaultStartingDate;
    } Opt;

    TbufFV();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    // The local defaults, and a starting date by "Use for Starting Date?":
    // today, the first of this month or the first of the next month.
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

    void ClearTotals() override;

    // The weekday of the starting date, "Bad Date" for none.
    std::string WeekdayOf(TStDate date) const;

    TStDate StartDate() const override { return Rec.oedStartingDate; }
    int FrequencyCode() const override { return Rec.cbxPYR.ItemIndex + 1; }
    int RateBasisIndex() const override { return Rec.cbxRateBasis.ItemIndex; }
    double RegularAmount() const override { return Rec.oedDeposit; }
    double AnnualRate() const override;

    std::string ClipboardText() override;
    std::string ScheduleClipboardText() override;

    const TCalculatorRec* FileRec() const override { return &FVCalcRec; }
    std::string FileFilter() const override { return "FV Calculator (*.fv)"; }
    void SaveToFile(const std::string& path) override;
    // The whole file is checked (header, every field, whole rows) before
    // anything changes; a file that fails raises finance error 412.
    void LoadFromFile(const std::string& path) override;

protected:
    void OnPrintSummary(TReport& report) override;
    void OnPrintSchedule(TReport& report) override;
    const TScheduleLayout<TFVScheduleRow>& Layout() const override;
    // Raises 530 for Total Periods of 1 or less, 531 when the present value
    // and the deposit are both below a cent, 509 for a rate below 0.01
    // (cash-flow errors).
    void SetEngineInputs() override;
    void TakeTotals() override;
    // The opening row and one period.
    int MinimumRows() const override { return 2; }

private:
    // The fields of the .fv file after its header: 125 bytes, then the rows
    // to the end of the file.
    static TCaseLayout CaseLayout(Record& r);
    std::string Summary(bool scheduleEnd) const;
    void PrintPageHeader(TReport& report) const;

    mutable TcalcDateMath dates_;
};

} // namespace kelro
