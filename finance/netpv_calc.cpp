#include "finance/netpv_calc.h"

#include <QComboBox>
#include <QGridLayout>

#include "shell/settings_store.h"

namespace kelro {

TcalcNetPV::TcalcNetPV(QWidget* owner) : TCashFlowGridCalc(std::make_unique<TbufNPV>(), owner)
{
    QGridLayout* g = InputGrid();
    AddInitialAmount(g, 0);
    TEntryField* rate = AddNumeric(g, 1, "lDiscountRate", "oedDiscountRate", FieldType::Single, RateMask("##.####"));
    SetHelpContext(rate, 84);
    AddTotalPeriods(g, 2);
    SetHelpContext(AddInitialDate(g, 3), 41);
    AddFrequency(g, 4);
    AddResultAt(g, 0, 2, "lTotalInvested", "oedTotalInvested", FieldType::Double, MoneyMask());
    AddResultAt(g, 1, 2, "lTotalReturn", "oedTotalReturn", FieldType::Double, MoneyMask());
    AddResultAt(g, 2, 2, "lNetReturn", "oedNetReturn", FieldType::Double, MoneyMask());
    FinishGrid("Use exact day calculation method? (XNPV)");
    // The value stands below the grid and takes the Tab key; every
    // calculation replaces it.
    AddNumeric(g, g->rowCount(), "lNetPV", "oedNetPV", FieldType::Extended, MoneyMask("###,###,###.##"));

    QGridLayout* o = LocalDefaultsGrid();
    TEntryField* defaultRate = AddNumeric(o, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, RateMask("##.####"));
    QComboBox* defaultPYR = AddCombo(o, 1, "lDefaultPYR", "cbxDefaultPYR");
    SetHelpContext(defaultRate, 84);
    SetHelpContext(defaultPYR, 127);
}

QString TcalcNetPV::NoOutflowNote() const
{
    return "Note: no negative cash flows (investments) found.\r\rTherefore, 'Initial Amount' is being set to "
           "negative.";
}

bool TcalcNetPV::TabSetting() const { return SettingsStore().NPVTabSetting(); }

void TcalcNetPV::SetTabSetting(bool on) { SettingsStore().SetNPVTabSetting(on); }

namespace netpv_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::NetPV, CalculatorModuleOf<TcalcNetPV>());
    CreateCalculatorKeys(NPVTitle);
}
} // namespace netpv_calc

} // namespace kelro
