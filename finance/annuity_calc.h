#pragma once
// The annuity schedule calculator window.
#include "finance/annuity_buffer.h"
#include "finance/schedule_calc.h"

class QLabel;

namespace kelro {

class TcalcAnnuity : public TScheduleCalc {
    Q_OBJECT
public:
    explicit TcalcAnnuity(QWidget* owner = nullptr);
    TbufAnnuity& Buf() { return static_cast<TbufAnnuity&>(Buffer()); }

    // Shows the schedule: rows the user edited stay as the Schedule page
    // keeps them; a window without rows calculates first (showing any
    // error) and shows the schedule when that worked.
    void btnScheduleClick() override;

protected:
    bool EditPeriod(int index, int periodsPerYear, bool datesEditable) override;
    bool RebuildTabsAfterRecalc() const override { return true; }
    // The tax rate, payment method, compounding and rate basis: each row
    // keeps its own withdrawal, rate and date, row 0 its balance.
    bool RowsFollow(const QWidget* input) const override;
    QWidget* FirstInput() const override { return oedPV_; }
    bool ScheduleHintsShown() const override { return Flags().ShowHints; }
    QString YearTabHint() const override { return "Select fiscal year ending."; }

private:
    TEntryField* oedPV_ = nullptr;
};

namespace annuity_calc {
// Registers the window with the launcher and creates its registry keys.
void RegisterModule();
} // namespace annuity_calc

} // namespace kelro
