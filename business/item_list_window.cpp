#include "business/item_list_window.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <cmath>

#include "platform/message_box.h"
#include "shell/application_error.h"

namespace kelro {

namespace {
// Share of the grid's width of each column.
const std::vector<double> kColumnFractions = {0.04, 0.24, 0.12, 0.15, 0.15, 0.15, 0.15};
constexpr int kGridWidth = 600;
constexpr int kGridHeight = 250;
} // namespace

TItemListWindow::TItemListWindow(std::unique_ptr<TItemListBuffer> buffer, const QString& gridName, QWidget* owner)
    : TCalcFrame(std::move(buffer), owner)
{
    MainMenu = new QMenuBar(this);
    QMenu* file = MainMenu->addMenu("File");
    file->setObjectName("mnuFile");
    QMenu* preferences = MainMenu->addMenu("Preferences");
    preferences->setObjectName("mnuPreferences");
    mnuTabSetting = preferences->addAction("Tab key moves cell to cell in grid...");
    mnuTabSetting->setObjectName("mnuTabSetting");
    mnuTabSetting->setCheckable(true);
    Clearcashflows1 = MainMenu->addAction("Clear cash flows...");
    Clearcashflows1->setObjectName("Clearcashflows1");
    layout()->setMenuBar(MainMenu);
    connect(mnuTabSetting, &QAction::triggered, this, [this] { mnuTabSettingClick(); });
    connect(Clearcashflows1, &QAction::triggered, this, [this] { Clearcashflows1Click(); });

    QGridLayout* g = InputGrid();
    grid_ = new TTableGrid(gridName, g->parentWidget());
    grid_->setFixedSize(kGridWidth, kGridHeight);
    grid_->SetFixedPitchFont(true);
    grid_->SetCellData([this](int row, int column) { return CellData(row, column); });
    connect(grid_, &TTableGrid::cellEdited, this,
            [this](int row, int column, const TCellValue& v) { CellEdited(row, column, v); });
    connect(grid_, &TTableGrid::activeCellChanged, this,
            [this](int, int, int previousRow, int previousColumn) { LeavingCell(previousRow, previousColumn); });
    g->addWidget(grid_, 0, 0, 1, 2);
    totals_ = new QGridLayout;
    totals_->setColumnMinimumWidth(2, 24);
    g->addLayout(totals_, 1, 0, 1, 2);
    gbxLocalDefaults->hide();
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
    SetHelpContext(btnSave, 388);
    SetHelpContext(btnLoad, 358);
}

void TItemListWindow::SetColumns(const std::vector<TGridColumn>& columns)
{
    grid_->SetColumns(columns);
    grid_->SetLockedColumns(1);
    grid_->SetHeadingHeight(36);
}

TNumericField* TItemListWindow::AddTotal(int row, int side, const char* label, const char* field, FieldType type,
                                         const std::string& mask, bool readOnly)
{
    QWidget* parent = InputGrid()->parentWidget();
    auto* f = new TNumericField(field, type, mask, parent);
    auto* l = new QLabel(parent);
    l->setObjectName(label);
    l->setBuddy(f);
    totals_->addWidget(l, row, side * 3);
    totals_->addWidget(f, row, side * 3 + 1);
    if (readOnly)
        f->SetReadOnlyField(true);
    else
        f->setFocusPolicy(Qt::ClickFocus); // Calc overwrites what is typed; Tab passes by
    return f;
}

TCellValue TItemListWindow::CellData(int row, int column) const
{
    const TItemRec* r = Items().GetRow(row - 1);
    if (!r)
        return {};
    switch (column) {
    case colRowNum: return NumberCell(r->RowNumber);
    case colItem: return TextCell(r->Description);
    case colQuantity: return NumberCell(r->Quantity);
    case colUnitCost: return NumberCell(r->UnitCost);
    case colUnitPrice: return NumberCell(r->UnitPrice);
    case colItemTotalCost: return NumberCell(r->TotalCost);
    case colItemTotalPrice: return NumberCell(r->TotalPrice);
    default: return {};
    }
}

void TItemListWindow::CellEdited(int row, int column, const TCellValue& v)
{
    TItemRec* r = Items().GetRow(row - 1);
    if (!r)
        return;
    switch (column) {
    case colItem: r->Description = v.Text; break;
    case colQuantity: r->Quantity = static_cast<int32_t>(v.Number); break;
    case colUnitCost: r->UnitCost = static_cast<double>(v.Number); break;
    case colUnitPrice: r->UnitPrice = static_cast<double>(v.Number); break;
    case colItemTotalCost: r->TotalCost = static_cast<double>(v.Number); break;
    case colItemTotalPrice: r->TotalPrice = static_cast<double>(v.Number); break;
    default: break;
    }
    // An edit committed with Enter leaves the cursor where it is, and a
    // button pressed next reads the row as it stands: its totals follow
    // at once, not only when the cell is left.
    if (column == colQuantity || column == colUnitCost || column == colUnitPrice) {
        Items().RecalcRow(row - 1);
        grid_->RefreshCell(row, colItemTotalCost);
        grid_->RefreshCell(row, colItemTotalPrice);
    }
}

void TItemListWindow::LeavingCell(int row, int column)
{
    if (column != colQuantity && column != colUnitCost && column != colUnitPrice)
        return;
    Items().RecalcRow(row - 1);
    grid_->Refresh();
}

void TItemListWindow::mnuTabSettingClick()
{
    const bool on = !grid_->TabToArrow();
    grid_->SetTabToArrow(on);
    mnuTabSetting->setChecked(on);
    SetTabSetting(on);
}

void TItemListWindow::Clearcashflows1Click()
{
    MessageRequest ask;
    ask.Parent = this;
    ask.Caption = ApplicationTitle;
    ask.Text = "This will reset monies to '0'\n\r\n\rand descriptions to 'Item #'\n\r\n\rContinue?";
    ask.Icon = MsgIcon::Warning;
    ask.Buttons = MsgButtons::YesNo;
    if (ShowMessage(ask) != MsgResult::Yes)
        return;
    grid_->CancelEdit();
    for (int row = 1; row <= TItemListBuffer::RowCount; ++row)
        if (TItemRec* r = Items().GetRow(row - 1)) {
            r->Description = ("Item " + std::to_string(row)).substr(0, TItemListBuffer::DescriptionChars);
            r->Quantity = 0;
            r->UnitCost = r->UnitPrice = r->TotalCost = r->TotalPrice = 0;
        }
    grid_->Refresh();
    InputEdited(grid_);
}

void TItemListWindow::FormShow()
{
    // Wide enough that each column's share shows what the column holds: the
    // largest amount its mask takes, a description of the most characters
    // (all as wide in the cells' fixed-pitch font). The shares were made
    // for a narrower font than the grid's.
    int width = kGridWidth;
    for (int c = 1; c < grid_->ColumnCount() && c < static_cast<int>(kColumnFractions.size()); ++c) {
        const TGridColumn& column = grid_->Column(c);
        QString widest = QString::fromStdString(column.Mask);
        widest.replace(QRegularExpression("[#i9]"), "9");
        if (column.Kind == CellKind::Text)
            widest = QString(column.MaxLength, QChar('W'));
        if (widest.isEmpty())
            continue;
        const int needed = grid_->TextWidth(widest);
        width = std::max(width, static_cast<int>(std::ceil(needed / kColumnFractions[static_cast<size_t>(c)])) + 22);
    }
    grid_->setFixedWidth(width);
    TCalcFrame::FormShow();
    const bool tab = TabSetting();
    mnuTabSetting->setChecked(tab);
    grid_->SetTabToArrow(tab);
    grid_->SetRowLimit(TItemListBuffer::RowCount + 1);
    grid_->SizeColumnsByFraction(kColumnFractions);
    grid_->setFocus(Qt::OtherFocusReason);
}

void TItemListWindow::TransferFromForm()
{
    grid_->CommitEdit();
    TCalcFrame::TransferFromForm();
}

void TItemListWindow::AfterCalc() { grid_->Refresh(); }

void TItemListWindow::AfterLoad()
{
    grid_->SetActiveCell(1, colItem);
    grid_->Refresh();
}

} // namespace kelro
