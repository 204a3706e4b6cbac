#pragma once
// The Affordable House Calculator window.
#include "loans/affd_hse_buffer.h"
#include "loans/loan_window.h"

namespace kelro {

class TcalcAffHse : public TLoanWindow {
public:
    explicit TcalcAffHse(QWidget* owner = nullptr);
    TbufAffHse& Buf() const { return static_cast<TbufAffHse&>(Buffer()); }
};

namespace affd_hse_calc {
void RegisterModule();
} // namespace affd_hse_calc

} // namespace kelro
