#include "business/item_list_buffer.h"

#include <algorithm>
#include <cmath>

#include "engine/business/business_records.h"
#include "engine/core/binary_io.h"
#include "engine/core/text_format.h"
#include "shell/case_file.h"

namespace kelro {

namespace {

// Version 1.0 files keep the 50 items at this offset of their image, each
// as a 16-bit quantity and the two unit values.
constexpr size_t kVersion10ItemArea = 51200;
constexpr size_t kVersion10ItemBytes = 18;

constexpr double kReportLeft = 0.5;

// The report's columns, in characters of the printer font from its left
// margin: where a right-aligned column ends or a left-aligned one begins,
// as the fields of the lines did when each line was one fixed-width text.
constexpr int kRowNumberEnd = 3;
constexpr int kQuantityEnd = 41;
constexpr int kUnitEnd = 57;
constexpr int kTotalEnd = 73;
constexpr int kProfitEnd = 89;
constexpr int kLeftTotalEnd = 38;
constexpr int kRightLabelStart = 48;
constexpr int kRightTotalEnd = 89;

// Where column n of the report is: a character of the printer font apart,
// closer where the font is too large for the last column to end where the
// printer prints (from 11 points on letter paper); the report then moves
// apart whatever the closer columns crowd.
double At(const TReport& report, int n)
{
    const double unit = std::min(report.TextWidth("0"), (report.PrintableRight() - kReportLeft) / kProfitEnd);
    return kReportLeft + n * unit;
}

// The description starts a blank after the row number, however close the
// columns are.
double DescriptionAt(const TReport& report) { return At(report, kRowNumberEnd) + report.TextWidth(" "); }

// A description or label as one field of a line, its control characters
// shown as blanks: a tab (the grid takes one pasted) or a line break (a
// case file may hold one) would end the field early in the copy and move
// every figure after it into the next field.
std::string OneField(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return text;
}

} // namespace

size_t ItemListVersion10ImageSize(const std::string& signature)
{
    if (signature == "grs")
        return 53680;
    if (signature == "avg")
        return 54212;
    return 0;
}

TItemListBuffer::TItemListBuffer(std::string baseTitle, const TCalculatorRec& fileRec)
    : TCalcBuffer(std::move(baseTitle)), fileRec_(fileRec)
{
    InitRows();
}

void TItemListBuffer::InitRows()
{
    Items.assign(RowCount, TItemRec{});
    for (int i = 0; i < RowCount; ++i)
        Items[i].RowNumber = i + 1;
}

TItemRec* TItemListBuffer::GetRow(int index)
{
    if (index < 0 || index >= static_cast<int>(Items.size()))
        return nullptr;
    return &Items[index];
}

void TItemListBuffer::RecalcRow(int index)
{
    if (TItemRec* row = GetRow(index))
        ComputeRowTotals(*row);
}

std::vector<TItemRec> TItemListBuffer::CountedRows() const
{
    std::vector<TItemRec> rows;
    std::copy_if(Items.begin(), Items.end(), std::back_inserter(rows),
                 [](const TItemRec& r) { return r.Quantity != 0; });
    return rows;
}

TTransferList TItemListBuffer::OptionsRecord()
{
    TTransferList l;
    AddOpenChoice(l);
    return l;
}

void TItemListBuffer::InitOptions() { Open = TOpenChoice{}; }

// ---- clipboard and report -------------------------------------------------------

std::string TItemListBuffer::ClipboardText()
{
    std::string text = ClipboardHeader();
    text += Format("%3s\t%25s\t%6s\t%16s\t%16s\t%16s\t%16s",
                   {"Row", "Description", "Qty.", "Unit Cost", "Unit Price", "Total Cost", "Total Price"});
    text += "\r\n";
    for (const TItemRec& r : CountedRows())
        text += Format("%3d\t%25s\t%6d\t%16.2n\t%16.2n\t%16.2n\t%16.2n\r\n",
                       {r.RowNumber, OneField(r.Description), r.Quantity, r.UnitCost, r.UnitPrice, r.TotalCost,
                        r.TotalPrice});
    text += "\r\n\r\n";
    const std::string line = "%-" + std::to_string(ClipboardLabelWidth()) + "s\t%16s\t%-25s\t%16s\r\n";
    for (const auto& [left, right] : Totals())
        text += Format(line, {OneField(left.Label), left.Figure, OneField(right.Label), right.Figure});
    return text;
}

void TItemListBuffer::PrintPageHeader(TReport& report) const
{
    report.SetYPos(1.5);
    report.SetBold(true);
    report.PrintCenter(Title(), 4.25);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    report.SetItalic(true);
    report.PrintRight("Row", At(report, kRowNumberEnd));
    report.PrintLeft("Description", DescriptionAt(report));
    report.PrintRight("Qty.", At(report, kQuantityEnd));
    report.PrintRight("Unit Cost/", At(report, kUnitEnd));
    report.PrintRight("Total Cost/", At(report, kTotalEnd));
    report.NewLine();
    report.PrintRight("Unit Price", At(report, kUnitEnd));
    report.PrintRight("Total Price", At(report, kTotalEnd));
    report.PrintRight("Profit", At(report, kProfitEnd));
    report.SetItalic(false);
    report.NewLine();
}

void TItemListBuffer::OnPrint(TReport& report)
{
    // Each figure is printed alone at its column, left to right, so the
    // report can tell whether it stands clear of the one before it.
    const auto figure = [&report](const std::string& text, int end) { report.PrintRight(text, At(report, end)); };
    PrintPageHeader(report);
    for (const TItemRec& r : CountedRows()) {
        figure(Format("%d", {r.RowNumber}), kRowNumberEnd);
        report.PrintLeft(OneField(r.Description), DescriptionAt(report));
        figure(Format("%d", {r.Quantity}), kQuantityEnd);
        figure(Format("%.2n", {r.UnitCost}), kUnitEnd);
        figure(Format("%.2n", {r.TotalCost}), kTotalEnd);
        report.NewLine();
        figure(Format("%.2n", {r.UnitPrice}), kUnitEnd);
        figure(Format("%.2n", {r.TotalPrice}), kTotalEnd);
        figure(Format("%.2n", {r.TotalPrice - r.TotalCost}), kProfitEnd);
        if (report.LinesLeft() < 7) {
            report.NewPage();
            PrintPageHeader(report);
        } else {
            report.NewLine();
            report.NewLine();
        }
    }
    report.NewLine();
    PrintTotals(report);
}

void TItemListBuffer::PrintTotals(TReport& report)
{
    const std::vector<std::array<TTotal, 2>> totals = Totals();
    for (size_t i = 0; i < totals.size(); ++i) {
        const auto& [left, right] = totals[i];
        report.PrintLeft(OneField(left.Label), kReportLeft);
        report.PrintRight(left.Figure, At(report, kLeftTotalEnd));
        report.PrintLeft(OneField(right.Label), At(report, kRightLabelStart));
        report.PrintRight(right.Figure, At(report, kRightTotalEnd));
        if (i + 1 < totals.size())
            report.NewLine();
    }
}

// ---- files ----------------------------------------------------------------------

void TItemListBuffer::RefuseFile(const std::string&) { RaiseBusinessError(601); }

void TItemListBuffer::SaveToFile(const std::string& path)
{
    // A file is written only if it opens again: rows the loader would refuse
    // (a total quantity past its 32 bits) are refused now, with the reason
    // the calculation gives, and nothing is written.
    if (!CalculatesFinite(Items))
        Calculate();
    ByteWriter w;
    w.Bytes(MainRecord().Image());
    w.I32(static_cast<int32_t>(Items.size()));
    for (const TItemRec& r : Items)
        WriteItemRec(w, r);
    WriteFileAtomically(path, WithHeader(fileRec_, w.Data()));
}

void TItemListBuffer::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header)
        RefuseFile("the file is shorter than its header");
    const std::span<const uint8_t> body = std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size);
    try {
        if (header->Major == 1 && header->Minor == 0 && ItemListVersion10ImageSize(header->Signature) > 0)
            ReadVersion10(body, header->Signature);
        else if (header->Matches(fileRec_))
            ReadCurrent(body);
        else
            RefuseFile("the file is of another type or version");
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }
    Calculate();
}

void TItemListBuffer::ReadCurrent(std::span<const uint8_t> body)
{
    const TTransferList record = MainRecord();
    const size_t recordBytes = record.ByteSize();
    ByteReader in(body);
    const std::span<const uint8_t> image = in.Bytes(recordBytes);
    const int32_t count = in.I32();
    if (count < 0 || count > RowCount)
        throw EBinaryFormat("the row count is outside 0 to 50");
    if (in.Remaining() != static_cast<size_t>(count) * ItemRecSize)
        throw EBinaryFormat("the rows do not fill the file");
    std::vector<TItemRec> rows;
    rows.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        TItemRec r = ReadItemRec(in);
        if (r.RowNumber < 1 || r.RowNumber > RowCount)
            throw EBinaryFormat("a row number is outside 1 to 50");
        rows.push_back(std::move(r));
    }
    if (!CalculatesFinite(rows))
        throw EBinaryFormat("the amounts are too large to total");
    // The record is checked whole by SetImage before it changes; the rows
    // follow only once it has.
    record.SetImage(image);
    Items = std::move(rows);
}

void TItemListBuffer::ReadVersion10(std::span<const uint8_t> body, const std::string& signature)
{
    if (body.size() != ItemListVersion10ImageSize(signature))
        throw EBinaryFormat("the file's size is not that of its version");
    ByteReader in(body);
    in.Seek(kVersion10ItemArea);
    std::vector<TItemRec> rows(RowCount);
    for (int n = 0; n < RowCount; ++n) {
        TItemRec& r = rows[n];
        r.RowNumber = n + 1;
        r.Quantity = in.I16();
        r.UnitCost = in.FiniteF64();
        r.UnitPrice = in.FiniteF64();
        ComputeRowTotals(r);
        if (!std::isfinite(r.TotalCost) || !std::isfinite(r.TotalPrice))
            throw EBinaryFormat("the amounts are too large to total");
    }
    static_assert(kVersion10ItemArea + RowCount * kVersion10ItemBytes <= 53680);
    if (!CalculatesFinite(rows))
        throw EBinaryFormat("the amounts are too large to total");
    // The record of a version 1.0 file is not taken: the labels stay.
    Items = std::move(rows);
}

void TItemListBuffer::CopyInputsFrom(TCalcBuffer& source) { MainRecord().SetImage(source.MainRecord().Image()); }

} // namespace kelro
