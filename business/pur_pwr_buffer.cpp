#include "business/pur_pwr_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "business/cpi_rates.h"
#include "engine/business/business_records.h"
#include "engine/core/binary_io.h"
#include "engine/core/globals.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr size_t kRecordBytes = 1312;
// A version 1.0 file keeps one 24-byte row per year of its span, the rate
// as an extended real at row byte 8.
constexpr size_t kVersion10RowBytes = 24;

// A rate as the clipboard and the report show it: one decimal, nothing for
// a year without a rate.
std::string RateText(double rate) { return std::isnan(rate) ? std::string() : Format("%.1f", {rate}); }

int ThisYear()
{
    int d = 0, m = 0, y = 0;
    StDateToDMY(Today(), d, m, y);
    return y;
}

} // namespace

TbufPurPwr::TbufPurPwr() : TCalcBuffer(PurPwrTitle)
{
    InitInputs();
    InitOptions();
    LoadBuiltInRates();
}

void TbufPurPwr::LoadBuiltInRates()
{
    Rates.assign(TableYears, TInflationRec{});
    for (int i = 0; i < TableYears; ++i) {
        const int year = FirstTableYear + i;
        Rates[i].Year = year;
        // A year without a published figure has no rate until one is typed.
        Rates[i].Rate = year >= FirstCpiYear && year <= LastCpiYear
                            ? static_cast<double>(CpiRates[static_cast<size_t>(year - FirstCpiYear)])
                            : std::numeric_limits<double>::quiet_NaN();
    }
}

TInflationRec* TbufPurPwr::GetRow(int index)
{
    if (index < 0 || index >= static_cast<int>(Rates.size()))
        return nullptr;
    return &Rates[index];
}

int TbufPurPwr::FindYear(int year) const
{
    for (size_t i = 0; i < Rates.size(); ++i)
        if (Rates[i].Year == year)
            return static_cast<int>(i);
    return -1;
}

std::span<const TInflationRec> TbufPurPwr::SpanRows(int firstIndex) const
{
    const int64_t years = int64_t{Rec.oedLastYear} - Rec.oedFirstYear + 1;
    if (firstIndex < 0 || firstIndex >= static_cast<int>(Rates.size()) || years <= 0)
        return {};
    const size_t count = static_cast<size_t>(std::min<int64_t>(years, static_cast<int64_t>(Rates.size()) - firstIndex));
    return std::span<const TInflationRec>(Rates).subspan(static_cast<size_t>(firstIndex), count);
}

TTransferList TbufPurPwr::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lFirstYear", Rec.lFirstYear).Label("lLastYear", Rec.lLastYear);
    l.Label("lEqualValue", Rec.lEqualValue).Label("lActualValue", Rec.lActualValue);
    l.Double("oedPV", Rec.oedPV).LongInt("oedFirstYear", Rec.oedFirstYear).LongInt("oedLastYear", Rec.oedLastYear);
    l.Double("oedEqualValue", Rec.oedEqualValue).Double("oedActualValue", Rec.oedActualValue);
    return l;
}

TTransferList TbufPurPwr::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultFirstYear", Local.lDefaultFirstYear).Label("lDefaultLastYear", Local.lDefaultLastYear);
    l.Integer("oedDefaultFirstYear", Local.oedDefaultFirstYear).StoredUnder(Local.lDefaultFirstYear);
    l.Integer("oedDefaultLastYear", Local.oedDefaultLastYear).StoredUnder(Local.lDefaultLastYear);
    return l;
}

void TbufPurPwr::InitInputs()
{
    Rec = Record{};
    Rec.lPV = "&Initial Amount:";
    Rec.lFirstYear = "&First Year (yyyy):";
    Rec.lLastYear = "Last Ye&ar (yyyy):";
    Rec.lEqualValue = "&Value Equal to Initial Amount:";
    Rec.lActualValue = "&Actual Value of Initial Amount:";
    // Forty-eight years on from today reaches past the table (and the last
    // year field's range) from 2012 on; the span stops at the table's end.
    const int year = ThisYear();
    Rec.oedFirstYear = std::min(year, LastTableYear - 1);
    Rec.oedLastYear = std::min(year + 48, LastTableYear);
}

void TbufPurPwr::InitOptions()
{
    Open = TOpenChoice{};
    Local = LocalDefaults{};
    Local.lDefaultFirstYear = "Default First Year:";
    Local.lDefaultLastYear = "Default Last Year:";
}

bool TbufPurPwr::HasEveryRate(int firstIndex) const
{
    const std::span<const TInflationRec> rows = SpanRows(firstIndex);
    return std::none_of(rows.begin(), rows.end(), [](const TInflationRec& r) { return std::isnan(r.Rate); });
}

void TbufPurPwr::Calculate(int firstIndex)
{
    const std::span<const TInflationRec> rows = SpanRows(firstIndex);
    // A year without a rate is refused, never taken as 0 %: name the years.
    std::vector<int> missing;
    for (const TInflationRec& row : rows)
        if (std::isnan(row.Rate))
            missing.push_back(row.Year);
    if (!missing.empty()) {
        const std::string years = missing.size() == 1 ? std::to_string(missing.front())
                                  : missing.back() - missing.front() + 1 == static_cast<int>(missing.size())
                                      ? std::to_string(missing.front()) + " to " + std::to_string(missing.back())
                                      : std::to_string(missing.front()) + " and " +
                                            std::to_string(missing.size() - 1) + " more years";
        RaiseBusinessError(609, {years, LastCpiYear});
    }
    power_.Calculate(std::vector<TInflationRec>(rows.begin(), rows.end()), Rec.oedPV);
    Rec.oedEqualValue = power_.InflatedValue;
    Rec.oedActualValue = power_.PurchasingPower;
}

void TbufPurPwr::Calculate()
{
    if (Rec.oedFirstYear < FirstTableYear)
        RaiseBusinessError(603);
    Calculate(FindYear(Rec.oedFirstYear));
}

void TbufPurPwr::ClearResults()
{
    Rec.oedEqualValue = 0;
    Rec.oedActualValue = 0;
}

void TbufPurPwr::ApplyLocalDefaults()
{
    Rec.oedFirstYear = Local.oedDefaultFirstYear;
    Rec.oedLastYear = Local.oedDefaultLastYear;
}

void TbufPurPwr::ApplyGlobalDefaults() { Rec.oedPV = SettingsStore().LoanAmount(); }

void TbufPurPwr::CopyInputsFrom(TCalcBuffer& source) { MainRecord().SetImage(source.MainRecord().Image()); }

// ---- clipboard and report ------------------------------------------------------

std::string TbufPurPwr::ClipboardText()
{
    std::string text = ClipboardHeader();
    text += Format("%-33s %16.2m\r\n", {Caption(Rec.lPV), Rec.oedPV});
    text += Format("%-33s %16d\r\n", {Caption(Rec.lFirstYear), Rec.oedFirstYear});
    text += Format("%-33s %16d\r\n\r\n", {Caption(Rec.lLastYear), Rec.oedLastYear});
    text += Format("%-33s %16s\r\n", {"Year", "CPI (%)"});
    for (const TInflationRec& row : SpanRows(FindYear(Rec.oedFirstYear)))
        text += Format("%-33d %16s\r\n", {row.Year, RateText(row.Rate)});
    text += Format("\r\n%-33s %16.2m\r\n", {Caption(Rec.lEqualValue), Rec.oedEqualValue});
    text += Format("%-33s %16.2m\r\n", {Caption(Rec.lActualValue), Rec.oedActualValue});
    return text;
}

void TbufPurPwr::OnPrint(TReport& report)
{
    const double w = TabWidthForFontSize(report.Font().Size);
    report.ClearTabs();
    report.SetTab(4.25 - w, TabJustify::Left, w, 2);
    report.SetTab(4.25, TabJustify::Right, w, 2);
    report.SetYPos(1.0);
    report.SetBold(true);
    report.PrintCenter(Title(), 4.25);
    report.NewLine();
    report.NewLine();
    report.SetBold(false);
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lPV), Rec.oedPV}));
    report.PrintLn(Format("\t%-24s\t%16d", {Caption(Rec.lFirstYear), Rec.oedFirstYear}));
    report.PrintLn(Format("\t%-24s\t%16d", {Caption(Rec.lLastYear), Rec.oedLastYear}));
    report.NewLine();
    report.NewLine();
    PrintRateTable(report, FindYear(Rec.oedFirstYear));
    report.NewLine();
    report.NewLine();
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lEqualValue), Rec.oedEqualValue}));
    report.PrintLn(Format("\t%-24s\t%16.2m", {Caption(Rec.lActualValue), Rec.oedActualValue}));
    report.PrintLn(Format("\t%-24s\t%16d", {"Years:", int64_t{Rec.oedLastYear} - Rec.oedFirstYear + 1}));
}

// The years in up to three groups of year/rate columns side by side, as
// many groups as it takes to keep the table on the page where it can. Year
// Y stands in group (Y - 1960) mod groups, so a line always holds the same
// years whatever the first year.
void TbufPurPwr::PrintRateTable(TReport& report, int firstIndex) const
{
    const std::span<const TInflationRec> rows = SpanRows(firstIndex);
    const int years = static_cast<int>(rows.size());
    const int lines = report.LinesLeft() - 8;
    const double perLine = lines > 0 ? static_cast<double>(years) / lines : years;
    const int groups = perLine <= 1 ? 1 : std::min(3, static_cast<int>(std::ceil(perLine)));
    const double start = groups == 1   ? 3.36
                         : groups == 2 ? 1.9
                                       : (report.PageWidth() - 0.2 - 1.6 * groups) / (groups + 1);
    const auto groupX = [&](int g) { return start + g * (start + 1.6); };
    const auto yearThenRate = [&](int g, const std::string& year, const std::string& rate) {
        report.SetXPos(groupX(g));
        report.Print(year);
        report.SetXPos(report.XPos() + 0.15);
        report.Print(rate);
    };
    const auto headings = [&] {
        report.SetBold(true);
        for (int g = 0; g < groups; ++g)
            yearThenRate(g, Format("%5s", {"Year"}), Format("%7s", {"Rate"}));
        report.SetBold(false);
        report.NewLine();
    };

    headings();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int group = (rows[i].Year - FirstTableYear) % groups;
        yearThenRate(group, Format("%5d", {rows[i].Year}), Format("%7s", {RateText(rows[i].Rate)}));
        if (group == groups - 1)
            report.NewLine();
        if (report.LinesLeft() <= 3 && i + 1 < rows.size()) {
            report.NewPage();
            for (int n = 0; n < 6; ++n)
                report.NewLine();
            headings();
        }
    }
    if (!rows.empty() && (rows.back().Year - FirstTableYear) % groups != groups - 1)
        report.NewLine();
}

// ---- files ----------------------------------------------------------------------

void TbufPurPwr::RefuseFile(const std::string&) { RaiseBusinessError(601); }

void TbufPurPwr::SaveToFile(const std::string& path)
{
    ByteWriter w;
    w.Bytes(MainRecord().Image());
    for (const TInflationRec& row : Rates)
        WriteInflationRec(w, row);
    WriteFileAtomically(path, WithHeader(PurPowerCalcRec, w.Data()));
}

void TbufPurPwr::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || header->Signature != PurPowerCalcRec.Signature || header->Major != 1)
        RefuseFile("the file is of another type");
    const std::span<const uint8_t> body = std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size);
    try {
        if (header->Minor == 0)
            ReadVersion10(body);
        else if (header->Minor == PurPowerCalcRec.Minor)
            ReadCurrent(body);
        else
            RefuseFile("the file is of another version");
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }
    // A span reaching a year without a rate is not calculated: the results
    // stay as the file holds them.
    if (const int first = FindYear(Rec.oedFirstYear); first >= 0 && HasEveryRate(first))
        Calculate(first);
}

void TbufPurPwr::ReadCurrent(std::span<const uint8_t> body)
{
    if (body.size() != kRecordBytes + TableYears * InflationRecSize)
        throw EBinaryFormat("the file's size is not that of its version");
    ByteReader in(body);
    const std::span<const uint8_t> image = in.Bytes(kRecordBytes);
    std::vector<TInflationRec> rates;
    rates.reserve(TableYears);
    for (int i = 0; i < TableYears; ++i) {
        rates.push_back(ReadInflationRec(in));
        // Every lookup takes a row's index for year - 1960.
        if (rates.back().Year != FirstTableYear + i)
            throw EBinaryFormat("the table's years are not 1960 to 2059 in order");
    }
    MainRecord().SetImage(image);
    Rates = std::move(rates);
}

void TbufPurPwr::ReadVersion10(std::span<const uint8_t> body)
{
    ByteReader in(body);
    in.Seek(1288);
    const int32_t first = in.I32();
    const int32_t last = in.I32();
    const int64_t years = std::max<int64_t>(0, int64_t{last} - first + 1);
    if (body.size() < kRecordBytes ||
        static_cast<uint64_t>(body.size() - kRecordBytes) != static_cast<uint64_t>(years) * kVersion10RowBytes)
        throw EBinaryFormat("the file's size does not match its years");
    std::vector<double> fileRates(static_cast<size_t>(years));
    for (int64_t i = 0; i < years; ++i) {
        in.Seek(kRecordBytes + static_cast<size_t>(i) * kVersion10RowBytes + 8);
        fileRates[static_cast<size_t>(i)] = static_cast<double>(in.FiniteExtended());
        if (!std::isfinite(fileRates[static_cast<size_t>(i)]))
            throw EBinaryFormat("a rate is out of range");
    }
    // Only the years and the rates of the span are taken; the amount and the
    // labels on screen stay.
    for (TInflationRec& row : Rates)
        row.Rate = 0;
    const int start = FindYear(first);
    if (start >= 0)
        for (size_t i = 0; i < fileRates.size() && start + i < Rates.size(); ++i)
            Rates[start + i].Rate = fileRates[i];
    Rec.oedFirstYear = first;
    Rec.oedLastYear = last;
}

} // namespace kelro
