#include "business/sum_years_buffer.h"

#include "engine/core/round_to.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {
const TBookDepreciationKind kSumOfYears = {
    SumOfYearsTitle, &SumOfYearsCalcRec, "Sum of Years (*.sum)", "oedBusinessUsePct", "lBusinessUsePct",
    "oedDefaultBusinessUsePct", "lDefaultBusinessUsePct", "&Asset?:", "Book &Value?:", "Salva&ge Value?:",
    "&Recovery Period? (Yrs):", "&Business Use? (%):", "Placed &Into Service?:", 40, "", false, false, 24, 24, 1,
    0, MaxBusinessUsePct, true};
} // namespace

TbufSumofYears::TbufSumofYears() : TBookDepreciationBuffer(kSumOfYears) {}

void TbufSumofYears::ApplyGlobalDefaults() { Rec.oedPercent = SettingsStore().BusinessUse(); }

void TbufSumofYears::RunEngine(const TBookDepreciationRecord& r, TDepreciationRows& rows)
{
    engine_.SetInputs(r.oedPercent, r.oedDateInService, DepreciationMoney(r.oedBookValue),
                      DepreciationMoney(r.oedSalvageValue), WidenSingle(r.oedRecoveryPeriod), rows);
    engine_.Calculate();
}

} // namespace kelro
