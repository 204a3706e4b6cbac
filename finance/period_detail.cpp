#include "finance/period_detail.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/core/masks.h"
#include "platform/message_box.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/copy_dialogs.h"

namespace kelro {

namespace {

constexpr int kFieldHelp = 55;

std::string MoneyMask()
{
    return GlobalMasks().CountryCode == 1 ? std::string("$###,###,###.##") : GlobalMasks().GetCurrencyMask();
}

std::string DateMask()
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return mask.empty() ? "mm/dd/yyyy" : mask;
}

QToolButton* SpeedButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText("...");
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TPeriodDetailForm::TPeriodDetailForm(TPeriodDetailCore& buffer, QWidget* parent)
    : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), buffer_(buffer)
{
    setWindowTitle("Period Detail");
    auto* top = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    grid_->setColumnStretch(1, 1);
    top->addLayout(grid_);

    chbxAnnual = new QCheckBox("Move by &Year", this);
    chbxAnnual->setObjectName("chbxAnnual");
    top->addWidget(chbxAnnual);
    auto* moves = new QHBoxLayout;
    btnPrior = new QPushButton("Prior", this);
    btnPrior->setObjectName("btnPrior");
    btnNext = new QPushButton("Next", this);
    btnNext->setObjectName("btnNext");
    moves->addWidget(btnPrior);
    moves->addWidget(btnNext);
    top->addLayout(moves);
    auto* closing = new QHBoxLayout;
    btnClose = new QPushButton("OK", this);
    btnClose->setObjectName("btnClose");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    closing->addWidget(btnClose);
    closing->addWidget(btnCancel);
    top->addLayout(closing);
    for (QPushButton* b : {btnPrior, btnNext, btnClose, btnCancel})
        b->setAutoDefault(false);
    // Enter takes what was typed, as in every dialog of the program; Esc
    // forgets it.
    btnClose->setDefault(true);

    btnCancel->setToolTip("Cancel loading data.");
    btnPrior->setToolTip("Goto Prior Year [Ctrl][PgUp]");
    btnNext->setToolTip("Goto Next Year [Ctrl][PgDn]");
    SetHelpContext(btnCancel, 119);
    SetHelpContext(btnPrior, 174);
    SetHelpContext(btnNext, 175);
    SetHelpContext(btnClose, 381);

    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel* TPeriodDetailForm::AddLabel(const char* name, int row)
{
    auto* l = new QLabel(this);
    l->setObjectName(name);
    grid_->addWidget(l, row, 0);
    return l;
}

TEntryField* TPeriodDetailForm::AddText(const char* label, const char* field, int maxLength)
{
    const int row = grid_->rowCount();
    auto* f = new TSimpleField(field, maxLength, this);
    f->SetReadOnlyField(true);
    AddLabel(label, row)->setBuddy(f);
    grid_->addWidget(f, row, 1);
    SetHelpContext(f, kFieldHelp);
    return f;
}

TEntryField* TPeriodDetailForm::AddDate(const char* label, const char* field)
{
    const int row = grid_->rowCount();
    date_ = new TDateField(field, this);
    date_->SetMask(DateMask());
    date_->SetEpoch(1980);
    AddLabel(label, row)->setBuddy(date_);
    grid_->addWidget(date_, row, 1);
    SetHelpContext(date_, kFieldHelp);
    return date_;
}

TEntryField* TPeriodDetailForm::AddAmount(const char* label, const char* field)
{
    const int row = grid_->rowCount();
    amount_ = new TNumericField(field, FieldType::Double, MoneyMask(), this);
    AddLabel(label, row)->setBuddy(amount_);
    grid_->addWidget(amount_, row, 1);
    btnCopyAmount = SpeedButton(this, "btnCopyAmount");
    grid_->addWidget(btnCopyAmount, row, 2);
    connect(btnCopyAmount, &QToolButton::clicked, this, [this] { btnCopyAmountClick(); });
    SetHelpContext(amount_, kFieldHelp);
    return amount_;
}

TEntryField* TPeriodDetailForm::AddRate(const char* label, const char* field)
{
    const int row = grid_->rowCount();
    const std::string mask = GlobalMasks().CountryCode == 1 ? std::string("##.####") : GlobalMasks().GetRateMask();
    rate_ = new TNumericField(field, FieldType::Single, mask, this);
    AddLabel(label, row)->setBuddy(rate_);
    grid_->addWidget(rate_, row, 1);
    btnCopyRate = SpeedButton(this, "btnCopyRate");
    grid_->addWidget(btnCopyRate, row, 2);
    connect(btnCopyRate, &QToolButton::clicked, this, [this] { btnCopyRateClick(); });
    SetHelpContext(rate_, kFieldHelp);
    return rate_;
}

TEntryField* TPeriodDetailForm::AddMoney(const char* label, const char* field)
{
    const int row = grid_->rowCount();
    auto* f = new TNumericField(field, FieldType::Double, MoneyMask(), this);
    f->SetReadOnlyField(true);
    AddLabel(label, row)->setBuddy(f);
    grid_->addWidget(f, row, 1);
    SetHelpContext(f, kFieldHelp);
    return f;
}

void TPeriodDetailForm::FinishLayout(int width, int height)
{
    grid_->setColumnMinimumWidth(1, 130);
    width_ = width;
    height_ = height;
}

void TPeriodDetailForm::Setup(bool datesEditable)
{
    datesEditable_ = datesEditable;
    LoadToForm();
    // The captions are on the form now: room for the longest of them.
    layout()->activate();
    setFixedSize(std::max(width_, sizeHint().width()), std::max(height_, sizeHint().height()));
}

void TPeriodDetailForm::SaveFromForm() { TransferFromForm(this, buffer_.List()); }

void TPeriodDetailForm::LoadToForm()
{
    TransferToForm(this, buffer_.List());
    ShowDateEditable();
}

void TPeriodDetailForm::ShowDateEditable()
{
    if (!date_)
        return;
    const bool editable = datesEditable_ && buffer_.DateEditable();
    if (date_->isReadOnly() == !editable)
        return;
    // The focus leaves a field that stops taking typing.
    if (!editable && date_->hasFocus())
        focusNextChild();
    date_->SetReadOnlyField(!editable);
}

bool TPeriodDetailForm::DateAccepted()
{
    if (!date_ || date_->isReadOnly() || buffer_.DateFits(date_->DateValue()))
        return true;
    ShowMessage(this, windowTitle(), kDateRefused, MsgIcon::Error);
    date_->setFocus(Qt::OtherFocusReason);
    date_->selectAll();
    return false;
}

void TPeriodDetailForm::btnPriorClick()
{
    if (!DateAccepted())
        return;
    SaveFromForm();
    buffer_.MovePrior(chbxAnnual->isChecked());
    LoadToForm();
}

void TPeriodDetailForm::btnNextClick()
{
    if (!DateAccepted())
        return;
    SaveFromForm();
    buffer_.MoveNext(chbxAnnual->isChecked());
    LoadToForm();
}

void TPeriodDetailForm::btnCloseClick()
{
    if (!DateAccepted())
        return;
    SaveFromForm();
    buffer_.CommitRows();
    accept();
}

void TPeriodDetailForm::ShowRangeRefused()
{
    ShowMessage(this, windowTitle(), " 'Copy From' and/or 'Copy To' are not within the range.", MsgIcon::None);
}

void TPeriodDetailForm::btnCopyAmountClick()
{
    SaveFromForm();
    TfrmCopyAmount copy(this);
    copy.SetValues(buffer_.Index() + 1, buffer_.RowCount() - 1, buffer_.RecordAmount(), 0);
    if (copy.exec() == QDialog::Accepted)
        ApplyAmountCopy(copy.GetCopyFrom(), copy.GetCopyTo(), copy.GetAnnualIncrease(), copy.GetAmount());
}

void TPeriodDetailForm::btnCopyRateClick()
{
    SaveFromForm();
    TfrmCopyRate copy(this);
    copy.SetValues(buffer_.RateCopySeed(), buffer_.RowCount() - 1, buffer_.RecordRate());
    if (copy.exec() == QDialog::Accepted)
        ApplyRateCopy(copy.GetCopyFrom(), copy.GetCopyTo(), copy.GetRate());
}

void TPeriodDetailForm::ApplyAmountCopy(int from, int to, double annualIncrease, double amount)
{
    SaveFromForm();
    try {
        if (buffer_.CopyAmounts(from, to, annualIncrease, amount) == TCopyRange::Refused)
            ShowRangeRefused();
    } catch (const std::exception& e) {
        // The dialog stays open; nothing was copied.
        ShowApplicationError(e, this);
    }
    LoadToForm();
}

void TPeriodDetailForm::ApplyRateCopy(int from, int to, double rate)
{
    SaveFromForm();
    try {
        if (buffer_.CopyRates(from, to, rate) == TCopyRange::Refused)
            ShowRangeRefused();
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
    LoadToForm();
}

} // namespace kelro
