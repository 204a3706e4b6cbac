#pragma once
// The Accelerated Payment Calculator window.
#include "loans/accel_pmt_buffer.h"
#include "loans/loan_window.h"

namespace kelro {

class TcalcAccPmt : public TLoanWindow {
public:
    explicit TcalcAccPmt(QWidget* owner = nullptr);
    TbufAcceleratedPmt& Buf() const { return static_cast<TbufAcceleratedPmt&>(Buffer()); }
};

namespace accel_pmt_calc {
void RegisterModule();
} // namespace accel_pmt_calc

} // namespace kelro
