#pragma once
// The payment required calculator window.
#include "finance/pmt_req_buffer.h"
#include "finance/single_value_calc.h"

namespace kelro {

class TcalcPmtReq : public TSingleValueCalc {
    Q_OBJECT
public:
    explicit TcalcPmtReq(QWidget* owner = nullptr);
    TbufPmtReq& Buf() { return static_cast<TbufPmtReq&>(Buffer()); }
};

namespace pmt_req_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace pmt_req_calc

} // namespace kelro
