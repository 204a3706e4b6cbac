#include "finance/equrate_calc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "platform/entry_fields.h"

namespace kelro {

namespace {
constexpr const char* kRateMask = "##.#####";
} // namespace

TcalcEquivalentRate::TcalcEquivalentRate(QWidget* owner)
    : TSingleValueCalc(std::make_unique<TbufEquivalentRate>(), owner)
{
    QGridLayout* g = InputGrid();
    TEntryField* nominal = AddNumeric(g, 0, "lNominalRate", "oedNominalRate", FieldType::Double, kRateMask);
    TEntryField* effective = AddNumeric(g, 1, "lEffectiveRate", "oedEffectiveRate", FieldType::Double, kRateMask);
    QComboBox* compounding = AddCombo(g, 2, "lCmpPYR", "cbxCmpPYR");
    QComboBox* days = AddCombo(g, 3, "lDaysInYear", "cbxDaysInYear");
    QLabel* instruction = AddLabel(g, 4, 0, "Label1");
    g->removeWidget(instruction);
    g->addWidget(instruction, 4, 0, 1, 2);
    AddResult(g, 5, "lThisDailyRate", "oedThisDailyRate", FieldType::Double, kRateMask);
    AddResult(g, 6, "lThisPeriodicRate", "oedThisPeriodicRate", FieldType::Double, kRateMask);
    AddResult(g, 7, "lAnnual", "oedAnnual", FieldType::Double, kRateMask);
    AddResult(g, 8, "lSemiAnnual", "oedSemiAnnual", FieldType::Double, kRateMask);
    AddResult(g, 9, "lMonthly", "oedMonthly", FieldType::Double, kRateMask);
    AddResult(g, 10, "lDaily", "oedDaily", FieldType::Double, kRateMask);

    QGridLayout* o = LocalDefaultsGrid();
    TEntryField* defaultRate =
        AddNumeric(o, 0, "lDefaultNominalRate", "oedDefaultNominalRate", FieldType::Double, kRateMask);
    QComboBox* defaultCompounding = AddCombo(o, 1, "lDefaultCmpPYR", "cbxDefaultCmpPYR");
    QComboBox* defaultDays = AddCombo(o, 2, "lDefaultDaysInYear", "cbxDefaultDaysInYear");

    SetMainHelpContext(298);
    SetHelpContext(nominal, 385);
    SetHelpContext(effective, 386);
    SetHelpContext(compounding, 13);
    SetHelpContext(days, 230);
    SetHelpContext(defaultRate, 257);
    SetHelpContext(defaultCompounding, 13);
    SetHelpContext(defaultDays, 230);
}

namespace equrate_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::EquivalentRate, CalculatorModuleOf<TcalcEquivalentRate>());
    CreateCalculatorKeys(EquivalentRateTitle);
}
} // namespace equrate_calc

} // namespace kelro
