#pragma once
// The declining-balance depreciation calculator window.
#include "business/declining_balance_buffer.h"
#include "business/depreciation_window.h"

namespace kelro {

class TcalcDecBal : public TBookDepreciationWindow {
    Q_OBJECT
public:
    explicit TcalcDecBal(QWidget* owner = nullptr);
};

namespace declining_balance_calc {
// Registers the window with the main window's launcher and creates its keys.
void RegisterModule();
} // namespace declining_balance_calc

} // namespace kelro
