#include "amortization/amort_trans_detail_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "amortization/amort_form_support.h"
#include "engine/amortization/amort_line_edits.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/core/round_to.h"
#include "platform/entry_fields.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/copy_dialogs.h"

namespace kelro {

namespace {

// Rates this close count as the same.
constexpr double kSameShownRate = 0.0001;
constexpr double kSameCopiedRate = 0.001;

double Cents(double amount) { return static_cast<double>(RoundTo(2, amount)); }

} // namespace

// ---- the working copy -----------------------------------------------------------

TTransferList TbufAmortCFDetail::List()
{
    TTransferList l;
    l.Label("lPmtNo", Rec.lPmtNo)
        .Label("lDate", Rec.lDate)
        .Label("lPay", Rec.lPay)
        .Label("lExtraPmt", Rec.lExtraPmt)
        .Label("lPrincipal", Rec.lPrincipal)
        .Label("lInterest", Rec.lInterest)
        .Label("lBalance", Rec.lBalance)
        .Label("lRate", Rec.lRate)
        .Label("lPeriodRate", Rec.lPeriodRate)
        .Label("lDailyRate", Rec.lDailyRate)
        .Label("lAccruedRate", Rec.lAccruedRate)
        .Label("lAccruedInt", Rec.lAccruedInt)
        .Label("lRunningPmt", Rec.lRunningPmt)
        .Label("lRunningPrincipal", Rec.lRunningPrincipal)
        .Label("lRunningInterest", Rec.lRunningInterest)
        .Label("lRunningAccruedInt", Rec.lRunningAccruedInt)
        .Label("lAdvance", Rec.lAdvance);
    l.String("oedPmtNo", Rec.oedPmtNo, LabelChars)
        .Date("oedDate", Rec.oedDate)
        .Double("oedPayment", Rec.oedPayment)
        .Double("oedExtraPmt", Rec.oedExtraPmt)
        .Double("oedPrincipal", Rec.oedPrincipal)
        .Double("OedInterest", Rec.OedInterest)
        .Double("oedBalance", Rec.oedBalance)
        .Single("oedRate", Rec.oedRate)
        .Single("oedPeriodRate", Rec.oedPeriodRate)
        .Single("oedDailyRate", Rec.oedDailyRate)
        .Single("oedAccruedRate", Rec.oedAccruedRate)
        .Double("oedAccruedInt", Rec.oedAccruedInt)
        .Double("oedRunningPmt", Rec.oedRunningPmt)
        .Double("oedRunningPrincipal", Rec.oedRunningPrincipal)
        .Double("oedRunningInt", Rec.oedRunningInt)
        .Double("oedfltRunningAccruedInt", Rec.oedfltRunningAccruedInt)
        .Double("oedfltAdvance", Rec.oedfltAdvance);
    l.Check("cbxAccruedEqualRate", Rec.cbxAccruedEqualRate)
        .Check("cbxCalcPmt", Rec.cbxCalcPmt)
        .Check("chbxAnnual", Rec.chbxAnnual);
    return l;
}

void TbufAmortCFDetail::Load(TFlexAmortRows* lines, int32_t index)
{
    if (!lines)
        RaiseScheduleError(220);
    if (lines->empty())
        RaiseScheduleError(219);
    if (index < 0 || static_cast<size_t>(index) >= lines->size())
        RaiseScheduleError(214);
    lines_ = lines;
    WorkLines = *lines;
    Rec.lPmtNo = "Period:";
    Rec.lDate = "Date:";
    Rec.lPay = "Payment: ";
    Rec.lExtraPmt = "Extra Payment: ";
    Rec.lPrincipal = "Principal: ";
    Rec.lInterest = "Interest: ";
    Rec.lBalance = "Balance:";
    Rec.lRate = "Rate (%):";
    Rec.lPeriodRate = "Periodic Rate (%):";
    Rec.lDailyRate = "Daily Rate (%):";
    Rec.lAccruedRate = "Accrual Rate (%):";
    Rec.lAccruedInt = "Accrued Interest:";
    Rec.lRunningPmt = "Running Payment:";
    Rec.lRunningPrincipal = "Running Principal:";
    Rec.lRunningInterest = "Running Interest:";
    Rec.lRunningAccruedInt = "Running Accrued Interest:";
    Rec.lAdvance = "Advance:";
    Show(index);
}

void TbufAmortCFDetail::Show(int32_t index)
{
    Current = index;
    AtFirst = Current == 0;
    AtLast = Current == static_cast<int32_t>(WorkLines.size()) - 1;
    ShowLine();
}

void TbufAmortCFDetail::ShowLine()
{
    const TFlexAmortRow& l = WorkLines[static_cast<size_t>(Current)];
    Rec.oedPmtNo = l.PmtNoYr.str().substr(0, LabelChars);
    Rec.oedDate = l.TransDate;
    Rec.oedPayment = l.Pmt;
    Rec.oedExtraPmt = l.ExtraPmt;
    Rec.oedPrincipal = l.Principal;
    Rec.OedInterest = l.Interest;
    Rec.oedBalance = l.PrinBal;
    Rec.oedRate = static_cast<float>(l.Rate);
    // The line keeps its periodic and daily rates as fractions.
    Rec.oedPeriodRate = static_cast<float>(l.AccPerRt * 100);
    Rec.oedDailyRate = static_cast<float>(l.AccDlyRt * 100);
    Rec.oedAccruedRate = static_cast<float>(l.AccrualRt);
    Rec.oedAccruedInt = l.AccruedInt;
    Rec.oedRunningPmt = l.RunPmt;
    Rec.oedRunningPrincipal = l.RunPrincipal;
    Rec.oedRunningInt = l.RunInterest;
    Rec.oedfltRunningAccruedInt = l.RunAccrued;
    Rec.oedfltAdvance = l.Advance;
    Rec.cbxCalcPmt = l.CalcPmt;
    Rec.cbxAccruedEqualRate = std::fabs(l.Rate - l.AccrualRt) < kSameShownRate;
    shownRate_ = Rec.oedRate;
    shownAccrualRate_ = Rec.oedAccruedRate;
}

void TbufAmortCFDetail::StoreLine()
{
    TFlexAmortRow& l = WorkLines[static_cast<size_t>(Current)];
    l.TransDate = Rec.oedDate;
    l.DueDate = Rec.oedDate;
    l.Pmt = Rec.oedPayment;
    l.ExtraPmt = Rec.oedExtraPmt;
    l.Advance = Rec.oedfltAdvance;
    // The record holds the rates in single precision: a rate the user left
    // as it was shown keeps every digit the line has.
    const double rate = Rec.oedRate != shownRate_ ? WidenSingle(Rec.oedRate) : l.Rate;
    double accrual = Rec.oedAccruedRate != shownAccrualRate_ ? WidenSingle(Rec.oedAccruedRate) : l.AccrualRt;
    if (Rec.cbxAccruedEqualRate)
        accrual = rate;
    l.Rate = rate;
    l.AccrualRt = accrual;
    l.CalcPmt = Rec.cbxCalcPmt;
    l.PmtNoYr = Rec.oedPmtNo;
    shownRate_ = static_cast<float>(l.Rate);
    shownAccrualRate_ = static_cast<float>(l.AccrualRt);
    Rec.oedRate = shownRate_;
    Rec.oedAccruedRate = shownAccrualRate_;
}

void TbufAmortCFDetail::MovePrior(bool byYear)
{
    StoreLine();
    int32_t to = Current;
    if (!byYear) {
        to = Current > 0 ? Current - 1 : Current;
    } else {
        const TStDate from = WorkLines[static_cast<size_t>(Current)].TransDate;
        for (int32_t k = Current - 1; k >= 0; --k)
            if (DateDiff(from, WorkLines[static_cast<size_t>(k)].TransDate).Years == 1) {
                to = k;
                break;
            }
    }
    Show(to);
}

void TbufAmortCFDetail::MoveNext(bool byYear)
{
    StoreLine();
    const int32_t last = static_cast<int32_t>(WorkLines.size()) - 1;
    int32_t to = Current;
    if (!byYear) {
        to = Current < last ? Current + 1 : Current;
    } else {
        const TStDate from = WorkLines[static_cast<size_t>(Current)].TransDate;
        for (int32_t k = Current + 1; k <= last; ++k)
            if (DateDiff(from, WorkLines[static_cast<size_t>(k)].TransDate).Years == 1) {
                to = k;
                break;
            }
    }
    Show(to);
}

void TbufAmortCFDetail::ApplyToLines() const
{
    if (!lines_)
        return;
    const size_t n = std::min(lines_->size(), WorkLines.size());
    for (size_t i = 0; i < n; ++i) {
        const TFlexAmortRow& w = WorkLines[i];
        TFlexAmortRow& l = (*lines_)[i];
        l.DueDate = w.DueDate;
        l.TransDate = w.TransDate;
        l.Pmt = w.Pmt;
        l.CalcPmt = w.CalcPmt;
        l.ExtraPmt = w.ExtraPmt;
        l.Rate = w.Rate;
        l.AccrualRt = w.AccrualRt;
        l.Advance = w.Advance;
    }
}

bool TbufAmortCFDetail::CopyRangeValid(int32_t from, int32_t to) const
{
    const int32_t count = static_cast<int32_t>(WorkLines.size());
    return from >= 1 && from <= count - 2 && to >= 2 && to <= count - 1 && from < to;
}

template <class Field>
bool TbufAmortCFDetail::CopyAmounts(int32_t from, int32_t to, double annualIncrease, double amount, Field field)
{
    if (!CopyRangeValid(from, to))
        return false;
    const double factor = annualIncrease == 0 ? 1 : 1 + annualIncrease / std::max(PeriodsPerYear, 1) / 100;
    double running = amount;
    for (int32_t k = from; k <= to; ++k) {
        field(WorkLines[static_cast<size_t>(k)], Cents(running), k == Current);
        running *= factor;
    }
    return true;
}

bool TbufAmortCFDetail::CopyPayments(int32_t from, int32_t to, double annualIncrease, double amount)
{
    return CopyAmounts(from, to, annualIncrease, amount, [this](TFlexAmortRow& l, double v, bool shown) {
        l.Pmt = v;
        l.CalcPmt = false;
        if (shown) {
            Rec.oedPayment = v;
            Rec.cbxCalcPmt = false;
        }
    });
}

bool TbufAmortCFDetail::CopyExtraPayments(int32_t from, int32_t to, double annualIncrease, double amount)
{
    return CopyAmounts(from, to, annualIncrease, amount, [this](TFlexAmortRow& l, double v, bool shown) {
        l.ExtraPmt = v;
        if (shown)
            Rec.oedExtraPmt = v;
    });
}

bool TbufAmortCFDetail::CopyAdvances(int32_t from, int32_t to, double annualIncrease, double amount)
{
    return CopyAmounts(from, to, annualIncrease, amount, [this](TFlexAmortRow& l, double v, bool shown) {
        l.Advance = v;
        if (shown)
            Rec.oedfltAdvance = v;
    });
}

bool TbufAmortCFDetail::CopyRates(int32_t from, int32_t to, double rate)
{
    if (!CopyRangeValid(from, to))
        return false;
    for (int32_t k = from; k <= to; ++k) {
        TFlexAmortRow& l = WorkLines[static_cast<size_t>(k)];
        const bool follows = std::fabs(l.AccrualRt - l.Rate) < kSameCopiedRate;
        if (k == Current) {
            // The shown line: what the record shows of its accrual rate
            // decides, and both fields now hold the line's new figures.
            const bool shownFollows = std::fabs(Rec.oedAccruedRate - Rec.oedRate) < kSameCopiedRate;
            Rec.oedRate = shownRate_ = static_cast<float>(rate);
            l.Rate = rate;
            if (shownFollows) {
                Rec.oedAccruedRate = shownAccrualRate_ = static_cast<float>(rate);
                l.AccrualRt = rate;
            }
            continue;
        }
        if (follows)
            l.AccrualRt = rate;
        l.Rate = rate;
    }
    return true;
}

bool TbufAmortCFDetail::CopyAccrualRates(int32_t from, int32_t to, double rate)
{
    if (!CopyRangeValid(from, to))
        return false;
    for (int32_t k = from; k <= to; ++k) {
        WorkLines[static_cast<size_t>(k)].AccrualRt = rate;
        if (k == Current)
            Rec.oedAccruedRate = shownAccrualRate_ = static_cast<float>(rate);
    }
    return true;
}

bool TbufAmortCFDetail::DateFits(TStDate date) const
{
    if (!IsValidStDate(date))
        return false;
    if (Current > 0 && !(date > WorkLines[static_cast<size_t>(Current - 1)].TransDate))
        return false;
    if (static_cast<size_t>(Current) + 1 < WorkLines.size() &&
        !(date < WorkLines[static_cast<size_t>(Current + 1)].TransDate))
        return false;
    return true;
}

// ---- the dialog ----------------------------------------------------------------

namespace {

QToolButton* CopyButton(QWidget* parent, const char* name, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText("...");
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmAmortDetail::TfrmAmortDetail(QWidget* owner)
    : TShellDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmAmortDetail");
    setWindowTitle("Period Details");
    Build();
}

void TfrmAmortDetail::Build()
{
    auto* top = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    grid_ = new QGridLayout(panel);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(6);
    top->addWidget(panel);

    const std::string money = AmortMoneyMask();
    const std::string rate = AmortRateMask();
    auto add = [this](int row, int column, const char* label, TEntryField* f, bool editable) {
        f->setMinimumWidth(118);
        f->SetReadOnlyField(!editable);
        if (!editable)
            f->setEnabled(false);
        AddLabelledField(grid_, row, column, label, f);
        SetHelpContext(f, FieldHelp);
        return f;
    };
    auto number = [&](int row, int column, const char* label, const char* name, FieldType type,
                      const std::string& mask, bool editable) {
        return add(row, column, label, new TNumericField(name, type, mask, this), editable);
    };

    // Left: the period and its money.
    add(0, 0, "lPmtNo", new TSimpleField("oedPmtNo", static_cast<int>(TbufAmortCFDetail::LabelChars), this), false);
    auto* date = new TDateField("oedDate", this);
    date->SetMask(AmortDateMask());
    date->SetEpoch(1980);
    add(1, 0, "lDate", date, true);
    number(2, 0, "lPay", "oedPayment", FieldType::Double, money, true);
    cbxCalcPmt = new QCheckBox("Calculate Payment this Period", this);
    cbxCalcPmt->setObjectName("cbxCalcPmt");
    grid_->addWidget(cbxCalcPmt, 3, 1, 1, 2);
    number(4, 0, "lExtraPmt", "oedExtraPmt", FieldType::Double, money, true);
    number(5, 0, "lAdvance", "oedfltAdvance", FieldType::Double, money, true);
    number(6, 0, "lPrincipal", "oedPrincipal", FieldType::Double, money, false);
    number(7, 0, "lInterest", "OedInterest", FieldType::Double, money, false);
    number(8, 0, "lAccruedInt", "oedAccruedInt", FieldType::Double, money, false);
    number(9, 0, "lBalance", "oedBalance", FieldType::Double, money, false);

    // Right: the rates and the running totals.
    number(0, 4, "lRate", "oedRate", FieldType::Single, rate, true);
    cbxAccruedEqualRate = new QCheckBox("Accrued Rate Equals Annual Rate", this);
    cbxAccruedEqualRate->setObjectName("cbxAccruedEqualRate");
    grid_->addWidget(cbxAccruedEqualRate, 1, 5, 1, 2);
    TEntryField* accrued = number(2, 4, "lAccruedRate", "oedAccruedRate", FieldType::Single, rate, false);
    accrued->setEnabled(true);
    number(3, 4, "lPeriodRate", "oedPeriodRate", FieldType::Single, rate, false);
    number(4, 4, "lDailyRate", "oedDailyRate", FieldType::Single, rate, false);
    number(6, 4, "lRunningPmt", "oedRunningPmt", FieldType::Double, money, false);
    number(7, 4, "lRunningPrincipal", "oedRunningPrincipal", FieldType::Double, money, false);
    number(8, 4, "lRunningInterest", "oedRunningInt", FieldType::Double, money, false);
    number(9, 4, "lRunningAccruedInt", "oedfltRunningAccruedInt", FieldType::Double, money, false);

    btnCopyAmount = CopyButton(this, "btnCopyAmount", "Copy regular payments");
    btnExtraPmt = CopyButton(this, "btnExtraPmt", "Copy extra payments");
    btnAdvance = CopyButton(this, "btnAdvance", "Copy advances");
    btnCopyRate = CopyButton(this, "btnCopyRate", "Copy rate");
    btnAccruedRate = CopyButton(this, "btnAccruedRate", "Copy accrual rate");
    grid_->addWidget(btnCopyAmount, 2, 2);
    grid_->addWidget(btnExtraPmt, 4, 2);
    grid_->addWidget(btnAdvance, 5, 2);
    grid_->addWidget(btnCopyRate, 0, 6);
    grid_->addWidget(btnAccruedRate, 2, 6);
    grid_->setColumnMinimumWidth(3, 16);

    auto* buttons = new QHBoxLayout;
    chbxAnnual = new QCheckBox("Move by &Year", this);
    chbxAnnual->setObjectName("chbxAnnual");
    btnPrior = DialogButton(this, "btnPrior", "&Prior");
    btnNext = DialogButton(this, "btnNext", "&Next");
    btnOK = DialogButton(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = DialogButton(this, "btnCancel", "Cancel");
    btnHelp = DialogButton(this, "btnHelp", "&Help");
    buttons->addWidget(chbxAnnual);
    buttons->addWidget(btnPrior);
    buttons->addWidget(btnNext);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    top->addSpacing(6);
    top->addLayout(buttons);
    SetHelpContext(this, FieldHelp);

    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnCopyAmount, &QToolButton::clicked, this, [this] { btnCopyAmountClick(); });
    connect(btnExtraPmt, &QToolButton::clicked, this, [this] { btnExtraPmtClick(); });
    connect(btnAdvance, &QToolButton::clicked, this, [this] { btnAdvanceClick(); });
    connect(btnCopyRate, &QToolButton::clicked, this, [this] { btnCopyRateClick(); });
    connect(btnAccruedRate, &QToolButton::clicked, this, [this] { btnAccruedRateClick(); });

    connect(cbxCalcPmt, &QCheckBox::toggled, this, [this] {
        if (!loading_)
            SetButtons();
    });
    // Typing a payment makes it the user's.
    connect(Field("oedPayment"), &QLineEdit::textEdited, this, [this] { cbxCalcPmt->setChecked(false); });
    connect(cbxAccruedEqualRate, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_)
            return;
        if (on)
            Field("oedAccruedRate")->SetValue(Field("oedRate")->Value());
        SetButtons();
    });
    // The accrual rate follows the rate while the box is ticked; both
    // fields share the rate mask, so the typed text carries over as it is.
    TEntryField* rateField = Field("oedRate");
    connect(rateField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!cbxAccruedEqualRate->isChecked())
            return;
        TEntryField* a = Field("oedAccruedRate");
        a->setText(text);
        a->setModified(true);
    });
    connect(rateField, &TEntryField::committed, this, [this] {
        if (cbxAccruedEqualRate->isChecked())
            Field("oedAccruedRate")->SetValue(Field("oedRate")->Value());
    });
    date->installEventFilter(this);
    for (const char* name : {"oedPayment", "oedExtraPmt", "oedRate"})
        Field(name)->installEventFilter(this);
    for (QCheckBox* box : {cbxCalcPmt, cbxAccruedEqualRate})
        connect(box, &QCheckBox::clicked, this, [this] { MethodAllows(); });
}

TEntryField* TfrmAmortDetail::Field(const char* name) const { return findChild<TEntryField*>(name); }

void TfrmAmortDetail::Setup(TFlexAmortRows* lines, int32_t index, int32_t periodsPerYear, bool dateEditable)
{
    buffer_.PeriodsPerYear = std::max<int32_t>(periodsPerYear, 1);
    buffer_.Load(lines, index);
    dateEditable_ = dateEditable;
    TEntryField* date = Field("oedDate");
    date->SetReadOnlyField(!dateEditable);
    date->setEnabled(dateEditable);
    date->setFocusPolicy(dateEditable ? Qt::StrongFocus : Qt::NoFocus);
    LoadToForm();
}

void TfrmAmortDetail::showEvent(QShowEvent* event)
{
    LoadToForm();
    TShellDialog::showEvent(event);
}

void TfrmAmortDetail::LoadToForm()
{
    loading_ = true;
    TransferToForm(this, buffer_.List());
    loading_ = false;
    SetButtons();
}

void TfrmAmortDetail::SaveFromForm() { TransferFromForm(this, buffer_.List()); }

void TfrmAmortDetail::SetButtons()
{
    btnPrior->setEnabled(!buffer_.AtFirst);
    btnNext->setEnabled(!buffer_.AtLast);
    const bool ownPayment = !cbxCalcPmt->isChecked();
    Field("oedPayment")->setEnabled(ownPayment);
    btnCopyAmount->setEnabled(ownPayment);
    const bool ownAccrual = !cbxAccruedEqualRate->isChecked();
    Field("oedAccruedRate")->setEnabled(ownAccrual);
    btnAccruedRate->setEnabled(ownAccrual);
}

bool TfrmAmortDetail::oedDateExit()
{
    if (!dateEditable_ || checkingDate_)
        return true;
    TEntryField* date = Field("oedDate");
    if (buffer_.DateFits(date->DateValue()))
        return true;
    checkingDate_ = true;
    ShowMessage(this, windowTitle(), kDateRefused, MsgIcon::Error);
    date->setFocus();
    date->selectAll();
    checkingDate_ = false;
    return false;
}

bool TfrmAmortDetail::MethodAllows()
{
    if (checkingMethod_ || loading_)
        return true;
    const TFlexAmortRow& line = buffer_.WorkLines[static_cast<size_t>(buffer_.Current)];
    const bool accrualFollows = std::fabs(line.Rate - line.AccrualRt) < kSameShownRate;
    const bool payment = std::fabs(Field("oedPayment")->Value() - line.Pmt) >= 0.005 ||
                         cbxCalcPmt->isChecked() != line.CalcPmt;
    const bool extra = std::fabs(Field("oedExtraPmt")->Value() - line.ExtraPmt) >= 0.005;
    const bool rate = std::fabs(Field("oedRate")->Value() - static_cast<float>(line.Rate)) >= kSameShownRate ||
                      std::fabs(Field("oedAccruedRate")->Value() - static_cast<float>(line.AccrualRt)) >=
                          kSameShownRate ||
                      cbxAccruedEqualRate->isChecked() != accrualFollows;
    const std::string why = EditRefusal(method_, acceleration_, payment, extra, rate);
    if (why.empty())
        return true;
    checkingMethod_ = true;
    ShowMessage(this, windowTitle(), QString::fromStdString(why), MsgIcon::Error);
    buffer_.ShowLine();
    LoadToForm();
    checkingMethod_ = false;
    return false;
}

bool TfrmAmortDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible()) {
        if (watched == Field("oedDate"))
            oedDateExit();
        else if (watched == Field("oedPayment") || watched == Field("oedExtraPmt") || watched == Field("oedRate"))
            MethodAllows();
    }
    return TShellDialog::eventFilter(watched, event);
}

void TfrmAmortDetail::btnPriorClick()
{
    if (!oedDateExit() || !MethodAllows())
        return;
    SaveFromForm();
    buffer_.MovePrior(chbxAnnual->isChecked());
    LoadToForm();
}

void TfrmAmortDetail::btnNextClick()
{
    if (!oedDateExit() || !MethodAllows())
        return;
    SaveFromForm();
    buffer_.MoveNext(chbxAnnual->isChecked());
    LoadToForm();
}

void TfrmAmortDetail::btnOKClick()
{
    if (!oedDateExit() || !MethodAllows())
        return;
    SaveFromForm();
    buffer_.StoreLine();
    buffer_.ApplyToLines();
    accept();
}

void TfrmAmortDetail::btnHelpClick() { ShowHelpContext(FieldHelp, this); }

void TfrmAmortDetail::RunCopy(CopyKind kind)
{
    const bool rate = kind == CopyKind::Rate || kind == CopyKind::AccrualRate;
    if (const std::string why =
            EditRefusal(method_, acceleration_, kind == CopyKind::Payment, kind == CopyKind::ExtraPayment, rate);
        !why.empty()) {
        ShowMessage(this, windowTitle(), QString::fromStdString(why), MsgIcon::Error);
        return;
    }
    if (!MethodAllows())
        return;
    // What was typed stays: the copy starts from the fields as they are.
    SaveFromForm();
    const int32_t from = buffer_.Current;
    const int32_t to = static_cast<int32_t>(buffer_.WorkLines.size()) - 1;
    if (kind == CopyKind::Rate || kind == CopyKind::AccrualRate) {
        TfrmCopyRate copy(this);
        copy.SetValues(from, to, buffer_.Rec.oedRate);
        if (copy.exec() == QDialog::Accepted)
            ApplyCopy(kind, copy.GetCopyFrom(), copy.GetCopyTo(), 0, copy.GetRate());
        return;
    }
    TfrmCopyAmount copy(this);
    copy.SetValues(from, to, buffer_.Rec.oedPayment, 0);
    if (copy.exec() == QDialog::Accepted)
        ApplyCopy(kind, copy.GetCopyFrom(), copy.GetCopyTo(), copy.GetAnnualIncrease(), copy.GetAmount());
}

void TfrmAmortDetail::ApplyCopy(CopyKind kind, int32_t from, int32_t to, double annualIncrease, double value)
{
    SaveFromForm();
    bool done = false;
    switch (kind) {
    case CopyKind::Payment: done = buffer_.CopyPayments(from, to, annualIncrease, value); break;
    case CopyKind::ExtraPayment: done = buffer_.CopyExtraPayments(from, to, annualIncrease, value); break;
    case CopyKind::Advance: done = buffer_.CopyAdvances(from, to, annualIncrease, value); break;
    case CopyKind::Rate: done = buffer_.CopyRates(from, to, value); break;
    case CopyKind::AccrualRate: done = buffer_.CopyAccrualRates(from, to, value); break;
    }
    if (!done)
        ShowMessage(this, windowTitle(), kRangeRefused, MsgIcon::None);
    LoadToForm();
}

void TfrmAmortDetail::btnCopyAmountClick() { RunCopy(CopyKind::Payment); }
void TfrmAmortDetail::btnExtraPmtClick() { RunCopy(CopyKind::ExtraPayment); }
void TfrmAmortDetail::btnAdvanceClick() { RunCopy(CopyKind::Advance); }
void TfrmAmortDetail::btnCopyRateClick() { RunCopy(CopyKind::Rate); }
void TfrmAmortDetail::btnAccruedRateClick() { RunCopy(CopyKind::AccrualRate); }

bool EditPeriodDetails(TFlexAmortRows* lines, int32_t& index, bool dateEditable, int32_t periodsPerYear,
                       QWidget* owner, uint8_t method, uint8_t acceleration)
{
    TfrmAmortDetail form(owner);
    form.Setup(lines, index, periodsPerYear, dateEditable);
    form.SetMethod(method, acceleration);
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok)
        index = form.Buffer().Current;
    return ok;
}

} // namespace kelro
