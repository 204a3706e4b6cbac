#pragma once
// The compound/simple interest calculator window.
#include "finance/interest_buffer.h"
#include "finance/single_value_calc.h"

namespace kelro {

class TEntryField;

class TcalcInterest : public TSingleValueCalc {
    Q_OBJECT
public:
    explicit TcalcInterest(QWidget* owner = nullptr);
    TbufInterest& Buf() { return static_cast<TbufInterest&>(Buffer()); }

    void btnCalcClick() override;

    // Dates and days kept in step.
    void oedNumDaysChange(const QString& text);
    void oedStartDateChange();
    void oedEndDateChange();

private:
    void ShowWeekdays();
    TEntryField* oedNumDays_ = nullptr;
    TEntryField* oedStartDate_ = nullptr;
    TEntryField* oedEndDate_ = nullptr;
    TEntryField* StartDay_ = nullptr;
    TEntryField* EndDay_ = nullptr;
};

namespace interest_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace interest_calc

} // namespace kelro
