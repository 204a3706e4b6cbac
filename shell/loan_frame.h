#pragma once
// What every loan window shares beyond the calculator frame: the six loan
// calculators of loans/ and the amortization schedule of amortization/. The
// help contexts of their buttons, the masks of their fields, the "*" marker
// beside a solved field, and a label column as wide as the widest caption.
#include <QLabel>
#include <memory>

#include "shell/calc_frame.h"

namespace kelro {

class TLoanFrame : public TCalcFrame {
public:
    TLoanFrame(std::unique_ptr<TCalcBuffer> buffer, QWidget* owner);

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
    // A bold fixed-pitch "*" in column 2 of the row of a solved field.
    QLabel* AddMarker(int row, const char* name);
    // Before the frame's start rule fixes the window's size: the label
    // column as wide as the widest caption of the record, the fields wide
    // enough for the largest amount, so nothing is cut when results arrive.
    void FormShow() override;

    // Hides every marker but the one to show (nullptr: none) and colours it.
    static void ShowMarker(std::initializer_list<QLabel*> markers, QLabel* shown, bool calculated);
};

} // namespace kelro
