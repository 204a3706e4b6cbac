#pragma once
// The fixed income/bond calculator window: four pages of paper (bond with
// coupons, discounted or zero-coupon paper, interest paid at maturity, US
// T-bill) and the Options page, with the buttons below the pages for all
// of them. A "*" marks the field the last calculation solved (green just
// after Calc, red once an input changes); leaving a date field puts the
// page's dates back in order, and leaving a quantity or present value
// works out the other from the price.
#include <QHash>
#include <QLabel>
#include <array>

#include "business/fixed_income_buffer.h"
#include "shell/calc_frame.h"

class QGroupBox;

namespace kelro {

class TEntryField;

class TcalcFixedIncome : public TCalcFrame {
    Q_OBJECT
public:
    explicit TcalcFixedIncome(QWidget* owner = nullptr);
    TbufFixedIncome& Buf() const { return static_cast<TbufFixedIncome&>(Buffer()); }

    void btnCalcClick() override;
    void btnPrintClick() override;
    void btnCopyClick() override;
    void btnHelpClick() override;
    void PageControl1Change(int index) override;

    // True right after a calculation, false once a watched field changes:
    // the colour of the solved mark.
    bool MarkFresh = false;
    // Hides every mark, then shows the solved one of the page showing.
    void ShowSolvedMark();

    QWidget* pgPeriodicCoupons = nullptr;
    QWidget* pgDiscountZeroCoupon = nullptr;
    QWidget* pgInterestAtMaturity = nullptr;
    QWidget* pgTBill = nullptr;
    QGroupBox* gbxOthrOptns = nullptr;
    QLabel* lDiscountInCurrency = nullptr;
    // Price and rate marks of pages 0..3.
    std::array<QLabel*, 4> PriceMarks{};
    std::array<QLabel*, 4> RateMarks{};

protected:
    void FormShow() override;
    void AfterCalc() override;
    void AfterResultsCleared() override;
    // Each page has its own inputs and results: an edit clears the results
    // of its own page (not for the quantity, which only scales them).
    void InputEdited(QWidget* control) override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildCouponPage();
    QWidget* BuildDiscountPage();
    QWidget* BuildMaturityPage();
    QWidget* BuildTBillPage();
    void BuildOptions();

    // Small builders: a caption and its field in the given grid columns.
    QLabel* Caption(QGridLayout* grid, int row, int column, const char* name);
    TEntryField* Number(QGridLayout* grid, int row, int column, const char* label, const char* field,
                        FieldType type, const std::string& mask, bool result = false);
    TEntryField* Date(QGridLayout* grid, int row, int column, const char* label, const char* field,
                      const char* spinner);
    QComboBox* Choice(QGridLayout* grid, int row, int column, const char* label, const char* field);
    QLabel* Mark(QGridLayout* grid, int row, int column, const char* name);
    TEntryField* Field(const char* name) const;

    // Date order on leaving a date field of the page.
    void DateExit(TEntryField* field);
    // Quantity and present value on leaving either.
    void QuantityExit(TEntryField* field);
    void PresentValueExit(TEntryField* field);
    void Watched();

    QHash<TEntryField*, long double> entered_;
};

namespace fixed_income_calc {
// Registers the window with the main window's launcher and creates the
// module's keys.
void RegisterModule();
} // namespace fixed_income_calc

} // namespace kelro
