#pragma once
// Buffer of the gross profit calculator: total sale, total cost, gross
// profit, margin, quantity and return on investment over the item list.
#include <string>
#include <vector>

#include "business/item_list_buffer.h"

namespace kelro {

inline constexpr const char* GrossProfitTitle = "Gross Profit Calculator";

class TbufGrossProfit : public TItemListBuffer {
public:
    // The 1580-byte transfer record.
    struct Record {
        std::string lTotalSale, lTotalCost, lGrossProfit, lGrossProfitMargin, lQuantity, lROI;
        double oedTotalSale = 0;
        double oedTotalcost = 0;
        double oedGrossProfit = 0;
        double oedGrossProfitMargin = 0; // percent of the sale
        int32_t oedQuantity = 0;
        double oedROI = 0; // percent of the cost
    } Rec;

    TbufGrossProfit();

    TTransferList MainRecord() override;
    void InitInputs() override;
    // Totals over the rows with a quantity, writing every row's totals.
    // Raises 610, and changes nothing, when the total quantity does not fit
    // its 32-bit field.
    void Calculate() override;
    // The totals; the rows' own totals stay.
    void ClearResults() override;
    std::string FileFilter() const override { return "Gross Profit (*.grs)"; }

protected:
    std::vector<std::array<TTotal, 2>> Totals() override;
    int ClipboardLabelWidth() const override { return 15; }
    bool CalculatesFinite(std::vector<TItemRec> rows) const override;

private:
    TequGrossProfit profit_;
};

} // namespace kelro
