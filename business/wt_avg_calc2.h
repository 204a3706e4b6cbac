#pragma once
// The Weighted Average Calculator window: up to 50 items in a grid; Calc
// gives the weighted average unit cost and sale and the lowest and highest.
// Its row totals may be typed over; leaving a quantity or unit value
// recomputes them.
#include "business/item_list_window.h"
#include "business/wt_avg_buffer.h"

namespace kelro {

class TcalcWtAvg : public TItemListWindow {
    Q_OBJECT
public:
    explicit TcalcWtAvg(QWidget* owner = nullptr);
    TbufWtAvg& Buf() const { return static_cast<TbufWtAvg&>(Buffer()); }

protected:
    bool TabSetting() const override;
    void SetTabSetting(bool on) override;
    // "Local" never applies here: it stays disabled.
    void EnableOptionGroups() override;
};

namespace wt_avg_calc2 {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace wt_avg_calc2

} // namespace kelro
