#pragma once
// The sum-of-the-years'-digits depreciation calculator window.
#include "business/sum_years_buffer.h"
#include "business/depreciation_window.h"

namespace kelro {

class TcalcSumOfYears : public TBookDepreciationWindow {
    Q_OBJECT
public:
    explicit TcalcSumOfYears(QWidget* owner = nullptr);
};

namespace sum_years_calc {
// Registers the window with the main window's launcher and creates its keys.
void RegisterModule();
} // namespace sum_years_calc

} // namespace kelro
