#include "business/macrs_buffer.h"

#include <cmath>

#include "business/date_text.h"
#include "engine/core/binary_io.h"
#include "engine/core/global_types.h"
#include "engine/core/round_to.h"
#include "engine/core/word_wrap.h"
#include "engine/dates/clock.h"
#include "engine/depreciation/schedule_in_cents.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// Registry names of the asset flags (the Options page's captions).
constexpr const char* kQualifiedName = "Qualified or Liberty Zone Property?:";
constexpr const char* kListedName = "Listed?:";
constexpr const char* kAutoName = "Is Asset an Auto?:";
constexpr const char* kElectricName = "Is Asset Electric Auto?:";
// The flags as the report and the clipboard name them.
constexpr const char* kFlagCaptions[4] = {"Qualified or Liberty Zone Asset?:", "Listed?:", "Is Asset an Auto?:",
                                          "Is Asset Electric Auto?:"};

// The note is cut at this column into a first line and the rest.
constexpr size_t kNoteWrap = 42;

void Fill(TComboSlot& combo, NameList names, int32_t index)
{
    combo.Items.assign(names.begin(), names.end());
    combo.Select(index);
}

// Method and convention codes for the engine; a code outside its list is
// this family's "invalid amount".
uint8_t CodeOf(const TComboSlot& combo, NameList names)
{
    if (combo.ItemIndex < 0 || combo.ItemIndex >= static_cast<int32_t>(names.size()))
        RaiseDepreciationError(312);
    return static_cast<uint8_t>(combo.ItemIndex);
}

std::string YesNo(bool flag) { return std::string(NoYesNames[flag ? 1 : 0]); }

} // namespace

TbufMACRS::TbufMACRS(const std::filesystem::path& tablesFolder)
    : TDepreciationBuffer(MACRSTitle), engine_(tablesFolder)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufMACRS::MainRecord() { return RecordOf(Rec); }

TTransferList TbufMACRS::RecordOf(Record& r)
{
    TTransferList l;
    l.Label("lAsset", r.lAsset).Label("lBusinessUsePct", r.lBusinessUsePct).Label("lBookValue", r.lBookValue);
    l.Label("lDateInService", r.lDateInService).Label("lRecoveryPeriod", r.lRecoveryPeriod);
    l.Label("l179Deduction", r.l179Deduction).Label("lDeprecionMthd", r.lDeprecionMthd);
    l.Label("lIRSConvention", r.lIRSConvention).Label("lQualifiedAmount", r.lQualifiedAmount);
    l.Label("lLimitsNote", r.lLimitsNote);
    // Registry names are the built-in captions, field by field.
    l.String("oedAsset", r.oedAsset, AssetLength).StoredAs("&Asset?:");
    l.Integer("oedBusinessUsePct", r.oedBusinessUsePct).StoredAs("Bus&iness Use? (%):");
    l.Double("oedBookValue", r.oedBookValue).StoredAs("&Book Value?:");
    l.Date("oedDateInService", r.oedDateInService).StoredAs("Placed I&nto Service?:");
    l.Single("oedRecoveryPeriod", r.oedRecoveryPeriod).StoredAs("&Recovery Period? (Yrs):");
    l.Double("oed179Deduction", r.oed179Deduction).StoredAs("&179 Deduction?:");
    l.Combo("cbxDepreciationMthd", r.cbxDepreciationMthd).StoredAs("&Depreciation Method?:");
    l.Combo("cbxIRSConvention", r.cbxIRSConvention).StoredAs("IRS Con&vention?:");
    l.Check("cbQualified", r.cbQualified).StoredAs(kQualifiedName);
    l.Check("cbListed", r.cbListed).StoredAs(kListedName);
    l.Check("cbAuto", r.cbAuto).StoredAs(kAutoName);
    l.Check("cbElectricAuto", r.cbElectricAuto).StoredAs(kElectricName);
    l.Label("lYear1", r.lYear1).Label("lAmount1", r.lAmount1).Label("lBasis1", r.lBasis1);
    l.Label("lYear2", r.lYear2).Label("lAmount2", r.lAmount2).Label("lBasis2", r.lBasis2);
    return l;
}

TTransferList TbufMACRS::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultBusinessUsePct", Opt.lDefaultBusinessUsePct);
    l.Label("lDefaultDeprecionMthd", Opt.lDefaultDeprecionMthd);
    l.Label("lDefaultIRSConvention", Opt.lDefaultIRSConvention);
    // Stored as "Default" + name.
    l.Integer("oedDefaultBusinessUsePct", Opt.oedDefaultBusinessUsePct).StoredAs("Bus&iness Use? (%):");
    l.Combo("cbxDefaultDepreciationMthd", Opt.cbxDefaultDepreciationMthd).StoredAs("&Depreciation Method?:");
    l.Combo("cbxDefaultIRSConvention", Opt.cbxDefaultIRSConvention).StoredAs("IRS Con&vention?:");
    l.Check("cbDefaultQualified", Opt.cbDefaultQualified).StoredAs(kQualifiedName);
    l.Check("cbDefaultListed", Opt.cbDefaultListed).StoredAs(kListedName);
    l.Check("cbDefaultAuto", Opt.cbDefaultAuto).StoredAs(kAutoName);
    l.Check("cbDefaultElectricAuto", Opt.cbDefaultElectricAuto).StoredAs(kElectricName);
    return l;
}

std::vector<TInputRange> TbufMACRS::InputRanges() const
{
    return {{"oedBusinessUsePct", 0, MaxBusinessUsePct},
            {"oedBookValue", -MaxDepreciationMoney, MaxDepreciationMoney},
            {"oedRecoveryPeriod", -999.9, 999.9},
            {"oed179Deduction", -Max179Deduction, Max179Deduction},
            {"oedDefaultBusinessUsePct", 0, MaxBusinessUsePct}};
}

void TbufMACRS::InitInputs()
{
    Record& r = Rec;
    r.lAsset = "&Asset?:";
    r.lBusinessUsePct = "Bus&iness Use? (%):";
    r.lBookValue = "&Book Value?:";
    r.lDateInService = "Placed I&nto Service?:";
    r.lRecoveryPeriod = "&Recovery Period? (Yrs):";
    r.l179Deduction = "&179 Deduction?:";
    r.lDeprecionMthd = "&Depreciation Method?:";
    r.lIRSConvention = "IRS Con&vention?:";
    r.lQualifiedAmount.clear();
    r.lLimitsNote.clear();
    r.oedAsset = "Business Car #1";
    r.oedBusinessUsePct = 100;
    r.oedBookValue = 0;
    r.oedDateInService = Today();
    r.oedRecoveryPeriod = 0;
    r.oed179Deduction = 0;
    Fill(r.cbxDepreciationMthd, DepreciationMethodNames, TequMACRSDep::Method200DB);
    Fill(r.cbxIRSConvention, DepreciationConventionNames, TequMACRSDep::HalfYear);
    r.cbQualified = r.cbListed = r.cbAuto = r.cbElectricAuto = false;
    r.lYear1 = r.lYear2 = "Year";
    r.lAmount1 = r.lAmount2 = "Depreciation";
    r.lBasis1 = r.lBasis2 = "Adjusted Basis";
}

void TbufMACRS::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultBusinessUsePct = "Bus&iness Use? (%):";
    Opt.lDefaultDeprecionMthd = "&Depreciation Method?:";
    Opt.lDefaultIRSConvention = "IRS Con&vention?:";
    Opt.oedDefaultBusinessUsePct = 0;
    Fill(Opt.cbxDefaultDepreciationMthd, DepreciationMethodNames, TequMACRSDep::Method200DB);
    Fill(Opt.cbxDefaultIRSConvention, DepreciationConventionNames, TequMACRSDep::HalfYear);
    Opt.cbDefaultQualified = Opt.cbDefaultListed = Opt.cbDefaultAuto = Opt.cbDefaultElectricAuto = false;
}

std::string TbufMACRS::AllowanceNote(double allowance)
{
    return "A " + Format("%m", {allowance}) + " special depreciation allowance is included in the first year.";
}

std::string TbufMACRS::LaterYearLimitsNote(int year)
{
    return Format("The automobile limits used are those of %d, the last year the tables hold.", {year});
}

void TbufMACRS::Calculate()
{
    EmptySchedule();
    TDepreciationRows rows;
    const Record& r = Rec;
    engine_.SetInputs(r.oedDateInService, r.oedBusinessUsePct, r.oedBookValue, r.oedRecoveryPeriod, r.oed179Deduction,
                      CodeOf(r.cbxDepreciationMthd, DepreciationMethodNames),
                      CodeOf(r.cbxIRSConvention, DepreciationConventionNames), r.cbQualified, r.cbListed, r.cbAuto,
                      r.cbElectricAuto, rows);
    engine_.Calculate();
    // The note names what the first year holds: an automobile's limit may
    // leave room for less than the whole allowance.
    SpecialAllowance = engine_.FirstYearAllowance();
    Rec.lQualifiedAmount = r.cbQualified ? AllowanceNote(SpecialAllowance) : std::string();
    const int laterYear = engine_.LaterYearLimits();
    Rec.lLimitsNote = laterYear != 0 ? LaterYearLimitsNote(laterYear) : std::string();
    // Shown, copied and printed as money: the cents of each year add up to
    // the depreciable basis, which the first row's depreciation and book
    // value make up between them.
    const long double basis = rows.empty() ? 0.0L
                                           : static_cast<long double>(rows.front().Depreciation) + rows.front().BookValue;
    KeepSchedule(ScheduleInCents(rows, basis));
    calculated_ = Rec;
}

void TbufMACRS::ClearResults()
{
    TDepreciationBuffer::ClearResults();
    Rec.lQualifiedAmount.clear();
    Rec.lLimitsNote.clear();
}

void TbufMACRS::ApplyLocalDefaults()
{
    Rec.oedBusinessUsePct = Opt.oedDefaultBusinessUsePct;
    Rec.cbxDepreciationMthd.Select(Opt.cbxDefaultDepreciationMthd.ItemIndex);
    Rec.cbxIRSConvention.Select(Opt.cbxDefaultIRSConvention.ItemIndex);
    Rec.cbQualified = Opt.cbDefaultQualified;
    Rec.cbListed = Opt.cbDefaultListed;
    Rec.cbAuto = Opt.cbDefaultAuto;
    Rec.cbElectricAuto = Opt.cbDefaultElectricAuto;
}

void TbufMACRS::ApplyGlobalDefaults()
{
    const TStRegIniEx& store = SettingsStore();
    Rec.cbxDepreciationMthd.Select(store.DepreciationMethod());
    Rec.oedBusinessUsePct = store.BusinessUse();
    Rec.cbxIRSConvention.Select(store.IRSConvention());
}

// ---- the case file --------------------------------------------------------------------

std::vector<uint8_t> TbufMACRS::FileImage() const
{
    const Record& r = Rec;
    ByteWriter w(FileSize);
    const auto header = TCalcFileHeader::For(MACRSCalcRec).Encode();
    w.Bytes(header);
    w.ShortString(r.oedAsset, AssetLength);
    w.I16(r.oedBusinessUsePct);
    w.Zeros(2);
    w.F64(r.oedBookValue);
    w.I32(r.oedDateInService);
    w.F32(r.oedRecoveryPeriod);
    w.F64(r.oed179Deduction);
    w.I16(static_cast<int16_t>(r.cbxDepreciationMthd.ItemIndex));
    w.I16(static_cast<int16_t>(r.cbxIRSConvention.ItemIndex));
    w.Bool(r.cbQualified);
    w.Bool(r.cbListed);
    w.Bool(r.cbAuto);
    w.Bool(r.cbElectricAuto);
    return w.Take();
}

void TbufMACRS::SaveToFile(const std::string& path)
{
    if (!Calculated())
        RaiseDepreciationError(303);
    WriteFileAtomically(path, FileImage());
}

void TbufMACRS::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const auto header = TCalcFileHeader::Decode(bytes);
    if (!header || header->Signature != MACRSCalcRec.Signature || header->Major != 1 ||
        (header->Minor != 0 && header->Minor != 1))
        RaiseDepreciationError(309);
    const bool flags = header->Minor == 1;
    // Version 1.0 wrote the record without the flags; some writers padded it
    // to the newer block.
    if (flags ? bytes.size() != FileSize : bytes.size() != OldFileSize && bytes.size() != FileSize)
        RaiseDepreciationError(309);
    Record r = Rec;
    try {
        ByteReader in(bytes);
        in.Seek(TCalcFileHeader::Size);
        r.oedAsset = in.ShortString(AssetLength);
        r.oedBusinessUsePct = in.I16();
        in.Skip(2);
        r.oedBookValue = in.FiniteF64();
        r.oedDateInService = in.I32();
        r.oedRecoveryPeriod = in.FiniteF32();
        r.oed179Deduction = in.FiniteF64();
        const int16_t method = in.I16();
        const int16_t convention = in.I16();
        if (!IsValidStDate(r.oedDateInService) || method < 0 ||
            method >= static_cast<int16_t>(DepreciationMethodNames.size()) || convention < 0 ||
            convention >= static_cast<int16_t>(DepreciationConventionNames.size()))
            RaiseDepreciationError(309);
        r.cbxDepreciationMthd.Select(method);
        r.cbxIRSConvention.Select(convention);
        if (flags) {
            r.cbQualified = in.Bool();
            r.cbListed = in.Bool();
            r.cbAuto = in.Bool();
            r.cbElectricAuto = in.Bool();
        }
    } catch (const EBinaryFormat&) {
        RaiseDepreciationError(309);
    }
    CheckInputRanges(RecordOf(r));
    Rec = std::move(r);
    // The notes went with the schedule they were made for.
    ClearResults();
}

// ---- report and clipboard ------------------------------------------------------------

TResultRows TbufMACRS::CalculatedInputRows() const
{
    const Record& r = calculated_;
    TResultRows rows;
    rows.Line("\t%-24s\t%16s", "%-24s %16s\r\n", {Caption(r.lAsset), r.oedAsset});
    rows.Line("\t%-24s\t%16.2m", "%-24s %16.2m\r\n", {Caption(r.lBookValue), r.oedBookValue});
    rows.Line("\t%-24s\t%16s", "%-24s %16s\r\n", {Caption(r.lDateInService), CaseDateText(r.oedDateInService)});
    rows.Line("\t%-24s\t%16.2n", "%-24s %16.2n\r\n",
              {Caption(r.lRecoveryPeriod), WidenSingle(r.oedRecoveryPeriod)});
    // The deduction is money on the report and a number on the clipboard.
    rows.Line("\t%-24s\t%16.2m", "%-24s %16.2n\r\n", {Caption(r.l179Deduction), r.oed179Deduction});
    rows.Line("\t%-24s\t%s", "%-24s %16s\r\n", {Caption(r.lDeprecionMthd), r.cbxDepreciationMthd.Selected()});
    rows.Line("\t%-24s\t%s", "%-24s %16s\r\n", {Caption(r.lIRSConvention), r.cbxIRSConvention.Selected()});
    rows.Line("\t%-24s\t%16d", "%-24s %16d\r\n",
              {Caption(r.lBusinessUsePct), static_cast<int>(r.oedBusinessUsePct)});
    const bool flags[4] = {r.cbQualified, r.cbListed, r.cbAuto, r.cbElectricAuto};
    for (int i = 0; i < 4; ++i)
        rows.Line("\t%-37s\t%3s", i < 3 ? "%-37s %3s\r\n" : "%-37s %3s\r\n\r\n", {kFlagCaptions[i], YesNo(flags[i])});
    return rows;
}

void TbufMACRS::PrintAfterTable(TReport& report) const
{
    // Each note as its first line, then the rest on one line.
    for (const std::string* note : {&calculated_.lQualifiedAmount, &calculated_.lLimitsNote}) {
        if (note->empty())
            continue;
        report.NewLine();
        report.NewLine();
        const std::vector<std::string> lines = WordWrap(*note, kNoteWrap);
        std::string rest;
        for (size_t i = 1; i < lines.size(); ++i)
            rest += (i > 1 ? " " : "") + lines[i];
        report.PrintLn(Format("\t%-50s", {lines.empty() ? std::string() : lines[0]}));
        report.PrintLn(Format("\t%-50s", {rest}));
    }
}

std::string TbufMACRS::ClipboardAfterTable() const
{
    std::string text = Format("\r\n%-44s\r\n", {calculated_.lQualifiedAmount});
    if (!calculated_.lLimitsNote.empty())
        text += calculated_.lLimitsNote + "\r\n";
    return text;
}

} // namespace kelro
