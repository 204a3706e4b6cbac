#pragma once
// The return on investment calculator window.
#include "finance/int_rate_buffer.h"
#include "finance/single_value_calc.h"

namespace kelro {

class TcalcIntRate : public TSingleValueCalc {
    Q_OBJECT
public:
    explicit TcalcIntRate(QWidget* owner = nullptr);
    TbufROI& Buf() { return static_cast<TbufROI&>(Buffer()); }
};

namespace int_rate_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace int_rate_calc

} // namespace kelro
