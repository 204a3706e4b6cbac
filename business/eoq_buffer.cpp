#include "business/eoq_buffer.h"

#include <cmath>

#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "shell/settings_store.h"

namespace kelro {

TbufEOQ::TbufEOQ() : TCalcBuffer(EOQTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufEOQ::MainRecord()
{
    TTransferList l;
    l.Label("lCostToWrite", Rec.lCostToWrite).Label("lAnnualUnits", Rec.lAnnualUnits).Label("lPrice", Rec.lPrice);
    l.Label("lUnitLotSize", Rec.lUnitLotSize).Label("lRate", Rec.lRate);
    l.Label("lUnitCarryingCost", Rec.lUnitCarryingCost).Label("lEOQ", Rec.lEOQ).Label("lUnitPrice", Rec.lUnitPrice);
    l.Label("lOrderUnitLots", Rec.lOrderUnitLots);
    l.Double("oedCostToWrite", Rec.oedCostToWrite).StoredAs("Cost to &Write PO?:");
    l.Single("oedAnnualUnits", Rec.oedAnnualUnits).StoredAs("&Annual Units Used? (#):");
    l.Double("oedPrice", Rec.oedPrice).StoredAs("Purcha&se Price?:");
    l.LongInt("oedUnitLotSize", Rec.oedUnitLotSize).StoredAs("P&rice is Per # of Units?:");
    l.Single("oedRate", Rec.oedRate).StoredAs("A&nnual Interest Rate?:");
    l.Double("oedUnitCarryingCost", Rec.oedUnitCarryingCost);
    l.Double("oedEOQ", Rec.oedEOQ);
    l.Double("oedUnitPrice", Rec.oedUnitPrice);
    return l;
}

TTransferList TbufEOQ::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultPrice", Opt.lDefaultPrice).Label("lDefaultUnitLotSize", Opt.lDefaultUnitLotSize);
    l.Label("lDefaultRate", Opt.lDefaultRate);
    l.Double("oedDefaultPrice", Opt.oedDefaultPrice).StoredAs("Purcha&se Price?:");
    l.LongInt("oedDefaultUnitLotSize", Opt.oedDefaultUnitLotSize).StoredAs("P&rice is Per # of Units?:");
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredAs("A&nnual Interest Rate?:");
    AddOpenChoice(l);
    return l;
}

void TbufEOQ::InitInputs()
{
    Rec.lCostToWrite = "Cost to &Write PO?:";
    Rec.lAnnualUnits = "&Annual Units Used? (#):";
    Rec.lPrice = "Purcha&se Price?:";
    Rec.lUnitLotSize = "P&rice is Per # of Units?:";
    Rec.lRate = "A&nnual Interest Rate?:";
    Rec.lUnitCarryingCost = "Per Unit Carrying Cost:";
    Rec.lEOQ = "Economic Ordering Quantity:";
    Rec.lUnitPrice = "Price Per Unit:";
    Rec.lOrderUnitLots.clear();
    Rec.oedCostToWrite = 0;
    Rec.oedAnnualUnits = 0;
    Rec.oedPrice = 0;
    Rec.oedUnitLotSize = 0;
    Rec.oedRate = 0;
    Rec.oedUnitCarryingCost = 0;
    Rec.oedEOQ = 0;
    Rec.oedUnitPrice = 0;
}

void TbufEOQ::InitOptions()
{
    Open = TOpenChoice{};
    Opt.lDefaultPrice = "Purcha&se Price?:";
    Opt.lDefaultUnitLotSize = "P&rice is Per # of Units?:";
    Opt.lDefaultRate = "A&nnual Interest Rate?:";
    Opt.oedDefaultPrice = 0;
    Opt.oedDefaultUnitLotSize = 0;
    Opt.oedDefaultRate = 0;
}

std::string TbufEOQ::OrderText(int32_t lots, int32_t lotSize)
{
    const std::string n = FormatFixed(lots, 0, true);
    if (lotSize <= 1)
        return "Order " + n + " units.";
    return "Order " + n + " lots of " + FormatFixed(lotSize, 0, true) + " units.";
}

void TbufEOQ::Calculate()
{
    eoq_.SetInputs(Rec.oedUnitLotSize, Rec.oedCostToWrite, WidenSingle(Rec.oedAnnualUnits), Rec.oedPrice,
                   WidenSingle(Rec.oedRate));
    const int32_t lots = eoq_.Calculate();
    Rec.oedUnitCarryingCost = eoq_.CarryingCost;
    Rec.oedEOQ = eoq_.EconomicOrderQuantity;
    Rec.oedUnitPrice = eoq_.UnitPrice;
    Rec.lOrderUnitLots = OrderText(lots, Rec.oedUnitLotSize);
}

void TbufEOQ::ClearResults()
{
    Rec.oedUnitCarryingCost = 0;
    Rec.oedEOQ = 0;
    Rec.oedUnitPrice = 0;
    Rec.lOrderUnitLots.clear();
}

TResultRows TbufEOQ::Rows()
{
    TResultRows rows(35);
    rows.Row(Rec.lCostToWrite, Rec.oedCostToWrite, "%16.2m");
    rows.Row(Rec.lAnnualUnits, WidenSingle(Rec.oedAnnualUnits), "%16.2n");
    rows.Row(Rec.lPrice, Rec.oedPrice, "%16.2m");
    rows.Row(Rec.lUnitLotSize, Rec.oedUnitLotSize, "%16d");
    rows.Row(Rec.lRate, WidenSingle(Rec.oedRate), "%16.2f");
    rows.Row(Rec.lUnitCarryingCost, Rec.oedUnitCarryingCost, "%16.2m");
    rows.Row(Rec.lEOQ, Rec.oedEOQ, "%16.2n");
    rows.Row(Rec.lUnitPrice, Rec.oedUnitPrice, "%16.2m");
    // An empty line, then the order instruction: on the clipboard
    // right-justified in 40 without a line end.
    rows.Blank();
    rows.ReportLine("\t%35s ", {Rec.lOrderUnitLots});
    rows.ClipboardLine("%40s", {Rec.lOrderUnitLots});
    return rows;
}

void TbufEOQ::ApplyLocalDefaults()
{
    Rec.oedPrice = Opt.oedDefaultPrice;
    Rec.oedUnitLotSize = Opt.oedDefaultUnitLotSize;
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufEOQ::ApplyGlobalDefaults()
{
    const TStRegIniEx& store = SettingsStore();
    Rec.oedPrice = store.PurchasePrice();
    Rec.oedUnitLotSize = store.PricePerUnits();
    Rec.oedRate = store.AnnualRate();
}

void TbufEOQ::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufEOQ*>(&source);
    if (!other)
        return;
    const Record& o = other->Rec;
    Rec.oedCostToWrite = o.oedCostToWrite;
    Rec.oedAnnualUnits = o.oedAnnualUnits;
    Rec.oedPrice = o.oedPrice;
    Rec.oedUnitLotSize = o.oedUnitLotSize;
    Rec.oedRate = o.oedRate;
    Rec.oedUnitCarryingCost = o.oedUnitCarryingCost;
    Rec.oedEOQ = o.oedEOQ;
    Rec.oedUnitPrice = o.oedUnitPrice;
}

} // namespace kelro
