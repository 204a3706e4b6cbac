#pragma once
// The straight-line depreciation calculator window.
#include "business/straight_line_buffer.h"
#include "business/depreciation_window.h"

namespace kelro {

class TcalcSLDep : public TBookDepreciationWindow {
    Q_OBJECT
public:
    explicit TcalcSLDep(QWidget* owner = nullptr);
};

namespace straight_line_calc {
// Registers the window with the main window's launcher and creates its keys.
void RegisterModule();
} // namespace straight_line_calc

} // namespace kelro
