#include "shell/copy_dialogs.h"

#include "engine/core/masks.h"
#include "platform/entry_fields.h"
#include "platform/help.h"
#include "platform/transfer_qt.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelro {

namespace {

// Both dialogs: a group box of label/field rows over OK, Cancel and Help.
struct Layout {
    QGridLayout* grid;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* help;
};

Layout BuildLayout(TShellDialog* dialog)
{
    auto* top = new QVBoxLayout(dialog);
    auto* box = new QGroupBox(dialog);
    box->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(box);
    top->addWidget(box);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName("btnClose");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", dialog);
    cancel->setObjectName("btnCancel");
    auto* help = new QPushButton("&Help", dialog);
    help->setObjectName("HelpBTN");
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    top->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, dialog,
                     [dialog] { ShowHelpContext(TfrmCopyAmount::HelpTopic, dialog); });
    dialog->setSizeGripEnabled(false);
    return {grid, ok, cancel, help};
}

TNumericField* AddRow(QGridLayout* grid, const char* label, const char* field, FieldType type,
                      const std::string& mask)
{
    auto* l = new QLabel(grid->parentWidget());
    l->setObjectName(label);
    auto* f = new TNumericField(field, type, mask, grid->parentWidget());
    f->setMinimumWidth(130);
    l->setBuddy(f);
    const int row = grid->rowCount();
    grid->addWidget(l, row, 0);
    grid->addWidget(f, row, 1);
    return f;
}

} // namespace

void TbufCopyAmount::Init()
{
    Rec.lAmount = "Amount:";
    Rec.lAnnualIncrease = "Annual Increase (%): ";
    Rec.lCopyFrom = "From Period:";
    Rec.lCopyTo = "To Period:";
}

TTransferList TbufCopyAmount::List()
{
    TTransferList l;
    l.Label("lAmount", Rec.lAmount)
        .Label("lAnnualIncrease", Rec.lAnnualIncrease)
        .Label("lCopyFrom", Rec.lCopyFrom)
        .Label("lCopyTo", Rec.lCopyTo);
    return l;
}

void TbufCopyRate::Init()
{
    Rec.lRate = "Interest Rate (%): ";
    Rec.lCopyFrom = "From Period:";
    Rec.lCopyTo = "To Period:";
}

TTransferList TbufCopyRate::List()
{
    TTransferList l;
    l.Label("lRate", Rec.lRate).Label("lCopyFrom", Rec.lCopyFrom).Label("lCopyTo", Rec.lCopyTo);
    return l;
}

// ---- Amount Copy -----------------------------------------------------------------

TfrmCopyAmount::TfrmCopyAmount(QWidget* parent)
    : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmCopyAmount");
    setWindowTitle("Amount Copy");
    const Layout l = BuildLayout(this);
    const TMasks& masks = GlobalMasks();
    const bool us = masks.CountryCode == 1;
    oedExtraAmt_ = AddRow(l.grid, "lAmount", "oedExtraAmt", FieldType::Double,
                          us ? std::string("$###,###,###.##") : masks.GetCurrencyMask());
    oedAnnualIncrease_ = AddRow(l.grid, "lAnnualIncrease", "oedAnnualIncrease", FieldType::Double,
                                us ? std::string("##.##") : masks.GetRateMask());
    oedCopyFrom_ = AddRow(l.grid, "lCopyFrom", "oedCopyFrom", FieldType::Integer, "ii,iii");
    oedCopyTo_ = AddRow(l.grid, "lCopyTo", "oedCopyTo", FieldType::Integer, "ii,iii");

    SetHelpContext(this, HelpTopic);
    SetHelpContext(oedExtraAmt_, 57);
    for (QWidget* w : {static_cast<QWidget*>(oedAnnualIncrease_), static_cast<QWidget*>(oedCopyFrom_),
                       static_cast<QWidget*>(oedCopyTo_), static_cast<QWidget*>(l.help)})
        SetHelpContext(w, HelpTopic);
    SetHelpContext(l.ok, 381);
    SetHelpContext(l.cancel, 119);
    LoadToForm();
}

void TfrmCopyAmount::LoadToForm()
{
    TransferToForm(this, buffer_.List());
}

void TfrmCopyAmount::showEvent(QShowEvent* event)
{
    LoadToForm();
    TShellDialog::showEvent(event);
}

void TfrmCopyAmount::SetValues(int copyFrom, int copyTo, double amount, double annualIncrease)
{
    oedCopyFrom_->SetValue(copyFrom);
    oedCopyTo_->SetValue(copyTo);
    oedExtraAmt_->SetValue(amount);
    oedAnnualIncrease_->SetValue(annualIncrease);
}

double TfrmCopyAmount::GetAmount() const { return static_cast<double>(oedExtraAmt_->Value()); }
double TfrmCopyAmount::GetAnnualIncrease() const { return static_cast<double>(oedAnnualIncrease_->Value()); }
int TfrmCopyAmount::GetCopyFrom() const { return static_cast<int>(oedCopyFrom_->Value()); }
int TfrmCopyAmount::GetCopyTo() const { return static_cast<int>(oedCopyTo_->Value()); }

// ---- Interest Rate Copy ----------------------------------------------------------

TfrmCopyRate::TfrmCopyRate(QWidget* parent)
    : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmCopyRate");
    setWindowTitle("Interest Rate Copy");
    const Layout l = BuildLayout(this);
    const TMasks& masks = GlobalMasks();
    const bool us = masks.CountryCode == 1;
    oedRate_ = AddRow(l.grid, "lRate", "oedRate", FieldType::Single, masks.GetRateMask());
    oedCopyFrom_ = AddRow(l.grid, "lCopyFrom", "oedCopyFrom", FieldType::Integer,
                          us ? std::string("ii,iii") : masks.GetCountMask());
    oedCopyTo_ = AddRow(l.grid, "lCopyTo", "oedCopyTo", FieldType::Integer,
                        us ? std::string("ii,iii") : masks.GetCountMask());

    SetHelpContext(this, HelpTopic);
    for (QWidget* w : {static_cast<QWidget*>(oedRate_), static_cast<QWidget*>(oedCopyFrom_),
                       static_cast<QWidget*>(oedCopyTo_), static_cast<QWidget*>(l.help)})
        SetHelpContext(w, HelpTopic);
    SetHelpContext(l.ok, 381);
    SetHelpContext(l.cancel, 119);
    LoadToForm();
}

void TfrmCopyRate::LoadToForm()
{
    TransferToForm(this, buffer_.List());
}

void TfrmCopyRate::showEvent(QShowEvent* event)
{
    LoadToForm();
    TShellDialog::showEvent(event);
}

void TfrmCopyRate::SetValues(int copyFrom, int copyTo, double rate)
{
    oedCopyFrom_->SetValue(copyFrom);
    oedCopyTo_->SetValue(copyTo);
    oedRate_->SetValue(rate);
}

double TfrmCopyRate::GetRate() const { return static_cast<double>(oedRate_->Value()); }
int TfrmCopyRate::GetCopyFrom() const { return static_cast<int>(oedCopyFrom_->Value()); }
int TfrmCopyRate::GetCopyTo() const { return static_cast<int>(oedCopyTo_->Value()); }

} // namespace kelro
