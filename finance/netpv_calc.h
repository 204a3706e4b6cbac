#pragma once
// The net present value calculator window.
#include "finance/cash_flow_grid_calc.h"
#include "finance/netpv_buffer.h"

namespace kelro {

class TcalcNetPV : public TCashFlowGridCalc {
    Q_OBJECT
public:
    explicit TcalcNetPV(QWidget* owner = nullptr);
    TbufNPV& Buf() const { return static_cast<TbufNPV&>(Buffer()); }

protected:
    QString NoOutflowNote() const override;
    bool TabSetting() const override;
    void SetTabSetting(bool on) override;
};

namespace netpv_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace netpv_calc

} // namespace kelro
