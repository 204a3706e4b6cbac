#include "shell/loan_terms_buffer.h"

#include "engine/core/globals.h"

namespace kelro {

namespace {

void SetItems(TComboSlot& combo, NameList names, int32_t index)
{
    FillStringsFromArray(names, static_cast<int>(names.size()) - 1, combo.Items);
    combo.Select(index);
}

} // namespace

Currency TLoanTermsBuffer::Money(double value) { return Currency::FromDouble(value); }

void TLoanTermsBuffer::SetPaymentPeriods(TComboSlot& combo, int32_t index) { SetItems(combo, PaymentFrequencyNames, index); }
void TLoanTermsBuffer::SetCompoundings(TComboSlot& combo, int32_t index) { SetItems(combo, CompoundingListNames, index); }
void TLoanTermsBuffer::SetPaymentMethods(TComboSlot& combo, int32_t index) { SetItems(combo, PaymentTimingNames, index); }
void TLoanTermsBuffer::SetAmortMethods(TComboSlot& combo, int32_t index) { SetItems(combo, AmortMethodNames, index); }

uint8_t TLoanTermsBuffer::Code(int32_t index) { return index < 0 || index > 255 ? 255 : static_cast<uint8_t>(index); }

} // namespace kelro
