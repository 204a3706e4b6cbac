#pragma once
// What the buffers of the six loan calculators share (loan, accelerated
// payment, affordable house, balloon payment, remaining balance and bridge
// loan) beyond what every loan window's buffer has (shell/loan_terms_buffer.h:
// money handed to the engine, the combo box item lists): shared captions,
// the count fields, and the local defaults of the loan, accelerated payment
// and remaining balance calculators. None of them has case files: the last
// calculation is kept in the registry under the calculator's key.
#include <cstdint>
#include <string>

#include "shell/loan_terms_buffer.h"

namespace kelro {

class TLoanBuffer : public TLoanTermsBuffer {
public:
    using TLoanTermsBuffer::TLoanTermsBuffer;

    // Captions shared by several loan windows.
    static constexpr const char* AmountLabel = "&Amount of Loan?:";
    static constexpr const char* PeriodsLabel = "&Total Periods? (#):";
    static constexpr const char* RateLabel = "Annual &Rate? (%):";
    static constexpr const char* PeriodicPaymentLabel = "Per&iodic Payment?:";
    static constexpr const char* PaymentPeriodLabel = "Payme&nt Period?:";
    static constexpr const char* CompoundingLabel = "Compounding Perio&d?:";
    static constexpr const char* PaymentMethodLabel = "Payment &Method?:";
    static constexpr const char* AmortMethodLabel = "Amorti&zing Method?:";

    // A rate in the report and clipboard rows: four decimals on the report,
    // two on the clipboard.
    static constexpr const char* RateOnReport = "%16.4n";
    static constexpr const char* RateOnClipboard = "%16.2n";
    // A payment number row: a wider caption column and a value 12 wide.
    static void AddPaymentNumberRow(TResultRows& rows, const std::string& label, int16_t number);

    // The 16-bit count fields of the windows: a solved term or period that
    // does not fit raises 702 (the payment barely covers the interest)
    // instead of wrapping round to a wrong number.
    static int16_t FitCount(int64_t value);
};

// Local defaults of the loan, accelerated payment and remaining balance
// calculators (labels, combos, rate, then the five option buttons).
struct TLoanDefaults {
    std::string lDefaultAmortMthd, lDefaultPmtMthd, lDefaultCmpPYR, lDefaultPYR, lDefaultRate;
    TComboSlot cbxDefaultAmortMthd, cbxDefaultPmtMthd, cbxDefaultCmpPYR, cbxDefaultPYR;
    float oedDefaultRate = 0;

    // Captions, rate 0, both methods index 0 and the given period indexes.
    void Init(int32_t compoundingIndex, int32_t periodIndex);
    void AddTo(TTransferList& list);
};

// The four loan combos and the rate of a record, as the defaults set them.
struct TLoanTerms {
    TComboSlot* PYR;
    TComboSlot* CmpPYR;
    TComboSlot* PmtMthd;
    TComboSlot* AmortMthd; // nullptr where the calculator has none
    float* Rate;

    void From(const TLoanDefaults& defaults) const;
    // The settings store's global defaults.
    void FromGlobal() const;
};

} // namespace kelro
