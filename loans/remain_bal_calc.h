#pragma once
// The Remaining Balance Calculator window.
#include "loans/loan_window.h"
#include "loans/remain_bal_buffer.h"

namespace kelro {

class TcalcRemBal : public TLoanWindow {
public:
    explicit TcalcRemBal(QWidget* owner = nullptr);
    TbufRemainingBalance& Buf() const { return static_cast<TbufRemainingBalance&>(Buffer()); }
};

namespace remain_bal_calc {
void RegisterModule();
} // namespace remain_bal_calc

} // namespace kelro
