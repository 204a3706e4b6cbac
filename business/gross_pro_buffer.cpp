#include "business/gross_pro_buffer.h"

#include <cmath>

#include "engine/core/text_format.h"

namespace kelro {

TbufGrossProfit::TbufGrossProfit() : TItemListBuffer(GrossProfitTitle, GrossProfitCalcRec)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufGrossProfit::MainRecord()
{
    TTransferList l;
    l.Label("lTotalSale", Rec.lTotalSale).Label("lTotalCost", Rec.lTotalCost).Label("lGrossProfit", Rec.lGrossProfit);
    l.Label("lGrossProfitMargin", Rec.lGrossProfitMargin).Label("lQuantity", Rec.lQuantity).Label("lROI", Rec.lROI);
    l.Double("oedTotalSale", Rec.oedTotalSale).Double("oedTotalcost", Rec.oedTotalcost);
    l.Double("oedGrossProfit", Rec.oedGrossProfit).Double("oedGrossProfitMargin", Rec.oedGrossProfitMargin);
    l.LongInt("oedQuantity", Rec.oedQuantity).Double("oedROI", Rec.oedROI);
    return l;
}

void TbufGrossProfit::InitInputs()
{
    Rec = Record{};
    Rec.lTotalSale = "Total Sale:";
    Rec.lTotalCost = "Total Cost:";
    Rec.lGrossProfit = "Gross Profit:";
    Rec.lGrossProfitMargin = "Gross Profit Margin (%):";
    Rec.lQuantity = "Quantity:";
    Rec.lROI = "Return on Investment (%):";
}

void TbufGrossProfit::Calculate()
{
    profit_.Calculate(Items);
    Rec.oedTotalSale = profit_.TotalSales;
    Rec.oedTotalcost = profit_.TotalCost;
    Rec.oedGrossProfit = profit_.GrossProfit;
    Rec.oedGrossProfitMargin = profit_.GrossProfitMargin;
    Rec.oedQuantity = profit_.TotalQuantity;
    Rec.oedROI = profit_.ReturnOnInvestment;
}

void TbufGrossProfit::ClearResults()
{
    Rec.oedTotalSale = Rec.oedTotalcost = Rec.oedGrossProfit = Rec.oedGrossProfitMargin = Rec.oedROI = 0;
    Rec.oedQuantity = 0;
}

bool TbufGrossProfit::CalculatesFinite(std::vector<TItemRec> rows) const
{
    if (!TequGrossProfit::QuantityFits(rows))
        return false;
    TequGrossProfit profit;
    profit.Calculate(rows);
    for (const TItemRec& r : rows)
        if (!std::isfinite(r.TotalCost) || !std::isfinite(r.TotalPrice))
            return false;
    for (double v : {profit.TotalSales, profit.TotalCost, profit.GrossProfit, profit.GrossProfitMargin,
                     profit.ReturnOnInvestment})
        if (!std::isfinite(v))
            return false;
    return true;
}

std::vector<std::array<TItemListBuffer::TTotal, 2>> TbufGrossProfit::Totals()
{
    const auto money = [](double v) { return Format("%.2m", {v}); };
    const auto percent = [](double v) { return Format("%.2f", {v}); };
    return {
        {{{Rec.lTotalSale, money(Rec.oedTotalSale)}, {Rec.lTotalCost, money(Rec.oedTotalcost)}}},
        {{{Rec.lGrossProfit, money(Rec.oedGrossProfit)}, {Rec.lGrossProfitMargin, percent(Rec.oedGrossProfitMargin)}}},
        {{{Rec.lQuantity, Format("%d", {Rec.oedQuantity})}, {Rec.lROI, percent(Rec.oedROI)}}},
    };
}

} // namespace kelro
