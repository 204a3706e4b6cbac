#pragma once
// What the six loan calculator windows share beyond the calculator frame:
// the help contexts of their buttons, the local defaults page of the loan,
// accelerated payment and remaining balance calculators, and the "*" marker
// beside a solved field.
#include <QComboBox>
#include <QLabel>
#include <memory>

#include "loans/loan_buffer_base.h"
#include "shell/calc_frame.h"

namespace kelro {

class TLoanWindow : public TCalcFrame {
public:
    TLoanWindow(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner);

    // Design-time masks of the loan windows.
    static std::string LoanMoneyMask() { return MoneyMask("$###,###,###.##"); }
    static std::string LoanCountMask() { return CountMask("ii,iii"); }
    static std::string LoanRateMask() { return RateMask("##.####"); }
    // The design-time masks themselves, for fields that keep them whatever
    // the country.
    static constexpr const char* DesignMoneyMask = "$###,###,###.##";
    static constexpr const char* DesignCountMask = "ii,iii";
    static constexpr const char* DesignRateMask = "##.####";

    // The colour of a shown marker: red while the inputs have changed since
    // the last calculation, green just after it.
    static QColor MarkerColor(bool calculated);

protected:
    // The Local Defaults group of the loan, accelerated payment and
    // remaining balance calculators: rate, payment period, compounding,
    // payment method, amortizing method (rate help context as given; the
    // rate's mask follows the country only where localRateMask is set).
    void AddLoanDefaults(int rateContext, bool localRateMask);
    // A bold fixed-pitch "*" in column 2 of the row of a solved field.
    QLabel* AddMarker(int row, const char* name);
    // The centred bold italic hint above the fields (a label of the record
    // or a fixed text).
    QLabel* AddHint(int row, const char* name, const QString& text = {});
    // Before the frame's start rule fixes the window's size: the label
    // column as wide as the widest caption of the record, the fields wide
    // enough for the largest amount, so nothing is cut when results arrive.
    void FormShow() override;

    // Hides every marker but the one to show (nullptr: none) and colours it.
    static void ShowMarker(std::initializer_list<QLabel*> markers, QLabel* shown, bool calculated);
};

} // namespace kelro
