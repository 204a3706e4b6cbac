#include "shell/calc_buffer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "engine/core/globals.h"
#include "shell/case_file.h"
#include "shell/font_ex.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

template <typename T>
T& As(const TTransferSlot& slot)
{
    return *static_cast<T*>(slot.Field);
}

template <typename T>
void ReadInt(const TStRegIniEx& s, const QString& name, const TTransferSlot& slot)
{
    T& field = As<T>(slot);
    const int32_t v = s.ReadInteger(name, field);
    // A stored number outside the field's type is refused; the field keeps
    // its value.
    if (v >= std::numeric_limits<T>::lowest() && v <= std::numeric_limits<T>::max())
        field = static_cast<T>(v);
}

void WriteSlot(TStRegIniEx& s, const QString& name, const TTransferSlot& slot)
{
    switch (slot.Kind) {
    case SlotKind::Double: s.WriteFloat(name, As<double>(slot)); break;
    case SlotKind::Single: s.WriteFloat(name, As<float>(slot)); break;
    case SlotKind::Extended: s.WriteFloat(name, static_cast<double>(As<long double>(slot))); break;
    case SlotKind::Integer: s.WriteInteger(name, As<int16_t>(slot)); break;
    case SlotKind::LongInt: s.WriteInteger(name, As<int32_t>(slot)); break;
    case SlotKind::Word: s.WriteInteger(name, As<uint16_t>(slot)); break;
    case SlotKind::ShortInt: s.WriteInteger(name, As<int8_t>(slot)); break;
    case SlotKind::Date: s.WriteDate(name, As<TStDate>(slot)); break;
    case SlotKind::Combo: s.WriteInteger(name, As<TComboSlot>(slot).ItemIndex); break;
    case SlotKind::Check:
    case SlotKind::Radio:
    case SlotKind::YesNo: s.WriteBoolean(name, As<bool>(slot)); break;
    case SlotKind::String: s.WriteString(name, QString::fromStdString(As<std::string>(slot))); break;
    case SlotKind::Label:
    case SlotKind::Memo: break;
    }
}

void ReadSlot(const TStRegIniEx& s, const QString& name, const TTransferSlot& slot)
{
    switch (slot.Kind) {
    case SlotKind::Double: As<double>(slot) = s.ReadFloat(name, As<double>(slot)); break;
    case SlotKind::Single: {
        const double v = s.ReadFloat(name, As<float>(slot));
        if (std::fabs(v) <= std::numeric_limits<float>::max())
            As<float>(slot) = static_cast<float>(v);
        break;
    }
    case SlotKind::Extended:
        As<long double>(slot) = s.ReadFloat(name, static_cast<double>(As<long double>(slot)));
        break;
    case SlotKind::Integer: ReadInt<int16_t>(s, name, slot); break;
    case SlotKind::LongInt: ReadInt<int32_t>(s, name, slot); break;
    case SlotKind::Word: ReadInt<uint16_t>(s, name, slot); break;
    case SlotKind::ShortInt: ReadInt<int8_t>(s, name, slot); break;
    case SlotKind::Date: {
        const int32_t v = s.ReadDate(name, As<TStDate>(slot));
        if (v == BadDate || (v >= 0 && v <= DMYtoStDate(31, 12, MaxYear, 0)))
            As<TStDate>(slot) = v;
        break;
    }
    case SlotKind::Combo: {
        TComboSlot& c = As<TComboSlot>(slot);
        const int32_t v = s.ReadInteger(name, c.ItemIndex);
        if (v >= -1 && (c.Items.empty() || v < static_cast<int32_t>(c.Items.size()))) {
            if (c.Items.empty())
                c.ItemIndex = v;
            else
                c.Select(v);
        }
        break;
    }
    case SlotKind::Check:
    case SlotKind::Radio:
    case SlotKind::YesNo: As<bool>(slot) = s.ReadBoolean(name, As<bool>(slot)); break;
    case SlotKind::String: {
        std::string v = s.ReadString(name, QString::fromStdString(As<std::string>(slot))).toStdString();
        if (v.size() > slot.MaxLength)
            v = QString::fromStdString(v).left(static_cast<int>(slot.MaxLength)).toStdString();
        As<std::string>(slot) = v;
        break;
    }
    case SlotKind::Label:
    case SlotKind::Memo: break;
    }
}

struct OptionName {
    const char* Name;
    bool TOpenChoice::*Flag;
};
constexpr OptionName kOptionNames[] = {
    {"DefaultLast entered calculation", &TOpenChoice::rbLastCalc},
    {"DefaultDefaults", &TOpenChoice::rbDefaults},
    {"DefaultLocal", &TOpenChoice::rbLocal},
    {"DefaultGlobal", &TOpenChoice::rbGlobal},
    {"DefaultPublisher's", &TOpenChoice::rbPublisher},
};

} // namespace

// ---------------------------------------------------------------------------
// TResultRows

TResultRows::TResultRows(int captionWidth) : captionWidth_(captionWidth) {}

std::string TResultRows::CaptionFormat() const { return "%-" + std::to_string(captionWidth_) + "s"; }

TResultRows& TResultRows::Row(const std::string& label, const FormatArg& value, std::string_view valueFormat)
{
    return Row(label, value, valueFormat, valueFormat);
}

TResultRows& TResultRows::Row(const std::string& label, const FormatArg& value, std::string_view reportFormat,
                              std::string_view clipboardFormat)
{
    const std::string caption = TCalcBuffer::Caption(label);
    const std::string captionFormat = CaptionFormat();
    const std::string report = "\t" + captionFormat + "\t" + std::string(reportFormat);
    const std::string clipboard = captionFormat + " " + std::string(clipboardFormat) + "\r\n";
    return Line(report, clipboard, {caption, value});
}

TResultRows& TResultRows::Choice(const std::string& label, const TComboSlot& combo)
{
    return Row(label, combo.Selected(), "%s", "%16s");
}

TResultRows& TResultRows::Blank() { return Line("", "\r\n", {}); }

TResultRows& TResultRows::Line(std::string_view reportFormat, std::string_view clipboardFormat,
                               std::initializer_list<FormatArg> values)
{
    rows_.push_back({Format(reportFormat, values), Format(clipboardFormat, values)});
    return *this;
}

TResultRows& TResultRows::ReportLine(std::string_view format, std::initializer_list<FormatArg> values)
{
    rows_.push_back({Format(format, values), std::nullopt});
    return *this;
}

TResultRows& TResultRows::ClipboardLine(std::string_view format, std::initializer_list<FormatArg> values)
{
    rows_.push_back({std::nullopt, Format(format, values)});
    return *this;
}

std::vector<std::string> TResultRows::ReportLines() const
{
    std::vector<std::string> lines;
    for (const Texts& row : rows_)
        if (row.Report)
            lines.push_back(*row.Report);
    return lines;
}

std::string TResultRows::ClipboardText() const
{
    std::string text;
    for (const Texts& row : rows_)
        if (row.Clipboard)
            text += *row.Clipboard;
    return text;
}

// ---------------------------------------------------------------------------
// TCalcBuffer

TCalcBuffer::TCalcBuffer(std::string baseTitle) : baseTitle_(std::move(baseTitle)), title_(baseTitle_) {}

TCalcBuffer::~TCalcBuffer() = default;

std::string TCalcBuffer::CalculatorKey() const { return (ProductKey + "\\").toStdString() + baseTitle_; }

std::string TCalcBuffer::ClipboardHeader() const { return title_ + "\r\n\r\n"; }

std::string TCalcBuffer::ClipboardText() { return ClipboardHeader() + Rows().ClipboardText(); }

void TCalcBuffer::OnPrint(TReport& report)
{
    PrintOpening(report, ReportCentre(report));
    for (const std::string& line : ReportLines())
        report.PrintLn(line);
}

double TCalcBuffer::ReportCentre(const TReport&) const { return 4.25; }

std::string TCalcBuffer::Caption(const std::string& label) { return DeleteFirstChar('&', label); }

std::string TCalcBuffer::MoveAccelerator(const std::string& label, size_t position)
{
    std::string text = Caption(label);
    text.insert(std::min(position, text.size()), "&");
    return text;
}

void TCalcBuffer::AddOpenChoice(TTransferList& list)
{
    list.Radio("rbLocal", Open.rbLocal)
        .Radio("rbGlobal", Open.rbGlobal)
        .Radio("rbPublisher", Open.rbPublisher)
        .Radio("rbLastCalc", Open.rbLastCalc)
        .Radio("rbDefaults", Open.rbDefaults);
}

void SetOpeningTabs(TReport& report, double centre)
{
    const double w = TabWidthForFontSize(report.Font().Size);
    report.ClearTabs();
    report.SetTab(centre - w, TabJustify::Left, w, 2);
    report.SetTab(centre, TabJustify::Right, w, 2);
}

void TCalcBuffer::PrintOpening(TReport& report, double centre) const
{
    SetOpeningTabs(report, centre);
    report.SetYPos(1.5);
    report.SetBold(true);
    report.PrintCenter(title_, centre);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
}

void TCalcBuffer::Print()
{
    TStRegIniEx& store = SettingsStore();
    const TFontEx& font = PrinterFont();
    TReportJob job;
    job.Title = title_;
    job.PrinterName = store.SelectedPrinter().toStdString();
    job.PaperWidth = store.PaperWidth() > 0.0 ? store.PaperWidth() : 8.5;
    job.Setup = PageSetup();
    job.Font.Name = font.Name().toStdString();
    job.Font.Size = font.Size() > 0 ? font.Size() : 10;
    job.Font.Bold = font.bold();
    job.Font.Italic = font.italic();
    job.Font.Underline = font.underline();
    job.Font.StrikeOut = font.strikeOut();
    job.Delivery = Delivery();
    job.Body = [this](TReport& report) { OnPrint(report); };
    RunReport(job);
}

std::string TCalcBuffer::FileFilter() const
{
    const TCalculatorRec* rec = FileRec();
    if (!rec)
        return {};
    const std::string ext(rec->Ext);
    const std::string filter(rec->Filter);
    // A filter that already names its pattern stands as it is.
    if (filter.find('(') != std::string::npos)
        return filter;
    std::string kind = filter.empty() ? ext : filter;
    for (auto& c : kind)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return kind + " (*." + ext + ")";
}

void TCalcBuffer::SaveToFile(const std::string& path)
{
    const TCalculatorRec* rec = FileRec();
    if (!rec)
        throw std::logic_error(baseTitle_ + " keeps no case files");
    SaveRecordFile(path, *rec, MainRecord());
}

void TCalcBuffer::LoadFromFile(const std::string& path)
{
    const TCalculatorRec* rec = FileRec();
    if (!rec)
        throw std::logic_error(baseTitle_ + " keeps no case files");
    LoadRecordFile(path, *rec, MainRecord(), [this](const std::string& why) { RefuseFile(why); });
    // The file holds the record alone: schedules and other results of the
    // calculation before belong to other inputs.
    ClearResults();
}

void TCalcBuffer::RefuseFile(const std::string& why)
{
    throw ECaseFile("The file cannot be read: " + why + ".");
}

void TCalcBuffer::SaveLast()
{
    if (KeepsLastFile()) {
        if (const TCalculatorRec* rec = FileRec())
            SaveToFile(LastFilePath(*rec));
        return;
    }
    TStRegIniEx& store = SettingsStore();
    const TTransferList record = MainRecord();
    for (const TTransferSlot& slot : record.Slots()) {
        if (!slot.IsStored())
            continue;
        store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
        WriteSlot(store, QString::fromStdString(slot.StoredName()), slot);
    }
}

void TCalcBuffer::LoadLast()
{
    if (KeepsLastFile()) {
        if (const TCalculatorRec* rec = FileRec()) {
            const std::string path = LastFilePath(*rec);
            std::error_code error;
            if (std::filesystem::exists(path, error))
                LoadFromFile(path);
        }
        return;
    }
    TStRegIniEx& store = SettingsStore();
    const TTransferList record = MainRecord();
    for (const TTransferSlot& slot : record.Slots()) {
        if (!slot.IsStored())
            continue;
        store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
        ReadSlot(store, QString::fromStdString(slot.StoredName()), slot);
    }
}

void TCalcBuffer::RestoreLastResults()
{
    if (!KeepsLastFile())
        ClearResults();
}

void TCalcBuffer::RecalculateQuietly()
{
    try {
        Calculate();
    } catch (const std::exception&) {
        ClearResults();
    }
}

void TCalcBuffer::WriteOptions()
{
    TStRegIniEx& store = SettingsStore();
    const TTransferList record = OptionsRecord();
    for (const TTransferSlot& slot : record.Slots()) {
        if (!slot.IsStored())
            continue;
        store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
        WriteSlot(store, "Default" + QString::fromStdString(slot.StoredName()), slot);
    }
    for (const OptionName& o : kOptionNames) {
        store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
        store.WriteBoolean(o.Name, Open.*o.Flag);
    }
}

void TCalcBuffer::ReadOptions()
{
    TStRegIniEx& store = SettingsStore();
    const TTransferList record = OptionsRecord();
    store.SetCurSubKey(QString::fromStdString(CalculatorKey()));
    for (const TTransferSlot& slot : record.Slots())
        if (slot.IsStored())
            ReadSlot(store, "Default" + QString::fromStdString(slot.StoredName()), slot);
    for (const OptionName& o : kOptionNames)
        Open.*o.Flag = store.ReadBoolean(o.Name, Open.*o.Flag);
}

void TCalcBuffer::CopyInputsFrom(TCalcBuffer& source) { MainRecord().CopyValuesFrom(source.MainRecord()); }

} // namespace kelro
