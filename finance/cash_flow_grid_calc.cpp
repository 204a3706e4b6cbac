#include "finance/cash_flow_grid_calc.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/message_box.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr int kRowHeight = 22;
constexpr int kGridWidth = 560;
// Frequency "Annually": the only one without the exact-day method.
constexpr int kAnnually = 9;

bool IsAmountColumn(int column)
{
    return column == TCashFlowGridCalc::colValue1 || column == TCashFlowGridCalc::colValue2;
}

} // namespace

TCashFlowGridCalc::TCashFlowGridCalc(std::unique_ptr<TCashFlowGridBuffer> buffer, QWidget* owner)
    : TCalcFrame(std::move(buffer), owner)
{
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
    SetHelpContext(btnSave, 388);
    SetHelpContext(btnLoad, 358);
    SetMainHelpContext(254);
}

// ---- building --------------------------------------------------------------------

TNumericField* TCashFlowGridCalc::AddInitialAmount(QGridLayout* grid, int row)
{
    oedPV = AddNumeric(grid, row, "lPV", "oedPV", FieldType::Double, MoneyMask());
    SetHelpContext(oedPV, 216);
    return oedPV;
}

TNumericField* TCashFlowGridCalc::AddTotalPeriods(QGridLayout* grid, int row)
{
    oedNumPmts = AddNumeric(grid, row, "lNumPmts", "oedNumPmts", FieldType::Integer, CountMask("##,###"));
    oedNumPmts->SetRange(0, TCashFlowGridBuffer::MaxPeriods);
    SetHelpContext(oedNumPmts, 97);
    connect(oedNumPmts, &TEntryField::committed, this, [this] { Guarded([this] { oedNumPmtsAfterExit(); }); });
    return oedNumPmts;
}

TDateField* TCashFlowGridCalc::AddInitialDate(QGridLayout* grid, int row)
{
    oedStartDate = AddDate(grid, row, "lStartDate", "oedStartDate");
    oedStartDate->SetMask(DateMask());
    connect(oedStartDate, &TEntryField::committed, this, [this] { Guarded([this] { oedStartDateAfterExit(); }); });
    return oedStartDate;
}

QComboBox* TCashFlowGridCalc::AddFrequency(QGridLayout* grid, int row)
{
    cbxPYR = AddCombo(grid, row, "lPYR", "cbxPYR");
    SetHelpContext(cbxPYR, 127);
    connect(cbxPYR, &QComboBox::activated, this, [this] { Guarded([this] { cbxPYRChange(); }); });
    return cbxPYR;
}

TNumericField* TCashFlowGridCalc::AddResultAt(QGridLayout* grid, int row, int column, const char* label,
                                              const char* field, FieldType type, const std::string& mask)
{
    auto* f = new TNumericField(field, type, mask, grid->parentWidget());
    f->SetReadOnlyField(true);
    AddLabel(grid, row, column, label)->setBuddy(f);
    grid->addWidget(f, row, column + 1);
    return f;
}

void TCashFlowGridCalc::FinishGrid(const char* exactDayCaption)
{
    QGridLayout* g = InputGrid();
    // The grid's height follows its rows up to a few; the area it sits in
    // keeps the window's size.
    gridArea_ = new QWidget(g->parentWidget());
    auto* area = new QVBoxLayout(gridArea_);
    area->setContentsMargins(0, 6, 0, 0);
    tblCashFlows = new TTableGrid("tblCashFlows", gridArea_);
    area->addWidget(tblCashFlows, 0, Qt::AlignLeft | Qt::AlignTop);
    area->addStretch();
    g->addWidget(gridArea_, g->rowCount(), 0, 1, std::max(g->columnCount(), 2));

    const QColor grey = tblCashFlows->ButtonFace();
    // Periods run from 1 to the most the count takes; the picture's widest
    // figure (eleven digits and a sign) would push the second amount out of
    // view.
    const auto number = TGridColumn::Number("#", FieldType::LongInt, "iiiiiiiiiii")
                            .AsReadOnly()
                            .WithAlignment(Qt::AlignCenter)
                            .WithBackground(grey)
                            .WithRoomFor(TCashFlowGridBuffer::MaxPeriods);
    const auto date = TGridColumn::Date("Date", DateMask()).AsReadOnly().WithBackground(grey);
    const auto amount = TGridColumn::Number("Amount", FieldType::Double, "###,###,###,###.##");
    tblCashFlows->SetColumns({TGridColumn(number).WithName("colPerNum1"), TGridColumn(date).WithName("colDate1"),
                              TGridColumn(amount).WithName("colValue1"), TGridColumn(number).WithName("colPerNum2"),
                              TGridColumn(date).WithName("colDate2"), TGridColumn(amount).WithName("colValue2")});
    tblCashFlows->SetRowHeight(kRowHeight);
    tblCashFlows->SetHeadingHeight(kRowHeight);
    tblCashFlows->SetEnterToArrow(true);
    tblCashFlows->setFixedWidth(kGridWidth);
    tblCashFlows->setFixedHeight(GridHeight(2));
    tblCashFlows->SizeColumnsByFraction({0.08, 0.17, 0.25, 0.08, 0.17, 0.25});
    tblCashFlows->SetCellData([this](int row, int column) { return tblCashFlowsGetCellData(row, column); });
    tblCashFlows->SetMoveHook([this](TCellMove& m) { tblCashFlowsActiveCellMoving(m); });
    connect(tblCashFlows, &TTableGrid::cellEdited, this, [this](int row, int column, const TCellValue& v) {
        TCashFlowCell* c = CashFlowCells.At(row, column / 3);
        if (!c)
            return;
        if (IsAmountColumn(column))
            c->Amount = static_cast<double>(v.Number);
        else if (column % 3 == 1)
            c->Date = v.Date;
    });
    gridArea_->setFixedHeight(GridHeight(6) + 6);
    tblCashFlows->hide();

    // Options page: the other options below the local defaults.
    auto* other = new QGroupBox("Other Option(s)", pgOptions);
    other->setObjectName("gbxOtherOptions");
    auto* otherLayout = new QVBoxLayout(other);
    chkCalcMthd = new QCheckBox(exactDayCaption, other);
    chkCalcMthd->setObjectName("chkCalcMthd");
    chkCopyPrior = new QCheckBox("If cell is 0, copy value from prior cell?", other);
    chkCopyPrior->setObjectName("chkCopyPrior");
    otherLayout->addWidget(chkCalcMthd);
    otherLayout->addWidget(chkCopyPrior);
    if (auto* options = qobject_cast<QVBoxLayout*>(pgOptions->layout()))
        options->insertWidget(options->count() - 1, other);
    connect(chkCalcMthd, &QCheckBox::clicked, this, [this] { chkCalcMthdClick(); });

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    layout()->setMenuBar(MainMenu);
    QMenu* preferences = MainMenu->addMenu("Preferences");
    mnuTabSetting = preferences->addAction("Tab key moves cell to cell in grid...");
    mnuTabSetting->setObjectName("mnuTabSetting");
    mnuTabSetting->setCheckable(true);
    connect(mnuTabSetting, &QAction::triggered, this, [this] { mnuTabSettingClick(); });
    Clearcashflows1 = MainMenu->addAction("Clear cash flows...");
    Clearcashflows1->setObjectName("Clearcashflows1");
    connect(Clearcashflows1, &QAction::triggered, this, [this] { Clearcashflows1Click(); });
}

int TCashFlowGridCalc::GridHeight(int rowLimit) const
{
    // All rows up to the heading and five periods' rows; then a scroll bar.
    const int frame = tblCashFlows ? 2 * tblCashFlows->frameWidth() : 4;
    return std::min(rowLimit, 6) * kRowHeight + frame;
}

// ---- the grid --------------------------------------------------------------------

int TCashFlowGridCalc::Periods() const
{
    const long double n = oedNumPmts->Value();
    return static_cast<int>(std::clamp<long double>(n, 0, TCashFlowGridBuffer::MaxPeriods));
}

TStDate TCashFlowGridCalc::Next(TStDate date)
{
    const uint8_t code = static_cast<uint8_t>(std::max(cbxPYR->currentIndex(), 0) + 1);
    return dateMath_.NextPaymentDate(code, date, SettingsStore().TwiceMonthlyDays(), 0);
}

int TCashFlowGridCalc::ApplyRowLimit()
{
    // A limit without a data row is not taken; the cells follow the rows
    // the table has.
    tblCashFlows->SetRowLimit(TCashFlowCells::RowLimitFor(Periods()));
    tblCashFlows->setFixedHeight(GridHeight(tblCashFlows->RowLimit()));
    return tblCashFlows->RowLimit() - 1;
}

void TCashFlowGridCalc::BuildGrid()
{
    tblCashFlows->BeginUpdate();
    const int rows = ApplyRowLimit();
    RememberedCount = Periods();
    RememberedDate = oedStartDate->DateValue();
    // Monthly and longer steps keep the initial date's day of the month.
    dateMath_ = TcalcDateMath::ForSeries(RememberedDate);
    CashFlowCells.Build(rows, RememberedCount, RememberedDate, [this](TStDate d) { return Next(d); });
    LastAmountRow = 0;
    LoadCashFlowsFromGrid();
    tblCashFlows->Refresh();
    tblCashFlows->EndUpdate();
    KeepCursorOnAPeriod();
    tblCashFlows->show();
}

void TCashFlowGridCalc::ResizeGrid()
{
    tblCashFlows->BeginUpdate();
    const int rows = ApplyRowLimit();
    const int periods = Periods();
    RememberedDate = oedStartDate->DateValue();
    // Monthly and longer steps keep the initial date's day of the month.
    dateMath_ = TcalcDateMath::ForSeries(RememberedDate);
    CashFlowCells.Resize(rows, periods, RememberedCount, RememberedDate, [this](TStDate d) { return Next(d); });
    RememberedCount = periods;
    // The cell the copy of the prior amount would read may be gone.
    LastAmountRow = 0;
    tblCashFlows->Refresh();
    tblCashFlows->EndUpdate();
    KeepCursorOnAPeriod();
}

void TCashFlowGridCalc::Rebuild()
{
    if (CashFlowCells.Empty())
        BuildGrid();
    else
        ResizeGrid();
}

void TCashFlowGridCalc::LoadCashFlowsFromGrid()
{
    TCashFlowGridBuffer& b = GridBuffer();
    b.AddCashFlow(true, oedStartDate->DateValue(), static_cast<double>(oedPV->Value()));
    for (const TCashFlowNode& flow : CashFlowCells.Flows(Periods()))
        b.AddCashFlow(false, flow.Date, flow.Amount);
}

void TCashFlowGridCalc::FillGridFromBuffer()
{
    const TCashFlowGridBuffer& b = GridBuffer();
    const int last = std::min(Periods(), b.Count() - 1);
    for (int k = 1; k <= last; ++k) {
        TCashFlowCell* c = CashFlowCells.Period(k);
        if (!c)
            break;
        c->Date = b.GetDate(k);
        c->Amount = b.GetAmount(k);
    }
    tblCashFlows->Refresh();
}

TCellValue TCashFlowGridCalc::tblCashFlowsGetCellData(int row, int column) const
{
    if (row < 1 || row > tblCashFlows->LastRow())
        return {};
    const int half = column / 3;
    const TCashFlowCell* c = CashFlowCells.At(row, half);
    if (!c || c->PeriodNumber <= 0)
        return {};
    // The right half of the last row after an odd count has no period.
    if (half == 1 && row == tblCashFlows->LastRow() && RememberedCount % 2 == 1)
        return {};
    switch (column % 3) {
    case 0: return NumberCell(c->PeriodNumber);
    case 1: return DateCell(c->Date);
    default: return NumberCell(c->Amount);
    }
}

void TCashFlowGridCalc::tblCashFlowsActiveCellMoving(TCellMove& m)
{
    if (m.Command == GridCommand::None)
        return;
    if (IsAmountColumn(m.FromColumn)) {
        LastAmountRow = m.FromRow;
        LastAmountColumn = m.FromColumn;
    }

    // Wrap-around: the grid gives the current row or column as the target
    // of a move past an edge.
    const int last = tblCashFlows->LastRow();
    const bool sameRow = m.Row == m.FromRow;
    const bool sameColumn = m.Column == m.FromColumn;
    const bool down = m.Command == GridCommand::Down || m.Command == GridCommand::PageDown;
    const bool up = m.Command == GridCommand::Up || m.Command == GridCommand::PageUp;
    const bool left = m.Command == GridCommand::Left || m.Command == GridCommand::CtrlLeft;
    const bool right = m.Command == GridCommand::Right || m.Command == GridCommand::CtrlRight;
    if (down && sameRow && m.FromRow == last)
        m.Row = 1;
    if (up && sameRow && m.FromRow == 1)
        m.Row = last;
    if (left && sameColumn && m.FromColumn == colPerNum1) {
        m.Column = colValue2;
        m.Row = std::max(1, m.Row - 1);
    }
    if (right && sameColumn && m.FromColumn == colValue2) {
        m.Column = colPerNum1;
        m.Row = std::min(last, m.Row + 1);
    }

    // Read-only columns: a click into one is cancelled, keys step over them.
    if (m.Command == GridCommand::Mouse && tblCashFlows->Column(m.Column).ReadOnly) {
        m.Refuse();
        return;
    }
    for (int guard = 0; guard < 12 && tblCashFlows->Column(m.Column).ReadOnly; ++guard) {
        if (left) {
            if (m.Column == colPerNum1) {
                m.Column = colValue2;
                m.Row = std::max(1, m.Row - 1);
            } else {
                --m.Column;
            }
        } else if (m.Column == colValue2) {
            m.Column = colPerNum1;
            m.Row = std::min(last, m.Row + 1);
        } else {
            ++m.Column;
        }
    }

    StepOffEmptyCell(m);
    if (m.Refused)
        return;

    // Copy of the prior amount into an empty amount cell.
    if (!chkCopyPrior->isChecked() || LastAmountRow <= 0 || !IsAmountColumn(m.Column))
        return;
    if (LastAmountRow > last || !IsAmountColumn(LastAmountColumn))
        return;
    TCashFlowCell* target = CashFlowCells.At(m.Row, m.Column / 3);
    const TCashFlowCell* prior = CashFlowCells.At(LastAmountRow, LastAmountColumn / 3);
    if (!target || !prior)
        return;
    if (std::fabs(target->Amount) < 0.01)
        target->Amount = prior->Amount;
}

bool TCashFlowGridCalc::HoldsPeriod(int row, int column) const
{
    return !tblCashFlowsGetCellData(row, column).Empty();
}

void TCashFlowGridCalc::StepOffEmptyCell(TCellMove& m) const
{
    if (HoldsPeriod(m.Row, m.Column))
        return;
    // Beside a grid of no periods (every move refused below), only the
    // right half of the last row is empty: its column ends a row earlier,
    // and the last row ends with the last period.
    const int last = tblCashFlows->LastRow();
    switch (m.Command) {
    case GridCommand::Mouse: m.Refuse(); return;
    case GridCommand::Down:
    case GridCommand::PageDown:
        // Past the end of the column: round to row 1, as on the last row.
        m.Row = m.FromRow >= last - 1 ? 1 : last - 1;
        break;
    case GridCommand::Up:
    case GridCommand::PageUp:
    case GridCommand::CtrlUp:
    case GridCommand::CtrlDown: m.Row = last - 1; break;
    case GridCommand::Right:
    case GridCommand::CtrlRight: {
        // Past the last period: back to the start of its row, as Right
        // does at the end of a full last row.
        int column = colPerNum1;
        while (column < colValue1 && tblCashFlows->Column(column).ReadOnly)
            ++column;
        m.Row = last;
        m.Column = column;
        break;
    }
    default:
        // End, Ctrl+End: the last period's amount.
        m.Row = last;
        m.Column = colValue1;
        break;
    }
    if (!HoldsPeriod(m.Row, m.Column))
        m.Refuse();
}

void TCashFlowGridCalc::KeepCursorOnAPeriod()
{
    const int row = tblCashFlows->ActiveRow();
    const int column = tblCashFlows->ActiveColumn();
    if (column > colValue1 && !HoldsPeriod(row, column) && HoldsPeriod(row, column - 3))
        tblCashFlows->SetActiveCell(row, column - 3);
}

// ---- keeping the grid in step ----------------------------------------------------------

void TCashFlowGridCalc::oedNumPmtsAfterExit()
{
    if (Periods() != RememberedCount)
        Rebuild();
}

void TCashFlowGridCalc::oedStartDateAfterExit()
{
    if (oedStartDate->DateValue() != RememberedDate)
        Rebuild();
}

void TCashFlowGridCalc::cbxPYRChange() { Rebuild(); }

void TCashFlowGridCalc::CompleteCountEdit()
{
    if (!oedNumPmts->Modified())
        return;
    // The field's leave handling runs as if the focus had moved on.
    oedNumPmts->Commit();
    if (oedNumPmts->hasFocus())
        oedPV->setFocus(Qt::OtherFocusReason);
}

// ---- exact days, Clear, Tab ------------------------------------------------------------

void TCashFlowGridCalc::chkCalcMthdClick()
{
    if (!chkCalcMthd->isChecked()) {
        MessageRequest ask{this, ApplicationTitle, "This will change cash flows to annual frequency.\r\rContinue?:",
                           MsgIcon::Information, MsgButtons::YesNo};
        if (ShowMessage(ask) != MsgResult::Yes) {
            chkCalcMthd->setChecked(true);
            return;
        }
    }
    // The method is an input of the results, though it stands on the
    // Options page.
    InputEdited(chkCalcMthd);
}

void TCashFlowGridCalc::ApplyExactDay(bool rebuild)
{
    const bool exact = chkCalcMthd->isChecked();
    for (int c : {colDate1, colDate2}) {
        tblCashFlows->SetColumnReadOnly(c, !exact);
        tblCashFlows->SetColumnBackground(c, exact ? QColor() : tblCashFlows->ButtonFace());
    }
    if (cbxPYR->isEnabled() != exact) {
        cbxPYR->setEnabled(exact);
        if (!exact) {
            cbxPYR->setCurrentIndex(kAnnually);
            if (rebuild)
                Rebuild();
        }
    }
}

void TCashFlowGridCalc::Clearcashflows1Click()
{
    MessageRequest ask{this, ApplicationTitle, "This will reset cash flows to '0'.\n\r\n\rContinue?",
                       MsgIcon::Warning, MsgButtons::YesNo};
    if (ShowMessage(ask) != MsgResult::Yes)
        return;
    tblCashFlows->CancelEdit();
    CashFlowCells.ClearAmounts();
    tblCashFlows->Refresh();
    InputEdited(tblCashFlows);
}

void TCashFlowGridCalc::mnuTabSettingClick()
{
    const bool on = !tblCashFlows->TabToArrow();
    tblCashFlows->SetTabToArrow(on);
    mnuTabSetting->setChecked(on);
    SetTabSetting(on);
}

// ---- the frame's steps -------------------------------------------------------------------

void TCashFlowGridCalc::FormShow()
{
    // A grid exists before the last calculation is read; the rebuild after
    // the record reached the fields zeroes it, the fill restores the flows.
    BuildGrid();
    TCalcFrame::FormShow();
    formShown_ = true;
    tblCashFlows->SetTabToArrow(TabSetting());
    mnuTabSetting->setChecked(TabSetting());
    ApplyExactDay(false);
    Rebuild();
    const bool copied = LastCalculatedRecord(Buffer().BaseTitle()) != nullptr;
    if (rbLastCalc->isChecked() && !copied && GridBuffer().Count() > 1)
        FillGridFromBuffer();
    tblCashFlows->SetActiveCell(1, chkCalcMthd->isChecked() ? colDate1 : colValue1);
}

void TCashFlowGridCalc::FormClose()
{
    if (formShown_) {
        CompleteCountEdit();
        if (rbLastCalc->isChecked()) {
            Guarded([this] { TransferFromForm(); });
            Guarded([this] { WriteOptionsFromForm(); });
        }
    }
    TCalcFrame::FormClose();
}

void TCashFlowGridCalc::TransferToForm()
{
    TCalcFrame::TransferToForm();
    // Without the exact-day method the periods are years.
    if (chkCalcMthd && !chkCalcMthd->isChecked())
        cbxPYR->setCurrentIndex(kAnnually);
}

void TCashFlowGridCalc::TransferFromForm()
{
    tblCashFlows->CommitEdit();
    CompleteCountEdit();
    TCalcFrame::TransferFromForm();
    LoadCashFlowsFromGrid();
}

void TCashFlowGridCalc::AfterLoad()
{
    Rebuild();
    FillGridFromBuffer();
}

void TCashFlowGridCalc::btnCalcClick()
{
    CompleteCountEdit();
    if (!Guarded([this] { TransferFromForm(); }))
        return;
    Guarded([this] { GridBuffer().Calculate(); });
    // The sign changed before the engine ran, so the note also follows a
    // failed calculation.
    if (!GridBuffer().NegativeFound)
        ShowMessage(this, ApplicationTitle, NoOutflowNote(), MsgIcon::Information);
    Guarded([this] {
        TransferToForm();
        PublishLastCalculated();
    });
}

void TCashFlowGridCalc::btnUndoClick()
{
    Guarded([this] {
        TransferToForm();
        Rebuild();
    });
}

void TCashFlowGridCalc::btnResetClick()
{
    Guarded([this] {
        CashFlowCells.Clear();
        TCashFlowGridBuffer& b = GridBuffer();
        b.InitInputs();
        b.InitOptions();
        ReadOptionsToForm();
        TransferToForm();
        ApplyExactDay(false);
        BuildGrid();
        EnableOptionGroups();
    });
}

void TCashFlowGridCalc::PageControl1Change(int index)
{
    TCalcFrame::PageControl1Change(index);
    if (index != PageControl1->indexOf(pgCalculator))
        return;
    Guarded([this] {
        ApplyExactDay(true);
        tblCashFlows->SetActiveCell(1, chkCalcMthd->isChecked() ? colDate1 : colValue1);
        oedPV->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace kelro
