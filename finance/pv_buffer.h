#pragma once
// Buffer of the present value of an amount calculator: a future amount
// discounted over a number of days (or between two dates) at an annual rate,
// compounding and rate basis; the present value and the term in years.
#include <string>

#include "finance/single_value_buffer.h"

namespace kelro {

inline constexpr const char* PVAmountTitle = "Present Value of an Amount Calculator";

class TbufPVAmount : public TSingleValueBuffer {
public:
    struct Record {
        std::string lFV, lNumPmts, lStartDate, lEndDate, lRate, lCmpPYR, lRateBasis, lPVA, lNumYears, lMessage;
        double oedFV = 0;
        // Days between the dates; 32 bits so that any span the calendar
        // allows fits (dates more than 32,767 days apart are ordinary).
        int32_t oedNumPmts = 0;
        TStDate oedStartDate = BadDate; // present-value date
        TStDate oedEndDate = BadDate;   // future-value date
        float oedRate = 0;
        TComboSlot cbxCmpPYR;    // item index = compounding code 0..11
        TComboSlot cbxRateBasis; // "Actual/360", "Actual/365": rate-basis code = index + 3
        double OedPVA = 0;
        float OedNumYears = 0;
    } Rec;

    struct Options {
        std::string lRate, lCmpPYR;
        float oedDefaultRate = 0;
        TComboSlot cbxDefaultCmpPYR;
    } Opt;

    TbufPVAmount();

    TTransferList MainRecord() override;
    TTransferList OptionsRecord() override;
    void InitInputs() override;
    void InitOptions() override;

    // Raises 406 for a future value of 0; 401 when the discounting is
    // undefined (a simple discount factor of 0) or a result is not finite;
    // FinanceCodeOutOfRange for a choice outside its list. A rate or term of
    // 0 gives the future value itself and leaves the years as they were.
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
};

} // namespace kelro
