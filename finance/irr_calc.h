#pragma once
// The internal rate of return calculator window.
#include "finance/cash_flow_grid_calc.h"
#include "finance/irr_buffer.h"

namespace kelro {

class TcalcIRR : public TCashFlowGridCalc {
    Q_OBJECT
public:
    explicit TcalcIRR(QWidget* owner = nullptr);
    TbufIRR& Buf() const { return static_cast<TbufIRR&>(Buffer()); }

    // Leaving the initial investment or the guess: a typed investment is an
    // outflow.
    void oedPVExit();

protected:
    QString NoOutflowNote() const override;
    bool TabSetting() const override;
    void SetTabSetting(bool on) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNumericField* oedGuess_ = nullptr;
};

namespace irr_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace irr_calc

} // namespace kelro
