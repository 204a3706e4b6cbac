#pragma once
// Buffer of the present value of a series calculator: equal periodic cash
// flows discounted to the starting date, period by period, with running
// totals; single periods' amounts can be edited and the schedule recomputed
// from the edited rows. Case file .pvs.
#include <cstdint>
#include <string>

#include "engine/schedules/finance_schd.h"
#include "finance/schedule_rows_buffer.h"

namespace kelro {

inline constexpr const char* PVSeriesTitle = "Present Value of a Series";

class TbufPVSeries : public TScheduleRowsBuffer<TPVScheduleRow, TschPV> {
public:
    struct Record {
        std::string lCashFlowAmount, lStartDate, lNumPmts, lRate, lPYR, lCmpPYR, lRateBasis, lPV, lTotCF,
            lTotalYears;
        double oedCashFlowAmount = 0;
        TStDate oedStartDate = BadDate;
        int16_t oedNumPmts = 0;
        float oedRate = 0;
        TComboSlot cbxPYR;       // frequency code = index + 1
        TComboSlot cbxCmpPYR;    // compounding code = index
        TComboSlot cbxRateBasis; // rate-basis code = index
        double oedPV = 0;
        double oedTotCF = 0;
        float oedTotalYears = 0;
    } Rec;

    struct Options {
        std::string lDefaultCmpPYR, lDefaultPYR, lDefaultRate;
        TComboSlot cbxDefaultCmpPYR, cbxDefaultPYR;
        float oedDefaultRate = 0;
    } Opt;

    TbufPVSeries();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;
    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
    // Amount, periods, rate, results, frequency, compounding and starting
    // date; not the rate basis nor the total of the cash flows.
    void CopyInputsFrom(TCalcBuffer& source) override;

    void ClearTotals() override;

    TStDate StartDate() const override { return Rec.oedStartDate; }
    int FrequencyCode() const override { return Rec.cbxPYR.ItemIndex + 1; }
    int RateBasisIndex() const override { return Rec.cbxRateBasis.ItemIndex; }
    double RegularAmount() const override { return Rec.oedCashFlowAmount; }
    double AnnualRate() const override;

    std::string ClipboardText() override;
    std::string ScheduleClipboardText() override;

    const TCalculatorRec* FileRec() const override { return &PVSeriesCalcRec; }
    // A schedule whose row count disagrees with Total Periods (the field was
    // changed after the last calculation) is calculated afresh first, so the
    // file holds Total Periods + 1 rows; when that calculation fails
    // nothing is written. Without a schedule the file holds the inputs
    // alone.
    void SaveToFile(const std::string& path) override;
    // The whole file is checked (header, counts, every field and row) before
    // anything changes; a file that fails raises finance error 412. The rate
    // basis is not in the file and keeps its value; the total of the cash
    // flows comes from the last row.
    void LoadFromFile(const std::string& path) override;

protected:
    void OnPrintSummary(TReport& report) override;
    void OnPrintSchedule(TReport& report) override;
    const TScheduleLayout<TPVScheduleRow>& Layout() const override;
    // Raises 507 for no periods, 510 for an amount of 0, 509 for a rate
    // below 0.01 (cash-flow errors); a recalculation keeps the rows'
    // amounts and dates and takes the rate, frequency, compounding and
    // basis of the inputs.
    void SetEngineInputs() override;
    void TakeTotals() override;
    void RowForFile(TPVScheduleRow& row) const override;
    void RowFromFile(TPVScheduleRow& row) const override;

private:
    // The fields of the .pvs file after its header: 45 bytes, then Total
    // Periods + 1 rows, or none before any calculation.
    static TCaseLayout CaseLayout(Record& r);
    void PrintPageHeader(TReport& report) const;
    TCentredLine RateLine() const;
};

} // namespace kelro
