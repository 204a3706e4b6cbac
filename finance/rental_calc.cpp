#include "finance/rental_calc.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/core/masks.h"
#include "platform/clipboard.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "shell/account_dialog.h"
#include "shell/application_error.h"

namespace kelro {

namespace {

using L = TbufRentalAnalysis::Label;

enum class Kind { Money, Percent, Count, Life, Date, Choice };

// One input of the Inputs page, in label order: the left column's fifteen,
// then the right column's.
struct Input {
    const char* Name;
    Kind What;
    FieldType Type;
    int Help;
};

constexpr Input kInputs[TbufRentalAnalysis::LabelCount] = {
    {"oedPrice", Kind::Money, FieldType::Double, 246},
    {"oedBusinessUse", Kind::Count, FieldType::Single, 194},
    {"oedFV", Kind::Money, FieldType::Double, 49},
    {"oedAnnualAppreciation", Kind::Percent, FieldType::Single, 278},
    {"oedPV1", Kind::Money, FieldType::Double, 247},
    {"oedRate1", Kind::Percent, FieldType::Single, 248},
    {"oedNumPmts1", Kind::Count, FieldType::Integer, 281},
    {"cbxPmtMthd1", Kind::Choice, FieldType::Integer, 17},
    {"oedPoints1", Kind::Percent, FieldType::Single, 283},
    {"oedTaxBracket", Kind::Percent, FieldType::Single, 284},
    {"oedMonthlyExpenses", Kind::Money, FieldType::Double, 286},
    {"oedAnnualExpenseIncrease", Kind::Percent, FieldType::Single, 288},
    {"oedInitialRepairs", Kind::Money, FieldType::Double, 290},
    {"oedPropTaxes", Kind::Money, FieldType::Double, 265},
    {"oedAnnualPropTaxInc", Kind::Percent, FieldType::Single, 266},
    {"oedClosingDate", Kind::Date, FieldType::Date, 275},
    {"oedUsefulLife", Kind::Life, FieldType::Single, 276},
    {"oedSaleDate", Kind::Date, FieldType::Date, 277},
    {"oedSellingCosts", Kind::Percent, FieldType::Single, 279},
    {"oedPV2", Kind::Money, FieldType::Double, 251},
    {"oedRate2", Kind::Percent, FieldType::Single, 250},
    {"oedNumPmts2", Kind::Count, FieldType::Integer, 281},
    {"cbxPmtMthd2", Kind::Choice, FieldType::Integer, 17},
    {"oedPoints2", Kind::Percent, FieldType::Single, 283},
    {"oedAllowableLosses", Kind::Money, FieldType::Double, 285},
    {"oedMonthlyRents", Kind::Money, FieldType::Double, 287},
    {"oedAnnualRentInc", Kind::Percent, FieldType::Single, 289},
    {"oedOccupancyRate", Kind::Count, FieldType::Integer, 291},
    {"oedDepreciationBasis", Kind::Money, FieldType::Double, 292},
    {"cbxTaxEffect", Kind::Choice, FieldType::Integer, 274},
};

constexpr int kRows = 15;
constexpr int kInputsHelp = 258;
constexpr int kOptionsHelp = 301;

// The grid row of a screen row (0-based): a bevel follows rows 4 and 9.
int GridRow(int row) { return row + (row >= 4 ? 1 : 0) + (row >= 9 ? 1 : 0); }

// The layout below root that holds widget, or nullptr.
QLayout* HoldingLayout(QLayout* root, QWidget* widget)
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem* item = root->itemAt(i);
        if (item->widget() == widget)
            return root;
        if (QLayout* found = HoldingLayout(item->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

TcalcRentalAnalysis::TcalcRentalAnalysis(QWidget* owner)
    : TCalcFrame(std::make_unique<TbufRentalAnalysis>(), owner)
{
    BuildInputs();
    BuildSchedule();
    MoveButtonsBelowThePages();

    QGridLayout* o = LocalDefaultsGrid();
    SetHelpContext(AddCombo(o, 0, "lDefaultPmtMthd1", "cbxDefaultPmtMthd1"), 17);
    SetHelpContext(AddCombo(o, 1, "lDefaultTaxEffect", "cbxDefaultTaxEffect"), 274);

    auto* menu = new QMenuBar(this);
    menu->setObjectName("MainMenu");
    layout()->setMenuBar(menu);
    QMenu* file = menu->addMenu("&File");
    mnuExit = file->addAction("&Exit");
    mnuExit->setObjectName("mnuExit");
    connect(mnuExit, &QAction::triggered, this, [this] { close(); });

    SetMainHelpContext(kInputsHelp);
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
    SetHelpContext(btnSave, 388);
    SetHelpContext(btnLoad, 358);
}

void TcalcRentalAnalysis::BuildInputs()
{
    PageControl1->setTabText(PageControl1->indexOf(pgCalculator), "Inputs");
    pgCalculator->setObjectName("pgInputs");
    QGridLayout* g = InputGrid();
    g->setColumnStretch(1, 0);
    g->setColumnMinimumWidth(2, 24);
    QWidget* parent = g->parentWidget();
    // The tab order runs row by row, left input then right input: the
    // fields are made in that order.
    for (int row = 0; row < kRows; ++row) {
        for (int side = 0; side < 2; ++side) {
            const int k = row + side * kRows;
            const Input& in = kInputs[k];
            QLabel* label = AddLabel(g, GridRow(row), side * 3, TbufRentalAnalysis::LabelNames()[static_cast<size_t>(k)]);
            QWidget* field = nullptr;
            int width = 64;
            switch (in.What) {
            case Kind::Choice: {
                auto* c = new QComboBox(parent);
                c->setObjectName(in.Name);
                field = c;
                width = 120;
                break;
            }
            case Kind::Date: {
                auto* f = new TDateField(in.Name, parent);
                f->SetMask(DateMask());
                field = f;
                width = 96;
                break;
            }
            default: {
                std::string mask;
                switch (in.What) {
                case Kind::Money: mask = MoneyMask(); width = 120; break;
                case Kind::Count: mask = CountMask("iii"); break;
                case Kind::Life: mask = RateMask("##.#"); break;
                default: mask = RateMask("##.####"); break;
                }
                field = new TNumericField(in.Name, in.Type, mask, parent);
                break;
            }
            }
            field->setFixedWidth(std::max(width, field->fontMetrics().horizontalAdvance(
                                                         in.What == Kind::Money ? "$999,999,999.99" : "99.9999") + 16));
            label->setBuddy(field);
            SetHelpContext(field, in.Help);
            g->addWidget(field, GridRow(row), side * 3 + 1, Qt::AlignLeft);
            if (k == L::lFV) {
                oedFV_ = static_cast<TEntryField*>(field);
                lFV_ = label;
            } else if (k == L::lAnnualAppreciation) {
                oedAnnualAppreciation_ = static_cast<TEntryField*>(field);
                lAnnualAppreciation_ = label;
            } else if (k == L::lSaleDate) {
                oedSaleDate_ = static_cast<TEntryField*>(field);
            }
        }
    }
    for (int bevel : {4, 10}) {
        auto* line = new QFrame(parent);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        g->addWidget(line, bevel, 0, 1, 5);
    }
    connect(oedAnnualAppreciation_, &QLineEdit::textEdited, this,
            [this](const QString& text) { oedAnnualAppreciationChange(text); });
    connect(oedFV_, &TEntryField::committed, this, [this] { oedFVExit(); });
}

void TcalcRentalAnalysis::BuildSchedule()
{
    pgSchedule = new QWidget;
    pgSchedule->setObjectName("pgSchedule");
    PageControl1->insertTab(PageControl1->indexOf(pgOptions), pgSchedule, "Schedule");
    auto* page = new QVBoxLayout(pgSchedule);
    tblCF = new TTableGrid("tblCF", pgSchedule);
    page->addWidget(tblCF);
    const auto money = [](const char* heading, const char* name) {
        return TGridColumn::Number(heading, FieldType::Double, "###,###,###").AsReadOnly().WithWidth(97).WithName(name);
    };
    tblCF->SetColumns({
        TGridColumn::Number("Year", FieldType::LongInt, "####").AsReadOnly().WithWidth(55).WithName("colYear"),
        TGridColumn::Number("# of Mos.", FieldType::Integer, "iiii").AsReadOnly().WithWidth(55).WithName("colMonths"),
        money("Actual Cash In", "colActCashIn"),
        money("Actual Cash Out", "colActCashOut"),
        money("Net Tax Effect", "colNetTaxEffect"),
        money("After Tax Cash Flow", "colAfterTaxCF"),
        money("Cumulative Cash Flow", "colCumulativeCF"),
    });
    tblCF->SetRowSelect(true);
    tblCF->SetFixedPitchFont(true);
    tblCF->SetHeadingBold(true);
    tblCF->SetHeadingAlignment(Qt::AlignCenter);
    tblCF->SetHeadingHeight(40);
    // Before the first calculation: nine rows without data.
    tblCF->SetRowLimit(10);
    tblCF->SetCellData([this](int row, int column) { return tblCFGetCellData(row, column); });
}

void TcalcRentalAnalysis::MoveButtonsBelowThePages()
{
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {btnCalc, btnClose, btnHelp, btnPrint, btnCopy, btnSave, btnLoad, btnReset, btnUndo}) {
        for (QWidget* w = b->parentWidget(); w; w = w->parentWidget())
            if (QLayout* holder = HoldingLayout(w->layout(), b)) {
                holder->removeWidget(b);
                break;
            }
        row->addWidget(b);
    }
    if (auto* main = qobject_cast<QVBoxLayout*>(layout()))
        main->insertLayout(main->indexOf(PageControl1) + 1, row);
}

// ---- the interlock --------------------------------------------------------------------------

void TcalcRentalAnalysis::oedAnnualAppreciationChange(const QString& text)
{
    const auto typed = ParseThroughMask(text.toStdString());
    if (typed && *typed > 0)
        oedFV_->SetValue(0);
    ApplyInterlock();
}

void TcalcRentalAnalysis::oedFVExit()
{
    if (oedFV_->Value() > 0)
        oedAnnualAppreciation_->SetValue(0);
    ApplyInterlock();
}

void TcalcRentalAnalysis::ApplyInterlock()
{
    const auto appreciation = ParseThroughMask(oedAnnualAppreciation_->text().toStdString());
    const auto fv = ParseThroughMask(oedFV_->text().toStdString());
    const bool fvOpen = !appreciation || *appreciation <= 0;
    const bool appreciationOpen = !fv || *fv <= 0;
    oedFV_->setEnabled(fvOpen);
    lFV_->setEnabled(fvOpen);
    oedAnnualAppreciation_->setEnabled(appreciationOpen);
    lAnnualAppreciation_->setEnabled(appreciationOpen);
}

void TcalcRentalAnalysis::TransferToForm()
{
    TCalcFrame::TransferToForm();
    ApplyInterlock();
}

// ---- actions --------------------------------------------------------------------------------

void TcalcRentalAnalysis::Inform(const QString& text)
{
    ShowMessage(MessageRequest{this, ApplicationTitle, text, MsgIcon::Information, MsgButtons::Ok});
}

void TcalcRentalAnalysis::btnCalcClick()
{
    // Whatever stops the analysis below, the rows of an earlier one go:
    // they were made from other inputs.
    if (!Guarded([this] { TransferFromForm(); }))
        return;
    TbufRentalAnalysis::Record& r = Buf().Rec;
    const bool appreciation = r.oedAnnualAppreciation != 0;
    const bool sellingPrice = r.oedFV != 0;
    if (appreciation && sellingPrice) {
        Inform("Either selling price or appreciation must equal 0.\r\nTherefore, appreciation being set to 0");
        r.oedAnnualAppreciation = 0;
        Guarded([this] { TransferToForm(); });
        ClearResults();
        oedAnnualAppreciation_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!appreciation && !sellingPrice) {
        Inform("Both selling price and appreciation can not be equal to 0\r\nTherefore, selling price being set to "
               "purchase price");
        r.oedFV = r.oedPrice;
        Guarded([this] { TransferToForm(); });
        ClearResults();
        oedFV_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const TStDateDiff held = DateDiff(r.oedClosingDate, r.oedSaleDate);
    if (r.oedSaleDate < r.oedClosingDate || held.Years >= MaxHoldingYears) {
        Inform("Date of sale must be later than date of purchase.\r\nTerm for owning property must be less than " +
               QString::number(MaxHoldingYears) + " years.");
        ClearResults();
        oedSaleDate_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Guarded([this] { Buf().Calculate(); })) {
        ClearResults();
        return;
    }
    Guarded([this] {
        TransferToForm();
        tblCF->BeginUpdate();
        tblCF->SetRowLimit(static_cast<int>(Buf().ScheduleRows().size()) + 1);
        tblCF->Refresh();
        tblCF->EndUpdate();
        PageControl1->setCurrentWidget(pgSchedule);
        PublishLastCalculated();
    });
}

void TcalcRentalAnalysis::AfterResultsCleared()
{
    // As before the first calculation: rows without data.
    tblCF->SetRowLimit(10);
    tblCF->Refresh();
}

void TcalcRentalAnalysis::btnPrintClick()
{
    Guarded([this] {
        TransferFromForm();
        if (PageControl1->currentWidget() == pgCalculator) {
            Buf().PrintReport(false);
            return;
        }
        Buf().PreparedFor = EditAccountInfo(this);
        Buf().PrintReport(true);
    });
}

void TcalcRentalAnalysis::btnCopyClick()
{
    Guarded([this] {
        TransferFromForm();
        if (PageControl1->currentWidget() == pgCalculator)
            SetClipboardText(Buf().ClipboardText());
        else if (PageControl1->currentWidget() == pgSchedule)
            SetClipboardText(Buf().ScheduleClipboardText());
    });
}

void TcalcRentalAnalysis::btnHelpClick()
{
    ShowHelpContext(PageControl1->currentWidget() == pgOptions ? kOptionsHelp : kInputsHelp, this);
}

void TcalcRentalAnalysis::PageControl1Change(int index)
{
    TCalcFrame::PageControl1Change(index);
    btnCalc->setEnabled(PageControl1->widget(index) == pgCalculator);
}

TCellValue TcalcRentalAnalysis::tblCFGetCellData(int row, int column) const
{
    const TRentalYearRow* r = Buf().Row(row - 1);
    if (!r)
        return {};
    switch (column) {
    case 0: return NumberCell(r->Year);
    case 1: return NumberCell(r->Months);
    case 2: return NumberCell(r->ActualCashIn);
    case 3: return NumberCell(r->ActualCashOut);
    case 4: return NumberCell(r->NetTaxEffect);
    case 5: return NumberCell(r->AfterTaxCF);
    default: return NumberCell(r->CumulativeCF);
    }
}

namespace rental_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::RentalAnalysis, CalculatorModuleOf<TcalcRentalAnalysis>());
    CreateCalculatorKeys(RentalTitle);
}
} // namespace rental_calc

} // namespace kelro
