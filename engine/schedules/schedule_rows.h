#pragma once
// Rows of the future-value, present-value and annuity schedules. The schedule
// windows store them unchanged in their case files, so each row has a fixed
// little-endian byte layout (96, 56 and 80 bytes) written and read field by
// field here. Money fields are doubles in currency units; labels are short
// strings ("period/year") cut to their field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/binary_io.h"
#include "engine/dates/st_date.h"

namespace kelro {

struct TFVScheduleRow {
    static constexpr size_t Size = 96;
    static constexpr size_t LabelCapacity = 6;

    std::string Label;               // offset 0, length byte + 6
    TStDate Date = 0;                // 8
    double Amount = 0;               // 16: the period's deposit; row 0 the present value
    double Interest = 0;             // 24
    double Rate = 0;                 // 32: annual percent from this row to the next
    double RunningAmount = 0;        // 40
    double RunningInterest = 0;      // 48
    double FutureValue = 0;          // 56: balance after the period
    double Tax = 0;                  // 64: negative, in the last row of a calendar year
    double LostPurchasingPower = 0;  // 72: negative while prices rise
    double RealFutureValue = 0;      // 80: after-tax value in money of the start date
    uint8_t PaymentFrequency = 0;    // 88
    uint8_t Compounding = 0;         // 89
    int32_t YearIndex = 0;           // 92

    bool operator==(const TFVScheduleRow&) const = default;
};

struct TPVScheduleRow {
    static constexpr size_t Size = 56;
    static constexpr size_t LabelCapacity = 6;

    std::string Label;               // 0, length byte + 6
    TStDate Date = 0;                // 8
    double Amount = 0;               // 16
    double RunningAmount = 0;        // 24
    double PresentValue = 0;         // 32: present value of the amount
    double RunningPV = 0;            // 40
    uint8_t PaymentFrequency = 0;    // 48
    uint8_t Compounding = 0;         // 49
    int32_t YearIndex = 0;           // 52

    bool operator==(const TPVScheduleRow&) const = default;
};

struct TAnnuityScheduleRow {
    static constexpr size_t Size = 80;
    static constexpr size_t LabelCapacity = 7;

    std::string Label;               // 0, length byte + 7
    TStDate Date = 0;                // 8
    double Withdrawal = 0;           // 16: negative for money taken out
    double Interest = 0;             // 24
    double Rate = 0;                 // 32: annual percent from this row to the next
    double RunningWithdrawals = 0;   // 40
    double RunningInterest = 0;      // 48
    double Balance = 0;              // 56: after the period
    double AfterTaxWithdrawals = 0;  // 64
    uint8_t PaymentFrequency = 0;    // 72
    uint8_t Compounding = 0;         // 73
    int32_t YearIndex = 0;           // 76

    bool operator==(const TAnnuityScheduleRow&) const = default;
};

// What sets the three layouts apart: the money fields from offset 16 on, in
// the order of their bytes, and which of them is the period's amount and
// its rate (the fields a user edits). Label, date, the two code bytes and
// the year number stand alike in every row.
template <class Row>
struct TScheduleRowLayout;

template <>
struct TScheduleRowLayout<TFVScheduleRow> {
    using R = TFVScheduleRow;
    static constexpr std::array Money = {&R::Amount, &R::Interest, &R::Rate, &R::RunningAmount, &R::RunningInterest,
                                         &R::FutureValue, &R::Tax, &R::LostPurchasingPower, &R::RealFutureValue};
    static constexpr double R::*Amount = &R::Amount;
    static constexpr double R::*Rate = &R::Rate;
};

template <>
struct TScheduleRowLayout<TPVScheduleRow> {
    using R = TPVScheduleRow;
    static constexpr std::array Money = {&R::Amount, &R::RunningAmount, &R::PresentValue, &R::RunningPV};
    static constexpr double R::*Amount = &R::Amount;
    static constexpr double R::*Rate = nullptr; // a series has no rate of its own per period
};

template <>
struct TScheduleRowLayout<TAnnuityScheduleRow> {
    using R = TAnnuityScheduleRow;
    static constexpr std::array Money = {&R::Withdrawal, &R::Interest, &R::Rate, &R::RunningWithdrawals,
                                         &R::RunningInterest, &R::Balance, &R::AfterTaxWithdrawals};
    static constexpr double R::*Amount = &R::Withdrawal;
    static constexpr double R::*Rate = &R::Rate;
};

// Appends exactly Size bytes; padding and the bytes after the label's
// characters are zero. A label longer than its field is cut to it.
void WriteScheduleRow(ByteWriter& w, const TFVScheduleRow& row);
void WriteScheduleRow(ByteWriter& w, const TPVScheduleRow& row);
void WriteScheduleRow(ByteWriter& w, const TAnnuityScheduleRow& row);

// Read exactly Size bytes. Raise EBinaryFormat when the input is short, a
// money field is not finite, the date is not a day of years 1600..3999 or the
// year number is outside 0..2400, so a damaged case file never reaches a
// calculation. The label's length byte is clamped to its field; the frequency
// and compounding bytes are returned as stored (their meaning differs between
// case files).
TFVScheduleRow ReadFVScheduleRow(ByteReader& r);
TPVScheduleRow ReadPVScheduleRow(ByteReader& r);
TAnnuityScheduleRow ReadAnnuityScheduleRow(ByteReader& r);
// The same for any of the three rows.
template <class Row>
Row ReadScheduleRow(ByteReader& r);

// Cuts a label to a field of the given capacity.
std::string CutLabel(std::string label, size_t capacity);

} // namespace kelro
