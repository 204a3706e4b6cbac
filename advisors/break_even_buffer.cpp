#include "advisors/break_even_buffer.h"

#include <cmath>
#include <filesystem>

#include "advisors/advisor_report.h"
#include "engine/advisors/cost_row_codec.h"
#include "engine/core/binary_io.h"
#include "engine/core/coded_error.h"
#include "engine/core/text_format.h"
#include "shell/case_file.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// The note under each cost list: a row with a 0 amount is a blank line.
constexpr const char* kZeroRowNote = "Please note that rows with a 0 (Zero) amount are skipped.";
constexpr const char* kOldZeroRowNote = "Please note that any values entered after a 0(Zero) value will be ignored.";
constexpr const char* kOldZeroRowNoteSpaced =
    "Please note that any values entered after a 0 (Zero) value will be ignored.";

// The Last file shares the case file's format; only its name differs.
const TCalculatorRec kLastRec = {"brk", 1, 1, "brk", "", TbufBreakEven::kLastFile, 0};

constexpr const char* kNoBreakEven = "There is no break-even point: the price only covers the component costs.";

const char* const kOptionNames[] = {"DefaultLast entered calculation", "DefaultDefaults", "DefaultLocal",
                                    "DefaultGlobal", "DefaultPublisher's"};

bool* OptionFlags(TOpenChoice& open, int i)
{
    bool* flags[] = {&open.rbLastCalc, &open.rbDefaults, &open.rbLocal, &open.rbGlobal, &open.rbPublisher};
    return flags[i];
}

std::vector<TCostRow> BuiltInRows(const char* description)
{
    return std::vector<TCostRow>(TbufBreakEven::CostRows, TCostRow{description, 0});
}

std::string Money(Currency value) { return Format("%m", {value.ToExtended()}); }

// The sum of a list's rows as the calculation adds them up.
Currency Sum(const std::vector<TCostRow>& rows)
{
    Currency sum;
    for (const TCostRow& row : rows)
        sum += Currency::FromDouble(row.Amount);
    return sum;
}

// Whether the calculation can take the price and add up any of the rows:
// their sizes together fit a currency amount.
bool Computable(double price, const std::vector<TCostRow>& rows)
{
    try {
        Currency::FromDouble(price);
        Currency sizes;
        for (const TCostRow& row : rows)
            sizes += Currency::FromDouble(std::fabs(row.Amount));
        return true;
    } catch (const ECodedError&) {
        return false;
    }
}

} // namespace

TbufBreakEven::TbufBreakEven() : TAdvisorBuffer(kTitle)
{
    InitCostLists();
    InitInputs();
    InitOptions();
}

TTransferList TbufBreakEven::MainRecord() { return RecordList(Rec); }

TTransferList TbufBreakEven::RecordList(Record& rec)
{
    TTransferList l;
    l.Label("lPrice", rec.lPrice).Label("lSellingInfo1", rec.lSellingInfo1).Label("lSellingInfo2", rec.lSellingInfo2);
    l.Label("lSellingInfo3", rec.lSellingInfo3).Label("lSellingInfo5", rec.lSellingInfo5);
    l.Label("lSellingInfo4", rec.lSellingInfo4);
    l.Double("oedPrice", rec.oedPrice);
    l.Label("lFixedInfo1", rec.lFixedInfo1).Label("lFixedInfo3", rec.lFixedInfo3).Label("lFixedInfo4", rec.lFixedInfo4);
    l.Label("lFixedInfo2", rec.lFixedInfo2).Label("lFixedCost", rec.lFixedCost);
    l.Label("lTotalFixedCosts", rec.lTotalFixedCosts).Label("strTotalFixedCosts", rec.strTotalFixedCosts);
    l.Label("lVariableInfo1", rec.lVariableInfo1).Label("lVariableInfo2", rec.lVariableInfo2);
    l.Label("lVariableInfo3", rec.lVariableInfo3).Label("lVariableInfo4", rec.lVariableInfo4);
    l.Label("lVariableCosts", rec.lVariableCosts).Label("lTotalVariableCosts", rec.lTotalVariableCosts);
    l.Label("strTotalVariableCosts", rec.strTotalVariableCosts);
    l.Label("IUnitInfo1", rec.IUnitInfo1).Label("lUnitInfo2", rec.lUnitInfo2).Label("lUnitInfo3", rec.lUnitInfo3);
    l.Label("lUnitInfo4", rec.lUnitInfo4).Label("lUnitCost", rec.lUnitCost);
    l.Label("lTotalUnitCost", rec.lTotalUnitCost).Label("strTotalUnitCost", rec.strTotalUnitCost);
    l.Label("lResultInfo1", rec.lResultInfo1).Label("lResultInfo2", rec.lResultInfo2);
    l.Label("lResultInfo3", rec.lResultInfo3).Label("lResultInfo4", rec.lResultInfo4);
    l.Label("lUnitBrkEven", rec.lUnitBrkEven).Label("lSaleBrkEven", rec.lSaleBrkEven);
    l.Label("lFixCostSal", rec.lFixCostSal).Label("lVarCostSal", rec.lVarCostSal).Label("lMatCostSal", rec.lMatCostSal);
    l.Double("oedUnitBrkEven", rec.oedUnitBrkEven).Double("oedSaleBrkEven", rec.oedSaleBrkEven);
    l.Single("oedFixCostSal", rec.oedFixCostSal).Single("oedVarCostSal", rec.oedVarCostSal);
    l.Single("oedMatCostSal", rec.oedMatCostSal);
    return l;
}

TTransferList TbufBreakEven::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    return l;
}

void TbufBreakEven::InitInputs()
{
    Rec.lPrice = "Enter the selling price per unit:";
    Rec.lSellingInfo1 = "This Advisor will calculate the number of units of a product or service";
    Rec.lSellingInfo2 = "which need to be sold to simply break even.";
    Rec.lSellingInfo3 =
        "If you are selling a service, you can enter a rate per hour or day. The resulting break even point";
    Rec.lSellingInfo5 = "You may press [F1] any time for more detailed help.";
    Rec.lSellingInfo4 = "will be the number of hours or days which must be billed to break even.";
    Rec.oedPrice = 0;
    Rec.lFixedInfo1 =
        "Enter all expenses using a consistent base. If one expense is for a month, all expenses must be monthly.";
    Rec.lFixedInfo3 = kZeroRowNote;
    Rec.lFixedInfo4 = "You may press [F1] for more information and examples of common'Fixed Costs'.";
    Rec.lFixedInfo2 = "Fixed costs are those costs associated with expenses which must be paid. ";
    Rec.lFixedCost = "Now, enter all fixed costs:";
    Rec.lTotalFixedCosts = "Total fixed costs:";
    Rec.strTotalFixedCosts.clear();
    Rec.lVariableInfo1 = "Variable costs are those costs associated with expenses";
    Rec.lVariableInfo2 = "which are more or less discretionary in nature.";
    Rec.lVariableInfo3 = kZeroRowNote;
    Rec.lVariableInfo4 = "You may press [F1] for an explanation of 'Variable Costs'.";
    Rec.lVariableCosts = "Enter all variable costs:";
    Rec.lTotalVariableCosts = "Total variable costs:";
    Rec.strTotalVariableCosts.clear();
    Rec.IUnitInfo1 =
        "If you are manufacturing a product, enter the cost of the components which go into making the item.";
    Rec.lUnitInfo2 = "Or if you are reselling products, enter your whole sale cost for the item or items.";
    Rec.lUnitInfo3 = kZeroRowNote;
    Rec.lUnitInfo4 = "You may press [F1] for an explanation of 'Unit Costs'.";
    Rec.lUnitCost = "Enter all component costs:";
    Rec.lTotalUnitCost = "Total component costs:";
    Rec.strTotalUnitCost.clear();
    Rec.lResultInfo1 = "A profit will be not be realized until the units sold exceed ";
    Rec.lResultInfo2 = "the number of units needed to break even.";
    Rec.lResultInfo3 = "If you are selling a service you can use the copy feature to copy the inputs ";
    Rec.lResultInfo4 =
        "and results to the clipboard. Then you can paste them to a word processor to edit as needed.";
    Rec.lUnitBrkEven = "Units to Break Even  (#):";
    Rec.lSaleBrkEven = "Sales @ Break-Even:";
    ClearResults();
}

void TbufBreakEven::ClearResults()
{
    Rec.lFixCostSal = "Fixed Costs as % of Sales:";
    Rec.lVarCostSal = "Variable Costs as % of Sales:";
    Rec.lMatCostSal = "Material Costs as % of Sales:";
    Rec.oedUnitBrkEven = 0;
    Rec.oedSaleBrkEven = 0;
    Rec.oedFixCostSal = 0;
    Rec.oedVarCostSal = 0;
    Rec.oedMatCostSal = 0;
    noBreakEven_ = false;
}

void TbufBreakEven::InitOptions() { Open = TOpenChoice{}; }

void TbufBreakEven::InitCostLists()
{
    FixedCosts = BuiltInRows("Fixed Costs?:");
    VariableCosts = BuiltInRows("Variable Costs?:");
    ComponentCosts = BuiltInRows("Component Costs?:");
}

std::vector<TCostRow> TbufBreakEven::Counted(const std::vector<TCostRow>& rows)
{
    std::vector<TCostRow> counted;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(counted),
                 [](const TCostRow& row) { return row.Amount != 0; });
    return counted;
}

TadvBreakEven TbufBreakEven::Run()
{
    TadvBreakEven be;
    be.Calculate(Counted(FixedCosts), Counted(VariableCosts), Currency::FromDouble(Rec.oedPrice),
                 Counted(ComponentCosts));
    return be;
}

void TbufBreakEven::Calculate()
{
    const TadvBreakEven be = Run();
    Rec.oedUnitBrkEven = be.BreakEvenUnits;
    Rec.oedSaleBrkEven = be.BreakEvenSales.ToDouble();
    Rec.oedFixCostSal = static_cast<float>(be.FixedPct);
    Rec.oedVarCostSal = static_cast<float>(be.VariablePct);
    Rec.oedMatCostSal = static_cast<float>(be.ComponentPct);
    Rec.strTotalFixedCosts = Money(be.FixedTotal);
    Rec.strTotalVariableCosts = Money(be.VariableTotal);
    // The caption under the component rows keeps their sum, as the report
    // prints it; the material cost at the break-even volume is told by the
    // material share's own caption.
    Rec.strTotalUnitCost = Money(be.ComponentTotal);
    const Currency material = Currency::FromDouble(be.ComponentTotal.ToExtended() * be.BreakEvenUnits);
    Rec.lFixCostSal = Rec.strTotalFixedCosts + " in fixed costs as % of sales:";
    Rec.lVarCostSal = Rec.strTotalVariableCosts + " in variable costs as % of sales:";
    Rec.lMatCostSal = Money(material) + " in material costs as % of sales:";
    noBreakEven_ = be.ComponentTotal == Currency::FromDouble(Rec.oedPrice);
}

double TbufBreakEven::ListTotal(const std::vector<TCostRow>& rows, std::string& text)
{
    // The text follows the rows even when the price is refused below: it
    // is their sum, whatever the price.
    const Currency total = Sum(Counted(rows));
    text = Money(total);
    Run();
    return total.ToDouble();
}

double TbufBreakEven::TotalFixedCosts() { return ListTotal(FixedCosts, Rec.strTotalFixedCosts); }

double TbufBreakEven::TotalVariableCosts() { return ListTotal(VariableCosts, Rec.strTotalVariableCosts); }

double TbufBreakEven::TotalComponentCosts() { return ListTotal(ComponentCosts, Rec.strTotalUnitCost); }

void TbufBreakEven::TotalsFromRows()
{
    Rec.strTotalFixedCosts = Money(Sum(Counted(FixedCosts)));
    Rec.strTotalVariableCosts = Money(Sum(Counted(VariableCosts)));
    Rec.strTotalUnitCost = Money(Sum(Counted(ComponentCosts)));
}

// ---- clipboard and report --------------------------------------------------------

TbufBreakEven::PrintedLine TbufBreakEven::Printed(const std::string& format, const std::string& caption,
                                                  const FormatArg& value)
{
    std::string shown = Format(format, {std::string(), value});
    const size_t first = shown.find_first_not_of(' ');
    shown = first == std::string::npos ? std::string() : shown.substr(first);
    return {caption, shown, Format(format, {caption, value})};
}

std::vector<TbufBreakEven::PrintedLine> TbufBreakEven::ResultLines() const
{
    // Each result once: its directive serves the report and the clipboard.
    std::vector<PrintedLine> lines = {
        Printed("%-45s %16.1n", Rec.lUnitBrkEven, Rec.oedUnitBrkEven),
        Printed("%-45s %16.2m", Rec.lSaleBrkEven, Rec.oedSaleBrkEven),
        Printed("%-45s %16.1n", Rec.lFixCostSal, Rec.oedFixCostSal),
        Printed("%-45s %16.1n", Rec.lVarCostSal, Rec.oedVarCostSal),
        Printed("%-45s %16.1n", Rec.lMatCostSal, Rec.oedMatCostSal),
    };
    if (noBreakEven_)
        lines.push_back({"", kNoBreakEven, kNoBreakEven});
    return lines;
}

std::string TbufBreakEven::ClipboardText()
{
    std::string text = ClipboardHeader();
    text += "Selling Price\r\n\r\n";
    text += Format("%-45s %16.2m\r\n\r\n", {"Selling price per unit: ", Rec.oedPrice});
    const std::pair<const char*, const std::vector<TCostRow>*> lists[] = {
        {"Fixed Costs", &FixedCosts}, {"Variable Costs", &VariableCosts}, {"Component Costs", &ComponentCosts}};
    for (const auto& [heading, rows] : lists) {
        text += std::string(heading) + "\r\n";
        for (const TCostRow& row : Counted(*rows))
            text += Format("%-45s %16.2m\r\n", {row.Description, row.Amount});
        text += "\r\n\r\n";
    }
    text += "Results\r\n";
    for (const PrintedLine& line : ResultLines())
        text += line.Line + "\r\n";
    return text;
}

ReportPageSetup TbufBreakEven::PageSetup() const
{
    ReportPageSetup s;
    s.MarginLeft = 0.3;
    s.MarginRight = 0.2;
    return s;
}

void TbufBreakEven::PrintHeading(TReportFlow& flow) const
{
    TReport& report = flow.Report();
    flow.NewLine(2);
    flow.Right(Format("Page: %d", {report.CurrentPage()}), 8.0);
    flow.NewLine(3);
    report.SetBold(true);
    flow.Centred(Title(), 4.25);
    report.SetBold(false);
    flow.NewLine();
}

void TbufBreakEven::PrintLine(TReportFlow& flow, const PrintedLine& line, double x, bool asDrawn)
{
    if (asDrawn)
        flow.Left(line.Line, x);
    else
        flow.CaptionValue(line.Caption, line.Value, x, flow.Right());
}

void TbufBreakEven::PrintCostList(TReportFlow& flow, const char* heading, const std::vector<TCostRow>& rows,
                                  const PrintedLine& total, bool asDrawn) const
{
    constexpr int kKeepLines = 7;
    TReport& report = flow.Report();
    report.SetBold(true);
    flow.Wrapped(heading, 0.5);
    report.SetBold(false);
    flow.NewLine();
    for (const TCostRow& row : Counted(rows)) {
        PrintLine(flow, Printed("%-45s %16.2m", row.Description, row.Amount), 1.0, asDrawn);
        flow.NewLine();
        if (flow.LinesLeft() < kKeepLines)
            flow.NewPage();
    }
    PrintLine(flow, total, 1.0, asDrawn);
    flow.NewLine();
    if (flow.LinesLeft() < kKeepLines) {
        report.NewPage();
        PrintHeading(flow);
    }
}

void TbufBreakEven::OnPrint(TReport& report)
{
    TReportFlow flow(report);
    const std::string priceCaption = Format("%-45s", {"Selling price per unit: "});
    const std::string price = Format("%62.2m", {Rec.oedPrice});
    const PrintedLine totals[] = {
        Printed("%-45s %16s", "Total Fixed Costs", Rec.strTotalFixedCosts),
        Printed("%-45s %16s", "Total Variable Costs", Rec.strTotalVariableCosts),
        Printed("%-45s %16.2m", "Total Component Costs", Sum(Counted(ComponentCosts)).ToExtended()),
    };
    const std::vector<TCostRow>* lists[] = {&FixedCosts, &VariableCosts, &ComponentCosts};

    // Drawn for a 10-point font: the price's figure ends where the cost
    // lines' figures end, 62 characters from an inch. Kept where every line
    // fits the paper at the printer font.
    report.SetBold(true);
    const double captionEnd = 0.5 + flow.Width(priceCaption.substr(0, priceCaption.find_last_not_of(' ') + 1));
    report.SetBold(false);
    const size_t priceFirst = price.find_first_not_of(' ');
    bool asDrawn = flow.FitsLeft(price, 1.0) &&
                   1.0 + flow.Width(price.substr(0, priceFirst)) >= captionEnd + flow.Blank();
    for (const auto* rows : lists)
        for (const TCostRow& row : Counted(*rows))
            asDrawn = asDrawn && flow.FitsLeft(Printed("%-45s %16.2m", row.Description, row.Amount).Line, 1.0);
    for (const PrintedLine& line : totals)
        asDrawn = asDrawn && flow.FitsLeft(line.Line, 1.0);
    for (const PrintedLine& line : ResultLines())
        asDrawn = asDrawn && flow.FitsLeft(line.Line, 1.0);

    PrintHeading(flow);
    flow.NewLine(2);
    if (asDrawn) {
        report.SetBold(true);
        flow.Left(priceCaption, 0.5);
        report.SetBold(false);
        flow.Left(price, 1.0);
    } else {
        flow.CaptionValue("Selling price per unit: ", Format("%.2m", {Rec.oedPrice}), 0.5, flow.Right(), true);
    }
    flow.NewLine(2);
    const char* headings[] = {"Fixed Costs", "Variable Costs", "Component Costs"};
    for (size_t i = 0; i < 3; ++i) {
        PrintCostList(flow, headings[i], *lists[i], totals[i], asDrawn);
        flow.NewLine(2);
    }
    report.SetBold(true);
    flow.Wrapped("Results", 0.5);
    report.SetBold(false);
    flow.NewLine(2);
    for (const PrintedLine& line : ResultLines()) {
        PrintLine(flow, line, 1.0, asDrawn);
        flow.NewLine();
    }
}

// ---- files -------------------------------------------------------------------------

const TCalculatorRec* TbufBreakEven::FileRec() const { return &BreakEvenCalcRec; }

void TbufBreakEven::RefuseFile(const std::string&) { RaiseAdvisorError(124); }

std::vector<uint8_t> TbufBreakEven::FileImage()
{
    ByteWriter w(FileBytes);
    const auto header = TCalcFileHeader::For(BreakEvenCalcRec).Encode();
    w.Bytes(header);
    w.Bytes(MainRecord().Image());
    // Row i of the three lists in turn: variable, fixed, component.
    for (int i = 0; i < CostRows; ++i) {
        WriteCostRow(w, VariableCosts[static_cast<size_t>(i)]);
        WriteCostRow(w, FixedCosts[static_cast<size_t>(i)]);
        WriteCostRow(w, ComponentCosts[static_cast<size_t>(i)]);
    }
    return w.Take();
}

void TbufBreakEven::SaveToFile(const std::string& path) { WriteFileAtomically(path, FileImage()); }

void TbufBreakEven::LoadFromFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    CheckHeader(bytes, BreakEvenCalcRec, [this](const std::string& why) { RefuseFile(why); });
    if (bytes.size() != FileBytes)
        RefuseFile("the file is not " + std::to_string(FileBytes) + " bytes long");
    const std::span<const uint8_t> record(bytes.data() + TCalcFileHeader::Size, RecordBytes);
    Record loaded = Rec;
    std::vector<TCostRow> fixed, variable, component;
    try {
        ByteReader r(std::span<const uint8_t>(bytes).subspan(TCalcFileHeader::Size + RecordBytes));
        for (int i = 0; i < CostRows; ++i) {
            variable.push_back(ReadCostRow(r));
            fixed.push_back(ReadCostRow(r));
            component.push_back(ReadCostRow(r));
        }
        // Checks every field of the record into a copy.
        RecordList(loaded).SetImage(record);
    } catch (const EBinaryFormat& e) {
        RefuseFile(e.what());
    }
    // The price and every list must also be amounts the calculation can add
    // up, or the window would show a file it cannot use and save it again.
    if (!Computable(loaded.oedPrice, fixed) || !Computable(loaded.oedPrice, variable) ||
        !Computable(loaded.oedPrice, component))
        RefuseFile("an amount is too large");
    // Files saved before blank rows were skipped carry a note that says
    // otherwise; it would mislead under the lists it describes.
    for (std::string* note : {&loaded.lFixedInfo3, &loaded.lVariableInfo3, &loaded.lUnitInfo3})
        if (*note == kOldZeroRowNote || *note == kOldZeroRowNoteSpaced)
            *note = kZeroRowNote;
    Rec = std::move(loaded);
    FixedCosts = std::move(fixed);
    VariableCosts = std::move(variable);
    ComponentCosts = std::move(component);
    // The totals under the lists are the sums of the rows loaded with them,
    // not texts stored beside them: a file saved after a calculation by an
    // earlier version holds the material cost at the break-even volume
    // under the component rows.
    TotalsFromRows();
    const Currency price = Currency::FromDouble(Rec.oedPrice);
    noBreakEven_ = price.Raw() != 0 && price == Sum(Counted(ComponentCosts)) && Rec.oedUnitBrkEven == 0;
}

void TbufBreakEven::SaveLast() { SaveToFile(LastFilePath(kLastRec)); }

void TbufBreakEven::LoadLast()
{
    const std::string path = LastFilePath(kLastRec);
    std::error_code error;
    if (std::filesystem::exists(path, error))
        LoadFromFile(path);
}

void TbufBreakEven::WriteOptions()
{
    TStRegIniEx& store = SettingsStore();
    const QString key = ProductKey + "\\" + kOptionsKey;
    for (int i = 0; i < 5; ++i) {
        store.SetCurSubKey(key);
        store.WriteBoolean(kOptionNames[i], *OptionFlags(Open, i));
    }
}

void TbufBreakEven::ReadOptions()
{
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\" + kOptionsKey);
    for (int i = 0; i < 5; ++i)
        *OptionFlags(Open, i) = store.ReadBoolean(kOptionNames[i], *OptionFlags(Open, i));
}

void TbufBreakEven::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufBreakEven*>(&source);
    if (!other)
        RaiseAdvisorError(123);
    const Record& from = other->Rec;
    Rec.oedPrice = from.oedPrice;
    Rec.oedUnitBrkEven = from.oedUnitBrkEven;
    Rec.oedSaleBrkEven = from.oedSaleBrkEven;
    Rec.oedFixCostSal = from.oedFixCostSal;
    Rec.oedVarCostSal = from.oedVarCostSal;
    Rec.oedMatCostSal = from.oedMatCostSal;
    // The totals stand under this window's own rows.
    TotalsFromRows();
    Rec.lTotalFixedCosts = from.lTotalFixedCosts;
    Rec.lTotalVariableCosts = from.lTotalVariableCosts;
    Rec.lTotalUnitCost = from.lTotalUnitCost;
    Rec.lFixCostSal = from.lFixCostSal;
    Rec.lVarCostSal = from.lVarCostSal;
    Rec.lMatCostSal = from.lMatCostSal;
    noBreakEven_ = other->noBreakEven_;
}

} // namespace kelro
