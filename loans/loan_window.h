#pragma once
// What the six loan calculator windows share beyond every loan window's
// frame (shell/loan_frame.h: button help contexts, masks, the "*" marker
// beside a solved field): the local defaults page of the loan, accelerated
// payment and remaining balance calculators, and the hint line above the
// fields.
#include <QComboBox>
#include <QLabel>

#include "loans/loan_buffer_base.h"
#include "shell/loan_frame.h"

namespace kelro {

class TLoanWindow : public TLoanFrame {
public:
    using TLoanFrame::TLoanFrame;

protected:
    // The Local Defaults group of the loan, accelerated payment and
    // remaining balance calculators: rate, payment period, compounding,
    // payment method, amortizing method (rate help context as given; the
    // rate's mask follows the country only where localRateMask is set).
    void AddLoanDefaults(int rateContext, bool localRateMask);
    // The centred bold italic hint above the fields (a label of the record
    // or a fixed text).
    QLabel* AddHint(int row, const char* name, const QString& text = {});
};

} // namespace kelro
