#include "business/straight_line_buffer.h"

#include "engine/core/round_to.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {
const TBookDepreciationKind kStraightLine = {
    SLDepTitle, &SLDepCalcRec, "SL Depreciation (*.sld)", "oedBusinessUsePct", "lBusinessUsePct",
    "oedDefaultBusinessUsePct", "lDefaultBusinessUsePct", "&Asset?:", "Boo&k Value?:", "Sal&vage Value?:",
    "&Recovery Period? (Yrs.):", "&Business Use? (%):", "Placed &Into Service?:", 40, "", false, false, 24, 24, 1,
    0, MaxBusinessUsePct, true};
} // namespace

TbufSLDep::TbufSLDep() : TBookDepreciationBuffer(kStraightLine) {}

void TbufSLDep::ApplyGlobalDefaults() { Rec.oedPercent = SettingsStore().BusinessUse(); }

void TbufSLDep::RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows)
{
    // The life goes to this engine as an amount.
    engine_.SetInputs(r.oedPercent, r.oedDateInService, DepreciationMoney(r.oedBookValue),
                      DepreciationMoney(r.oedSalvageValue), DepreciationMoney(WidenSingle(r.oedRecoveryPeriod)),
                      rows);
    engine_.Calculate();
}

} // namespace kelro
