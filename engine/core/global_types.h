#pragma once
// Codes, tables and name lists shared by every calculator, and the two shared
// record types: the per-calculator file descriptor with its case-file header,
// and one cell group of the amortization adjustments table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelro {

using NameList = std::span<const std::string_view>;

// Payment frequency, code 1..10 (index into the tables below is the code).
enum PaymentFrequency : uint8_t {
    pfDaily = 1, pfWeekly, pfBiWeekly, pfTwiceMonthly, pfEvery4Weeks,
    pfMonthly, pfBiMonthly, pfQuarterly, pfSemiannually, pfAnnually
};
constexpr uint8_t kFirstFrequency = 1, kLastFrequency = 10;
constexpr uint8_t kFirstMonthFrequency = 6;

// Compounding, code 0..11; 0 continuous, 11 simple.
constexpr uint8_t kCompoundContinuous = 0, kCompoundSimple = 11, kLastCompounding = 11;

// Indexed by payment frequency code; element 0 is unused and 0.
extern const std::array<int32_t, 11> PaymentsPerYear;
extern const std::array<int32_t, 11> DaysPerPeriod;
// Only the month-based frequencies 6..10 have these; other slots are 0.
extern const std::array<int32_t, 11> MonthsPerPeriod;
extern const std::array<uint8_t, 11> CouponsPerYear;
// Indexed by compounding code 0..11: -1 marks continuous, 0 marks simple.
extern const std::array<int32_t, 12> CompoundingsPerYear;
// Rate basis 0..4 (code 5 "Actual/Actual" uses the actual calendar year).
extern const std::array<int32_t, 5> RateBasisYearDays;
extern const std::array<int32_t, 6> BondBasisYearDays;
extern const std::array<int32_t, 2> DecliningBalanceRates;
extern const std::array<int32_t, 2> DaysPerYearValues;

constexpr uint8_t MoneyDecimals = 2;
// Colour of the "*" solved-field marker, indexed by a Boolean (BGR as stored).
constexpr std::array<uint32_t, 2> MarkerColors = {255u, 32768u};

bool IsPaymentFrequency(int code);
bool IsMonthFrequency(int code);
bool IsCompounding(int code);

extern const NameList CompoundingNames;
extern const NameList PaymentFrequencyNames;
extern const NameList CompoundingListNames;
extern const NameList CouponFrequencyNames;
extern const NameList RateBasisNames;
extern const NameList BondBasisNames;
extern const NameList DaysPerYearNames;
extern const NameList AmortMethodNames;
extern const NameList PaymentTimingNames;
extern const NameList StartDateNames;
extern const NameList DepreciationMethodNames;
extern const NameList DepreciationConventionNames;
extern const NameList DeductionTimingNames;
extern const NameList AdvisorPointsPaidNames;
extern const NameList PointsPaidHowNames;
extern const NameList PointsDeductibleNames;
extern const NameList LoanAccelerationNames;
extern const NameList OddDaysPaidWhenNames;
extern const NameList OddDaysCalcNames;
extern const NameList ShortPeriodPaidHowNames;
extern const NameList ShortPeriodCalcNames;
extern const NameList MortgagePaymentMethodNames;
extern const NameList TaxEffectNames;
extern const NameList LastPeriodAdjustNames;
extern const NameList LastDayOfMonthNames;
extern const NameList TwiceMonthlyDayNames;
extern const NameList WeekendAdjustNames;
extern const NameList NoYesNames;
extern const NameList FalseTrueNames;
extern const NameList AccountSearchKeyNames;
extern const NameList LoanSearchKeyNames;
extern const NameList SearchOperatorNames;
extern const NameList FontStyleNames;

// Per-calculator file descriptor.
struct TCalculatorRec {
    std::string_view Signature;
    uint8_t Major;
    uint8_t Minor;
    std::string_view Ext;
    std::string_view Filter;
    std::string_view LastFile;
    int32_t Extra;

    // "Last" + "." + Ext, a whole name kept as it stands, or empty.
    std::string LastFileName() const;
};

extern const TCalculatorRec NPVCalcRec;
extern const TCalculatorRec IRRCalcRec;
extern const TCalculatorRec AnnuityCalcRec;
extern const TCalculatorRec FVCalcRec;
extern const TCalculatorRec PVSeriesCalcRec;
extern const TCalculatorRec RentalCalcRec;
extern const TCalculatorRec MACRSCalcRec;
extern const TCalculatorRec SLDepCalcRec;
extern const TCalculatorRec SumOfYearsCalcRec;
extern const TCalculatorRec DecBalCalcRec;
extern const TCalculatorRec AmortCalcRec;
extern const TCalculatorRec BudgetCalcRec;
extern const TCalculatorRec GrossProfitCalcRec;
extern const TCalculatorRec NetWorthCalcRec;
extern const TCalculatorRec PurPowerCalcRec;
extern const TCalculatorRec WtAvgCalcRec;
extern const TCalculatorRec BreakEvenCalcRec;
extern const TCalculatorRec LeaseBuyCalcRec;
extern const TCalculatorRec LoanCompareCalcRec;
extern const TCalculatorRec RefinanceCalcRec;

// The 19-byte header at offset 0 of every case file.
struct TCalcFileHeader {
    static constexpr size_t Size = 19;
    static constexpr size_t SignatureCapacity = 16;
    std::string Signature; // at most 16 characters
    uint8_t Major = 0;
    uint8_t Minor = 0;

    static TCalcFileHeader For(const TCalculatorRec& rec);
    std::array<uint8_t, Size> Encode() const;
    // Decodes the first 19 bytes; nullopt when fewer are given. The length
    // byte is clamped to 16.
    static std::optional<TCalcFileHeader> Decode(std::span<const uint8_t> bytes);
    // Accepted only when signature and both versions equal the constant's.
    bool Matches(const TCalculatorRec& rec) const;
};

// One cell group of the amortization adjustments table.
struct TAmortCashFlowRecEx {
    static constexpr size_t LabelShown = 10;
    std::string Label;
    int32_t PaymentNumber = -1; // -1 marks an empty cell group
    int32_t Date = 0;
    double Value = 0.0;
    bool IsEmpty() const { return PaymentNumber == -1; }
};

} // namespace kelro
