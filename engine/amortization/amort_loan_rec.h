#pragma once
// The loan of an amortization schedule as one 400-byte record: its terms,
// its settings, the figures of its last calculation and its collateral
// texts. The same bytes are the loan part of the .amo case file and what the
// loan database reads and writes a loan from, so the record has an exact
// little-endian codec. Reserved bytes are kept as read (zero in a new
// record); string bytes beyond a string's length are written zero.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/dates/st_date.h"

namespace kelro {

// A schedule line's comment as the loan database holds it, where it is
// longer than a line keeps (TFlexAmortRow::CommentCapacity; the table's
// column is wider), with the line it was read from: its number and date.
struct TWholeComment {
    int16_t TransNo = 0;
    TStDate TransDate = 0;
    std::string Text;

    bool operator==(const TWholeComment&) const = default;
};

struct TAmortLoanRec {
    static constexpr size_t ByteSize = 400;
    // Maximum characters of the short strings.
    static constexpr size_t LoanNumberChars = 9;
    static constexpr size_t CollateralChars = 25;
    static constexpr size_t BlockNumberChars = 8;
    static constexpr size_t LotNumberChars = 8;
    static constexpr size_t PropertyAddressChars = 40;
    static constexpr size_t PropertyCityChars = 40;
    static constexpr size_t PropertyStateChars = 2;
    static constexpr size_t PropertyZipChars = 10;
    static constexpr size_t PropertyCountryChars = 40;
    static constexpr size_t OtherCollateralChars = 50;

    std::string LoanNumber;              // 0, set by the loan database
    double Amount = 0;                   // 16
    uint16_t Periods = 0;                // 24
    float Rate = 0;                      // 28, annual, percent
    double Payment = 0;                  // 32
    TStDate OriginationDate = 0;         // 40
    TStDate FirstPaymentDate = 0;        // 44
    uint8_t PaymentFrequency = 0;        // 48, 1..10
    uint8_t CompoundingCode = 0;         // 49, 0..11
    float Points = 0;                    // 52, percent
    uint8_t MethodCode = 0;              // 56, amortizing method 0..5
    uint8_t RateBasis = 0;               // 57
    uint8_t Advance = 0;                 // 58, 0 in arrears, 1 in advance
    uint8_t Acceleration = 0;            // 59
    uint8_t PointsPaidHow = 0;           // 60
    uint8_t TwiceMonthlyRule = 0;        // 61
    uint8_t WeekendAdjust = 0;           // 62
    uint8_t LastPeriodAdjust = 0;        // 63
    uint8_t USRule = 0;                  // 64, boolean
    uint8_t LastDayOfMonth = 0;          // 65
    uint8_t OddDaysPaidWhen = 0;         // 66
    uint8_t OddDaysCalc = 0;             // 67
    uint8_t ShortPeriodPaidHow = 0;      // 68
    uint8_t ShortPeriodCalc = 0;         // 69
    double TotalPayments = 0;            // 72
    double OddDaysInterest = 0;          // 80, interest of the leading odd period
    int32_t OddDays = 0;                 // 88
    int32_t InterestOnlyPeriods = 0;     // 92
    int32_t BalloonPeriod = 0;           // 96
    double OneTimeFees = 0;              // 104
    double PointsAmount = 0;             // 112, points in money
    int32_t DaysToFirstPayment = 0;      // 120
    int32_t PeriodsToFirstPayment = 0;   // 124
    double FractionToFirstPayment = 0;   // 128
    int32_t LoanDays = 0;                // 136
    int32_t IPYR = 0;                    // 140, carried for the database only
    uint8_t ForcePayment = 0;            // 144, boolean
    uint8_t RecalcAfterZeroPmt = 0;      // 145, boolean
    uint8_t OptimizePayments = 0;        // 146, boolean
    std::string Collateral;              // 147
    std::string BlockNumber;             // 173
    std::string LotNumber;               // 182
    std::string PropertyAddress;         // 191
    std::string PropertyCity;            // 232
    std::string PropertyState;           // 273
    std::string PropertyZip;             // 276
    std::string PropertyCountry;         // 287
    std::string OtherCollateral;         // 328
    double BalloonAmount = 0;            // 384
    int32_t LineCount = 0;               // 392, lines that follow in a case file

    // Reserved areas, kept as read: 10..15, 26..27, 50..51, 70..71,
    // 100..103, 379..383, 396..399.
    std::array<uint8_t, 6> Reserved10{};
    std::array<uint8_t, 2> Reserved26{};
    std::array<uint8_t, 2> Reserved50{};
    std::array<uint8_t, 2> Reserved70{};
    std::array<uint8_t, 4> Reserved100{};
    std::array<uint8_t, 5> Reserved379{};
    std::array<uint8_t, 4> Reserved396{};

    // Not among the 400 bytes: the whole comments of the lines the loan
    // was got from the database with, where longer than a line keeps. A
    // save of the loan gives each back to the line it was read from while
    // that line shows its first letters (the lines of a Calc keep the
    // notes of their number and date), so the table keeps it whole.
    std::vector<TWholeComment> WholeComments;

    // Nor these: the collateral and property texts (Collateral to
    // OtherCollateral, in the order of the record) as the database held
    // them when the loan was got or last saved. A text that differs was
    // typed since (at Print) and goes over the loan's at a save; the others
    // leave the loan's as it is, typed on its page meanwhile or not.
    std::array<std::string, 9> TextsAsStored;

    // Text in UTF-8; a string longer than its width is cut when encoded.
    std::vector<uint8_t> Encode() const;
    // Reads the record from the first 400 bytes. Raises EBinaryFormat when
    // fewer bytes are given or a real is NaN or infinite; a length byte above
    // its field's width is clamped to the width.
    static TAmortLoanRec Decode(std::span<const uint8_t> bytes);

    bool operator==(const TAmortLoanRec&) const = default;
};

} // namespace kelro
