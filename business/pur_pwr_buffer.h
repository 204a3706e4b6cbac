#pragma once
// Buffer of the purchasing power calculator: an amount carried over a span
// of calendar years with one inflation rate a year, from a table of the
// years 1960 to 2059 that holds the published US consumer price index
// changes (business/cpi_rates.h). It gives the amount at the end that is
// worth the initial amount, and what the initial amount is worth at the end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/business/business_equations.h"
#include "shell/calc_buffer.h"

namespace kelro {

inline constexpr const char* PurPwrTitle = "Purchasing Power Calculator";

class TbufPurPwr : public TCalcBuffer {
public:
    static constexpr int FirstTableYear = 1960;
    static constexpr int TableYears = 100;
    static constexpr int LastTableYear = FirstTableYear + TableYears - 1;

    // The 1312-byte transfer record.
    struct Record {
        std::string lPV, lFirstYear, lLastYear, lEqualValue, lActualValue;
        double oedPV = 0;
        int32_t oedFirstYear = 0;
        int32_t oedLastYear = 0;
        double oedEqualValue = 0;  // the amount at the end worth the initial amount
        double oedActualValue = 0; // the initial amount's worth at the end
    } Rec;

    // The local default years of the Options page.
    struct LocalDefaults {
        std::string lDefaultFirstYear, lDefaultLastYear;
        int16_t oedDefaultFirstYear = 0;
        int16_t oedDefaultLastYear = 0;
    } Local;

    // The rate table: the years 1960 to 2059 in order, row index = year -
    // 1960; rates in percent, not a number for a year without a rate.
    std::vector<TInflationRec> Rates;

    TbufPurPwr();

    // The built-in rates: the published CPI changes; the years after them
    // have no rate.
    void LoadBuiltInRates();
    // The row at a zero-based index, or nullptr.
    TInflationRec* GetRow(int index);
    // The index of the year's row, or -1.
    int FindYear(int year) const;
    // The rows of the years first to last that the table holds: the rows
    // the calculation, the clipboard and the report use.
    std::span<const TInflationRec> SpanRows(int firstIndex) const;

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    // Built-in labels, an amount of 0, this year and 48 years on (never
    // past the table's last year).
    void InitInputs() override;
    void InitOptions() override;

    // Both values over the years first to last from the table row
    // firstIndex on. Raises 609, naming them, when years of the span have
    // no rate; the results are then unchanged.
    void Calculate(int firstIndex);
    // True when every year of the span from firstIndex has a rate.
    bool HasEveryRate(int firstIndex) const;
    // The same from the first year's row. Raises 603 when the first year is
    // before 1960.
    void Calculate() override;
    void ClearResults() override;
    std::string ClipboardText() override;
    void OnPrint(TReport& report) override;

    // The first year and last year of the local defaults.
    void ApplyLocalDefaults() override;
    // The global default loan amount becomes the initial amount.
    void ApplyGlobalDefaults() override;

    const TCalculatorRec* FileRec() const override { return &PurPowerCalcRec; }
    std::string FileFilter() const override { return "Purchase Power (*.pwr)"; }
    bool KeepsLastFile() const override { return true; }
    // Header, the record and the 100 table rows.
    void SaveToFile(const std::string& path) override;
    // Version 1.1: the record and the 100 rows, whose years must be 1960 to
    // 2059 in order. Version 1.0: only its years and the rates of its span
    // are taken; the other rates become 0. The whole file is checked first
    // (size, years, finite numbers); a file that fails raises 601 and
    // changes nothing. Then Calculate when the table holds the first year
    // and every year of the span has a rate.
    void LoadFromFile(const std::string& path) override;
    [[noreturn]] void RefuseFile(const std::string& why) override;
    // Another window's whole record; the rate table stays.
    void CopyInputsFrom(TCalcBuffer& source) override;

private:
    void PrintRateTable(TReport& report, int firstIndex) const;
    void ReadCurrent(std::span<const uint8_t> body);
    void ReadVersion10(std::span<const uint8_t> body);

    TequPurPower power_;
};

} // namespace kelro
