#pragma once
// The loan comparison advisor window: one page of inputs for two loans
// side by side, the narrative conclusion and the Options page.
#include "advisors/advisor_frame.h"
#include "advisors/loan_compare_buffer.h"

class QPlainTextEdit;

namespace kelro::loan_compare_calc {

class TadvLoanComp : public TAdvisorFrame {
    Q_OBJECT
public:
    explicit TadvLoanComp(QWidget* owner = nullptr);
    TbufLoanCompare& Buf() const { return static_cast<TbufLoanCompare&>(Buffer()); }

    // "&Calc" on the inputs: the calculation, then the results page.
    void btnNextClick() override;

    QWidget* pgInputs = nullptr;
    QWidget* pgNarrative = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void EnteringPage(QWidget* page) override;
    QString SaveFilter() const override { return "Points Calculator (*.lcm)"; }
    QString LoadFilter() const override { return "Loan Compare Calculator (*.lcm)"; }
};

// Registers the window with the launcher and creates its registry keys.
void RegisterModule();

} // namespace kelro::loan_compare_calc
