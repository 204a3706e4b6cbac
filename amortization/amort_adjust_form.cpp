#include "amortization/amort_adjust_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "amortization/amort_form_support.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/core/round_to.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/table_grid.h"
#include "platform/transfer_qt.h"
#include "shell/copy_dialogs.h"

namespace kelro {

namespace {

constexpr const char* kRangeRefused = " 'Copy From' and/or 'Copy To' are not within the range";
constexpr int kColumns = 9;
// An accrual rate this close to the rate follows it.
constexpr double kSameRate = 0.001;

double Cents(double amount) { return static_cast<double>(RoundTo(2, amount)); }

} // namespace

// ---- the cells ------------------------------------------------------------------

double TbufAmortAdjust::ValueOf(const TFlexAmortRow& line, uint8_t kind)
{
    switch (kind) {
    case KindPayment: return line.Pmt;
    case KindExtraPayment: return line.ExtraPmt;
    case KindRate: return line.Rate;
    default: return line.AccrualRt;
    }
}

void TbufAmortAdjust::SetValueOf(TFlexAmortRow& line, uint8_t kind, double value)
{
    switch (kind) {
    case KindPayment: line.Pmt = value; break;
    case KindExtraPayment: line.ExtraPmt = value; break;
    case KindRate:
        // Interest accrues at the accrual rate: one that went with the
        // rate goes on doing so.
        if (std::fabs(line.AccrualRt - line.Rate) < kSameRate)
            line.AccrualRt = value;
        line.Rate = value;
        break;
    default: line.AccrualRt = value; break;
    }
}

void TbufAmortAdjust::Setup(TFlexAmortRows* lines, uint8_t kind, int32_t periodsPerYear, int32_t selectedPeriod,
                            bool byPeriod)
{
    if (!lines)
        RaiseScheduleError(229);
    if (lines->empty())
        RaiseScheduleError(225);
    lines_ = lines;
    Kind = kind;
    ByPeriod = byPeriod;
    PeriodsPerYear = std::max<int32_t>(periodsPerYear, 1);
    Step = byPeriod ? 1 : PeriodsPerYear;
    Phase = ((selectedPeriod % Step) + Step) % Step;

    Cells.clear();
    int slot = CellsPerRow;
    for (size_t k = static_cast<size_t>(Phase); k < lines->size(); k += static_cast<size_t>(Step)) {
        if (slot == CellsPerRow) {
            Cells.emplace_back();
            slot = 0;
        }
        const TFlexAmortRow& line = (*lines)[k];
        TAmortCashFlowRecEx& c = Cells.back()[static_cast<size_t>(slot++)];
        c.Label = line.PmtNoYr.str().substr(0, TAmortCashFlowRecEx::LabelShown);
        c.PaymentNumber = line.TransNo;
        c.Date = line.TransDate;
        c.Value = ValueOf(line, kind);
    }
}

double TbufAmortAdjust::GrowthFactor(double annualIncrease) const
{
    if (annualIncrease == 0)
        return 1;
    // The cells of the yearly table stand a year apart.
    return ByPeriod ? 1 + annualIncrease / PeriodsPerYear / 100 : 1 + annualIncrease / 100;
}

bool TbufAmortAdjust::CopyAmounts(int32_t from, int32_t to, double annualIncrease, double amount)
{
    const int32_t last = LineCount() - 1;
    if (from < 1 || to < 1 || from > last || to > last)
        return false;
    const double factor = GrowthFactor(annualIncrease);
    double running = amount;
    for (TCellRow& row : Cells)
        for (TAmortCashFlowRecEx& c : row)
            if (!c.IsEmpty() && c.PaymentNumber >= from && c.PaymentNumber <= to) {
                c.Value = Cents(running);
                running *= factor;
            }
    return true;
}

bool TbufAmortAdjust::CopyRates(int32_t from, int32_t to, double rate)
{
    const int32_t last = LineCount() - 1;
    if (from < 1 || to < 1 || from > last || to > last)
        return false;
    for (TCellRow& row : Cells)
        for (TAmortCashFlowRecEx& c : row)
            if (!c.IsEmpty() && c.PaymentNumber >= from && c.PaymentNumber <= to)
                c.Value = rate;
    return true;
}

std::string TbufAmortAdjust::DateSequenceError() const
{
    if (!ByPeriod || (Kind != KindPayment && Kind != KindExtraPayment))
        return {};
    TStDate previous = 0;
    const TAmortCashFlowRecEx* above = nullptr;
    for (const TCellRow& row : Cells)
        for (const TAmortCashFlowRecEx& c : row) {
            if (c.IsEmpty())
                continue;
            if (c.Date < previous)
                return "Date sequence error.\r\rPeriod " + c.Label + " " + "has an earlier date than period " +
                       (above ? above->Label : std::string());
            previous = c.Date;
            above = &c;
        }
    return {};
}

void TbufAmortAdjust::WriteBack()
{
    if (!lines_)
        return;
    std::vector<const TAmortCashFlowRecEx*> cells;
    for (const TCellRow& row : Cells)
        for (const TAmortCashFlowRecEx& c : row)
            if (!c.IsEmpty())
                cells.push_back(&c);

    size_t next = 0; // the cell the walk waits for; it stays past the last
    double carried = -1.0;
    bool changed = false;
    for (TFlexAmortRow& line : *lines_) {
        if (next < cells.size() && line.TransNo == cells[next]->PaymentNumber) {
            const TAmortCashFlowRecEx& c = *cells[next++];
            line.TransDate = c.Date;
            changed = ValueOf(line, Kind) != c.Value;
            if (Kind == KindPayment && changed)
                line.CalcPmt = false;
            if (changed)
                SetValueOf(line, Kind, c.Value);
            carried = c.Value;
            continue;
        }
        // A line between two yearly cells follows a change of the cell
        // before it; an extra payment stays in the period it was given for.
        if (!changed || Kind == KindExtraPayment)
            continue;
        if (Kind == KindPayment)
            line.CalcPmt = false;
        SetValueOf(line, Kind, carried);
    }
}

// ---- the dialog ----------------------------------------------------------------

TfrmAdjustments::TfrmAdjustments(QWidget* owner)
    : TShellDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmAdjustments");
    setWindowTitle("Adjustments Form");
    auto* top = new QVBoxLayout(this);
    lInfo = new QLabel(this);
    lInfo->setObjectName("lInfo");
    top->addWidget(lInfo);

    tblAdjustments = new TTableGrid("tblAdjustments", this);
    tblAdjustments->SetEnterToArrow(true);
    tblAdjustments->SetTabToArrow(true);
    tblAdjustments->SetHeadingHeight(24);
    tblAdjustments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblAdjustments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tblAdjustments->SetCellData([this](int row, int column) -> TCellValue {
        const int r = row - 1;
        if (r < 0 || r >= buffer_.RowCount())
            return {};
        const TAmortCashFlowRecEx& c = buffer_.Cell(r, column / 3);
        if (c.IsEmpty())
            return {};
        switch (column % 3) {
        case 0: return TextCell(c.Label);
        case 1: return DateCell(c.Date);
        default: return NumberCell(c.Value);
        }
    });
    connect(tblAdjustments, &TTableGrid::cellEdited, this, [this](int row, int column, const TCellValue& v) {
        const int r = row - 1;
        if (r < 0 || r >= buffer_.RowCount())
            return;
        TAmortCashFlowRecEx& c = buffer_.Cell(r, column / 3);
        if (column % 3 == 1)
            c.Date = v.Date;
        else if (column % 3 == 2)
            c.Value = static_cast<double>(v.Number);
    });
    tblAdjustments->SetMoveHook([this](TCellMove& m) { ActiveCellMoving(m); });
    top->addWidget(tblAdjustments, 1);

    auto* buttons = new QHBoxLayout;
    btnClose = DialogButton(this, "btnClose", "OK");
    btnCancel = DialogButton(this, "btnCancel", "Cancel");
    btnCopy = DialogButton(this, "btnCopy", "Copy");
    btnHelp = DialogButton(this, "btnHelp", "&Help");
    buttons->addStretch(1);
    for (QPushButton* b : {btnClose, btnCancel, btnCopy, btnHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    SetHelpContext(this, HelpTopic);
    SetHelpContext(btnHelp, 18);
    SetHelpContext(btnClose, 381);
    SetHelpContext(btnCancel, 119);
    SetHelpContext(btnCopy, 27);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    // Wide enough for a full date in each of the three Date columns.
    resize(800, 400);
}

TfrmAdjustments::~TfrmAdjustments() = default;

void TfrmAdjustments::Prepare(TFlexAmortRows* lines, uint8_t kind, int32_t periodsPerYear, int32_t selectedPeriod,
                              bool byPeriod)
{
    buffer_.Setup(lines, kind, periodsPerYear, selectedPeriod, byPeriod);
    static const char* const captions[] = {"Adjust Regular Payments", "Adjust Extra Payments", "Adjust Periodic Rates",
                                           "Adjust Accrual Rates"};
    static const char* const heads[] = {"Payment", "Extra Pmt", "Rate", "Accrual Rate"};
    const size_t k = std::min<size_t>(kind, 3);
    setWindowTitle(captions[k]);

    const bool rates = kind == TbufAmortAdjust::KindRate || kind == TbufAmortAdjust::KindAccrualRate;
    TGridColumn value = rates ? TGridColumn::Number(heads[k], FieldType::Double, AmortRateMask())
                                    : TGridColumn::Number(heads[k], FieldType::Double, "###,###,###.##");
    // Only the regular payments of the periodic table move in time.
    const bool datesEditable = kind == TbufAmortAdjust::KindPayment && byPeriod;
    TGridColumn date = TGridColumn::Date("Date", AmortDateMask()).WithEpoch(1980);
    if (!datesEditable)
        date = date.AsReadOnly().WithBackground(tblAdjustments->ButtonFace());
    std::vector<TGridColumn> columns;
    for (int g = 0; g < 3; ++g) {
        columns.push_back(TGridColumn::Text("Period", 10).AsReadOnly().WithAlignment(Qt::AlignCenter).WithName(
            QString("colPeriod%1").arg(g + 1)));
        columns.push_back(date.WithName(QString("colDate%1").arg(g + 1)));
        columns.push_back(value.WithName(QString("colAmount%1").arg(g + 1)));
    }
    tblAdjustments->BeginUpdate();
    tblAdjustments->SetColumns(columns);
    tblAdjustments->SetRowLimit(std::max(buffer_.RowCount(), 1) + 1);
    tblAdjustments->Refresh();
    tblAdjustments->EndUpdate();
    tblAdjustments->SetActiveCell(1, datesEditable ? 1 : 2);
}

int TfrmAdjustments::Execute(TFlexAmortRows* lines, uint8_t kind, int32_t periodsPerYear, int32_t selectedPeriod,
                             bool byPeriod)
{
    Prepare(lines, kind, periodsPerYear, selectedPeriod, byPeriod);
    return exec();
}

void TfrmAdjustments::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    TShellDialog::showEvent(event);
}

void TfrmAdjustments::FormShow()
{
    TransferToForm(this, captions_.List());
    SizeColumns();
    tblAdjustments->setFocus();
}

void TfrmAdjustments::SizeColumns()
{
    // Period, Date and Amount take 8, 11 and 14 hundredths of the width of
    // the table inside its scroll bar, whatever size the dialog is given.
    tblAdjustments->SizeColumnsByFraction({0.08, 0.11, 0.14, 0.08, 0.11, 0.14, 0.08, 0.11, 0.14});
}

void TfrmAdjustments::resizeEvent(QResizeEvent* event)
{
    TShellDialog::resizeEvent(event);
    if (shown_)
        SizeColumns();
}

bool TfrmAdjustments::Editable(int column) const
{
    return column >= 0 && column < kColumns && !tblAdjustments->Column(column).ReadOnly;
}

void TfrmAdjustments::ActiveCellMoving(TCellMove& m)
{
    const int last = tblAdjustments->LastRow();
    const bool sameRow = m.Row == m.FromRow;
    const bool sameColumn = m.Column == m.FromColumn;
    // Up and down go round from the last row to the first and back.
    if ((m.Command == GridCommand::Down || m.Command == GridCommand::PageDown) && sameRow && m.FromRow == last)
        m.Row = 1;
    if ((m.Command == GridCommand::Up || m.Command == GridCommand::PageUp) && sameRow && m.FromRow == 1)
        m.Row = last;
    const bool left = m.Command == GridCommand::Left;
    const bool right = m.Command == GridCommand::Right;
    // Left and right run on into the previous or next row.
    if (left && sameColumn && m.FromColumn == 0) {
        m.Column = kColumns - 1;
        m.Row = std::max(1, m.Row - 1);
    }
    if (right && sameColumn && m.FromColumn == kColumns - 1) {
        m.Column = 0;
        m.Row = std::min(last, m.Row + 1);
    }
    if (m.Command == GridCommand::Mouse && !Editable(m.Column)) {
        m.Refuse();
        return;
    }
    // A read-only column is passed over in the direction of the move.
    for (int guard = 0; (left || right) && !Editable(m.Column) && guard < kColumns * 2; ++guard) {
        if (left) {
            if (m.Column == 0) {
                m.Column = kColumns - 1;
                m.Row = std::max(1, m.Row - 1);
            } else {
                --m.Column;
            }
        } else if (m.Column == kColumns - 1) {
            m.Column = 0;
            m.Row = std::min(last, m.Row + 1);
        } else {
            ++m.Column;
        }
    }
}

int32_t TfrmAdjustments::ActivePeriod()
{
    const int r = tblAdjustments->ActiveRow() - 1;
    const int c = tblAdjustments->ActiveColumn();
    if (r < 0 || r >= buffer_.RowCount() || c < 0 || c >= kColumns)
        return 1;
    const TAmortCashFlowRecEx& cell = buffer_.Cell(r, c / 3);
    return cell.IsEmpty() ? 1 : cell.PaymentNumber;
}

double TfrmAdjustments::ActiveValue()
{
    const int r = tblAdjustments->ActiveRow() - 1;
    const int c = tblAdjustments->ActiveColumn();
    if (r < 0 || r >= buffer_.RowCount() || c < 0 || c >= kColumns)
        return 0;
    return buffer_.Cell(r, c / 3).Value;
}

void TfrmAdjustments::ShowRangeRefused()
{
    ShowMessage(this, windowTitle(), kRangeRefused, MsgIcon::None);
}

void TfrmAdjustments::btnCopyClick()
{
    if (!tblAdjustments->CommitEdit())
        return;
    const int32_t from = ActivePeriod();
    const int32_t to = buffer_.LineCount() - 1;
    if (buffer_.Kind == TbufAmortAdjust::KindPayment || buffer_.Kind == TbufAmortAdjust::KindExtraPayment) {
        TfrmCopyAmount copy(this);
        copy.SetValues(from, to, ActiveValue(), 0);
        if (copy.exec() == QDialog::Accepted)
            ApplyAmountCopy(copy.GetCopyFrom(), copy.GetCopyTo(), copy.GetAnnualIncrease(), copy.GetAmount());
    } else {
        TfrmCopyRate copy(this);
        copy.SetValues(from, to, 0);
        if (copy.exec() == QDialog::Accepted)
            ApplyRateCopy(copy.GetCopyFrom(), copy.GetCopyTo(), copy.GetRate());
    }
}

void TfrmAdjustments::ApplyAmountCopy(int32_t from, int32_t to, double annualIncrease, double amount)
{
    if (!buffer_.CopyAmounts(from, to, annualIncrease, amount))
        ShowRangeRefused();
    tblAdjustments->Refresh();
}

void TfrmAdjustments::ApplyRateCopy(int32_t from, int32_t to, double rate)
{
    if (!buffer_.CopyRates(from, to, rate))
        ShowRangeRefused();
    tblAdjustments->Refresh();
}

void TfrmAdjustments::btnCloseClick()
{
    if (!tblAdjustments->CommitEdit())
        return;
    const std::string error = buffer_.DateSequenceError();
    if (!error.empty()) {
        ShowMessage(this, windowTitle(), QString::fromStdString(error), MsgIcon::Error);
        return;
    }
    buffer_.WriteBack();
    accept();
}

void TfrmAdjustments::btnHelpClick() { ShowHelpContext(HelpTopic, this); }

} // namespace kelro
