/*
 * Builds the lease-versus-buy advisor window: four input pages of labelled fields, a narrative
 * page, a cash-flow grid that reads its rows from the buffer, and the Options defaults.
 * EnteringPage and LeavingPage set the Next and Prior buttons and the focus for each page, and
 * undo on leaving what was set on entering. Stepping onto the results page marks the results out
 * of date. ShowResults copies the buffer's narrative into the text box and refreshes the grid's
 * headings. Printing first brings the results up to date, then picks the report by the current
 * page. The Charts button and menu item are enabled only on the two result pages, and they pass
 * the record and totals to the charts dialog.
 */
#include "advisors/lease_buy_calc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "advisors/ls_buy_charts_form.h"
#include "platform/table_grid.h"

namespace kelro::lease_buy_calc {

namespace {

constexpr int kHelpContext = 133;
// Wide enough for the longest label and the underscores of the separator
// rows in the grid's fixed-pitch font.
constexpr int kLabelChars = 35;
// A cell is 21 characters wide, in the same fixed-pitch font as the label column.
constexpr int kCellChars = 21;

// Column 3 takes any spare width, so the earlier columns keep their natural width.
QGridLayout* GridOf(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(9, 4, 9, 4);
    grid->setColumnStretch(3, 1);
    return grid;
}

const TAdvisorMenus& Menus()
{
    using Does = TAdvisorMenuItem::Does;
    // The menus are built on the first call and shared after that. Items that show a page name it
    // by the object name given to AddInputPage or AddResultPage.
    static const TAdvisorMenus menus{
        {{"&Narrative", "mnuNarrativeRpt", Does::ShowPage, "pgNarrative"}},
        {{"&General Info", "mnuGenInfo", Does::ShowPage, "pgGeneral"},
         {"Pur&chase Info", "mnuPurchase", Does::ShowPage, "pgPurchase"},
         {"&Lease Info", "mnuLease", Does::ShowPage, "pgLease"},
         {"&Business Rules", "mnuBusiness", Does::ShowPage, "pgBusiness"},
         {"&Narrative", "mnuNarrative", Does::ShowPage, "pgNarrative"},
         {"&Cash Flows", "mnuCashFlow", Does::ShowPage, "pgCashFlows"},
         {"", "", Does::Separator},
         {"&Options", "mnuOptions", Does::Nothing},
         {"", "", Does::Separator},
         {"&Prior", "mnuPrior", Does::Prior},
         {"&Next", "mnuNext", Does::Next}},
        {{"Charts...", "mnuCharts", Does::Charts}},
        Does::Help,
    };
    return menus;
}

} // namespace

TadvLeaseBuy::TadvLeaseBuy(QWidget* owner)
    : TAdvisorFrame(std::make_unique<TbufLeaseBuy>(QCoreApplication::applicationDirPath().toStdString()), owner)
{
    const std::string money = MoneyMask();
    const std::string rate = RateMask();
    const std::string count = CountMask("iiii");
    // The helper returns the widget, so the call that creates a field can also set its help
    // context.
    const auto help = [](QWidget* w, int context) {
        SetHelpContext(w, context);
        return w;
    };

    QGroupBox* box = AddInputPage("pgGeneral", "General Info", "gbxGeneral", " General Information", "1/4");
    QGridLayout* g = GridOf(box);
    AddText(g, 0, "lGenInfo1", 4);
    AddText(g, 1, "lGenInfo2", 4);
    help(AddSimple(g, 2, "lAsset", "oedAsset", 30), 138);
    AddSimple(g, 3, "lBuyerLessee", "oedBuyerLessee", 30);
    help(AddNumeric(g, 4, "lDiscountRate", "oedDiscountRate", FieldType::Single, rate), 84);
    TNumericField* use = AddNumeric(g, 5, "lBusinessUsePercent", "oedBusinessUsePercent", FieldType::ShortInt, count);
    use->SetRange(0, 100); // a percentage, whatever the byte could hold
    help(use, 194);
    help(AddNumeric(g, 6, "lTaxRate", "oedTaxRate", FieldType::Single, rate), 142);
    help(AddNumeric(g, 7, "lTaxRateSale", "oedTaxRateSale", FieldType::Single, rate), 143);
    TNumericField* property = AddNumeric(g, 8, "lTaxRateProperty", "oedTaxRateProperty", FieldType::Single, rate);
    // The property tax rate is limited to 0 through 99.
    property->SetRange(0, 99);
    help(property, 201);
    help(AddYesNo(g, 9, "lPropTaxOnPurchase", "oedPropTaxOnPurchase"), 392);
    help(AddYesNo(g, 10, "lPropTaxOnLease", "oedPropTaxOnLease"), 393);
    // The stretch row pushes the two closing text rows to the bottom of the page.
    g->setRowStretch(11, 1);
    AddText(g, 12, "lGenInfo3", 4);
    AddText(g, 13, "lGenInfo4", 4);

    box = AddInputPage("pgPurchase", "Purchase", "gbxPurchase", " Purchase Information ", "2/4");
    g = GridOf(box);
    AddText(g, 0, "lPurchaseInfo1", 4);
    AddText(g, 1, "lPurchaseInfo2", 4);
    help(AddNumeric(g, 2, "lPrice", "oedPrice", FieldType::Double, money), 149);
    help(AddNumeric(g, 3, "lPurchaseSalesTax", "oedPurchaseSalesTax", FieldType::Single, rate), 150);
    help(AddYesNo(g, 4, "lTaxFinanced", "oedTaxFinanced"), 202);
    help(AddNumeric(g, 5, "lPurchaseDeposit", "oedPurchaseDeposit", FieldType::Double, money), 151);
    help(AddNumeric(g, 6, "lPurchaseRate", "oedPurchaseRate", FieldType::Single, rate), 81);
    help(AddNumeric(g, 7, "lPurchaseNumPmts", "oedPurchaseNumPmts", FieldType::Integer, count), 157);
    help(AddCombo(g, 8, "lPurchasePmtPYR", "cbxPurchasePmtPYR"), 200);
    help(AddNumeric(g, 9, "lPurchaseEndValue", "oedPurchaseEndValue", FieldType::Double, money), 354);
    // The override box sits on the same row as the end value. ShowOverride enables that field only
    // while the box is checked.
    OverrideEndPurchase = AddCheck(g, 9, "OverrideEndPurchase");
    TNumericField* deductible =
        AddNumeric(g, 10, "lDeductablePercent", "oedDeductablePercent", FieldType::Single, RateMask("###.####"));
    // The mask allows three whole digits, so the range stops at 999.
    deductible->SetRange(0, 999);
    help(deductible, 140);
    g->setRowStretch(11, 1);

    box = AddInputPage("pgLease", "Lease", "gbxLease", " Lease Information ", "3/4");
    g = GridOf(box);
    AddText(g, 0, "lLeaseInfo1", 4);
    AddText(g, 1, "lLeaseInfo2", 4);
    help(AddNumeric(g, 2, "lLeasePmt", "oedLeasePmt", FieldType::Double, money), 197);
    help(AddNumeric(g, 3, "lLeaseNumPmts", "oedLeaseNumPmts", FieldType::Integer, count), 157);
    help(AddCombo(g, 4, "lLeasePmtPYR", "cbxLeasePmtPYR"), 200);
    help(AddNumeric(g, 5, "lLeaseSalesTax", "oedLeaseSalesTax", FieldType::Single, rate), 158);
    help(AddNumeric(g, 6, "lLeaseDeposit", "oedLeaseDeposit", FieldType::Double, money), 196);
    help(AddNumeric(g, 7, "lAcquisitionCosts", "oedAcquisitionCosts", FieldType::Double, money), 353);
    help(AddNumeric(g, 8, "lLeaseMiscExpense", "oedLeaseMiscExpense", FieldType::Double, money), 160);
    help(AddNumeric(g, 9, "lLeaseEndExpense", "oedLeaseEndExpense", FieldType::Double, money), 159);
    help(AddNumeric(g, 10, "lLeaseEndValue", "oedLeaseEndValue", FieldType::Double, money), 155);
    OverrideEndLease = AddCheck(g, 10, "OverrideEndLease");
    help(AddNumeric(g, 11, "lLeaseEndOptionPrice", "oedLeaseEndOptionPrice", FieldType::Double, money), 156);
    g->setRowStretch(12, 1);

    box = AddInputPage("pgBusiness", "Business Rules", "gbxBusiness", " Business Rules ", "4/4");
    g = GridOf(box);
    AddText(g, 0, "lDepInfo1", 4);
    AddText(g, 1, "lDepInfo2", 4);
    help(AddYesNo(g, 2, "lDepreciate", "oedDepreciate"), 144);
    TNumericField* life = AddNumeric(g, 3, "lLife", "oedLife", FieldType::Single, RateMask("##.#"));
    life->SetRange(0, 99);
    help(life, 145);
    help(AddCombo(g, 4, "lDepreciationMthd", "oedDepreciationMthd"), 193);
    TNumericField* section179 = AddNumeric(g, 5, "lSection179Amt", "oedSection179Amt", FieldType::Double, money);
    // Only negatives are kept out; the upper bound is the largest double.
    section179->SetRange(0, std::numeric_limits<double>::max());
    help(section179, 147);
    help(AddCombo(g, 6, "lDeductDepositWhen", "oedDeductDepositWhen"), 199);
    help(AddCombo(g, 7, "lDeductSalesTaxWhen", "oedDeductSalesTaxWhen"), 355);
    help(AddYesNo(g, 8, "lListed", "oedListed"), 141);
    AddYesNo(g, 9, "lLibertyZoneProperty", "oedLibertyZoneProperty");
    help(AddYesNo(g, 10, "lAuto", "oedAuto"), 148);
    AddYesNo(g, 11, "lElectricAuto", "oedElectricAuto");
    g->setRowStretch(12, 1);

    box = AddResultPage("pgNarrative", "Results", "gbxNarrative", "Lease Vs Buy Results");
    auto* v = new QVBoxLayout(box);
    FNarrative = new QPlainTextEdit(box);
    FNarrative->setObjectName("FNarrative");
    FNarrative->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(FNarrative);

    box = AddResultPage("pgCashFlows", "Cash Flows", "gbxCashFlows", " Cash Flows Report ");
    v = new QVBoxLayout(box);
    OvcTable1 = new TTableGrid("OvcTable1", box);
    // Column widths are character counts times the width of an underscore in a fixed-pitch font.
    // With an 8-pixel underscore, the label column is 280 pixels and each cell column 168.
    QFont fixed = OvcTable1->font();
    fixed.setFamily("Liberation Mono");
    fixed.setStyleHint(QFont::Monospace);
    const int charWidth = QFontMetrics(fixed).horizontalAdvance('_');
    std::vector<TGridColumn> columns = {TGridColumn::Text("").AsReadOnly().WithWidth(kLabelChars * charWidth)};
    for (int c = 0; c < TCashFlowRow::CellCount; ++c)
        columns.push_back(TGridColumn::Text("").AsReadOnly().WithWidth(kCellChars * charWidth).WithAlignment(
            Qt::AlignRight | Qt::AlignVCenter));
    OvcTable1->SetColumns(columns);
    OvcTable1->SetLockedColumns(1);
    // Row 0 is the heading and rows 1 through TableRows are the buffer's rows. Anything outside
    // that range returns an empty cell.
    OvcTable1->SetRowLimit(TbufLeaseBuy::TableRows + 1);
    OvcTable1->SetFixedPitchFont(true);
    OvcTable1->SetHeadingBold(true);
    OvcTable1->SetHeadingAlignment(Qt::AlignRight | Qt::AlignVCenter);
    OvcTable1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OvcTable1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OvcTable1->SetCellData([this](int r, int c) -> TCellValue {
        if (r < 1 || r > TbufLeaseBuy::TableRows)
            return {};
        const TCashFlowRow& row = Buf().Row(r);
        // Grid column 0 shows the label, and grid column c shows cell c - 1.
        return TextCell(c == 0 ? row.Label : row.Cells[static_cast<size_t>(c - 1)]);
    });
    v->addWidget(OvcTable1);

    QGridLayout* o = LocalDefaultsGrid();
    AddCombo(o, 0, "lDefaultDepreciationMthd", "oedDefaultDepreciationMthd");
    AddCombo(o, 1, "lDefaultDeductDepositWhen", "oedDefaultDeductDepositWhen");
    AddCombo(o, 2, "lDefaultDeductSalesTaxWhen", "oedDefaultDeductSalesTaxtWhen");
    AddCombo(o, 3, "lDefaultLeasePmtPYR", "cbxDefaultLeasePmtPYR");
    AddNumeric(o, 4, "lDefaultPurchaseRate", "oedDefaultPurchaseRate", FieldType::Single, rate);

    // The pages are looked up by object name once they exist, so the step handlers can compare
    // them against the current page.
    pgGeneral = Page("pgGeneral");
    pgPurchase = Page("pgPurchase");
    pgLease = Page("pgLease");
    pgBusiness = Page("pgBusiness");
    pgNarrative = Page("pgNarrative");
    pgCashFlows = Page("pgCashFlows");
    btnCharts = AddBarButton("btnCharts", "C&harts");
    connect(btnCharts, &QPushButton::clicked, this, [this] { ChartsClick(); });
    connect(OverrideEndPurchase, &QCheckBox::clicked, this, [this] { OverrideEndPurchaseClick(); });
    connect(OverrideEndLease, &QCheckBox::clicked, this, [this] { OverrideEndLeaseClick(); });
    SetMenus(Menus());
    SetHelpContext(btnPrior, 174);
    SetHelpContext(btnNext, 175);
    SetMainHelpContext(kHelpContext);
}

// ---- field states ------------------------------------------------------------------

void TadvLeaseBuy::ShowOverride(QCheckBox* box, const char* field)
{
    // A missing field leaves just the tooltip to change. A checked box enables the entry of an own
    // resale value; otherwise the field stays disabled and the tooltip says the program will
    // calculate the value.
    if (QWidget* f = findChild<QWidget*>(field))
        f->setEnabled(box->isChecked());
    box->setToolTip(box->isChecked() ? "Uncheck and program will\ncalculate a resale value..."
                                     : "Check to enter your own\nresale value...");
}

void TadvLeaseBuy::OverrideEndPurchaseClick() { ShowOverride(OverrideEndPurchase, "oedPurchaseEndValue"); }

void TadvLeaseBuy::OverrideEndLeaseClick() { ShowOverride(OverrideEndLease, "oedLeaseEndValue"); }

// The end-value fields are brought in line with their boxes each time the window shows.
void TadvLeaseBuy::AfterFormShow()
{
    OverrideEndPurchaseClick();
    OverrideEndLeaseClick();
    if (Flags().ShowButtonHints)
        btnCharts->setToolTip("Display break-even charts");
}

// A loaded file may change the override boxes, so the fields are synced again and the window
// returns to the first page.
void TadvLeaseBuy::AfterLoad()
{
    OverrideEndPurchaseClick();
    OverrideEndLeaseClick();
    ShowPage(pgGeneral);
}

void TadvLeaseBuy::EnableCharts(bool on)
{
    btnCharts->setEnabled(on);
    if (QAction* item = MenuItem("mnuCharts"))
        item->setEnabled(on);
}

// Grid column c takes Headings[c], which matches cells c - 1 under Headings[0] for the label
// column. The updates are bracketed so the grid redraws once.
void TadvLeaseBuy::RefreshTable()
{
    OvcTable1->BeginUpdate();
    const TCashFlowRow& first = Buf().Row(1);
    for (int c = 1; c <= TCashFlowRow::CellCount; ++c) {
        TGridColumn column = OvcTable1->Column(c);
        column.Heading = QString::fromStdString(first.Headings[static_cast<size_t>(c)]);
        OvcTable1->SetColumn(c, column);
    }
    OvcTable1->Refresh();
    OvcTable1->EndUpdate();
}

// The narrative lines are joined with newlines into the text box, then the grid is refreshed from
// the same buffer.
void TadvLeaseBuy::ShowResults()
{
    QStringList lines;
    for (const std::string& line : Buf().Narrative)
        lines << QString::fromStdString(line);
    FNarrative->setPlainText(lines.join('\n'));
    RefreshTable();
}

// ---- steps -------------------------------------------------------------------------

void TadvLeaseBuy::LeavingPage(QWidget* page)
{
    TAdvisorFrame::LeavingPage(page);
    if (page == pgOptions || page == pgBusiness)
        SetNextCaption("Ne&xt", true);
    else if (page == pgGeneral)
        EnablePrior(true, true);
    else if (page == pgCashFlows)
        EnableNext(true, true);
}

// Focus goes to the first field of each input page. Charts are enabled only on the two result
// pages.
void TadvLeaseBuy::EnteringPage(QWidget* page)
{
    TAdvisorFrame::EnteringPage(page);
    if (page == pgBusiness) {
        SetNextCaption("&Calc", true);
        findChild<QWidget*>("oedDepreciate")->setFocus();
    } else if (page == pgPurchase) {
        SetNextCaption("Ne&xt", true);
        findChild<QWidget*>("oedPrice")->setFocus();
    } else if (page == pgNarrative) {
        SetNextCaption("&More", true);
    } else if (page == pgCashFlows) {
        EnableNext(false, true);
        OvcTable1->setFocus();
    } else if (page == pgGeneral) {
        EnablePrior(false, true);
        SetNextCaption("Ne&xt", true);
        findChild<QWidget*>("oedAsset")->setFocus();
    } else if (page == pgLease) {
        SetNextCaption("Ne&xt", true);
        findChild<QWidget*>("oedLeasePmt")->setFocus();
    }
    EnableCharts(page == pgNarrative || page == pgCashFlows);
}

void TadvLeaseBuy::btnNextClick()
{
    // When the step leads onto the results page from another page, the results are marked out of
    // date before the base class moves, so that page calculates afresh.
    QWidget* from = CurrentPage();
    if (NeighbourPage(from, +1) == pgNarrative && from != pgNarrative)
        ResultsOutOfDate();
    TAdvisorFrame::btnNextClick();
}

void TadvLeaseBuy::btnPrintClick()
{
    // The analysis of the inputs as they stand, from whichever page: a
    // calculation refused has said why, and nothing is printed.
    if (!UpdateResults())
        return;
    Guarded([this] {
        // The form's values are copied into the record first, so the report matches what is on
        // screen.
        TransferFromForm();
        TbufLeaseBuy& b = Buf();
        // Exactly one report is set: the cash flows on their own page, and the narrative from any
        // other.
        b.PrintCashFlows = CurrentPage() == pgCashFlows;
        b.PrintNarrative = !b.PrintCashFlows;
        b.PrintReports();
    });
}

void TadvLeaseBuy::btnResetClick()
{
    TAdvisorFrame::btnResetClick();
    // The base reset can change the override boxes, so the end-value fields are synced with them
    // again.
    OverrideEndPurchaseClick();
    OverrideEndLeaseClick();
}

void TadvLeaseBuy::ChartsClick()
{
    TfrmLeaseBuyCharts charts(this);
    // The dialog gets a pointer to the buffer's record and copies of its three totals.
    charts.Record = &Buf().Rec;
    charts.NetPurchaseCost = Buf().NetPurchaseCost;
    charts.NetLeaseCost = Buf().NetLeaseCost;
    charts.TotalLoanInterest = Buf().TotalLoanInterest;
    charts.ShowButtonHints = Flags().ShowButtonHints;
    // If preparing the dialog fails, it is not shown.
    if (!Guarded([&] { charts.FormShow(); }))
        return;
    charts.exec();
}

void RegisterModule()
{
    // The window is registered under the lease-buy id, and its registry keys are created under the
    // report title.
    RegisterCalculatorModule(TCalculatorId::LeaseBuy, CalculatorModuleOf<TadvLeaseBuy>());
    CreateCalculatorKeys(TbufLeaseBuy::kTitle);
}

} // namespace kelro::lease_buy_calc
