#pragma once
// The present value of an amount calculator window.
#include "finance/pv_buffer.h"
#include "finance/single_value_calc.h"

namespace kelro {

class TcalcPVAmount : public TSingleValueCalc {
    Q_OBJECT
public:
    explicit TcalcPVAmount(QWidget* owner = nullptr);
    TbufPVAmount& Buf() { return static_cast<TbufPVAmount&>(Buffer()); }

    // Dates and days kept in step.
    void oedNumPmtsChange(const QString& text);
    void oedDateExit();

private:
    TEntryField* oedNumPmts_ = nullptr;
    TEntryField* oedStartDate_ = nullptr;
    TEntryField* oedEndDate_ = nullptr;
};

namespace pv_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace pv_calc

} // namespace kelro
