#pragma once
// The equivalent rate calculator window.
#include "finance/equrate_buffer.h"
#include "finance/single_value_calc.h"

namespace kelro {

class TcalcEquivalentRate : public TSingleValueCalc {
    Q_OBJECT
public:
    explicit TcalcEquivalentRate(QWidget* owner = nullptr);
    TbufEquivalentRate& Buf() { return static_cast<TbufEquivalentRate&>(Buffer()); }
};

namespace equrate_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace equrate_calc

} // namespace kelro
