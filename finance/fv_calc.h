#pragma once
// The future value schedule calculator window.
#include "finance/fv_buffer.h"
#include "finance/schedule_calc.h"

namespace kelro {

class TcalcFVSchd : public TScheduleCalc {
    Q_OBJECT
public:
    explicit TcalcFVSchd(QWidget* owner = nullptr);
    TbufFV& Buf() { return static_cast<TbufFV&>(Buffer()); }

    // The Starting Day follows the starting date.
    void oedStartingDateChange();

protected:
    bool EditPeriod(int index, int periodsPerYear, bool datesEditable) override;
    // The Schedule button only turns the page: a window with no rows yet
    // builds them from the inputs there. Rows the user edited stay until an
    // input they were built from changes.
    bool EnterSchedulePage() override;
    QWidget* FirstInput() const override { return oedPV_; }
    QString YearTabHint() const override { return " Click to select year...or\n [Ctrl][PgUp] or [Ctrl][PgDn]. "; }

private:
    TEntryField* oedPV_ = nullptr;
    TEntryField* oedStartingDate_ = nullptr;
    TEntryField* oedStartingDay_ = nullptr;
};

namespace fv_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace fv_calc

} // namespace kelro
