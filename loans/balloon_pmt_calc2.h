#pragma once
// The Balloon Payment Calculator window: solves whichever of amount, rate,
// balloon payment number, payment and balloon amount is left at zero; the
// "*" beside the solved field is green after Calc and red once an input
// changes.
#include <QLabel>

#include "loans/balloon_pmt_buffer.h"
#include "loans/loan_window.h"

namespace kelro {

class TcalcBallPmt : public TLoanWindow {
public:
    explicit TcalcBallPmt(QWidget* owner = nullptr);
    TbufBalloonPmt& Buf() const { return static_cast<TbufBalloonPmt&>(Buffer()); }

    bool CalculatedFlag = false;

    QLabel* lAsteriskPV = nullptr;
    QLabel* lAsteriskRate = nullptr;
    QLabel* lAsteriskPeriodDue = nullptr;
    QLabel* lAsteriskPmt = nullptr;
    QLabel* lAsteriskFV = nullptr;

    // Any input changed: the marker turns red.
    void oedPVChange();

protected:
    void AfterCalc() override;

private:
    void ShowSolvedMarker();
    bool built_ = false;
};

namespace balloon_pmt_calc2 {
void RegisterModule();
} // namespace balloon_pmt_calc2

} // namespace kelro
