#pragma once
// The MACRS depreciation calculator window: the asset's inputs and kind
// (qualified, listed, automobile, electric automobile: an electric one is
// always an automobile), the schedule, and the note on the special
// allowance of a qualified asset.
#include <QCheckBox>

#include "business/depreciation_window.h"
#include "business/macrs_buffer.h"

namespace kelro {

class TcalcMACRS : public TDepreciationWindow {
    Q_OBJECT
public:
    explicit TcalcMACRS(QWidget* owner = nullptr);
    TbufMACRS& Buf() const { return static_cast<TbufMACRS&>(Buffer()); }

    QCheckBox* cbQualified = nullptr;
    QCheckBox* cbListed = nullptr;
    QCheckBox* cbAuto = nullptr;
    QCheckBox* cbElectricAuto = nullptr;
    QLabel* lQualifiedAmount = nullptr;
    QLabel* lLimitsNote = nullptr;

protected:
    void FormShow() override;

private:
    void cbAutoClick();
    void cbElectricAutoClick();
};

namespace macrs_calc {
// Registers the window with the main window's launcher and creates its keys.
void RegisterModule();
} // namespace macrs_calc

} // namespace kelro
