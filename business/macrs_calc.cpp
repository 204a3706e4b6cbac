#include "business/macrs_calc.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>

#include "platform/entry_fields.h"

namespace kelro {

namespace {

QCheckBox* FlagBox(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    // The caption on the left, as the other captions of the page.
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

} // namespace

TcalcMACRS::TcalcMACRS(QWidget* owner)
    : TDepreciationWindow(std::make_unique<TbufMACRS>(QCoreApplication::applicationDirPath().toStdString()), owner,
                          303, 118)
{
    QGridLayout* g = InputGrid();
    QWidget* panel = g->parentWidget();
    TEntryField* asset = TextField(0, 0, "lAsset", "oedAsset", TbufMACRS::AssetLength);
    TEntryField* use = Field(0, 1, "lBusinessUsePct", "oedBusinessUsePct", FieldType::Integer, CountMask("iii"));
    TEntryField* cost = Field(1, 0, "lBookValue", "oedBookValue", FieldType::Double, MoneyMask("$###,###,###.##"));
    TEntryField* date = DateField(1, 1, "lDateInService", "oedDateInService");
    TEntryField* life = Field(2, 0, "lRecoveryPeriod", "oedRecoveryPeriod", FieldType::Single, "###.#");
    // Seven whole digits: room for any section 179 limit (1,220,000 in 2024).
    TEntryField* deduction =
        Field(2, 1, "l179Deduction", "oed179Deduction", FieldType::Double, MoneyMask("$#,###,###.##"));
    auto* method = new QComboBox(panel);
    method->setObjectName("cbxDepreciationMthd");
    Caption(3, 0, "lDeprecionMthd")->setBuddy(method);
    g->addWidget(method, 3, 1);
    auto* convention = new QComboBox(panel);
    convention->setObjectName("cbxIRSConvention");
    Caption(3, 1, "lIRSConvention")->setBuddy(convention);
    g->addWidget(convention, 3, 3);
    cbQualified = FlagBox(panel, "cbQualified", "Qualified or Liberty Zone Asset?:");
    cbListed = FlagBox(panel, "cbListed", "Listed?:");
    cbAuto = FlagBox(panel, "cbAuto", "Is Asset an Auto?:");
    cbElectricAuto = FlagBox(panel, "cbElectricAuto", "Is Asset Electric Auto?:");
    // Right to left: each box at the right edge of the fields above it.
    g->addWidget(cbQualified, 4, 0, 1, 2);
    g->addWidget(cbListed, 4, 2, 1, 2);
    g->addWidget(cbAuto, 5, 0, 1, 2);
    g->addWidget(cbElectricAuto, 5, 2, 1, 2);

    QWidget* schedule = AddScheduleArea(6);
    lQualifiedAmount = new QLabel(schedule);
    lQualifiedAmount->setObjectName("lQualifiedAmount");
    lQualifiedAmount->setAlignment(Qt::AlignCenter);
    lQualifiedAmount->setWordWrap(true);
    lQualifiedAmount->setFixedWidth(ScrollBox1->width());
    lQualifiedAmount->setMinimumHeight(2 * fontMetrics().height());
    schedule->layout()->addWidget(lQualifiedAmount);
    lLimitsNote = new QLabel(schedule);
    lLimitsNote->setObjectName("lLimitsNote");
    lLimitsNote->setAlignment(Qt::AlignCenter);
    lLimitsNote->setWordWrap(true);
    lLimitsNote->setFixedWidth(ScrollBox1->width());
    schedule->layout()->addWidget(lLimitsNote);

    AddDefaultPercent("lDefaultBusinessUsePct", "oedDefaultBusinessUsePct", CountMask("iii"), 194);
    QGridLayout* o = LocalDefaultsGrid();
    QComboBox* defaultMethod = AddCombo(o, 1, "lDefaultDeprecionMthd", "cbxDefaultDepreciationMthd");
    QComboBox* defaultConvention = AddCombo(o, 2, "lDefaultIRSConvention", "cbxDefaultIRSConvention");
    QWidget* optionsPanel = o->parentWidget();
    o->addWidget(FlagBox(optionsPanel, "cbDefaultQualified", "Qualified or Liberty Zone Property?:"), 3, 0, 1, 2);
    o->addWidget(FlagBox(optionsPanel, "cbDefaultListed", "Listed?:"), 4, 0, 1, 2);
    o->addWidget(FlagBox(optionsPanel, "cbDefaultAuto", "Passenger Automobile?"), 5, 0, 1, 2);
    o->addWidget(FlagBox(optionsPanel, "cbDefaultElectricAuto", "Electric Passenger Automobile?:"), 6, 0, 1, 2);

    SetHelpContext(asset, 244);
    SetHelpContext(cost, 236);
    SetHelpContext(life, 239);
    SetHelpContext(use, 194);
    SetHelpContext(date, 245);
    SetHelpContext(deduction, 293);
    SetHelpContext(method, 193);
    SetHelpContext(defaultMethod, 193);
    SetHelpContext(convention, 253);
    SetHelpContext(defaultConvention, 253);

    // Also when a transfer sets them: an electric automobile is always an
    // automobile.
    connect(cbAuto, &QCheckBox::toggled, this, [this] { cbAutoClick(); });
    connect(cbElectricAuto, &QCheckBox::toggled, this, [this] { cbElectricAutoClick(); });
}

void TcalcMACRS::cbAutoClick()
{
    if (!cbAuto->isChecked())
        cbElectricAuto->setChecked(false);
    cbElectricAuto->setEnabled(cbAuto->isChecked());
}

void TcalcMACRS::cbElectricAutoClick()
{
    if (cbElectricAuto->isChecked())
        cbAuto->setChecked(true);
}

void TcalcMACRS::FormShow()
{
    TDepreciationWindow::FormShow();
    cbAutoClick();
}

namespace macrs_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::MACRS, CalculatorModuleOf<TcalcMACRS>());
    CreateCalculatorKeys(MACRSTitle);
}
} // namespace macrs_calc

} // namespace kelro
