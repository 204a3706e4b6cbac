#include "business/fixed_income_calc.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/core/global_types.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "platform/date_spinner.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// Design masks of the fields.
constexpr const char* kPriceMask = "$###,###,###.########";
constexpr const char* kYieldMask = "#,###.###########";
constexpr const char* kRateMask = "##.####";
constexpr const char* kAmountMask = "$###,###,###.##";
constexpr const char* kQuantityMask = "###,###,###.#";
constexpr const char* kPointsMask = "iiii";
constexpr const char* kChangeMask = "$###.########";
constexpr const char* kPercentMask = "###.#%";

constexpr int kCouponPage = TbufFixedIncome::CouponBond;
constexpr int kOptionsPage = TbufFixedIncome::OptionsPage;
constexpr int kMainHelp = 223;
constexpr int kOptionsHelp = 301;

// Below this a yield counts as not found.
constexpr long double kNoYield = 0.000001L;

const char* const kPriceFields[4] = {"oedPV", "oedPVDisc", "oedPVMat", "oedPVTB"};

// The fields whose change makes the solved mark stale.
const char* const kWatchedFields[] = {
    "oedPV", "oedYieldMaturity", "oedSettlementDate", "oedRate", "oedCallDate", "oedCallPrice",
    "oedMaturityDate", "oedRedemption", "cbxFrequency", "cbxDayCountMthd", "oedCurrentYield",
    "oedPreviousDate", "oedNextDate", "oedDuration", "oedRemainingCoupons", "oedModifiedDuration",
    "oedPVDisc", "oedDiscountRateDisc", "oedSettlementDateDisc", "oedRedemptionDisc", "oedCallDateDisc",
    "oedMaturityDateDisc", "oedYieldMaturityDisc", "oedPVMat", "oedYieldMaturityMat", "oedIssueDateMat",
    "oedRateMat", "oedSettlementDateMat", "oedMaturityDateMat", "oedPVTB", "oedDiscountRateTB",
    "oedSettlementDateTB", "oedMaturityDateTB", "oedYieldMaturityTB", "oedEquivalentYieldTB"};

// The quantity, present value, price and dirty price of each page
// (no dirty price on pages 1 and 3).
struct QuantityFields {
    const char* Quantity;
    const char* PresentValue;
    const char* Price;
    const char* DirtyPrice;
    const char* AccrualTotal;
};
const QuantityFields kQuantities[4] = {
    {"oedQuantity", "oedPVSummary", "oedPV", "oedDirtyPrice", "oedAccruedIntSum"},
    {"oedQuantityDisc", "oedPVSummaryDisc", "oedPVDisc", nullptr, nullptr},
    {"oedQuantityMat", "oedPVSummaryMat", "oedPVMat", "oedDirtyPriceMat", "oedAccruedIntSumMat"},
    {"oedQuantityTB", "oedPVSummaryTB", "oedPVTB", nullptr, nullptr},
};

// A mask that follows the country outside the United States.
std::string Localised(const char* design, const std::string& local)
{
    return GlobalMasks().CountryCode == 1 ? std::string(design) : local;
}

QLabel* Hint(QWidget* parent, const char* name)
{
    auto* hint = new QLabel(parent);
    hint->setObjectName(name);
    hint->setAlignment(Qt::AlignCenter);
    QFont f = hint->font();
    f.setBold(true);
    f.setItalic(true);
    hint->setFont(f);
    return hint;
}

} // namespace

TcalcFixedIncome::TcalcFixedIncome(QWidget* owner) : TCalcFrame(std::make_unique<TbufFixedIncome>(), owner)
{
    // The buttons serve every page: they leave the frame's calculator page
    // for a row below the pages, and the four bond pages take its place.
    // The page control says nothing while it is rebuilt.
    const QSignalBlocker quiet(PageControl1);
    PageControl1->removeTab(PageControl1->indexOf(pgCalculator));
    pgCalculator->hide();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnCalc, btnClose, btnHelp, btnPrint, btnCopy, btnReset, btnUndo}) {
        b->setParent(this);
        buttons->addWidget(b);
    }
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, buttons);
    pgPeriodicCoupons = BuildCouponPage();
    pgDiscountZeroCoupon = BuildDiscountPage();
    pgInterestAtMaturity = BuildMaturityPage();
    pgTBill = BuildTBillPage();
    PageControl1->insertTab(0, pgPeriodicCoupons, "Bond w/Coupons");
    PageControl1->insertTab(1, pgDiscountZeroCoupon, "Discounted or Zero Coupon Bond");
    PageControl1->insertTab(2, pgInterestAtMaturity, "Interest Paid at Maturity/CD");
    PageControl1->insertTab(3, pgTBill, "US T-bill");
    PageControl1->setCurrentIndex(kCouponPage);
    BuildOptions();

    for (const char* name : kWatchedFields) {
        if (auto* f = findChild<TEntryField*>(name))
            connect(f, &QLineEdit::textChanged, this, [this] { Watched(); });
        else if (auto* c = findChild<QComboBox*>(name))
            connect(c, &QComboBox::currentIndexChanged, this, [this] { Watched(); });
    }
    for (const QuantityFields& q : kQuantities) {
        for (const char* name : {q.Quantity, q.PresentValue}) {
            TEntryField* f = Field(name);
            f->installEventFilter(this);
            const bool quantity = name == q.Quantity;
            connect(f, &TEntryField::committed, this,
                    [this, f, quantity] { quantity ? QuantityExit(f) : PresentValueExit(f); });
        }
    }
    for (const char* name : {"oedSettlementDate", "oedCallDate", "oedMaturityDate", "oedSettlementDateDisc",
                             "oedCallDateDisc", "oedMaturityDateDisc", "oedIssueDateMat", "oedSettlementDateMat",
                             "oedMaturityDateMat", "oedSettlementDateTB", "oedMaturityDateTB"}) {
        TEntryField* f = Field(name);
        connect(f, &TEntryField::committed, this, [this, f] { DateExit(f); });
    }

    SetMainHelpContext(kMainHelp);
    const std::pair<const char*, int> contexts[] = {
        {"oedPV", 267}, {"oedYieldMaturity", 224}, {"oedRate", 225}, {"oedSettlementDate", 226},
        {"oedCallDate", 227}, {"oedMaturityDate", 228}, {"oedCallPrice", 229}, {"cbxFrequency", 13},
        {"cbxDayCountMthd", 306}, {"oedYieldCall", 268}, {"oedCurrentYield", 269}, {"oedAccruedInterest", 270},
        {"oedDefaultRate", 225}, {"cbxDefaultFrequency", 13}, {"cbxDefaultDayCountMthd", 230},
        {"oedDefaultRedemption", 296}};
    for (const auto& [name, context] : contexts)
        SetHelpContext(findChild<QWidget*>(name), context);
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
}

// ---- building ----------------------------------------------------------------------

QLabel* TcalcFixedIncome::Caption(QGridLayout* grid, int row, int column, const char* name)
{
    auto* label = new QLabel(grid->parentWidget());
    label->setObjectName(name);
    grid->addWidget(label, row, column);
    return label;
}

TEntryField* TcalcFixedIncome::Number(QGridLayout* grid, int row, int column, const char* label, const char* field,
                                      FieldType type, const std::string& mask, bool result)
{
    auto* f = new TNumericField(field, type, mask, grid->parentWidget());
    if (label)
        Caption(grid, row, column, label)->setBuddy(f);
    grid->addWidget(f, row, column + 1);
    if (result)
        f->SetReadOnlyField(true);
    else
        f->SetSelectAllOnEntry(true);
    return f;
}

TEntryField* TcalcFixedIncome::Date(QGridLayout* grid, int row, int column, const char* label, const char* field,
                                    const char* spinner)
{
    auto* f = new TDateField(field, grid->parentWidget());
    f->SetMask(DateMask());
    Caption(grid, row, column, label)->setBuddy(f);
    if (spinner) {
        auto* box = new QHBoxLayout;
        box->setSpacing(1);
        box->addWidget(f, 1);
        box->addWidget(new TDateSpinner(spinner, f, grid->parentWidget()));
        grid->addLayout(box, row, column + 1);
    } else {
        f->SetReadOnlyField(true);
        grid->addWidget(f, row, column + 1);
    }
    return f;
}

QComboBox* TcalcFixedIncome::Choice(QGridLayout* grid, int row, int column, const char* label, const char* field)
{
    auto* c = new QComboBox(grid->parentWidget());
    c->setObjectName(field);
    Caption(grid, row, column, label)->setBuddy(c);
    grid->addWidget(c, row, column + 1);
    return c;
}

QLabel* TcalcFixedIncome::Mark(QGridLayout* grid, int row, int column, const char* name)
{
    auto* mark = new QLabel("*", grid->parentWidget());
    mark->setObjectName(name);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setBold(true);
    mark->setFont(f);
    // Shown only beside a solved figure: its column is kept while it is
    // hidden, so the window does not widen on Calc.
    QSizePolicy keep = mark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(keep);
    mark->setVisible(false);
    grid->addWidget(mark, row, column);
    return mark;
}

TEntryField* TcalcFixedIncome::Field(const char* name) const { return findChild<TEntryField*>(name); }

namespace {

// A page: a panel with the two column groups on top, then the rows below.
struct PageFrame {
    QWidget* Page;
    QGridLayout* Grid;
    QVBoxLayout* Below;
};

PageFrame NewPage(const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* outer = new QVBoxLayout(page);
    auto* panel = new QFrame(page);
    panel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel);
    auto* v = new QVBoxLayout(panel);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    // label, field, mark | gap | label, field
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 18);
    grid->setColumnMinimumWidth(5, 170);
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);
    auto* below = new QVBoxLayout;
    v->addSpacing(8);
    v->addLayout(below);
    v->addStretch(1);
    return {page, grid, below};
}

// Widgets laid out in one centred row.
QHBoxLayout* Row(QVBoxLayout* below)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    below->addLayout(row);
    return row;
}

} // namespace

QWidget* TcalcFixedIncome::BuildCouponPage()
{
    const PageFrame p = NewPage("pgPeriodicCoupons");
    QGridLayout* g = p.Grid;
    const std::string amount = MoneyMask(kAmountMask);
    Number(g, 0, 0, "lPV", "oedPV", FieldType::Double,
           Localised(kPriceMask, GlobalMasks().PriceMask));
    PriceMarks[0] = Mark(g, 0, 2, "lAsteriskCP");
    Number(g, 1, 0, "lYieldMaturity", "oedYieldMaturity", FieldType::Extended,
           Localised(kYieldMask, GlobalMasks().YieldMask));
    RateMarks[0] = Mark(g, 1, 2, "lAsteriskCY");
    Date(g, 2, 0, "lSettlementDate", "oedSettlementDate", "spnSettlementDate");
    Number(g, 3, 0, "lRate", "oedRate", FieldType::Single, kRateMask);
    Date(g, 4, 0, "lCallDate", "oedCallDate", "spnCallDate");
    Number(g, 5, 0, "lCallPrice", "oedCallPrice", FieldType::Double, amount);
    Date(g, 6, 0, "lMaturityDate", "oedMaturityDate", "spnMaturityDate");
    Number(g, 7, 0, "lRedemption", "oedRedemption", FieldType::Double, amount);
    Choice(g, 8, 0, "lFrequency", "cbxFrequency");
    Choice(g, 9, 0, "lDayCountMthd", "cbxDayCountMthd");

    Number(g, 0, 4, "lYieldCall", "oedYieldCall", FieldType::Extended, kYieldMask, true);
    Number(g, 1, 4, "lDirtyPrice", "oedDirtyPrice", FieldType::Double, MoneyMask(kPriceMask), true);
    Number(g, 2, 4, "lCurrentYield", "oedCurrentYield", FieldType::Extended, kYieldMask, true);
    Number(g, 3, 4, "lAccruedInterest", "oedAccruedInterest", FieldType::Double,
           Localised(kPriceMask, GlobalMasks().PriceMask), true);
    Date(g, 4, 4, "lPreviousDate", "oedPreviousDate", nullptr);
    Number(g, 5, 4, "lAnticipatedInt", "oedAnticipatedInt", FieldType::Double, MoneyMask(kPriceMask), true);
    Date(g, 6, 4, "lNextDate", "oedNextDate", nullptr);
    Number(g, 7, 4, "lDuration", "oedDuration", FieldType::Single, kRateMask, true);
    Number(g, 8, 4, "lRemainingCoupons", "oedRemainingCoupons", FieldType::Single, kRateMask, true);
    Number(g, 9, 4, "lModifiedDuration", "oedModifiedDuration", FieldType::Single, kRateMask, true);

    QWidget* parent = g->parentWidget();
    auto* change = Row(p.Below);
    const auto caption = [&](QHBoxLayout* row, const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        row->addWidget(l);
        return l;
    };
    const auto number = [&](QHBoxLayout* row, const char* name, FieldType type, const std::string& mask,
                            bool result, int width) {
        auto* f = new TNumericField(name, type, mask, parent);
        f->setFixedWidth(width);
        if (result)
            f->SetReadOnlyField(true);
        else
            f->SetSelectAllOnEntry(true);
        row->addWidget(f);
        return f;
    };
    const int money = fontMetrics().horizontalAdvance("$999,999,999.99") + 16;
    caption(change, "lPriceChangePer");
    number(change, "oedBasisChange", FieldType::Integer, kPointsMask, false, fontMetrics().horizontalAdvance("99999") + 16);
    caption(change, "lBasisPointChange");
    number(change, "oedPriceChange", FieldType::Double, MoneyMask(kChangeMask), true,
           fontMetrics().horizontalAdvance("-$999.99999999") + 16);
    caption(change, "lOr");
    number(change, "oedPctChange", FieldType::Double, kPercentMask, true, fontMetrics().horizontalAdvance("-999.9%") + 16);
    change->addStretch(1);
    auto* summary = Row(p.Below);
    caption(summary, "lPresentValueOf");
    number(summary, "oedQuantity", FieldType::Double, kQuantityMask, false, fontMetrics().horizontalAdvance("999,999,999.9") + 16);
    caption(summary, "lBonds");
    number(summary, "oedPVSummary", FieldType::Double, amount, false, money);
    caption(summary, "lPlusAccrual");
    number(summary, "oedAccruedIntSum", FieldType::Double, amount, true, money);
    summary->addStretch(1);
    p.Below->addSpacing(6);
    p.Below->addWidget(Hint(parent, "lEnterZero"));
    return p.Page;
}

QWidget* TcalcFixedIncome::BuildDiscountPage()
{
    const PageFrame p = NewPage("pgDiscountZeroCoupon");
    QGridLayout* g = p.Grid;
    const std::string amount = MoneyMask(kAmountMask);
    Number(g, 0, 0, "lPVDisc", "oedPVDisc", FieldType::Double, MoneyMask(kPriceMask));
    PriceMarks[1] = Mark(g, 0, 2, "lAsteriskCPDisc");
    Number(g, 1, 0, "lDiscountRateDisc", "oedDiscountRateDisc", FieldType::Extended, kYieldMask);
    RateMarks[1] = Mark(g, 1, 2, "lAsteriskCYDisc");
    Date(g, 2, 0, "lSettlementDateDisc", "oedSettlementDateDisc", "spnSettlementDateDisc");
    Number(g, 3, 0, "lRedemptionDisc", "oedRedemptionDisc", FieldType::Double, amount);
    Date(g, 4, 0, "lCallDateDisc", "oedCallDateDisc", "spnCallDateDisc");
    Number(g, 5, 0, "lCallPriceDisc", "oedCallPriceDisc", FieldType::Double, amount);
    Date(g, 6, 0, "lMaturityDateDisc", "oedMaturityDateDisc", "spnMaturityDateDisc");
    Choice(g, 7, 0, "lDayCountMthdDisc", "cbxDayCountMthdDisc");
    Number(g, 0, 4, "lYieldCallDisc", "oedYieldCallDisc", FieldType::Extended, kYieldMask, true);
    Number(g, 1, 4, "lYieldMaturityDisc", "oedYieldMaturityDisc", FieldType::Extended, kYieldMask, true);

    QWidget* parent = g->parentWidget();
    auto* summary = Row(p.Below);
    auto* of = new QLabel(parent);
    of->setObjectName("lPresentValueOfDisc");
    summary->addWidget(of);
    auto* quantity = new TNumericField("oedQuantityDisc", FieldType::Double, kQuantityMask, parent);
    quantity->SetSelectAllOnEntry(true);
    quantity->setFixedWidth(fontMetrics().horizontalAdvance("999,999,999.9") + 16);
    summary->addWidget(quantity);
    auto* bonds = new QLabel(parent);
    bonds->setObjectName("lBondsDisc");
    summary->addWidget(bonds);
    auto* pv = new TNumericField("oedPVSummaryDisc", FieldType::Double, amount, parent);
    pv->SetSelectAllOnEntry(true);
    pv->setFixedWidth(fontMetrics().horizontalAdvance("$999,999,999.99") + 16);
    summary->addWidget(pv);
    summary->addStretch(1);
    p.Below->addSpacing(6);
    lDiscountInCurrency = new QLabel(parent);
    lDiscountInCurrency->setObjectName("lDiscountInCurrency");
    lDiscountInCurrency->setAlignment(Qt::AlignCenter);
    p.Below->addWidget(lDiscountInCurrency);
    p.Below->addWidget(Hint(parent, "lEnterZeroDisc"));
    return p.Page;
}

QWidget* TcalcFixedIncome::BuildMaturityPage()
{
    const PageFrame p = NewPage("pgInterestAtMaturity");
    QGridLayout* g = p.Grid;
    const std::string amount = MoneyMask(kAmountMask);
    Number(g, 0, 0, "lPVMat", "oedPVMat", FieldType::Double, MoneyMask(kPriceMask));
    PriceMarks[2] = Mark(g, 0, 2, "lAsteriskCPMat");
    Number(g, 1, 0, "lYieldMaturityMat", "oedYieldMaturityMat", FieldType::Extended, kYieldMask);
    RateMarks[2] = Mark(g, 1, 2, "lAsteriskCYMat");
    Date(g, 2, 0, "lIssueDateMat", "oedIssueDateMat", "spnIssueDateMat");
    Number(g, 3, 0, "lRateMat", "oedRateMat", FieldType::Single, kRateMask);
    Date(g, 4, 0, "lSettlementDateMat", "oedSettlementDateMat", "spnSettlementDateMat");
    Choice(g, 5, 0, "lDayCountMthdMat", "cbxDayCountMthdMat");
    Date(g, 6, 0, "lMaturityDateMat", "oedMaturityDateMat", "spnMaturityDateMat");
    Number(g, 0, 4, "lDirtyPriceMat", "oedDirtyPriceMat", FieldType::Double, MoneyMask(kPriceMask), true);
    Number(g, 1, 4, "lAccruedInterestMat", "oedAccruedInterestMat", FieldType::Double, MoneyMask(kPriceMask), true);
    Number(g, 2, 4, "lAnticipatedIntMat", "oedAnticipatedIntMat", FieldType::Double, MoneyMask(kPriceMask), true);

    QWidget* parent = g->parentWidget();
    auto* summary = Row(p.Below);
    const auto caption = [&](const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        summary->addWidget(l);
    };
    const auto number = [&](const char* name, const std::string& mask, bool result, const char* widest) {
        auto* f = new TNumericField(name, FieldType::Double, mask, parent);
        f->setFixedWidth(fontMetrics().horizontalAdvance(widest) + 16);
        if (result)
            f->SetReadOnlyField(true);
        else
            f->SetSelectAllOnEntry(true);
        summary->addWidget(f);
    };
    caption("lPresentValueOfMat");
    number("oedQuantityMat", kQuantityMask, false, "999,999,999.9");
    caption("lSecuritiesMat");
    number("oedPVSummaryMat", amount, false, "$999,999,999.99");
    caption("lPlusAccrualMat");
    number("oedAccruedIntSumMat", amount, true, "$999,999,999.99");
    summary->addStretch(1);
    p.Below->addSpacing(6);
    p.Below->addWidget(Hint(parent, "lEnterZeroMat"));
    return p.Page;
}

QWidget* TcalcFixedIncome::BuildTBillPage()
{
    const PageFrame p = NewPage("pgTBill");
    QGridLayout* g = p.Grid;
    Number(g, 0, 0, "lPVTB", "oedPVTB", FieldType::Double, MoneyMask(kPriceMask));
    PriceMarks[3] = Mark(g, 0, 2, "lAsteriskCPTB");
    Number(g, 1, 0, "lDiscountRateTB", "oedDiscountRateTB", FieldType::Double, kYieldMask);
    RateMarks[3] = Mark(g, 1, 2, "lAsteriskCYTB");
    Date(g, 2, 0, "lSettlementDateTB", "oedSettlementDateTB", "spnSettlementDateTB");
    Date(g, 3, 0, "lMaturityDateTB", "oedMaturityDateTB", "spnMaturityDateTB");
    Number(g, 0, 4, "lYieldMaturityTB", "oedYieldMaturityTB", FieldType::Extended, kYieldMask, true);
    Number(g, 1, 4, "lEquivalentYieldTB", "oedEquivalentYieldTB", FieldType::Extended, kYieldMask, true);

    QWidget* parent = g->parentWidget();
    auto* summary = Row(p.Below);
    auto* of = new QLabel(parent);
    of->setObjectName("lPresentValueOfTB");
    summary->addWidget(of);
    auto* quantity = new TNumericField("oedQuantityTB", FieldType::Double, kQuantityMask, parent);
    quantity->SetSelectAllOnEntry(true);
    quantity->setFixedWidth(fontMetrics().horizontalAdvance("999,999,999.9") + 16);
    summary->addWidget(quantity);
    auto* bills = new QLabel(parent);
    bills->setObjectName("lTBillsTB");
    summary->addWidget(bills);
    auto* pv = new TNumericField("oedPVSummaryTB", FieldType::Double, MoneyMask(kAmountMask), parent);
    pv->SetSelectAllOnEntry(true);
    pv->setFixedWidth(fontMetrics().horizontalAdvance("$999,999,999.99") + 16);
    summary->addWidget(pv);
    summary->addStretch(1);
    p.Below->addSpacing(6);
    p.Below->addWidget(Hint(parent, "lEnterZeroTB"));
    return p.Page;
}

void TcalcFixedIncome::BuildOptions()
{
    QGridLayout* o = LocalDefaultsGrid();
    Number(o, 0, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, kRateMask);
    Number(o, 1, 0, "lDefaultRedemption", "oedDefaultRedemption", FieldType::Double, MoneyMask(kAmountMask));
    Choice(o, 2, 0, "lDefaultFrequency", "cbxDefaultFrequency");
    Choice(o, 3, 0, "lDefaultDayCountMthd", "cbxDefaultDayCountMthd");
    o->setColumnMinimumWidth(1, 170);

    gbxOthrOptns = new QGroupBox("  &Other Option : ", pgOptions);
    gbxOthrOptns->setObjectName("gbxOthrOptns");
    auto* other = new QGridLayout(gbxOthrOptns);
    TEntryField* days = Number(other, 0, 0, "lDefaultSettmentDays", "oedDefaultSettmentDays", FieldType::ShortInt,
                               kPointsMask);
    days->setFixedWidth(fontMetrics().horizontalAdvance("9999") + 16);
    other->setColumnStretch(2, 1);
    // Below the local defaults, above the stretch.
    auto* options = static_cast<QVBoxLayout*>(pgOptions->layout());
    options->insertWidget(options->indexOf(gbxLocalDefaults) + 1, gbxOthrOptns);
}

// ---- opening and closing -----------------------------------------------------------

void TcalcFixedIncome::FormShow()
{
    TCalcFrame::FormShow();
    lDiscountInCurrency->clear();
    // The page the last window closed on.
    const int32_t page = SettingsStore().FixedIncomePage();
    PageControl1->setCurrentIndex(page >= 0 && page < PageControl1->count() ? page : kCouponPage);
    if (PageControl1->currentIndex() < kOptionsPage)
        Field(kPriceFields[PageControl1->currentIndex()])->setFocus(Qt::OtherFocusReason);
}

void TcalcFixedIncome::FormClose()
{
    TCalcFrame::FormClose();
    SettingsStore().SetFixedIncomePage(PageControl1->currentIndex());
}

// ---- buttons -----------------------------------------------------------------------

void TcalcFixedIncome::btnCalcClick()
{
    Buf().LastPage = PageControl1->currentIndex();
    // The options are kept on every Calc.
    if (!Guarded([this] { WriteOptionsFromForm(); }))
        return;
    TCalcFrame::btnCalcClick();
}

void TcalcFixedIncome::AfterCalc()
{
    const TbufFixedIncome& b = Buf();
    const int page = PageControl1->currentIndex();
    if (page == TbufFixedIncome::DiscountBond) {
        lDiscountInCurrency->setText("The discount expressed as an amount is: " +
                                     QString::fromStdString(FormatMoney(b.DiscountAmount, 8)));
    } else if (page == kCouponPage) {
        const auto& r = b.Rec;
        QString note;
        if (r.oedYieldMaturity < kNoYield && r.oedPV > r.oedRedemption)
            note = "NOTE: Yield-to-Maturity is not calculated.\r\nThe calculation results in a negative yield.\r\n"
                   "This is due to the fact the bond is selling\r\nat a premium and the short amount of time\r\n"
                   "remaining until the maturity date.";
        else if (r.oedYieldCall < kNoYield && r.oedPV > r.oedCallPrice)
            note = "NOTE: Yield-to-Call is not calculated.\r\nThe calculation results in a negative yield.\r\n"
                   "This is due to the fact the bond is selling\r\nat a premium and the short amount of time\r\n"
                   "remaining until the call date.";
        else if (r.oedYieldMaturity < kNoYield || r.oedYieldCall < kNoYield)
            note = "NOTE: Either the yield-to-call or the\r\nyield-to-maturity has not been calculated, or both.";
        if (!note.isEmpty())
            ShowMessage(this, ApplicationTitle, note, MsgIcon::Information);
    }
    MarkFresh = true;
    ShowSolvedMark();
}

void TcalcFixedIncome::AfterResultsCleared()
{
    if (PageControl1->currentIndex() == TbufFixedIncome::DiscountBond)
        lDiscountInCurrency->clear();
}

void TcalcFixedIncome::InputEdited(QWidget* control)
{
    // The quantity and its present value only scale the page's figures,
    // and the window keeps them in step itself.
    for (const QuantityFields& q : kQuantities)
        if (control->objectName() == q.Quantity || control->objectName() == q.PresentValue)
            return;
    for (QWidget* w = control; w; w = w->parentWidget()) {
        const int page = PageControl1->indexOf(w);
        if (page >= TbufFixedIncome::CouponBond && page <= TbufFixedIncome::TBill) {
            Buf().LastPage = page;
            TCalcFrame::InputEdited(control);
            return;
        }
    }
}

void TcalcFixedIncome::btnPrintClick()
{
    Buf().LastPage = PageControl1->currentIndex();
    TCalcFrame::btnPrintClick();
}

void TcalcFixedIncome::btnCopyClick()
{
    Buf().LastPage = PageControl1->currentIndex();
    TCalcFrame::btnCopyClick();
}

void TcalcFixedIncome::btnHelpClick()
{
    SetMainHelpContext(PageControl1->currentIndex() == kOptionsPage ? kOptionsHelp : kMainHelp);
    TCalcFrame::btnHelpClick();
}

void TcalcFixedIncome::PageControl1Change(int index)
{
    TCalcFrame::PageControl1Change(index);
    SetMainHelpContext(index == kOptionsPage ? kOptionsHelp : kMainHelp);
    if (index >= 0 && index < kOptionsPage) {
        if (TEntryField* price = Field(kPriceFields[index]))
            price->setFocus(Qt::OtherFocusReason);
        ShowSolvedMark();
    }
}

// ---- marks -------------------------------------------------------------------------

void TcalcFixedIncome::Watched()
{
    MarkFresh = false;
    ShowSolvedMark();
}

void TcalcFixedIncome::ShowSolvedMark()
{
    for (QLabel* m : PriceMarks)
        m->setVisible(false);
    for (QLabel* m : RateMarks)
        m->setVisible(false);
    const int page = PageControl1->currentIndex();
    if (page < 0 || page >= kOptionsPage)
        return;
    QLabel* shown = nullptr;
    if (Buf().Solved == TbufFixedIncome::SolvedPrice)
        shown = PriceMarks[static_cast<size_t>(page)];
    else if (Buf().Solved == TbufFixedIncome::SolvedRate)
        shown = RateMarks[static_cast<size_t>(page)];
    if (!shown)
        return;
    // The stored colours are blue-green-red.
    const uint32_t c = MarkerColors[MarkFresh ? 1 : 0];
    QPalette p = shown->palette();
    p.setColor(QPalette::WindowText, QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                            static_cast<int>((c >> 16) & 0xFF)));
    shown->setPalette(p);
    shown->setVisible(true);
}

// ---- leaving fields ----------------------------------------------------------------

bool TcalcFixedIncome::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* f = qobject_cast<TEntryField*>(watched))
            entered_[f] = f->Value();
    return TCalcFrame::eventFilter(watched, event);
}

void TcalcFixedIncome::DateExit(TEntryField* field)
{
    const auto date = [this](const char* name) { return Field(name)->DateValue(); };
    const auto set = [this](const char* name, TStDate value) { Field(name)->SetDateValue(value); };
    const QString name = field->objectName();
    const TStDate d = field->DateValue();
    if (d == BadDate)
        return;
    // Pages 0 and 1 share their rules; the fields differ by a suffix.
    for (const char* suffix : {"", "Disc"}) {
        const std::string s = suffix;
        const std::string settlement = "oedSettlementDate" + s, call = "oedCallDate" + s,
                          maturity = "oedMaturityDate" + s;
        if (name == settlement.c_str()) {
            if (date(maturity.c_str()) < d)
                set(maturity.c_str(), d + 1);
            if (date(call.c_str()) < d)
                set(call.c_str(), d + 1);
        } else if (name == call.c_str()) {
            if (d < date(settlement.c_str()))
                set(settlement.c_str(), d - 1);
            if (date(maturity.c_str()) < d)
                set(maturity.c_str(), d + 1);
        } else if (name == maturity.c_str()) {
            if (d < date(settlement.c_str()))
                set(settlement.c_str(), d - 1);
            if (d < date(call.c_str()))
                set(call.c_str(), d - 1);
        }
    }
    if (name == "oedIssueDateMat") {
        if (date("oedSettlementDateMat") < d)
            set("oedSettlementDateMat", d);
        if (date("oedMaturityDateMat") < d)
            set("oedMaturityDateMat", d + 1);
    } else if (name == "oedSettlementDateMat") {
        if (d < date("oedIssueDateMat"))
            set("oedIssueDateMat", d);
        if (date("oedMaturityDateMat") < d)
            set("oedMaturityDateMat", d + 1);
    } else if (name == "oedMaturityDateMat") {
        if (d < date("oedIssueDateMat"))
            set("oedIssueDateMat", d - 1);
        if (d < date("oedSettlementDateMat"))
            set("oedSettlementDateMat", d - 1);
    } else if (name == "oedSettlementDateTB") {
        if (date("oedMaturityDateTB") < d)
            set("oedMaturityDateTB", d + 1);
    } else if (name == "oedMaturityDateTB") {
        if (d < date("oedSettlementDateTB"))
            set("oedSettlementDateTB", d - 1);
    }
}

void TcalcFixedIncome::QuantityExit(TEntryField* field)
{
    const long double quantity = field->Value();
    if (entered_.contains(field) && entered_[field] == quantity)
        return;
    entered_[field] = quantity;
    for (const QuantityFields& q : kQuantities) {
        if (field->objectName() != q.Quantity)
            continue;
        Field(q.PresentValue)->SetValue(quantity * Field(q.Price)->Value());
        if (q.DirtyPrice)
            Field(q.AccrualTotal)->SetValue(quantity * Field(q.DirtyPrice)->Value());
    }
}

void TcalcFixedIncome::PresentValueExit(TEntryField* field)
{
    const long double presentValue = field->Value();
    if (entered_.contains(field) && entered_[field] == presentValue)
        return;
    entered_[field] = presentValue;
    for (const QuantityFields& q : kQuantities) {
        if (field->objectName() != q.PresentValue)
            continue;
        const long double price = Field(q.Price)->Value();
        if (price == 0)
            return;
        const long double quantity = presentValue / price;
        Field(q.Quantity)->SetValue(quantity);
        if (q.DirtyPrice)
            Field(q.AccrualTotal)->SetValue(quantity * Field(q.DirtyPrice)->Value());
    }
}

namespace fixed_income_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::FixedIncome, CalculatorModuleOf<TcalcFixedIncome>());
    // The module has always created these keys; the calculator keeps its
    // options and last calculation under its own title.
    CreateCalculatorKeys(BondCalculatorKeys);
}
} // namespace fixed_income_calc

} // namespace kelro
