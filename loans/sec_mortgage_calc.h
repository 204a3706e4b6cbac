#pragma once
// The Bridge Loan Calculator window.
#include "loans/loan_window.h"
#include "loans/sec_mortgage_buffer.h"

namespace kelro {

class TcalcSecMortgage : public TLoanWindow {
public:
    explicit TcalcSecMortgage(QWidget* owner = nullptr);
    TbufSecondMortgage& Buf() const { return static_cast<TbufSecondMortgage&>(Buffer()); }
};

namespace sec_mortgage_calc {
void RegisterModule();
} // namespace sec_mortgage_calc

} // namespace kelro
