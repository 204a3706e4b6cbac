#pragma once
// The Gross Profit Calculator window: up to 50 items in a grid; Calc totals
// the sale, cost, gross profit, margin, quantity and return on investment.
#include "business/gross_pro_buffer.h"
#include "business/item_list_window.h"

namespace kelro {

class TcalcGrossProfit : public TItemListWindow {
    Q_OBJECT
public:
    explicit TcalcGrossProfit(QWidget* owner = nullptr);
    TbufGrossProfit& Buf() const { return static_cast<TbufGrossProfit&>(Buffer()); }

    // Replaces the item rows with 50 empty ones; the totals on screen stay
    // until the next Calc.
    void btnResetClick() override;

protected:
    bool TabSetting() const override;
    void SetTabSetting(bool on) override;
};

namespace gross_pro_calc2 {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace gross_pro_calc2

} // namespace kelro
