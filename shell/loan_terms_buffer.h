#pragma once
// What the buffers of every loan window share: the six loan calculators of
// loans/ and the amortization schedule of amortization/. Money handed to the
// engine, combo indexes handed to it as codes, and the item lists of the
// loan terms' combo boxes (payment period, compounding, payment method,
// amortizing method).
#include <cstdint>

#include "engine/core/currency.h"
#include "engine/core/global_types.h"
#include "shell/calc_buffer.h"

namespace kelro {

class TLoanTermsBuffer : public TCalcBuffer {
public:
    using TCalcBuffer::TCalcBuffer;

    // Item indexes of the combo boxes' lists.
    static constexpr int32_t MonthlyPeriod = 5;      // payment period "Monthly"
    static constexpr int32_t BiMonthlyPeriod = 6;
    static constexpr int32_t Every4WeeksCompounding = 5;
    static constexpr int32_t MonthlyCompounding = 6; // compounding "Monthly"
    static constexpr int32_t SemiannualCompounding = 9;

    // An amount as the engine takes it: x 10000 rounded to the nearest unit.
    // Raises 401 for a value outside Currency.
    static Currency Money(double value);
    // Every combo index handed to the engine goes through here: -1 (nothing
    // chosen) becomes a code the engine refuses rather than a wrapped byte
    // that could look valid.
    static uint8_t Code(int32_t index);

    // Item lists of the combo boxes; each combo keeps its own copy.
    static void SetPaymentPeriods(TComboSlot& combo, int32_t index);
    static void SetCompoundings(TComboSlot& combo, int32_t index);
    static void SetPaymentMethods(TComboSlot& combo, int32_t index);
    static void SetAmortMethods(TComboSlot& combo, int32_t index);
};

} // namespace kelro
