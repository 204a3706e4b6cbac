#pragma once
// The Loan Calculator window: solves whichever of amount, periods, rate and
// payment is left at zero and marks the solved field with a "*".
#include <QLabel>

#include "loans/loan_buffer.h"
#include "loans/loan_window.h"

namespace kelro {

class TcalcLoan : public TLoanWindow {
public:
    explicit TcalcLoan(QWidget* owner = nullptr);
    TbufLoan& Buf() const { return static_cast<TbufLoan&>(Buffer()); }

    // 1 after the first Calc of this window.
    bool CalculatedFlag = false;

    QLabel* lAsteriskPV = nullptr;
    QLabel* lAsteriskNumPmts = nullptr;
    QLabel* lAsteriskRate = nullptr;
    QLabel* lAsteriskPmt = nullptr;

protected:
    void AfterCalc() override;

private:
    void ShowSolvedMarker();
};

namespace loan_calc {
// Registers the window with the main window's launcher and creates its keys.
void RegisterModule();
} // namespace loan_calc

} // namespace kelro
