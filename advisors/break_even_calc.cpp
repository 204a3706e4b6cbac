#include "advisors/break_even_calc.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QRadioButton>
#include <QTimer>

#include "engine/core/global_types.h"
#include "platform/table_grid.h"

namespace kelro::break_even_calc {

namespace {

constexpr int kHelpContext = 231;

// The second marker colour: totals that were just worked out.
QString GreenStyle()
{
    const uint32_t bgr = MarkerColors[1];
    return QString("color: rgb(%1, %2, %3);").arg(bgr & 0xFF).arg((bgr >> 8) & 0xFF).arg((bgr >> 16) & 0xFF);
}

QGridLayout* GridOf(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(2, 1);
    return grid;
}

// Keeps the grid's columns at their shares of its width, whenever that
// width is known or changes.
class FitColumns : public QObject {
public:
    FitColumns(TTableGrid* grid, std::vector<double> fractions) : QObject(grid), grid_(grid), fractions_(std::move(fractions))
    {
        grid->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == grid_ && event->type() == QEvent::Resize)
            grid_->SizeColumnsByFraction(fractions_);
        return false;
    }

private:
    TTableGrid* grid_;
    std::vector<double> fractions_;
};

const TAdvisorMenus& Menus()
{
    using Does = TAdvisorMenuItem::Does;
    static const TAdvisorMenus menus{
        {{"&Results", "mnuNarrativeRpt", Does::ShowPage, "pgResults"}},
        {{"&Selling Price", "mnuSellingPrice", Does::ShowPage, "pgSellingPrice"},
         {"&Fixed Costs", "mnuFixedCosts", Does::ShowPage, "pgFixedCosts"},
         {"&Variable Costs", "mnuVariableCosts", Does::ShowPage, "pgVariableCosts"},
         {"&Unit Costs", "mnuUnitCosts", Does::ShowPage, "pgUnitCosts"},
         {"&Results", "mnuNarrative", Does::ShowPage, "pgResults"},
         {"", "", Does::Separator},
         {"&Options", "mnuOptions", Does::ShowPage, "pgOptions"},
         {"", "", Does::Separator},
         {"&Prior", "mnuPrior", Does::Prior},
         {"&Next", "mnuNext", Does::Next}},
        {},
        Does::Help,
    };
    return menus;
}

} // namespace

TadvBreakEven::TadvBreakEven(QWidget* owner) : TAdvisorFrame(std::make_unique<TbufBreakEven>(), owner)
{
    const std::string money = MoneyMask();

    QGroupBox* box = AddInputPage("pgSellingPrice", "Selling Price", "gbxSellingPrice", " Selling Price ", "1/5");
    QGridLayout* g = GridOf(box);
    AddText(g, 0, "lSellingInfo1");
    AddText(g, 1, "lSellingInfo2");
    g->setRowMinimumHeight(2, 12);
    AddText(g, 3, "lSellingInfo3");
    AddText(g, 4, "lSellingInfo4");
    g->setRowMinimumHeight(5, 12);
    TNumericField* price = AddNumeric(g, 6, "lPrice", "oedPrice", FieldType::Double, money);
    SetHelpContext(price, 242);
    g->setRowStretch(7, 1);
    AddText(g, 8, "lSellingInfo5");

    box = AddInputPage("pgFixedCosts", "Fixed Costs", "gbxFixedCosts", " Fixed Costs ", "2/5");
    g = GridOf(box);
    AddText(g, 0, "lFixedInfo1");
    AddText(g, 1, "lFixedInfo2");
    AddText(g, 2, "lFixedInfo3");
    AddText(g, 3, "lFixedInfo4");
    AddText(g, 4, "lFixedCost");
    tblFixedCosts = AddCostGrid(g, 5, "tblFixedCosts", &TbufBreakEven::FixedCosts,
                                &TbufBreakEven::TotalFixedCosts, "strTotalFixedCosts");
    AddLabel(g, 6, 0, "lTotalFixedCosts");
    AddLabel(g, 6, 1, "strTotalFixedCosts")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    box = AddInputPage("pgVariableCosts", "Variable Costs", "gbxVariableCosts", " Variable Costs ", "3/5");
    g = GridOf(box);
    AddText(g, 0, "lVariableInfo1");
    AddText(g, 1, "lVariableInfo2");
    AddText(g, 2, "lVariableInfo3");
    AddText(g, 3, "lVariableInfo4");
    AddText(g, 4, "lVariableCosts");
    tblVariableCosts = AddCostGrid(g, 5, "tblVariableCosts", &TbufBreakEven::VariableCosts,
                                   &TbufBreakEven::TotalVariableCosts, "strTotalVariableCosts");
    AddLabel(g, 6, 0, "lTotalVariableCosts");
    AddLabel(g, 6, 1, "strTotalVariableCosts")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    box = AddInputPage("pgUnitCosts", "Component Costs", "gbxUnitCosts", " Unit Costs ", "4/5");
    g = GridOf(box);
    AddText(g, 0, "IUnitInfo1");
    AddText(g, 1, "lUnitInfo2");
    AddText(g, 2, "lUnitInfo3");
    AddText(g, 3, "lUnitInfo4");
    AddText(g, 4, "lUnitCost");
    tblUnitCosts = AddCostGrid(g, 5, "tblUnitCosts", &TbufBreakEven::ComponentCosts,
                               &TbufBreakEven::TotalComponentCosts, "strTotalUnitCost");
    AddLabel(g, 6, 0, "lTotalUnitCost");
    AddLabel(g, 6, 1, "strTotalUnitCost")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    box = AddResultPage("pgResults", "Results", "gbxResults", " Results ", "5/5");
    g = GridOf(box);
    AddText(g, 0, "lResultInfo1");
    AddText(g, 1, "lResultInfo2");
    g->setRowMinimumHeight(2, 12);
    SetHelpContext(AddResult(g, 3, "lUnitBrkEven", "oedUnitBrkEven", FieldType::Double, "###,###,###.#"), 232);
    SetHelpContext(AddResult(g, 4, "lSaleBrkEven", "oedSaleBrkEven", FieldType::Double, money), 233);
    SetHelpContext(AddResult(g, 5, "lFixCostSal", "oedFixCostSal", FieldType::Single, "##.#"), 234);
    SetHelpContext(AddResult(g, 6, "lVarCostSal", "oedVarCostSal", FieldType::Single, "##.#"), 235);
    SetHelpContext(AddResult(g, 7, "lMatCostSal", "oedMatCostSal", FieldType::Single, "##.#"), 400);
    lNoBreakEven = AddText(g, 8, "lNoBreakEven");
    lNoBreakEven->setStyleSheet("color: rgb(192, 0, 0);");
    g->setRowStretch(9, 1);
    AddText(g, 10, "lResultInfo3");
    AddText(g, 11, "lResultInfo4");

    pgSellingPrice = Page("pgSellingPrice");
    pgFixedCosts = Page("pgFixedCosts");
    pgVariableCosts = Page("pgVariableCosts");
    pgUnitCosts = Page("pgUnitCosts");
    pgResults = Page("pgResults");
    // The break-even advisor has no local defaults.
    gbxLocalDefaults->hide();
    SetMenus(Menus());
    SetMainHelpContext(kHelpContext);
}

TTableGrid* TadvBreakEven::AddCostGrid(QGridLayout* grid, int row, const char* name, CostList list,
                                       double (TbufBreakEven::*total)(), const char* totalLabel)
{
    auto* tbl = new TTableGrid(name, grid->parentWidget());
    tbl->SetColumns({TGridColumn::Text("#").AsReadOnly(), TGridColumn::Text("Description", 25),
                     TGridColumn::Number("Amount", FieldType::Double, MoneyMask())});
    tbl->SetLockedColumns(1);
    tbl->SetRowLimit(TbufBreakEven::CostRows + 1);
    tbl->SetTabToArrow(true);
    new FitColumns(tbl, {0.15, 0.60, 0.25});
    tbl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tbl->SetCellData([this, list](int r, int c) -> TCellValue {
        const std::vector<TCostRow>& rows = Buf().*list;
        if (r < 1 || r > static_cast<int>(rows.size()))
            return {};
        const TCostRow& cost = rows[static_cast<size_t>(r - 1)];
        if (c == 0)
            return TextCell((std::to_string(r) + ")").substr(0, 3));
        return c == 1 ? TextCell(cost.Description) : NumberCell(cost.Amount);
    });
    connect(tbl, &TTableGrid::cellEdited, this, [this, tbl, list, total, totalLabel](int r, int c, const TCellValue& v) {
        std::vector<TCostRow>& rows = Buf().*list;
        if (r < 1 || r > static_cast<int>(rows.size()))
            return;
        TCostRow& cost = rows[static_cast<size_t>(r - 1)];
        if (c == 1) {
            cost.Description = v.Text;
            return;
        }
        if (c != 2)
            return;
        cost.Amount = static_cast<double>(v.Number);
        // Every amount taken over, by Enter as by leaving the cell, brings
        // the page's total up to date at once: an edit taken with Enter
        // leaves the cursor where it is. A price below the component costs
        // is reported, and the total still follows the rows: it is drawn
        // before the box, so the user sees the sum the box is about.
        const bool taken = Guarded([this, total] { (Buf().*total)(); }, [this, totalLabel] { ShowTotal(totalLabel); });
        ShowTotal(totalLabel);
        // The box took the focus; typing goes on in the grid, once the edit
        // this runs inside has been closed.
        if (!taken)
            QTimer::singleShot(0, tbl, [tbl] { tbl->setFocus(Qt::OtherFocusReason); });
    });
    grid->addWidget(tbl, row, 0, 1, 3);
    grid->setRowStretch(row, 1);
    return tbl;
}

void TadvBreakEven::ShowTotal(const char* label)
{
    const TTransferList record = Buf().MainRecord();
    const TTransferSlot* slot = record.Find(label);
    auto* l = findChild<QLabel*>(label);
    if (!slot || !l)
        return;
    l->setText(QString::fromStdString(*static_cast<const std::string*>(slot->Field)));
    l->setStyleSheet(GreenStyle());
}

// ---- transfer ----------------------------------------------------------------------

void TadvBreakEven::TransferFromForm()
{
    for (TTableGrid* tbl : {tblFixedCosts, tblVariableCosts, tblUnitCosts})
        tbl->CommitEdit();
    TAdvisorFrame::TransferFromForm();
}

void TadvBreakEven::TransferToForm()
{
    TAdvisorFrame::TransferToForm();
    for (TTableGrid* tbl : {tblFixedCosts, tblVariableCosts, tblUnitCosts})
        tbl->Refresh();
    lNoBreakEven->setText(Buf().NoBreakEvenPoint()
                              ? "There is no break-even point: the selling price only covers the component costs."
                              : QString());
}

void TadvBreakEven::ShowResults()
{
    for (const char* label : {"strTotalFixedCosts", "strTotalVariableCosts", "strTotalUnitCost"})
        if (auto* l = findChild<QLabel*>(label))
            l->setStyleSheet(GreenStyle());
}

// ---- steps -------------------------------------------------------------------------

void TadvBreakEven::LeavingPage(QWidget* page)
{
    TAdvisorFrame::LeavingPage(page);
    if (page == pgOptions)
        SetNextCaption("Ne&xt");
    TransferFromForm();
}

void TadvBreakEven::EnteringPage(QWidget* page)
{
    TAdvisorFrame::EnteringPage(page);
    if (page == pgOptions)
        return;
    EnablePrior(page != pgSellingPrice);
    EnableNext(page != pgResults);
    btnPrint->setEnabled(page == pgResults);
    btnCopy->setEnabled(page == pgResults);
    btnReset->setEnabled(page != pgResults);
    btnUndo->setEnabled(page != pgResults);
    SetNextCaption(page == pgUnitCosts || page == pgResults ? "&Calc" : "Ne&xt");
    if (page == pgSellingPrice)
        findChild<QWidget*>("oedPrice")->setFocus();
    else if (page == pgFixedCosts)
        tblFixedCosts->setFocus();
    else if (page == pgVariableCosts)
        tblVariableCosts->setFocus();
    else if (page == pgUnitCosts)
        tblUnitCosts->setFocus();
}

void TadvBreakEven::EnableOptionGroups()
{
    // Without local or global defaults only "Publisher's" can be chosen.
    gbxDefaults->setEnabled(rbDefaults->isChecked());
    rbLocal->setEnabled(false);
    rbGlobal->setEnabled(false);
    rbPublisher->setEnabled(rbDefaults->isChecked());
    gbxLocalDefaults->setEnabled(false);
}

void TadvBreakEven::btnNextClick()
{
    if (CurrentPage() != pgUnitCosts) {
        TAdvisorFrame::btnNextClick();
        return;
    }
    if (!Guarded([this] { LeavingPage(pgUnitCosts); }))
        return;
    // A refused calculation keeps the user on the costs.
    if (CalculateStep())
        MoveTo(pgResults);
}

void TadvBreakEven::btnResetClick()
{
    TBusyCursor busy;
    // Reset brings back the built-in cost rows too; a last calculation
    // loaded afterwards replaces them again.
    Buf().InitCostLists();
    TAdvisorFrame::btnResetClick();
}

void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::BreakEven, CalculatorModuleOf<TadvBreakEven>());
    CreateCalculatorKeys(TbufBreakEven::kOptionsKey);
}

} // namespace kelro::break_even_calc
