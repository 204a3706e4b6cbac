#include "business/depreciation_buffer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "business/date_text.h"
#include "engine/core/binary_io.h"
#include "engine/core/globals.h"
#include "engine/core/round_to.h"
#include "engine/depreciation/depreciation_errors.h"
#include "engine/depreciation/schedule_in_cents.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr const char* kScheduleHeading = "Depreciation Sc&hedule";
constexpr double kCentre = 4.25;
// A column group: year, depreciation and adjusted basis in 3.5 inches.
constexpr double kGroupWidth = 3.5;
constexpr double kColumnGap = 0.15;

} // namespace

// ---- TDepreciationBuffer -----------------------------------------------------------

void TDepreciationBuffer::EmptySchedule() { schedule_.clear(); }

Currency TDepreciationBuffer::DepreciationMoney(double value)
{
    // Currency holds about 9.2e14; the engine cannot take more.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e14)
        RaiseDepreciationError(312);
    return Currency::FromDouble(value);
}

void TDepreciationBuffer::RefuseFile(const std::string&) { RaiseDepreciationError(309); }

namespace {

// A numeric input's value as its field shows it (a single as the decimal
// typed); false for a slot of another kind.
bool SlotValue(const TTransferSlot& slot, double& value)
{
    switch (slot.Kind) {
    case SlotKind::Double: value = *static_cast<const double*>(slot.Field); return true;
    case SlotKind::Single: value = WidenSingle(*static_cast<const float*>(slot.Field)); return true;
    case SlotKind::Integer: value = *static_cast<const int16_t*>(slot.Field); return true;
    default: return false;
    }
}

// Outside the range, or not a number at all.
bool Outside(const TInputRange& range, double value) { return !(value >= range.Low && value <= range.High); }

} // namespace

void TDepreciationBuffer::CheckInputRanges(const TTransferList& record) const
{
    for (const TInputRange& range : InputRanges()) {
        const TTransferSlot* slot = record.Find(range.Control);
        double value = 0;
        if (slot && SlotValue(*slot, value) && Outside(range, value))
            RaiseDepreciationError(309);
    }
}

void TDepreciationBuffer::ReadKeepingRanges(const TTransferList& record, const std::function<void()>& read)
{
    // A stored value the field would refuse when typed is passed over, as
    // the settings pass over a list choice that is not in the list: the
    // field keeps what it held.
    struct Kept {
        const TTransferSlot* Slot;
        const TInputRange* Range;
        std::array<unsigned char, 8> Was; // the field's bytes: a double, a single or an integer
    };
    const std::vector<TInputRange> ranges = InputRanges();
    std::vector<Kept> kept;
    for (const TInputRange& range : ranges) {
        const TTransferSlot* slot = record.Find(range.Control);
        double value = 0;
        if (!slot || !SlotValue(*slot, value))
            continue;
        Kept k{slot, &range, {}};
        std::memcpy(k.Was.data(), slot->Field, slot->ByteSize());
        kept.push_back(k);
    }
    read();
    for (const Kept& k : kept) {
        double value = 0;
        SlotValue(*k.Slot, value);
        if (Outside(*k.Range, value))
            std::memcpy(k.Slot->Field, k.Was.data(), k.Slot->ByteSize());
    }
}

void TDepreciationBuffer::LoadLast()
{
    ReadKeepingRanges(MainRecord(), [this] { TCalcBuffer::LoadLast(); });
}

void TDepreciationBuffer::ReadOptions()
{
    ReadKeepingRanges(OptionsRecord(), [this] { TCalcBuffer::ReadOptions(); });
}

ReportPageSetup TDepreciationBuffer::PageSetup() const
{
    ReportPageSetup setup;
    setup.MarginTop = 1.0;
    setup.MarginBottom = 1.0;
    return setup;
}

void TDepreciationBuffer::PrintSchedule()
{
    if (!Calculated())
        RaiseDepreciationError(303);
    Print();
}

std::string TDepreciationBuffer::ClipboardText()
{
    if (!Calculated())
        RaiseDepreciationError(303);
    std::string text = ClipboardHeader() + CalculatedInputRows().ClipboardText() + ClipboardAfterInputs();
    text += Caption(kScheduleHeading) + "\r\n\r\n";
    text += Format("%-10s %16s %16s\r\n\r\n", {"Year", "Depreciation", "Adjusted Basis"});
    for (const TDepreciationRow& row : schedule_)
        text += Format("%-10s %16.2m %16.2m\r\n", {row.YearLabel, row.Depreciation, row.BookValue});
    return text + ClipboardAfterTable();
}

void TDepreciationBuffer::PrintHeadings(TReport& report, int groups, const float gap) const
{
    report.SetBold(true);
    for (int j = 0; j < groups; ++j) {
        report.SetXPos(gap + (gap + kGroupWidth) * j);
        report.Print(Format("%5s", {"Year"}));
        report.SetXPos(report.XPos() + kColumnGap);
        report.Print(Format("%13s", {"Depreciation"}));
        report.SetXPos(report.XPos() + kColumnGap);
        report.Print(Format("%13s", {"Adjusted Basis"}));
    }
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
}

void TDepreciationBuffer::OnPrint(TReport& report)
{
    if (!Calculated())
        RaiseDepreciationError(303);
    PrintOpening(report, kCentre);
    for (const std::string& line : CalculatedInputRows().ReportLines())
        report.PrintLn(line);
    report.NewLine();
    report.NewLine();

    const int groups = GroupsFor(schedule_.size());
    const double width = report.PageWidth() - report.Setup().MarginLeft - report.Setup().MarginRight;
    const float gap = static_cast<float>((width - 0.2 - kGroupWidth * groups) / (groups + 1));
    report.SetBold(true);
    report.PrintCenter(Caption(kScheduleHeading), kCentre);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    PrintHeadings(report, groups, gap);

    int lines = 0;
    for (size_t i = 0; i < schedule_.size(); i += static_cast<size_t>(groups)) {
        // A new page after 37 lines, or sooner when the inputs above left
        // less room on the first page.
        if (lines == LinesPerPage || report.YPos() > report.LastLineY() + 1e-9) {
            report.NewPage();
            PrintHeadings(report, groups, gap);
            lines = 0;
        }
        for (int j = 0; j < groups && i + static_cast<size_t>(j) < schedule_.size(); ++j) {
            const TDepreciationRow& row = schedule_[i + static_cast<size_t>(j)];
            report.SetXPos(gap + (gap + kGroupWidth) * j);
            report.Print(Format("%5s", {row.YearLabel}));
            report.SetXPos(report.XPos() + kColumnGap);
            report.Print(Format("%13.2m", {row.Depreciation}));
            report.SetXPos(report.XPos() + kColumnGap);
            report.Print(Format("%13.2m", {row.BookValue}));
        }
        report.NewLine();
        ++lines;
    }
    PrintAfterTable(report);
}

// ---- TBookDepreciationBuffer ---------------------------------------------------------

TBookDepreciationBuffer::TBookDepreciationBuffer(const TBookDepreciationKind& kind)
    : TDepreciationBuffer(kind.Title), kind_(kind)
{
    InitInputs();
    InitOptions();
}

TTransferList TBookDepreciationBuffer::RecordOf(TBookDepreciationRecord& r) const
{
    TTransferList l;
    const auto asset = [&] {
        l.Label("lAsset", r.lAsset);
        if (!kind_.AssetLast)
            return;
        l.String("oedAsset", r.oedAsset, kind_.AssetLength).StoredAs(kind_.AssetCaption);
    };
    const auto headings = [&] {
        l.Label("lYear1", r.lYear1).Label("lAmount1", r.lAmount1).Label("lBasis1", r.lBasis1);
        l.Label("lYear2", r.lYear2).Label("lAmount2", r.lAmount2).Label("lBasis2", r.lBasis2);
    };
    // Stored under the built-in captions: captions loaded from a case file
    // never rename the registry values.
    const auto inputs = [&] {
        l.Double("oedBookValue", r.oedBookValue).StoredAs(kind_.BookValueCaption);
        l.Double("oedSalvageValue", r.oedSalvageValue).StoredAs(kind_.SalvageCaption);
        l.Single("oedRecoveryPeriod", r.oedRecoveryPeriod).StoredAs(kind_.RecoveryCaption);
        l.Integer(kind_.PercentControl, r.oedPercent).StoredAs(kind_.PercentCaption);
        l.Date("oedDateInService", r.oedDateInService).StoredAs(kind_.DateCaption);
    };
    if (kind_.AssetLast) {
        // Declining balance: the five input captions, the inputs, the
        // headings, then the asset.
        l.Label("lBookValue", r.lBookValue).Label("lSalvageValue", r.lSalvageValue);
        l.Label("lRecoveryPeriod", r.lRecoveryPeriod).Label(kind_.PercentLabelControl, r.lPercent);
        l.Label("lDateInService", r.lDateInService);
        inputs();
        headings();
        asset();
    } else {
        asset();
        l.Label("lBookValue", r.lBookValue).Label("lSalvageValue", r.lSalvageValue);
        l.Label("lRecoveryPeriod", r.lRecoveryPeriod).Label(kind_.PercentLabelControl, r.lPercent);
        l.Label("lDateInService", r.lDateInService);
        headings();
        l.String("oedAsset", r.oedAsset, kind_.AssetLength).StoredAs(kind_.AssetCaption);
        inputs();
    }
    return l;
}

TTransferList TBookDepreciationBuffer::MainRecord() { return RecordOf(Rec); }

TTransferList TBookDepreciationBuffer::OptionsRecord()
{
    TTransferList l;
    l.Label(kind_.DefaultPercentLabelControl, Opt.lDefaultPercent);
    l.Integer(kind_.DefaultPercentControl, Opt.oedDefaultPercent).StoredAs(kind_.PercentCaption);
    AddOpenChoice(l);
    return l;
}

void TBookDepreciationBuffer::InitInputs()
{
    Rec.lAsset = kind_.AssetCaption;
    Rec.lBookValue = kind_.BookValueCaption;
    Rec.lSalvageValue = kind_.SalvageCaption;
    Rec.lRecoveryPeriod = kind_.RecoveryCaption;
    Rec.lPercent = kind_.PercentCaption;
    Rec.lDateInService = kind_.DateCaption;
    Rec.lYear1 = Rec.lYear2 = "Year";
    Rec.lAmount1 = Rec.lAmount2 = "Depreciation";
    Rec.lBasis1 = Rec.lBasis2 = "Adjusted Basis";
    Rec.oedAsset = kind_.BuiltInAsset;
    Rec.oedBookValue = 0;
    Rec.oedSalvageValue = 0;
    Rec.oedRecoveryPeriod = 0;
    Rec.oedPercent = 0;
    Rec.oedDateInService = Today();
}

void TBookDepreciationBuffer::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultPercent = kind_.PercentCaption;
    Opt.oedDefaultPercent = 0;
}

void TBookDepreciationBuffer::Calculate()
{
    TDepreciationRows rows;
    RunEngine(Rec, rows);
    // Shown, copied and printed as money: the cents of each year add up.
    const int shownPercent = kind_.PercentIsBusinessUse ? Rec.oedPercent : 100;
    KeepSchedule(ScheduleInCents(rows, DepreciationMoney(Rec.oedBookValue).ToExtended(), shownPercent));
    calculated_ = Rec;
}

void TBookDepreciationBuffer::ApplyLocalDefaults() { Rec.oedPercent = Opt.oedDefaultPercent; }

void TBookDepreciationBuffer::SaveToFile(const std::string& path)
{
    if (kind_.SaveNeedsSchedule && !Calculated())
        RaiseDepreciationError(303);
    TDepreciationBuffer::SaveToFile(path);
}

void TBookDepreciationBuffer::LoadFromFile(const std::string& path)
{
    TBookDepreciationRecord r = Rec;
    LoadRecordFile(path, *kind_.File, RecordOf(r), [this](const std::string& why) { RefuseFile(why); });
    CheckInputRanges(RecordOf(r));
    Rec = std::move(r);
    EmptySchedule();
}

std::vector<TInputRange> TBookDepreciationBuffer::InputRanges() const
{
    return {{"oedBookValue", -MaxDepreciationMoney, MaxDepreciationMoney},
            {"oedSalvageValue", -MaxDepreciationMoney, MaxDepreciationMoney},
            {"oedRecoveryPeriod", -99.9, 99.9},
            {kind_.PercentControl, kind_.PercentLow, kind_.PercentHigh},
            {kind_.DefaultPercentControl, kind_.PercentLow, kind_.PercentHigh}};
}

TResultRows TBookDepreciationBuffer::CalculatedInputRows() const
{
    const TBookDepreciationRecord& r = calculated_;
    const std::string w = std::to_string(kind_.CaptionWidth);
    TResultRows rows;
    const auto line = [&](const std::string& label, const FormatArg& value, const char* directive,
                          int reportWidth = 24) {
        const std::string report = "\t%-" + std::to_string(reportWidth) + "s\t" + directive;
        const std::string clipboard = "%-" + w + "s " + directive + "\r\n";
        rows.Line(report, clipboard, {Caption(label), value});
    };
    line(r.lAsset, r.oedAsset, "%16s");
    line(r.lBookValue, r.oedBookValue, "%16.2m");
    line(r.lSalvageValue, r.oedSalvageValue, "%16.2m");
    line(r.lRecoveryPeriod, WidenSingle(r.oedRecoveryPeriod), "%16.2n");
    line(r.lPercent, static_cast<int>(r.oedPercent), "%16d");
    line(r.lDateInService, CaseDateText(r.oedDateInService), "%16s", kind_.DateCaptionWidth);
    return rows;
}

std::string TBookDepreciationBuffer::ClipboardAfterInputs() const
{
    std::string blank;
    for (int i = 0; i < kind_.BlankLinesAfterInputs; ++i)
        blank += "\r\n";
    return blank;
}

} // namespace kelro
