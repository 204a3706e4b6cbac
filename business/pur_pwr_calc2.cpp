#include "business/pur_pwr_calc2.h"

#include <cmath>

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

#include "engine/core/masks.h"
#include "platform/message_box.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

const std::vector<double> kColumnFractions = {0.16, 0.17, 0.16, 0.17, 0.16, 0.18};
constexpr int kLastColumn = 5;

bool IsYearColumn(int column) { return column % 2 == 0; }

bool StepsLeft(GridCommand c) { return c == GridCommand::Left || c == GridCommand::CtrlLeft; }
bool StepsRight(GridCommand c) { return c == GridCommand::Right || c == GridCommand::CtrlRight; }

} // namespace

TcalcPurPwr::TcalcPurPwr(QWidget* owner) : TCalcFrame(std::make_unique<TbufPurPwr>(), owner)
{
    mnuPurchaseingPower = new QMenuBar(this);
    mnuPurchaseingPower->setObjectName("mnuPurchaseingPower");
    mnuPurchaseingPower->addMenu("File")->setObjectName("mnuFile");
    QMenu* preferences = mnuPurchaseingPower->addMenu("Preferences");
    preferences->setObjectName("mnuPreferences");
    mnuTabSetting = preferences->addAction("Tab key moves cell to cell in grid...");
    mnuTabSetting->setObjectName("mnuTabSetting");
    mnuTabSetting->setCheckable(true);
    Clearcashflows1 = mnuPurchaseingPower->addAction("Clear inflation rates...");
    Clearcashflows1->setObjectName("Clearcashflows1");
    mnuReset = mnuPurchaseingPower->addAction("Reset inflation rates...");
    mnuReset->setObjectName("mnuReset");
    layout()->setMenuBar(mnuPurchaseingPower);
    connect(mnuTabSetting, &QAction::triggered, this, [this] { mnuTabSettingClick(); });
    connect(Clearcashflows1, &QAction::triggered, this, [this] { Clearcashflows1Click(); });
    connect(mnuReset, &QAction::triggered, this, [this] { mnuResetClick(); });

    const bool us = GlobalMasks().CountryCode == 1;
    const std::string yearMask = us ? "####" : GlobalMasks().GetCountMask();
    QGridLayout* g = InputGrid();
    TEntryField* pv = AddNumeric(g, 0, "lPV", "oedPV", FieldType::Double, MoneyMask());
    oedFirstYear = AddNumeric(g, 1, "lFirstYear", "oedFirstYear", FieldType::LongInt, yearMask);
    oedLastYear = AddNumeric(g, 2, "lLastYear", "oedLastYear", FieldType::LongInt, yearMask);
    oedFirstYear->SetRange(TbufPurPwr::FirstTableYear, TbufPurPwr::LastTableYear - 1);
    oedLastYear->SetRange(TbufPurPwr::FirstTableYear + 1, TbufPurPwr::LastTableYear);
    for (TEntryField* f : {pv, oedFirstYear, oedLastYear})
        f->SetSelectAllOnEntry(true);

    tblInflationRates = new TTableGrid("tblInflationRates", g->parentWidget());
    const std::string rateMask = us ? "###.#" : GlobalMasks().GetRateMask();
    const auto year = [this](const char* name) {
        return TGridColumn::Number("Year", FieldType::LongInt, "iiiiii")
            .WithName(name)
            .AsReadOnly()
            .WithAlignment(Qt::AlignCenter)
            .WithBackground(tblInflationRates->ButtonFace());
    };
    const auto rate = [&](const char* name) {
        return TGridColumn::Number("Rate", FieldType::Double, rateMask).WithName(name).WithAlignment(Qt::AlignRight |
                                                                                                      Qt::AlignVCenter);
    };
    tblInflationRates->SetColumns(
        {year("colYear1"), rate("colPct1"), year("colYear2"), rate("colPct2"), year("colYear3"), rate("colPct3")});
    tblInflationRates->setFixedSize(420, 200);
    tblInflationRates->SetFixedPitchFont(true);
    tblInflationRates->SetCellData([this](int row, int column) { return CellData(row, column); });
    tblInflationRates->SetMoveHook([this](TCellMove& m) { tblInflationRatesActiveCellMoving(m); });
    connect(tblInflationRates, &TTableGrid::cellEdited, this,
            [this](int row, int column, const TCellValue& v) { CellEdited(row, column, v); });
    g->addWidget(tblInflationRates, 3, 0, 1, 2);

    TEntryField* equal = AddNumeric(g, 4, "lEqualValue", "oedEqualValue", FieldType::Double, MoneyMask());
    TEntryField* actual = AddNumeric(g, 5, "lActualValue", "oedActualValue", FieldType::Double, MoneyMask());
    // Calc writes these; what is typed there is not kept, so Tab passes by.
    equal->setFocusPolicy(Qt::ClickFocus);
    actual->setFocusPolicy(Qt::ClickFocus);

    connect(oedFirstYear, &QLineEdit::textEdited, this, [this] {
        if (YearOnScreen(oedFirstYear) >= TbufPurPwr::FirstTableYear)
            Guarded([this] { UpdateOvcTable(); });
    });
    connect(oedLastYear, &QLineEdit::textEdited, this, [this] {
        const int last = YearOnScreen(oedLastYear);
        if (last > TbufPurPwr::FirstTableYear && last <= TbufPurPwr::LastTableYear)
            Guarded([this] { UpdateOvcTable(); });
    });
    connect(oedFirstYear, &TEntryField::invalidEntry, this, [this] { oedFirstYearError(); });
    connect(oedLastYear, &TEntryField::invalidEntry, this, [this] { oedLastYearError(); });

    gbxLocalDefaults->setTitle(" Local Defaults ");
    QGridLayout* o = LocalDefaultsGrid();
    AddNumeric(o, 0, "lDefaultFirstYear", "oedDefaultFirstYear", FieldType::Integer, "iiii");
    AddNumeric(o, 1, "lDefaultLastYear", "oedDefaultLastYear", FieldType::Integer, "iiii");

    SetHelpContext(pv, 216);
    SetHelpContext(oedFirstYear, 272);
    SetHelpContext(oedLastYear, 387);
    SetHelpContext(equal, 273);
    SetHelpContext(actual, 273);
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnClose, 381);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnSave, 388);
    SetHelpContext(btnLoad, 358);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetMainHelpContext(273);
}

// ---- the grid -------------------------------------------------------------------

int TcalcPurPwr::YearOnScreen(TEntryField* field)
{
    QString text = field->text();
    text.remove(',').remove('.');
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    return ok ? year : 0;
}

void TcalcPurPwr::UpdateOvcTable()
{
    const int first = YearOnScreen(oedFirstYear);
    const int last = YearOnScreen(oedLastYear);
    if (first < TbufPurPwr::FirstTableYear)
        RaiseBusinessError(603);
    firstIndex_ = Buf().FindYear(first);
    // Years past the table's end have no row and so no cell.
    const int64_t span = int64_t{last} - first + 1;
    const int64_t inTable = firstIndex_ < 0 ? 0 : TbufPurPwr::TableYears - firstIndex_;
    shownYears_ = static_cast<int>(std::clamp<int64_t>(span, 0, inTable));
    const int rows = std::max(1, (shownYears_ + 2) / 3);
    tblInflationRates->BeginUpdate();
    tblInflationRates->SetRowLimit(rows + 1);
    tblInflationRates->Refresh();
    tblInflationRates->EndUpdate();
}

const TInflationRec* TcalcPurPwr::CellRow(int row, int column) const
{
    const int k = 3 * (row - 1) + column / 2;
    if (firstIndex_ < 0 || row < 1 || k >= shownYears_)
        return nullptr;
    return Buf().GetRow(firstIndex_ + k);
}

TCellValue TcalcPurPwr::CellData(int row, int column) const
{
    const TInflationRec* r = CellRow(row, column);
    if (!r)
        return {};
    if (IsYearColumn(column))
        return NumberCell(r->Year);
    // A year without a rate shows empty until one is typed.
    return std::isnan(r->Rate) ? BlankNumberCell() : NumberCell(r->Rate);
}

void TcalcPurPwr::CellEdited(int row, int column, const TCellValue& v)
{
    if (IsYearColumn(column))
        return;
    if (auto* r = const_cast<TInflationRec*>(CellRow(row, column)))
        r->Rate = static_cast<double>(v.Number);
}

void TcalcPurPwr::tblInflationRatesActiveCellMoving(TCellMove& m) const
{
    const int lastRow = tblInflationRates->LastRow();
    const bool down = m.Command == GridCommand::Down || m.Command == GridCommand::PageDown;
    const bool up = m.Command == GridCommand::Up || m.Command == GridCommand::PageUp;
    if (down && m.Row == m.FromRow)
        m.Row = 1;
    else if (up && m.Row == m.FromRow)
        m.Row = lastRow;
    if (StepsLeft(m.Command) && m.Column == m.FromColumn) {
        m.Column = kLastColumn;
        if (m.Row > 1)
            --m.Row;
    } else if (StepsRight(m.Command) && m.Column == m.FromColumn) {
        m.Column = 0;
        if (m.Row < lastRow)
            ++m.Row;
    }
    if (!IsYearColumn(m.Column))
        return;
    if (StepsLeft(m.Command)) {
        if (--m.Column < 0) {
            m.Column = kLastColumn;
            if (m.Row > 1)
                --m.Row;
        }
    } else if (StepsRight(m.Command)) {
        if (++m.Column > kLastColumn) {
            m.Column = 1;
            if (m.Row < lastRow)
                ++m.Row;
        }
    } else if (m.Command == GridCommand::Mouse) {
        m.Refuse();
    } else {
        ++m.Column; // any other move lands on the year's rate
    }
}

// ---- steps and buttons --------------------------------------------------------------

void TcalcPurPwr::RebuildView()
{
    const int first = YearOnScreen(oedFirstYear);
    const int last = YearOnScreen(oedLastYear);
    if (first >= TbufPurPwr::FirstTableYear || (last > TbufPurPwr::FirstTableYear && last <= TbufPurPwr::LastTableYear))
        Guarded([this] { UpdateOvcTable(); });
}

void TcalcPurPwr::FormShow()
{
    TCalcFrame::FormShow();
    const bool tab = SettingsStore().PurPwrTabSetting();
    mnuTabSetting->setChecked(tab);
    tblInflationRates->SetTabToArrow(tab);
    Guarded([this] { UpdateOvcTable(); });
    tblInflationRates->SetActiveCell(1, 1);
    tblInflationRates->SizeColumnsByFraction(kColumnFractions);
    if (auto* pv = findChild<TEntryField*>("oedPV"))
        pv->setFocus(Qt::OtherFocusReason);
}

void TcalcPurPwr::TransferFromForm()
{
    tblInflationRates->CommitEdit();
    TCalcFrame::TransferFromForm();
}

void TcalcPurPwr::btnCalcClick()
{
    // Take over what the year fields hold first: a year out of range is
    // answered by its own message and replaced by the bound.
    oedFirstYear->Commit();
    oedLastYear->Commit();
    if (YearOnScreen(oedLastYear) < YearOnScreen(oedFirstYear)) {
        Guarded([] { RaiseBusinessError(602); });
        return;
    }
    TCalcFrame::btnCalcClick();
}

void TcalcPurPwr::btnUndoClick()
{
    TCalcFrame::btnUndoClick();
    RebuildView();
}

void TcalcPurPwr::btnResetClick()
{
    Guarded([this] {
        tblInflationRates->CancelEdit();
        Buf().InitInputs();
        Buf().InitOptions();
        ReadOptionsToForm();
        Buf().LoadBuiltInRates();
        TransferToForm();
        EnableOptionGroups();
    });
    RebuildView();
    tblInflationRates->SetActiveCell(1, 1);
    tblInflationRates->Refresh();
}

void TcalcPurPwr::AfterLoad()
{
    RebuildView();
    tblInflationRates->SetActiveCell(1, 1);
    tblInflationRates->Refresh();
}

void TcalcPurPwr::oedFirstYearError()
{
    const QString text = "Please enter a value greater than or equal to " + QString::number(TbufPurPwr::FirstTableYear) +
                         "\r\r" + "or a value less than " + QString::number(YearOnScreen(oedLastYear) - 1);
    ShowMessage(this, ApplicationTitle, text, MsgIcon::Error);
    oedFirstYear->SetValue(TbufPurPwr::FirstTableYear);
    RebuildView();
}

void TcalcPurPwr::oedLastYearError()
{
    const QString text = "Please enter a value greater than " + QString::number(YearOnScreen(oedFirstYear)) + "\r\r" +
                         "or a value less than " + QString::number(TbufPurPwr::LastTableYear + 1);
    ShowMessage(this, ApplicationTitle, text, MsgIcon::Error);
    oedLastYear->SetValue(TbufPurPwr::LastTableYear);
    RebuildView();
}

bool TcalcPurPwr::Confirm(const QString& text)
{
    MessageRequest ask;
    ask.Parent = this;
    ask.Caption = ApplicationTitle;
    ask.Text = text;
    ask.Icon = MsgIcon::Warning;
    ask.Buttons = MsgButtons::YesNo;
    return ShowMessage(ask) == MsgResult::Yes;
}

void TcalcPurPwr::Clearcashflows1Click()
{
    if (!Confirm("This will set inflation rates to '0'.\n\r\n\rContinue?"))
        return;
    tblInflationRates->CancelEdit();
    for (int k = 0; k < shownYears_; ++k)
        if (TInflationRec* r = Buf().GetRow(firstIndex_ + k))
            r->Rate = 0;
    tblInflationRates->Refresh();
    InputEdited(tblInflationRates);
}

void TcalcPurPwr::mnuResetClick()
{
    if (!Confirm("This will reset inflation rates\n\r\n\rto official US CPI values.\n\r\n\rContinue?"))
        return;
    tblInflationRates->CancelEdit();
    Buf().LoadBuiltInRates();
    tblInflationRates->Refresh();
    InputEdited(tblInflationRates);
}

void TcalcPurPwr::mnuTabSettingClick()
{
    const bool on = !tblInflationRates->TabToArrow();
    tblInflationRates->SetTabToArrow(on);
    mnuTabSetting->setChecked(on);
    SettingsStore().SetPurPwrTabSetting(on);
}

void TcalcPurPwr::closeEvent(QCloseEvent* event)
{
    if (YearOnScreen(oedLastYear) < YearOnScreen(oedFirstYear)) {
        ShowMessage(this, ApplicationTitle, "First year must be before last year.\r\rPlease correct.", MsgIcon::Error);
        event->ignore();
        return;
    }
    TCalcFrame::closeEvent(event);
}

namespace pur_pwr_calc2 {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::PurPwr, CalculatorModuleOf<TcalcPurPwr>());
    CreateCalculatorKeys(PurPwrTitle);
}
} // namespace pur_pwr_calc2

} // namespace kelro
