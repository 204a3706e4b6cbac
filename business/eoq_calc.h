#pragma once
// The economic order quantity calculator window: five inputs, three
// results and the order instruction below them.
#include <QLabel>

#include "business/eoq_buffer.h"
#include "shell/calc_frame.h"

namespace kelro {

class TcalcEOQ : public TCalcFrame {
    Q_OBJECT
public:
    explicit TcalcEOQ(QWidget* owner = nullptr);
    TbufEOQ& Buf() const { return static_cast<TbufEOQ&>(Buffer()); }

    void btnCalcClick() override;

    QLabel* lOrderUnitLots = nullptr;
};

namespace eoq_calc {
// Registers the window with the main window's launcher and creates its keys.
void RegisterModule();
} // namespace eoq_calc

} // namespace kelro
