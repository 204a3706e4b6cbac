#pragma once
// Buffer of the weighted average calculator: total cost and sale, the
// quantity-weighted average unit cost and sale, and the lowest and highest
// unit cost and sale over the item list.
#include <string>
#include <vector>

#include "business/item_list_buffer.h"

namespace kelro {

inline constexpr const char* WtAvgTitle = "Weighted Average Calculator";

class TbufWtAvg : public TItemListBuffer {
public:
    // The 2112-byte transfer record.
    struct Record {
        std::string lTotalCost, lTotalSale, lWtAvgCost, lWtAvgSale, lLowCost, lLowSale, lHighCost, lHighSale;
        double oedTotalCost = 0;
        double oedTotalSale = 0;
        double oedWtAvgCost = 0;
        double oedWtAvgSale = 0;
        double oedLowCost = 0;
        double oedLowSale = 0;
        double oedHighCost = 0;
        double oedHighSale = 0;
    } Rec;

    TbufWtAvg();

    TTransferList MainRecord() override;
    void InitInputs() override;
    // Over the rows with a quantity; every row's totals are computed from
    // its inputs, so the grid, the clipboard, the report and the file show
    // what was totalled. Raises nothing.
    void Calculate() override;
    // The totals; the rows' own totals stay.
    void ClearResults() override;
    std::string FileFilter() const override { return "Weighted Average (*.avg)"; }

protected:
    std::vector<std::array<TTotal, 2>> Totals() override;
    int ClipboardLabelWidth() const override { return 22; }
    bool CalculatesFinite(std::vector<TItemRec> rows) const override;

private:
    TequWtAvg average_;
};

} // namespace kelro
