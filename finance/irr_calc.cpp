#include "finance/irr_calc.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <cmath>

#include "shell/settings_store.h"

namespace kelro {

TcalcIRR::TcalcIRR(QWidget* owner) : TCashFlowGridCalc(std::make_unique<TbufIRR>(), owner)
{
    QGridLayout* g = InputGrid();
    AddInitialAmount(g, 0);
    AddTotalPeriods(g, 1);
    SetHelpContext(AddInitialDate(g, 2), 40);
    AddFrequency(g, 3);
    oedGuess_ = AddNumeric(g, 4, "lGuess", "oedGuess", FieldType::Double, RateMask("###.###"));
    SetHelpContext(oedGuess_, 0);
    oedGuess_->installEventFilter(this);
    oedPV->installEventFilter(this);
    SetHelpContext(AddResultAt(g, 0, 2, "lIRR", "oedIRR", FieldType::Extended, "#,###.###"), 254);
    AddResultAt(g, 1, 2, "lTotalInvested", "oedTotalInvested", FieldType::Double, MoneyMask());
    AddResultAt(g, 2, 2, "lTotalReturn", "oedTotalReturn", FieldType::Double, MoneyMask());
    AddResultAt(g, 3, 2, "lNetReturn", "oedNetReturn", FieldType::Double, MoneyMask());
    FinishGrid("Use exact day calculation method? (XIRR)");

    QComboBox* defaultPYR = AddCombo(LocalDefaultsGrid(), 0, "lDefaultPYR", "cbxDefaultPYR");
    SetHelpContext(defaultPYR, 127);
}

void TcalcIRR::oedPVExit()
{
    const long double pv = oedPV->Value();
    if (pv > 0)
        oedPV->SetValue(-std::fabs(pv));
}

bool TcalcIRR::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == oedPV || watched == oedGuess_))
        Guarded([this] { oedPVExit(); });
    return TCashFlowGridCalc::eventFilter(watched, event);
}

QString TcalcIRR::NoOutflowNote() const
{
    return "Note: no negative cash flows (investments) found.\r\rTherefore, 'Periodic Cash Flow' is being set to "
           "negative.";
}

bool TcalcIRR::TabSetting() const { return SettingsStore().IRRTabSetting(); }

void TcalcIRR::SetTabSetting(bool on) { SettingsStore().SetIRRTabSetting(on); }

namespace irr_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::IRR, CalculatorModuleOf<TcalcIRR>());
    CreateCalculatorKeys(IRRTitle);
}
} // namespace irr_calc

} // namespace kelro
