#include "business/declining_balance_buffer.h"

#include "engine/core/round_to.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {
const TBookDepreciationKind kDecliningBalance = {
    DecBalTitle, &DecBalCalcRec, "Declining Balance (*.dec)", "oedAccelPct", "lAccelPct", "oedDefaultAccelPct",
    "lDefaultAccelPct", "&Asset?:", "&Book Value?:", "Salvage &Value?:", "&Recovery Period? (Yrs.):",
    "Acceleration Percen&tage? (%):", "Placed &Into Service?:", 15, " ", true, true, 30, 10, 2,
    -MaxAccelerationPct, MaxAccelerationPct, false};
} // namespace

TbufDecBal::TbufDecBal() : TBookDepreciationBuffer(kDecliningBalance) {}

void TbufDecBal::ApplyGlobalDefaults() { Rec.oedPercent = SettingsStore().AccelerationPercentage(); }

void TbufDecBal::RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows)
{
    engine_.SetInputs(r.oedPercent, r.oedDateInService, DepreciationMoney(r.oedBookValue),
                      DepreciationMoney(r.oedSalvageValue), WidenSingle(r.oedRecoveryPeriod), rows);
    engine_.Calculate();
}

} // namespace kelro
