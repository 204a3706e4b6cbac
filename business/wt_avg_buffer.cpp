#include "business/wt_avg_buffer.h"

#include <cmath>

#include "engine/core/text_format.h"

namespace kelro {

TbufWtAvg::TbufWtAvg() : TItemListBuffer(WtAvgTitle, WtAvgCalcRec)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufWtAvg::MainRecord()
{
    TTransferList l;
    l.Label("lTotalCost", Rec.lTotalCost).Label("lTotalSale", Rec.lTotalSale);
    l.Label("lWtAvgCost", Rec.lWtAvgCost).Label("lWtAvgSale", Rec.lWtAvgSale);
    l.Label("lLowCost", Rec.lLowCost).Label("lLowSale", Rec.lLowSale);
    l.Label("lHighCost", Rec.lHighCost).Label("lHighSale", Rec.lHighSale);
    l.Double("oedTotalCost", Rec.oedTotalCost).Double("oedTotalSale", Rec.oedTotalSale);
    l.Double("oedWtAvgCost", Rec.oedWtAvgCost).Double("oedWtAvgSale", Rec.oedWtAvgSale);
    l.Double("oedLowCost", Rec.oedLowCost).Double("oedLowSale", Rec.oedLowSale);
    l.Double("oedHighCost", Rec.oedHighCost).Double("oedHighSale", Rec.oedHighSale);
    return l;
}

void TbufWtAvg::InitInputs()
{
    Rec = Record{};
    Rec.lTotalCost = "Total Cost:";
    Rec.lTotalSale = "Total Sale:";
    Rec.lWtAvgCost = "Weighted Average Cost:";
    Rec.lWtAvgSale = "Weighted Average Sale:";
    Rec.lLowCost = "Lowest Cost:";
    Rec.lLowSale = "Lowest Sale:";
    Rec.lHighCost = "Highest Cost:";
    Rec.lHighSale = "Highest Sale:";
}

void TbufWtAvg::Calculate()
{
    average_.Calculate(Items);
    Rec.oedTotalCost = average_.TotalCost;
    Rec.oedTotalSale = average_.TotalSale;
    Rec.oedWtAvgCost = average_.WeightedAverageCost;
    Rec.oedWtAvgSale = average_.WeightedAverageSale;
    Rec.oedLowCost = average_.LowestCost;
    Rec.oedLowSale = average_.LowestSale;
    Rec.oedHighCost = average_.HighestCost;
    Rec.oedHighSale = average_.HighestSale;
}

void TbufWtAvg::ClearResults()
{
    Rec.oedTotalCost = Rec.oedTotalSale = Rec.oedWtAvgCost = Rec.oedWtAvgSale = 0;
    Rec.oedLowCost = Rec.oedLowSale = Rec.oedHighCost = Rec.oedHighSale = 0;
}

bool TbufWtAvg::CalculatesFinite(std::vector<TItemRec> rows) const
{
    TequWtAvg average;
    average.Calculate(rows);
    for (double v : {average.TotalCost, average.TotalSale, average.WeightedAverageCost, average.WeightedAverageSale})
        if (!std::isfinite(v))
            return false;
    return true;
}

std::vector<std::array<TItemListBuffer::TTotal, 2>> TbufWtAvg::Totals()
{
    const auto pair = [](const std::string& leftLabel, double left, const std::string& rightLabel, double right) {
        return std::array<TTotal, 2>{TTotal{leftLabel, Format("%.2m", {left})},
                                     TTotal{rightLabel, Format("%.2m", {right})}};
    };
    return {
        pair(Rec.lTotalCost, Rec.oedTotalCost, Rec.lTotalSale, Rec.oedTotalSale),
        pair(Rec.lWtAvgCost, Rec.oedWtAvgCost, Rec.lWtAvgSale, Rec.oedWtAvgSale),
        pair(Rec.lLowCost, Rec.oedLowCost, Rec.lLowSale, Rec.oedLowSale),
        pair(Rec.lHighCost, Rec.oedHighCost, Rec.lHighSale, Rec.oedHighSale),
    };
}

} // namespace kelro
