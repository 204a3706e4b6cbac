#pragma once
// Buffer of the compound/simple interest calculator: an amount grown over a
// number of days (or between two dates) at an annual rate, compounding and
// rate basis; interest for the term, future value, annual percentage yield
// and daily periodic rate.
#include <string>

#include "engine/tvm/finance_equations.h"
#include "finance/single_value_buffer.h"

namespace kelro {

inline constexpr const char* InterestTitle = "Compound/Simple Interest Calculator";

class TbufInterest : public TSingleValueBuffer {
public:
    struct Record {
        std::string lRateBasis, lPV, lNumDays, lRate, lStartDate, lEndDate, lCmpPYR;
        std::string lInterest, lFV, lAPY, lDailyRate;
        double oedPV = 0;
        int32_t oedNumDays = 0;
        float oedRate = 0;
        std::string StartDay;
        TStDate oedStartDate = BadDate;
        std::string EndDay;
        TStDate oedEndDate = BadDate;
        TComboSlot cbxCmpPYR;    // item index = compounding code 0..11
        TComboSlot cbxRateBasis; // "Actual/360", "Actual/365": rate-basis code = index + 3
        double oedInterest = 0;
        double oedFV = 0;
        float oedAPY = 0;
        float oedDailyRate = 0;
    } Rec;

    struct Options {
        std::string lCmpPYR, lRateBasis, lRate;
        TComboSlot cbxDefaultCmpPYR;
        TComboSlot cbxDefaultRateBasis;
        float oedDefaultRate = 0;
    } Opt;

    TbufInterest();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises 405 for an amount of 0 and 404 for a term of 0 days (the yield
    // divides by both); 401 when a result is not a finite number;
    // FinanceCodeOutOfRange for a compounding or rate basis outside its list.
    // On failure the record keeps its previous results.
    void Calculate() override;
    void ClearResults() override;
    TResultRows Rows() override;

    void ApplyLocalDefaults() override;
    void ApplyGlobalDefaults() override;

    // Dates and days kept in step; each stores its result and returns it.
    // A date that would leave the calendar is not stored (BadDate returned).
    TStDate EndDateFromDays();
    int32_t DaysFromDates();
    TStDate StartDateFromDays();
    // Both weekday texts from the dates of the record.
    void SetWeekdayTexts();

private:
    TequRate rate_;
    TequFV fv_;
};

} // namespace kelro
