#include "business/budget_init_cash_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/core/masks.h"
#include "platform/entry_fields.h"

namespace kelro {

TfrmInitialCash::TfrmInitialCash(QWidget* parent)
    : TShellDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmInitialCash");
    setWindowTitle("Initial Cash");
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("Initial Cash On Hand ?:", this);
    label->setObjectName("lInitialCash");
    const std::string mask = GlobalMasks().CountryCode == 1 ? "$###,###,###.##" : GlobalMasks().GetCurrencyMask();
    oedInitialCash = new TNumericField("oedInitialCash", FieldType::Double, mask, this);
    oedInitialCash->setMinimumWidth(130);
    label->setBuddy(oedInitialCash);
    row->addWidget(label);
    row->addWidget(oedInitialCash);
    top->addLayout(row);
    // Room under the field for the reason a figure is refused, so that it
    // covers neither the field nor its caption.
    top->addSpacing(2 * fontMetrics().lineSpacing() + 12);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    top->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    SetHelpContext(oedInitialCash, 349);
    SetHelpContext(BitBtn1, 381);
    SetHelpContext(BitBtn2, 119);
}

bool EditInitialCash(double& value, QWidget* parent)
{
    TfrmInitialCash dialog(parent);
    dialog.oedInitialCash->SetValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = static_cast<double>(dialog.oedInitialCash->Value());
    return true;
}

} // namespace kelro
