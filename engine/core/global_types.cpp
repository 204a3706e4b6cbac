#include "engine/core/global_types.h"

#include <algorithm>
#include <cstring>

namespace kelro {

const std::array<int32_t, 11> PaymentsPerYear = {0, 365, 52, 26, 24, 13, 12, 6, 4, 2, 1};
const std::array<int32_t, 11> DaysPerPeriod = {0, 1, 7, 14, 15, 28, 30, 60, 90, 180, 360};
const std::array<int32_t, 11> MonthsPerPeriod = {0, 0, 0, 0, 0, 0, 1, 2, 3, 6, 12};
const std::array<uint8_t, 11> CouponsPerYear = {0, 0, 0, 0, 0, 0, 12, 6, 4, 2, 1};
const std::array<int32_t, 12> CompoundingsPerYear = {-1, 365, 52, 26, 24, 13, 12, 6, 4, 2, 1, 0};
const std::array<int32_t, 5> RateBasisYearDays = {360, 365, 360, 360, 365};
const std::array<int32_t, 6> BondBasisYearDays = {360, 360, 365, 365, 360, 360};
const std::array<int32_t, 2> DecliningBalanceRates = {150, 200};
const std::array<int32_t, 2> DaysPerYearValues = {360, 365};

bool IsPaymentFrequency(int code) { return code >= kFirstFrequency && code <= kLastFrequency; }
bool IsMonthFrequency(int code) { return code >= kFirstMonthFrequency && code <= kLastFrequency; }
bool IsCompounding(int code) { return code >= 0 && code <= kLastCompounding; }

namespace {
constexpr std::string_view kCompounding[] = {
    "Continuous", "Daily", "Weekly", "BiWeekly", "Twice Monthly", "Every 4 Weeks",
    "Monthly", "BiMonthly", "Quarterly", "Semiannually", "Annually", "Simple"};
constexpr std::string_view kFrequency[] = {
    "Daily", "Weekly", "BiWeekly", "Twice Monthly", "Every 4 Weeks",
    "Monthly", "BiMonthly", "Quarterly", "Semiannually", "Annually"};
constexpr std::string_view kCoupon[] = {"Monthly", "BiMonthly", "Quarterly", "Semiannually", "Annually"};
constexpr std::string_view kRateBasis[] = {"Ordinary", "Ordinary/365", "Ordinary/360",
                                           "Actual/360", "Actual/365", "Actual/Actual"};
constexpr std::string_view kBondBasis[] = {"30/360 NASD", "Act/360", "Act/365",
                                           "Act/Act", "30/360 European", "Old European"};
constexpr std::string_view kDaysPerYear[] = {"360", "365"};
constexpr std::string_view kAmortMethod[] = {"Normal", "Canadian", "Fixed Principal",
                                             "Interest Only", "No Interest", "Rule of 78's"};
constexpr std::string_view kTiming[] = {"Arrears", "Advance"};
constexpr std::string_view kStartDate[] = {"Today", "Last entered date", "First this month", "First next month"};
constexpr std::string_view kDepMethod[] = {"150% DB", "200% DB", "Straight Line"};
constexpr std::string_view kDepConvention[] = {"Half Year", "Mid Quarter", "Mid Month"};
constexpr std::string_view kDeductionTiming[] = {"First", "Amortize", "Last"};
constexpr std::string_view kAdvisorPointsPaid[] = {"With First", "Amortized"};
constexpr std::string_view kPointsPaidHow[] = {"With Origination", "With First", "Amortized"};
constexpr std::string_view kPointsDeductible[] = {"Deductible", "Not Deductible"};
constexpr std::string_view kLoanAcceleration[] = {"No Acceleration", "Half Monthly", "Prepaid Principal"};
constexpr std::string_view kOddDaysPaidWhen[] = {"None", "With Origination", "With First", "Amortized"};
constexpr std::string_view kOddDaysCalc[] = {"No Odd Interest", "Prorated", "Simple 360",
                                             "Simple 365", "Compound 360", "Compound 365"};
constexpr std::string_view kShortPeriodPaidHow[] = {"No Reduction", "Reduce First", "Reduce All"};
constexpr std::string_view kShortPeriodCalc[] = {"Prorated", "Simple 360", "Simple 365"};
constexpr std::string_view kMortgagePaymentMethod[] = {"Normal", "Fixed", "Interest Only"};
constexpr std::string_view kTaxEffect[] = {"All Advantages", "Not Considered", "No Depreciation"};
constexpr std::string_view kLastPeriodAdjust[] = {"No Adjustment", "Increase Payment", "Reduce Interest"};
constexpr std::string_view kLastDayOfMonth[] = {"Ignore", "Adjust"};
constexpr std::string_view kTwiceMonthlyDay[] = {
    "1st & 15th", "1st & 16th", "15th & Last Day", "1st & 3rd Mon.", "1st & 3rd Tues.",
    "1st & 3rd Wed.", "1st & 3rd Thurs.", "1st & 3rd Fri.", "2nd & 4th Mon.",
    "2nd & 4th Tues.", "2nd & 4th Wed.", "2nd & 4th Thurs.", "2nd & 4th Fri."};
constexpr std::string_view kWeekendAdjust[] = {"No Adjustment", "Closest Day", "Force Friday", "Force Monday"};
constexpr std::string_view kNoYes[] = {"No", "Yes"};
constexpr std::string_view kFalseTrue[] = {"False", "True"};
constexpr std::string_view kAccountSearchKey[] = {"Account No", "Last Name", "First Name"};
constexpr std::string_view kLoanSearchKey[] = {"Loan No"};
constexpr std::string_view kSearchOperator[] = {"=", ">", "<"};
constexpr std::string_view kFontStyle[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrike Out"};
} // namespace

const NameList CompoundingNames = kCompounding;
const NameList PaymentFrequencyNames = kFrequency;
const NameList CompoundingListNames = kCompounding;
const NameList CouponFrequencyNames = kCoupon;
const NameList RateBasisNames = kRateBasis;
const NameList BondBasisNames = kBondBasis;
const NameList DaysPerYearNames = kDaysPerYear;
const NameList AmortMethodNames = kAmortMethod;
const NameList PaymentTimingNames = kTiming;
const NameList StartDateNames = kStartDate;
const NameList DepreciationMethodNames = kDepMethod;
const NameList DepreciationConventionNames = kDepConvention;
const NameList DeductionTimingNames = kDeductionTiming;
const NameList AdvisorPointsPaidNames = kAdvisorPointsPaid;
const NameList PointsPaidHowNames = kPointsPaidHow;
const NameList PointsDeductibleNames = kPointsDeductible;
const NameList LoanAccelerationNames = kLoanAcceleration;
const NameList OddDaysPaidWhenNames = kOddDaysPaidWhen;
const NameList OddDaysCalcNames = kOddDaysCalc;
const NameList ShortPeriodPaidHowNames = kShortPeriodPaidHow;
const NameList ShortPeriodCalcNames = kShortPeriodCalc;
const NameList MortgagePaymentMethodNames = kMortgagePaymentMethod;
const NameList TaxEffectNames = kTaxEffect;
const NameList LastPeriodAdjustNames = kLastPeriodAdjust;
const NameList LastDayOfMonthNames = kLastDayOfMonth;
const NameList TwiceMonthlyDayNames = kTwiceMonthlyDay;
const NameList WeekendAdjustNames = kWeekendAdjust;
const NameList NoYesNames = kNoYes;
const NameList FalseTrueNames = kFalseTrue;
const NameList AccountSearchKeyNames = kAccountSearchKey;
const NameList LoanSearchKeyNames = kLoanSearchKey;
const NameList SearchOperatorNames = kSearchOperator;
const NameList FontStyleNames = kFontStyle;

const TCalculatorRec NPVCalcRec = {"npv", 1, 1, "npv", "npv", "Last", 0};
const TCalculatorRec IRRCalcRec = {"irr", 1, 1, "irr", "irr", "Last", 0};
const TCalculatorRec AnnuityCalcRec = {"Annuity", 1, 0, "aty", "aty", "Last", 0};
const TCalculatorRec FVCalcRec = {"FV", 1, 0, "fv", "fv", "Last", 0};
const TCalculatorRec PVSeriesCalcRec = {"PVS", 1, 0, "pvs", "PV of a Series (*.pvs)", "Last", 0};
const TCalculatorRec RentalCalcRec = {"rnt", 1, 0, "rnt", "rnt", "Last", 0};
const TCalculatorRec MACRSCalcRec = {"MACRS", 1, 1, "mac", "", "Last", 50};
const TCalculatorRec SLDepCalcRec = {"sld", 1, 0, "sld", "", "Last", 50};
const TCalculatorRec SumOfYearsCalcRec = {"sum", 1, 0, "sum", "", "Last", 50};
const TCalculatorRec DecBalCalcRec = {"dec", 1, 0, "dec", "", "Last", 50};
const TCalculatorRec AmortCalcRec = {"Amt", 1, 0, "amo", "amo", "Last", 0};
const TCalculatorRec BudgetCalcRec = {"Budget", 1, 1, "bdg", "bdp", "Last.bdg", 0};
const TCalculatorRec GrossProfitCalcRec = {"grs", 1, 1, "grs", "grs", "Last.grs", 0};
const TCalculatorRec NetWorthCalcRec = {"Net Worth", 1, 0, "nwt", "nwp", "", 0};
const TCalculatorRec PurPowerCalcRec = {"pwr", 1, 1, "pwr", "", "Last", 0};
const TCalculatorRec WtAvgCalcRec = {"avg", 1, 1, "avg", "", "last.avg", 50};
const TCalculatorRec BreakEvenCalcRec = {"brk", 1, 1, "brk", "", "", 0};
const TCalculatorRec LeaseBuyCalcRec = {"LB", 1, 2, "lb", "", "", 0};
const TCalculatorRec LoanCompareCalcRec = {"pnt", 1, 0, "lcm", "", "", 0};
const TCalculatorRec RefinanceCalcRec = {"ref", 1, 0, "ref", "", "", 0};

std::string TCalculatorRec::LastFileName() const
{
    if (LastFile.empty())
        return {};
    if (LastFile == "Last")
        return std::string(LastFile) + "." + std::string(Ext);
    return std::string(LastFile);
}

TCalcFileHeader TCalcFileHeader::For(const TCalculatorRec& rec)
{
    TCalcFileHeader h;
    h.Signature = std::string(rec.Signature.substr(0, SignatureCapacity));
    h.Major = rec.Major;
    h.Minor = rec.Minor;
    return h;
}

std::array<uint8_t, TCalcFileHeader::Size> TCalcFileHeader::Encode() const
{
    std::array<uint8_t, Size> out{};
    const size_t n = std::min(Signature.size(), SignatureCapacity);
    out[0] = static_cast<uint8_t>(n);
    std::memcpy(out.data() + 1, Signature.data(), n);
    out[17] = Major;
    out[18] = Minor;
    return out;
}

std::optional<TCalcFileHeader> TCalcFileHeader::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    TCalcFileHeader h;
    const size_t n = std::min<size_t>(bytes[0], SignatureCapacity);
    h.Signature.assign(reinterpret_cast<const char*>(bytes.data() + 1), n);
    h.Major = bytes[17];
    h.Minor = bytes[18];
    return h;
}

bool TCalcFileHeader::Matches(const TCalculatorRec& rec) const
{
    return Signature == rec.Signature.substr(0, SignatureCapacity) && Major == rec.Major && Minor == rec.Minor;
}

} // namespace kelro
