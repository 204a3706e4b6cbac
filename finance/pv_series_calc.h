#pragma once
// The present value of a series calculator window.
#include "finance/pv_series_buffer.h"
#include "finance/schedule_calc.h"

namespace kelro {

class TcalcPVSeries : public TScheduleCalc {
    Q_OBJECT
public:
    explicit TcalcPVSeries(QWidget* owner = nullptr);
    TbufPVSeries& Buf() { return static_cast<TbufPVSeries&>(Buffer()); }

    void btnScheduleClick() override;
    // The popup opens on a right click whatever year tab is selected.
    bool GridPopupAllowed() const override { return true; }

protected:
    bool EditPeriod(int index, int periodsPerYear, bool datesEditable) override;
    // The rows as they are, recomputed; a full calculation when that fails.
    bool EnterSchedulePage() override;
    // The rate, compounding and rate basis: each row keeps its amount and
    // date.
    bool RowsFollow(const QWidget* input) const override;
    QWidget* FirstInput() const override { return oedCashFlowAmount_; }
    QString YearTabHint() const override { return "Select year."; }

private:
    TEntryField* oedCashFlowAmount_ = nullptr;
};

namespace pv_series_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace pv_series_calc

} // namespace kelro
