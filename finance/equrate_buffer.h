#pragma once
// Buffer of the equivalent rate calculator: a nominal annual rate at a
// compounding and the effective annual rate, each found from the other, with
// the daily and periodic rates at that compounding and the effective rates
// of the nominal rate at annual, twice-yearly, monthly and daily compounding.
#include <string>

#include "finance/single_value_buffer.h"

namespace kelro {

inline constexpr const char* EquivalentRateTitle = "Equivalent Rate Calculator";

class TbufEquivalentRate : public TSingleValueBuffer {
public:
    struct Record {
        std::string lNominalRate, lEffectiveRate, lCmpPYR, lDaysInYear, Label1;
        std::string lThisDailyRate, lThisPeriodicRate, lAnnual, lSemiAnnual, lMonthly, lDaily;
        double oedNominalRate = 0;   // percent
        double oedEffectiveRate = 0; // percent
        TComboSlot cbxCmpPYR;        // item index = compounding code 0..11
        TComboSlot cbxDaysInYear;    // "360", "365"
        double oedThisDailyRate = 0;
        double oedThisPeriodicRate = 0;
        double oedAnnual = 0;
        double oedSemiAnnual = 0;
        double oedMonthly = 0;
        double oedDaily = 0;
    } Rec;

    struct Options {
        std::string lNominalRate, lCmpPYR, lDaysInYear;
        double oedDefaultNominalRate = 0;
        TComboSlot cbxDefaultCmpPYR;
        TComboSlot cbxDefaultDaysInYear;
    } Opt;

    TbufEquivalentRate();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // A nominal rate above 0 gives the effective rate; otherwise the nominal
    // rate is found from the effective one. Raises 401 for an effective rate
    // of -100 % or below with no nominal rate (no nominal rate has it) and
    // for results that are not finite numbers; FinanceCodeOutOfRange for a
    // choice outside its list.
    void Calculate() override;
    void ClearResults() override;
    TResultRows Rows() override;

    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;
};

} // namespace kelro
