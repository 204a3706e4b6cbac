#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dates/date_math.h"

using namespace kelro;
namespace chr = std::chrono;

namespace {
TStDate D(int y, int m, int d) { return DMYtoStDate(d, m, y, 0); }

TStDate FromChrono(chr::year_month_day ymd)
{
    return static_cast<TStDate>((chr::sys_days{ymd} - chr::sys_days{chr::year{1600} / 1 / 1}).count());
}

TStDate FromIso(const std::string& iso)
{
    return D(std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)), std::stoi(iso.substr(8, 2)));
}

std::string Iso(TStDate date)
{
    int d, m, y;
    StDateToDMY(date, d, m, y);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& name)
{
    std::ifstream in(std::string(KELRO_SOURCE_DIR) + "/tests/engine/fixtures/dates/" + name);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // heading
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Coupons a year in Calc's functions -> this system's frequency code.
uint8_t FrequencyCode(int couponsPerYear)
{
    switch (couponsPerYear) {
    case 1: return 10;
    case 2: return 9;
    case 4: return 8;
    default: return 0;
    }
}
} // namespace

// ---------------------------------------------------------------- weekends

// Saturday 6 March 2027, Sunday 7 March 2027 and Wednesday 3 March 2027 (read
// off the calendar). Saturday -> Monday only when forced to Monday, else
// Friday; Sunday -> Friday only when forced to Friday, else Monday.
struct WeekendCase { TStDate date; uint8_t mode; TStDate expected; };
class WeekendAdjustTest : public ::testing::TestWithParam<WeekendCase> {};
TEST_P(WeekendAdjustTest, MovesOffTheWeekend)
{
    const auto& c = GetParam();
    EXPECT_EQ(TcalcDateMath().WeekendAdjust(c.date, c.mode), c.expected) << Iso(c.date) << " mode " << int(c.mode);
}
INSTANTIATE_TEST_SUITE_P(
    EveryMode, WeekendAdjustTest,
    ::testing::Values(WeekendCase{D(2027, 3, 6), 1, D(2027, 3, 5)}, WeekendCase{D(2027, 3, 7), 1, D(2027, 3, 8)},
                      WeekendCase{D(2027, 3, 6), 2, D(2027, 3, 5)}, WeekendCase{D(2027, 3, 7), 2, D(2027, 3, 5)},
                      WeekendCase{D(2027, 3, 6), 3, D(2027, 3, 8)}, WeekendCase{D(2027, 3, 7), 3, D(2027, 3, 8)},
                      WeekendCase{D(2027, 3, 3), 1, D(2027, 3, 3)}, WeekendCase{D(2027, 3, 3), 2, D(2027, 3, 3)},
                      WeekendCase{D(2027, 3, 3), 3, D(2027, 3, 3)},
                      // Saturday 31 July 2027 closest -> Friday 30th; Sunday
                      // 31 January 2027 forced to Monday -> 1 February.
                      WeekendCase{D(2027, 7, 31), 1, D(2027, 7, 30)}, WeekendCase{D(2027, 1, 31), 3, D(2027, 2, 1)},
                      WeekendCase{BadDate, 1, BadDate}));

TEST(WeekendAdjust, NeverLeavesAWeekendDay)
{
    TcalcDateMath dm;
    for (TStDate day = D(2026, 1, 1); day <= D(2028, 12, 31); ++day)
        for (uint8_t mode = 1; mode <= 3; ++mode) {
            const TStDate adjusted = dm.WeekendAdjust(day, mode);
            ASSERT_NE(DayOfWeek(adjusted), 0);
            ASSERT_NE(DayOfWeek(adjusted), 6);
            ASSERT_LE(std::abs(adjusted - day), 2);
        }
}

// -------------------------------------------------------------- day counts

// Published 30/360 definitions (ISDA 2006 section 4.16):
//  NASD / US "bond basis": D1 31 -> 30; D2 31 -> 30 only when D1 is 30 or 31.
//  European 30E/360: D1 31 -> 30; D2 31 -> 30.
//  Old European (German 30E/360 ISDA): D1 31 or last day of February -> 30;
//   D2 31 -> 30, the end date taken as the termination date, so a February
//   month end there is not moved.
// Days = 360 (Y2 - Y1) + 30 (M2 - M1) + (D2 - D1), worked out per row.
struct DayCountCase { TStDate start, end; uint8_t method; int32_t expected; const char* working; };
class DayCountTest : public ::testing::TestWithParam<DayCountCase> {};
TEST_P(DayCountTest, FollowsThePublishedDefinition)
{
    const auto& c = GetParam();
    EXPECT_EQ(TcalcDateMath().DayCount(c.start, c.end, c.method), c.expected) << c.working;
}
INSTANTIATE_TEST_SUITE_P(
    ThirtyThreeSixty, DayCountTest,
    ::testing::Values(
        DayCountCase{D(2027, 1, 30), D(2027, 3, 31), 1, 60, "NASD: 30 -> 30(31 moved, D1=30): 2x30"},
        DayCountCase{D(2027, 1, 15), D(2027, 3, 31), 1, 76, "NASD: D1 15 keeps D2 31: 60 + 16"},
        DayCountCase{D(2027, 1, 15), D(2027, 3, 31), 2, 75, "European: D2 -> 30: 60 + 15"},
        DayCountCase{D(2027, 1, 15), D(2027, 3, 31), 3, 75, "Old European: D2 -> 30: 60 + 15"},
        DayCountCase{D(2026, 2, 28), D(2026, 3, 31), 3, 30, "Old European: D1 Feb end -> 30, D2 -> 30"},
        DayCountCase{D(2026, 2, 28), D(2026, 3, 31), 1, 30, "NASD: D1 Feb end -> 30, so D2 31 -> 30: 30 + 0"},
        DayCountCase{D(2026, 2, 28), D(2026, 3, 31), 2, 32, "European: 30 + (30 - 28)"},
        DayCountCase{D(2028, 2, 29), D(2028, 8, 31), 3, 180, "Old European leap Feb end: 6x30 + 0"},
        DayCountCase{D(2028, 2, 29), D(2028, 3, 31), 1, 30, "NASD leap Feb end -> 30: 30 + 0"},
        DayCountCase{D(2028, 2, 29), D(2028, 8, 31), 1, 180, "NASD February-end coupon period: 6x30"},
        DayCountCase{D(2027, 8, 31), D(2028, 2, 29), 1, 179, "NASD: D2 Feb end kept after D1 31 -> 30: 180 - 1"},
        DayCountCase{D(2023, 2, 28), D(2024, 2, 29), 1, 360, "NASD: both Feb ends -> 30: 360"},
        DayCountCase{D(2027, 2, 28), D(2027, 6, 14), 1, 104, "NASD: D1 Feb end -> 30: 4x30 - 16"},
        DayCountCase{D(2028, 2, 28), D(2028, 3, 31), 3, 32, "28 Feb 2028 is no month end: 30 + 2"},
        DayCountCase{D(2026, 1, 31), D(2026, 2, 28), 3, 28, "Old European: D1 -> 30, D2 Feb end kept: 30 - 2"},
        DayCountCase{D(2026, 1, 31), D(2026, 2, 28), 1, 28, "NASD: D1 -> 30: 30 - 2"},
        DayCountCase{D(2027, 3, 31), D(2027, 4, 30), 1, 30, "NASD: 30 + 0"},
        DayCountCase{D(2025, 12, 31), D(2027, 1, 31), 1, 390, "NASD: 720 - 330 + 0"},
        DayCountCase{D(2027, 3, 31), D(2027, 1, 30), 1, -60, "reversed: -2x30 + (30 - 30)"},
        DayCountCase{D(2027, 1, 15), D(2027, 3, 31), 0, 75, "actual: 16 + 28 + 31"},
        DayCountCase{D(2028, 1, 15), D(2028, 3, 31), 0, 76, "actual, leap February: 16 + 29 + 31"}));

// US 30/360 with its end-of-month condition: for payments not on month
// ends (monthEndSeries false) February's last day is its own day, as any
// other month's; the European methods never depend on it. By hand, 360 (Y2
// - Y1) + 30 (M2 - M1) + (D2 - D1):
struct SeriesDayCountCase { TStDate start, end; uint8_t method; bool monthEnd; int32_t expected; const char* working; };
class SeriesDayCount : public ::testing::TestWithParam<SeriesDayCountCase> {};
TEST_P(SeriesDayCount, FebruaryEndFollowsTheSeries)
{
    const auto& c = GetParam();
    EXPECT_EQ(TcalcDateMath().DayCount(c.start, c.end, c.method, c.monthEnd), c.expected) << c.working;
}
INSTANTIATE_TEST_SUITE_P(
    EndOfMonth, SeriesDayCount,
    ::testing::Values(
        SeriesDayCountCase{D(2041, 2, 28), D(2041, 3, 5), 1, false, 7, "28th series: 30 + (5 - 28)"},
        SeriesDayCountCase{D(2041, 2, 28), D(2041, 3, 5), 1, true, 5, "month ends: D1 -> 30, 30 + (5 - 30)"},
        SeriesDayCountCase{D(2041, 2, 28), D(2041, 3, 31), 1, false, 33, "D1 28 keeps D2 31: 30 + 3"},
        SeriesDayCountCase{D(2041, 2, 28), D(2041, 8, 28), 1, false, 180, "28th to 28th: 6 x 30"},
        SeriesDayCountCase{D(2040, 8, 28), D(2041, 2, 28), 1, false, 180, "28th to 28th: 6 x 30"},
        SeriesDayCountCase{D(2043, 2, 28), D(2044, 2, 29), 1, false, 361, "no Feb end moved: 360 + 1"},
        SeriesDayCountCase{D(2043, 2, 28), D(2044, 2, 29), 1, true, 360, "both Feb ends -> 30: 360"},
        SeriesDayCountCase{D(2045, 2, 28), D(2045, 8, 30), 1, false, 182, "30th series clipped: 180 + 2"},
        SeriesDayCountCase{D(2041, 2, 28), D(2041, 3, 5), 3, false, 5, "Old European: D1 Feb end -> 30 always"},
        SeriesDayCountCase{D(2041, 2, 28), D(2041, 3, 5), 2, true, 7, "European: never moved, 30 - 23"}));

// LibreOffice Calc's DAYS360 (fixture from make_lo_fixture.py): its European
// method is the European 30E/360 here, its US method the NASD count, which
// moves a start on the last day of February to the 30th. From one February
// end to another DAYS360 keeps the end's own day where US 30/360 counts the
// 30th as well; Calc's YEARFRAC basis 0 (times 360) does, so those rows are
// compared with it. (YEARFRAC also keeps an end on the 31st after a start on
// the last day of February, where DAYS360 and US 30/360 take the 30th.)
TEST(DayCount, AgreesWithCalcDays360)
{
    TcalcDateMath dm;
    const auto rows = ReadCsv("daycount_lo.csv");
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) {
        const TStDate a = FromIso(r[0]), b = FromIso(r[1]);
        EXPECT_EQ(dm.DayCount(a, b, 2), std::stoi(r[2])) << r[0] << " " << r[1];
        const bool betweenFebruaryEnds = dm.IsFebruaryEnd(a) && dm.IsFebruaryEnd(b);
        EXPECT_EQ(dm.DayCount(a, b, 1), std::stoi(r[betweenFebruaryEnds ? 7 : 3])) << r[0] << " " << r[1];
    }
}

TEST(DayCount, BasisMapsToItsMethod)
{
    TcalcDateMath dm;
    const TStDate a = D(2026, 2, 28), b = D(2026, 3, 31); // 31 actual days; NASD 30, European 32, Old European 30
    EXPECT_EQ(dm.BasisDayCount(a, b, 0), 30);
    EXPECT_EQ(dm.BasisDayCount(a, b, 1), 31);
    EXPECT_EQ(dm.BasisDayCount(a, b, 2), 31);
    EXPECT_EQ(dm.BasisDayCount(a, b, 3), 31);
    EXPECT_EQ(dm.BasisDayCount(a, b, 4), 32);
    EXPECT_EQ(dm.BasisDayCount(a, b, 5), 30);
    EXPECT_EQ(dm.BasisDayCount(a, b, 9), 31); // unknown basis: actual days
}

TEST(DayCount, RefusesBadInput)
{
    TcalcDateMath dm;
    EXPECT_THROW(dm.DayCount(BadDate, D(2027, 1, 1), 1), std::invalid_argument);
    EXPECT_THROW(dm.DayCount(D(2027, 1, 1), MaxDate + 1, 0), std::invalid_argument);
    EXPECT_THROW(dm.DayCount(D(2027, 1, 1), D(2027, 2, 1), 4), std::invalid_argument);
}

// ---------------------------------------------------------- year fractions

// LibreOffice Calc's YEARFRAC: basis 2 actual/360 is Act/360 here (bond basis
// 1), basis 3 actual/365 is Act/365 (2), basis 4 European 30/360 is bond
// basis 4.
TEST(YearFraction, AgreesWithCalcYearFrac)
{
    TcalcDateMath dm;
    for (const auto& r : ReadCsv("daycount_lo.csv")) {
        const TStDate a = FromIso(r[0]), b = FromIso(r[1]);
        EXPECT_NEAR(double(dm.YearFraction(a, b, a, b, 9, 1)), std::stod(r[4]), 1e-12) << r[0] << " " << r[1];
        EXPECT_NEAR(double(dm.YearFraction(a, b, a, b, 9, 2)), std::stod(r[5]), 1e-12) << r[0] << " " << r[1];
        EXPECT_NEAR(double(dm.YearFraction(a, b, a, b, 9, 4)), std::stod(r[6]), 1e-12) << r[0] << " " << r[1];
    }
}

// Hand: 28 Feb 2026 to 31 Mar 2026 counts 33 (NASD) and 30 (Old European)
// thirty-day days over a 360-day year.
TEST(YearFraction, ThirtyDayBases)
{
    TcalcDateMath dm;
    const TStDate a = D(2026, 2, 28), b = D(2026, 3, 31);
    EXPECT_DOUBLE_EQ(double(dm.YearFraction(a, b, a, b, 9, 0)), 30.0 / 360.0);
    EXPECT_DOUBLE_EQ(double(dm.YearFraction(a, b, a, b, 9, 5)), 30.0 / 360.0);
}

// Act/Act: actual days over (coupon period x coupons a year). In Calc the
// same fraction is COUPDAYBS / (COUPDAYS x frequency) on basis 1, for the
// fraction of the coupon period from the previous coupon to settlement.
TEST(YearFraction, ActualActualAgreesWithCalcCouponDays)
{
    TcalcDateMath dm;
    for (const auto& r : ReadCsv("coupon_lo.csv")) {
        const TStDate settle = FromIso(r[0]), maturity = FromIso(r[1]);
        const int perYear = std::stoi(r[2]);
        const uint8_t f = FrequencyCode(perYear);
        const double expected = std::stod(r[6]) / (std::stod(r[7]) * perYear);
        const TStDate previous = dm.PreviousCouponDate(settle, maturity, f);
        EXPECT_NEAR(double(dm.YearFraction(previous, settle, settle, maturity, f, 3)), expected, 1e-15)
            << r[0] << " " << r[1] << " " << perYear;
    }
}

TEST(YearFraction, ActualActualNeedsACouponFrequency)
{
    TcalcDateMath dm;
    const TStDate a = D(2027, 1, 1), b = D(2027, 6, 1);
    EXPECT_THROW(dm.YearFraction(a, b, a, b, 0, 3), std::invalid_argument);
    EXPECT_THROW(dm.YearFraction(a, b, a, b, 4, 3), std::invalid_argument);
    // Other bases ignore the frequency.
    EXPECT_DOUBLE_EQ(double(dm.YearFraction(a, b, a, b, 0, 2)), 151.0 / 365.0);
}

// ------------------------------------------------------------ coupon dates

// LibreOffice Calc's COUPPCD, COUPNCD and COUPNUM over a grid of settlements
// and maturities (month ends, 29 February, settlement on a coupon date) for
// 1, 2 and 4 coupons a year; fixture from make_lo_fixture.py.
TEST(CouponDates, AgreeWithCalc)
{
    TcalcDateMath dm;
    const auto rows = ReadCsv("coupon_lo.csv");
    ASSERT_GT(rows.size(), 100u);
    for (const auto& r : rows) {
        const TStDate settle = FromIso(r[0]), maturity = FromIso(r[1]);
        const uint8_t f = FrequencyCode(std::stoi(r[2]));
        const std::string where = r[0] + " " + r[1] + " x" + r[2];
        EXPECT_EQ(Iso(dm.PreviousCouponDate(settle, maturity, f)), r[3]) << where;
        EXPECT_EQ(Iso(dm.NextCouponDate(settle, maturity, f)), r[4]) << where;
        EXPECT_EQ(dm.CouponCount(settle, maturity, f), std::stoi(r[5])) << where;
    }
}

// Monthly and bimonthly coupons, which Calc's functions do not take, counted
// on the calendar by hand.
struct CouponCase { TStDate settle, maturity; uint8_t f; TStDate previous, next; int32_t count; const char* why; };
class CouponHandTest : public ::testing::TestWithParam<CouponCase> {};
TEST_P(CouponHandTest, CountsBackFromMaturity)
{
    const auto& c = GetParam();
    TcalcDateMath dm;
    EXPECT_EQ(Iso(dm.PreviousCouponDate(c.settle, c.maturity, c.f)), Iso(c.previous)) << c.why;
    EXPECT_EQ(Iso(dm.NextCouponDate(c.settle, c.maturity, c.f)), Iso(c.next)) << c.why;
    EXPECT_EQ(dm.CouponCount(c.settle, c.maturity, c.f), c.count) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, CouponHandTest,
    ::testing::Values(
        CouponCase{D(2026, 12, 14), D(2027, 8, 31), 6, D(2026, 11, 30), D(2026, 12, 31), 9,
                   "monthly month ends 31 Dec .. 31 Aug: 9 coupons"},
        CouponCase{D(2027, 2, 28), D(2027, 8, 31), 6, D(2027, 2, 28), D(2027, 3, 31), 6,
                   "settlement on the February coupon: Mar .. Aug"},
        CouponCase{D(2026, 12, 14), D(2027, 7, 15), 7, D(2026, 11, 15), D(2027, 1, 15), 4,
                   "bimonthly: 15 Jan, Mar, May, Jul"},
        CouponCase{D(2027, 7, 14), D(2027, 7, 15), 10, D(2026, 7, 15), D(2027, 7, 15), 1,
                   "a day before maturity"},
        CouponCase{D(2027, 7, 15), D(2027, 7, 15), 9, D(2027, 7, 15), D(2028, 1, 15), 0,
                   "settlement on maturity: no coupons left"}));

TEST(CouponDates, RefuseAFrequencyOutsideTheCouponTable)
{
    TcalcDateMath dm;
    const TStDate s = D(2027, 1, 1), m = D(2030, 1, 1);
    for (const uint8_t f : {0, 1, 4, 5, 11, 255}) {
        EXPECT_THROW(dm.CouponCount(s, m, f), std::invalid_argument) << int(f);
        EXPECT_THROW(dm.PreviousCouponDate(s, m, f), std::invalid_argument) << int(f);
        EXPECT_THROW(dm.NextCouponDate(s, m, f), std::invalid_argument) << int(f);
    }
    EXPECT_THROW(dm.CouponCount(BadDate, m, 9), std::invalid_argument);
}

// A 30-year monthly bond settled near issue: 360 coupons counted on the
// calendar (1 Feb 2027 .. 1 Jan 2057 monthly).
TEST(CouponDates, LongBond)
{
    TcalcDateMath dm;
    EXPECT_EQ(dm.CouponCount(D(2027, 1, 1), D(2057, 1, 1), 6), 360);
    EXPECT_EQ(dm.PreviousCouponDate(D(2027, 1, 2), D(2057, 1, 1), 6), D(2027, 1, 1));
}

// ------------------------------------------------------- month operations

TEST(MonthOperations, OnTheCalendar)
{
    TcalcDateMath dm;
    EXPECT_EQ(dm.LastDayOfMonth(D(2028, 2, 14)), D(2028, 2, 29));
    EXPECT_EQ(dm.LastDayOfMonth(D(2027, 2, 14)), D(2027, 2, 28));
    EXPECT_EQ(dm.FirstOfMonth(D(2027, 2, 14)), D(2027, 2, 1));
    EXPECT_EQ(dm.FirstOfNextMonth(D(2026, 12, 14)), D(2027, 1, 1));
    EXPECT_EQ(dm.FirstOfPreviousMonth(D(2027, 1, 14)), D(2026, 12, 1));
    EXPECT_TRUE(dm.IsMonthEnd(D(2028, 2, 29)));
    EXPECT_FALSE(dm.IsMonthEnd(D(2028, 2, 28)));
    EXPECT_TRUE(dm.IsMonthEnd(D(2027, 2, 28)));
    EXPECT_TRUE(dm.IsMonthEnd(D(2027, 4, 30)));
    EXPECT_FALSE(dm.IsMonthEnd(BadDate));
    EXPECT_TRUE(dm.IsFebruaryEnd(D(2027, 2, 28)));
    EXPECT_TRUE(dm.IsFebruaryEnd(D(2028, 2, 29)));
    EXPECT_FALSE(dm.IsFebruaryEnd(D(2028, 2, 28)));
    EXPECT_FALSE(dm.IsFebruaryEnd(D(2027, 3, 31)));
    EXPECT_EQ(dm.LastDayOfMonth(BadDate), BadDate);
    EXPECT_EQ(dm.FirstOfNextMonth(MaxDate), BadDate);
}

TEST(AddYears, KeepsDayAndMonth)
{
    TcalcDateMath dm;
    // 29 February into a common year lands on 28 February.
    EXPECT_EQ(dm.AddYears(D(2028, 2, 29), 1), D(2029, 2, 28));
    EXPECT_EQ(dm.AddYears(D(2028, 2, 29), 4), D(2032, 2, 29));
    EXPECT_EQ(dm.AddYears(D(2027, 6, 15), -3), D(2024, 6, 15));
    EXPECT_EQ(dm.AddYears(D(2078, 1, 1), 1), D(2079, 1, 1));
    EXPECT_EQ(dm.AddYears(D(3999, 1, 1), 1), BadDate);
}

// 14 December 2026 is a Monday (calendar); Wednesday is the longest name.
TEST(WeekdayName, EnglishNames)
{
    TcalcDateMath dm;
    EXPECT_EQ(dm.WeekdayName(D(2026, 12, 14)), "Monday");
    EXPECT_EQ(dm.WeekdayName(D(2026, 12, 16)), "Wednesday");
    EXPECT_EQ(dm.WeekdayName(D(2026, 12, 20)), "Sunday");
    EXPECT_EQ(dm.WeekdayName(BadDate), "Bad Date");
    EXPECT_EQ(dm.WeekdayName(MaxDate + 1), "Bad Date");
}

// ---------------------------------------------------------- payment dates

// Steps counted on the calendar. Month steps keep the series' day
// (DayOfMonth): a shorter month gets its last day, and the month after is
// back on the day; a date off the series keeps its own day.
struct StepCase { uint8_t f; int day; TStDate from; TStDate expected; const char* why; };
class NextPaymentTest : public ::testing::TestWithParam<StepCase> {};
TEST_P(NextPaymentTest, StepsOnePeriod)
{
    const auto& c = GetParam();
    TcalcDateMath dm;
    dm.DayOfMonth = c.day;
    EXPECT_EQ(Iso(dm.NextPaymentDate(c.f, c.from, 0, 0)), Iso(c.expected)) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, NextPaymentTest,
    ::testing::Values(StepCase{1, 1, D(2027, 12, 31), D(2028, 1, 1), "daily"},
                      StepCase{2, 1, D(2027, 12, 28), D(2028, 1, 4), "weekly over the year end"},
                      StepCase{3, 1, D(2028, 2, 20), D(2028, 3, 5), "biweekly over 29 Feb"},
                      StepCase{4, 1, D(2027, 3, 14), D(2027, 3, 15), "twice monthly, rule 0"},
                      StepCase{5, 1, D(2027, 2, 1), D(2027, 3, 1), "every 4 weeks: 28 days in Feb 2027"},
                      StepCase{6, 31, D(2027, 1, 31), D(2027, 2, 28), "monthly on the 31st: February's last day"},
                      StepCase{6, 31, D(2027, 2, 28), D(2027, 3, 31), "and back on the 31st"},
                      StepCase{6, 30, D(2027, 2, 28), D(2027, 3, 30), "on the 30th after February"},
                      StepCase{6, 29, D(2027, 2, 28), D(2027, 3, 29), "on the 29th after a common February"},
                      StepCase{6, 28, D(2027, 2, 28), D(2027, 3, 28), "on the 28th 28 February is no month end"},
                      StepCase{6, 15, D(2027, 1, 31), D(2027, 2, 28), "a date off the series keeps its own day"},
                      StepCase{7, 31, D(2027, 12, 31), D(2028, 2, 29), "bimonthly: leap February"},
                      StepCase{7, 31, D(2028, 2, 29), D(2028, 4, 30), "bimonthly: April's last day"},
                      StepCase{8, 31, D(2027, 8, 31), D(2027, 11, 30), "quarterly: November's last day"},
                      StepCase{9, 31, D(2027, 8, 31), D(2028, 2, 29), "semiannually: 29 Feb 2028"},
                      StepCase{10, 29, D(2028, 2, 29), D(2029, 2, 28), "annually from 29 Feb: 28 Feb 2029"},
                      StepCase{10, 29, D(2031, 2, 28), D(2032, 2, 29), "and 29 Feb again in a leap year"},
                      StepCase{0, 1, D(2027, 1, 1), D(2027, 1, 2), "unknown code steps a day"},
                      StepCase{6, 15, D(2078, 12, 15), D(2079, 1, 15), "over 1 January 2079"}));

// Series across February in common and leap years, step after step: the
// day is never lost to a short month.
struct SeriesCase {
    const char* name;
    uint8_t f;
    std::vector<TStDate> dates; // the first date, then each step
};
class MonthSeries : public ::testing::TestWithParam<SeriesCase> {};
TEST_P(MonthSeries, KeepTheirDay)
{
    const auto& c = GetParam();
    TcalcDateMath dm;
    int d, m, y;
    StDateToDMY(c.dates.front(), d, m, y);
    dm.DayOfMonth = d;
    for (size_t k = 1; k < c.dates.size(); ++k)
        EXPECT_EQ(Iso(dm.NextPaymentDate(c.f, c.dates[k - 1], 0, 0)), Iso(c.dates[k])) << "step " << k;
    // One period back from each date gives the one before it.
    for (size_t k = c.dates.size() - 1; k > 0; --k) {
        EXPECT_EQ(Iso(dm.PreviousPaymentDate(c.f, c.dates[k], 0, 0)), Iso(c.dates[k - 1])) << "back from " << k;
        EXPECT_EQ(Iso(dm.SeriesDateBefore(c.f, c.dates[k], 0, 0)), Iso(c.dates[k - 1])) << "back from " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, MonthSeries,
    ::testing::Values(
        SeriesCase{"the31stCommonYear", 6,
                   {D(2025, 1, 31), D(2025, 2, 28), D(2025, 3, 31), D(2025, 4, 30), D(2025, 5, 31)}},
        SeriesCase{"the31stLeapYear", 6, {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)}},
        SeriesCase{"the29thCommonYear", 6, {D(2025, 1, 29), D(2025, 2, 28), D(2025, 3, 29), D(2025, 4, 29)}},
        SeriesCase{"the29thLeapYear", 6, {D(2024, 1, 29), D(2024, 2, 29), D(2024, 3, 29)}},
        SeriesCase{"the30thCommonYear", 6, {D(2025, 1, 30), D(2025, 2, 28), D(2025, 3, 30), D(2025, 4, 30)}},
        SeriesCase{"the30thLeapYear", 6, {D(2024, 1, 30), D(2024, 2, 29), D(2024, 3, 30)}},
        SeriesCase{"quarterlyOnThe31st", 8,
                   {D(2025, 8, 31), D(2025, 11, 30), D(2026, 2, 28), D(2026, 5, 31), D(2026, 8, 31)}},
        SeriesCase{"semiannualOnThe30th", 9, {D(2027, 8, 30), D(2028, 2, 29), D(2028, 8, 30), D(2029, 2, 28)}},
        SeriesCase{"annualFrom29February", 10,
                   {D(2024, 2, 29), D(2025, 2, 28), D(2026, 2, 28), D(2027, 2, 28), D(2028, 2, 29)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Monthly with weekend adjustment "Closest Day" and payments on the 1st:
// Saturday 1 June 2024 is paid on Friday 31 May; the next step still starts
// from 1 June and gives Monday 1 July, then Thursday 1 August.
TEST(NextPaymentDate, WeekendAdjustedMonthlyKeepsTheDay)
{
    TcalcDateMath dm;
    dm.DayOfMonth = 1;
    EXPECT_EQ(Iso(dm.NextPaymentDate(6, D(2024, 5, 1), 0, 1)), Iso(D(2024, 5, 31)));
    EXPECT_EQ(dm.LastMonth, 6);
    EXPECT_EQ(Iso(dm.NextPaymentDate(6, D(2024, 5, 31), 0, 1)), Iso(D(2024, 7, 1)));
    EXPECT_EQ(Iso(dm.NextPaymentDate(6, D(2024, 7, 1), 0, 1)), Iso(D(2024, 8, 1)));
    EXPECT_EQ(dm.LastMonth, 8);
}

// The remembered values also hold when a fresh instance is handed a date
// that the adjustment moved back: Friday 31 May 2024 with payments on the
// 1st is read as Saturday 1 June.
TEST(NextPaymentDate, RebuildsTheDayOnAFreshInstance)
{
    TcalcDateMath dm;
    dm.DayOfMonth = 1;
    dm.LastMonth = 6;
    EXPECT_EQ(Iso(dm.NextPaymentDate(6, D(2024, 5, 31), 0, 1)), Iso(D(2024, 7, 1)));
    // Force Monday: Sunday 15 March 2026 was paid Monday the 16th.
    TcalcDateMath fm;
    fm.DayOfMonth = 15;
    EXPECT_EQ(Iso(fm.NextPaymentDate(6, D(2026, 3, 16), 0, 3)), Iso(D(2026, 4, 15)));
}

// The first step of a schedule moves one period, whatever LastMonth holds
// from construction: 15 January 2027 -> 15 February 2027 (a Monday).
TEST(NextPaymentDate, FirstStepOfAScheduleIsOnePeriod)
{
    TcalcDateMath dm;
    dm.DayOfMonth = 15;
    EXPECT_EQ(Iso(dm.NextPaymentDate(6, D(2027, 1, 15), 0, 1)), Iso(D(2027, 2, 15)));
}

// With weekend adjustment every payment is the adjusted form of the date the
// same schedule has without it, for every payment day and mode, across
// leap years and the 2079 limit: no month is skipped or paid twice.
TEST(NextPaymentDate, WeekendAdjustmentOnlyMovesThePlainSchedule)
{
    for (const int day : {1, 2, 15, 28, 29, 30, 31})
        for (const uint8_t f : {6, 7, 8, 9, 10})
            for (uint8_t mode = 1; mode <= 3; ++mode) {
                TcalcDateMath plain, adjusted;
                plain.DayOfMonth = day;
                adjusted.DayOfMonth = day;
                TStDate p = D(2026, 1, day), a = p;
                for (int k = 0; k < 80; ++k) {
                    p = plain.NextPaymentDate(f, p, 0, 0);
                    a = adjusted.NextPaymentDate(f, a, 0, mode);
                    ASSERT_EQ(Iso(a), Iso(plain.WeekendAdjust(p, mode)))
                        << "day " << day << " frequency " << int(f) << " mode " << int(mode) << " step " << k;
                }
            }
}

// Previous payment: one period back (a month back keeps the date's day, or
// takes a shorter month's last day), then the weekend rule.
struct PrevCase { uint8_t f; TStDate from; uint8_t mode; TStDate expected; const char* why; };
class PreviousPaymentTest : public ::testing::TestWithParam<PrevCase> {};
TEST_P(PreviousPaymentTest, StepsOnePeriodBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(Iso(TcalcDateMath().PreviousPaymentDate(c.f, c.from, 0, c.mode)), Iso(c.expected)) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, PreviousPaymentTest,
    ::testing::Values(PrevCase{1, D(2027, 3, 15), 0, D(2027, 3, 15), "daily: unchanged"},
                      PrevCase{2, D(2027, 1, 3), 0, D(2026, 12, 27), "weekly"},
                      PrevCase{3, D(2027, 3, 10), 0, D(2027, 2, 24), "biweekly"},
                      PrevCase{4, D(2027, 3, 15), 0, D(2027, 3, 1), "twice monthly, rule 0"},
                      PrevCase{5, D(2028, 3, 1), 0, D(2028, 2, 2), "every 4 weeks over 29 Feb"},
                      PrevCase{6, D(2027, 3, 15), 0, D(2027, 2, 15), "monthly"},
                      PrevCase{6, D(2027, 3, 31), 0, D(2027, 2, 28), "monthly back from 31 Mar: 28 Feb"},
                      PrevCase{8, D(2027, 1, 15), 0, D(2026, 10, 15), "quarterly over the year end"},
                      PrevCase{10, D(2028, 2, 29), 0, D(2027, 2, 28), "annually from 29 Feb: 28 Feb 2027"},
                      PrevCase{6, D(2027, 4, 7), 1, D(2027, 3, 8), "Sunday 7 Mar -> Monday"},
                      PrevCase{6, D(2027, 4, 7), 2, D(2027, 3, 5), "Sunday 7 Mar forced to Friday"},
                      PrevCase{2, D(2027, 3, 13), 3, D(2027, 3, 8), "Saturday 6 Mar forced to Monday"}));

// Month-end stepping lands on the last day of the month reached.
struct MonthEndCase { uint8_t f; TStDate from; uint8_t mode; TStDate expected; const char* why; };
class NextMonthEndTest : public ::testing::TestWithParam<MonthEndCase> {};
TEST_P(NextMonthEndTest, LandsOnMonthEnds)
{
    const auto& c = GetParam();
    EXPECT_EQ(Iso(TcalcDateMath().NextMonthEndDate(c.f, c.from, 2, c.mode)), Iso(c.expected)) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, NextMonthEndTest,
    ::testing::Values(MonthEndCase{6, D(2027, 1, 31), 0, D(2027, 2, 28), "31 Jan -> 28 Feb"},
                      MonthEndCase{6, D(2027, 2, 28), 0, D(2027, 3, 31), "28 Feb -> 31 Mar"},
                      MonthEndCase{6, D(2028, 1, 31), 0, D(2028, 2, 29), "leap February"},
                      MonthEndCase{8, D(2026, 6, 30), 0, D(2026, 9, 30), "quarterly"},
                      MonthEndCase{10, D(2027, 2, 28), 0, D(2028, 2, 29), "annually into a leap year"},
                      MonthEndCase{1, D(2027, 2, 14), 0, D(2027, 2, 14), "daily: unchanged"},
                      MonthEndCase{2, D(2027, 2, 14), 0, D(2027, 2, 21), "weekly"},
                      MonthEndCase{4, D(2027, 1, 31), 0, D(2027, 2, 15), "twice monthly, 15th & last day"},
                      // 30 April 2027 is a Friday, 31 July 2027 a Saturday.
                      MonthEndCase{6, D(2027, 3, 31), 1, D(2027, 4, 30), "weekday month end kept"},
                      MonthEndCase{6, D(2027, 6, 30), 1, D(2027, 7, 30), "Saturday 31 Jul -> Friday"},
                      // Sunday 31 May 2026 was paid Monday 1 June; June's end
                      // (Tuesday 30 June) follows, not July's.
                      MonthEndCase{6, D(2026, 6, 1), 1, D(2026, 6, 30), "moved month end read back"}));

// ------------------------------------------------------ twice-monthly rules

namespace {
// The payment days of a rule in one month, from the standard calendar.
std::vector<TStDate> RuleDays(int rule, chr::year y, chr::month m)
{
    const chr::year_month ym{y, m};
    if (rule <= 1)
        return {FromChrono(ym / 1), FromChrono(ym / chr::day(rule == 0 ? 15 : 16))};
    if (rule == 2)
        return {FromChrono(ym / 15), FromChrono(chr::year_month_day{ym / chr::last})};
    const chr::weekday w{static_cast<unsigned>(1 + (rule - 3) % 5)};
    const unsigned n = rule <= 7 ? 1 : 2;
    return {FromChrono(chr::year_month_day{ym / w[n]}), FromChrono(chr::year_month_day{ym / w[n + 2]})};
}

std::vector<TStDate> RuleSchedule(int rule)
{
    std::vector<TStDate> all;
    for (int y = 2026; y <= 2028; ++y)
        for (unsigned m = 1; m <= 12; ++m)
            for (TStDate d : RuleDays(rule, chr::year{y}, chr::month{m}))
                all.push_back(d);
    return all;
}
} // namespace

// The rules' own examples, read off the calendar: March 2027 starts on a
// Monday, so its 1st and 3rd Mondays are the 1st and 15th, April's first is
// the 5th; Sunday 15 March 2026 forced to Friday is paid on the 13th.
struct TwiceCase { bool forward; TStDate from; uint8_t rule, mode; TStDate expected; const char* why; };
class TwiceMonthlyTest : public ::testing::TestWithParam<TwiceCase> {};
TEST_P(TwiceMonthlyTest, FindsThePaymentDay)
{
    const auto& c = GetParam();
    EXPECT_EQ(Iso(TcalcDateMath().TwiceMonthlyStep(c.forward, c.from, c.rule, c.mode)), Iso(c.expected)) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Rules, TwiceMonthlyTest,
    ::testing::Values(
        TwiceCase{true, D(2027, 3, 14), 0, 0, D(2027, 3, 15), "14 Mar -> 15th"},
        TwiceCase{true, D(2027, 3, 15), 0, 0, D(2027, 4, 1), "15 Mar -> 1 Apr"},
        TwiceCase{true, D(2026, 3, 13), 0, 2, D(2026, 4, 1), "Friday 13th read as Sunday 15th"},
        TwiceCase{true, D(2026, 3, 13), 0, 0, D(2026, 3, 15), "without adjustment the 13th is the 13th"},
        TwiceCase{true, D(2027, 3, 15), 1, 0, D(2027, 3, 16), "rule 1: 15th -> 16th"},
        TwiceCase{true, D(2027, 3, 16), 1, 0, D(2027, 4, 1), "rule 1: 16th -> 1st"},
        TwiceCase{true, D(2027, 2, 28), 2, 0, D(2027, 3, 15), "month end -> 15th of the next"},
        TwiceCase{true, D(2027, 2, 15), 2, 0, D(2027, 2, 28), "15th -> month end"},
        TwiceCase{true, D(2027, 2, 3), 2, 0, D(2027, 2, 15), "3rd -> 15th"},
        TwiceCase{false, D(2027, 3, 15), 2, 0, D(2027, 2, 28), "back from 15th: February's end"},
        TwiceCase{false, D(2027, 3, 31), 2, 0, D(2027, 3, 15), "back from month end: 15th"},
        TwiceCase{true, D(2027, 3, 1), 3, 0, D(2027, 3, 15), "first Monday -> third Monday"},
        TwiceCase{true, D(2027, 3, 15), 3, 0, D(2027, 4, 5), "third Monday -> first Monday of April"},
        TwiceCase{true, D(2027, 3, 16), 3, 0, D(2027, 4, 5), "after the third Monday, still in days 15-21"},
        TwiceCase{true, D(2027, 3, 8), 8, 0, D(2027, 3, 22), "second Monday -> fourth Monday"},
        TwiceCase{false, D(2027, 4, 5), 3, 0, D(2027, 3, 15), "back: first Monday -> third of March"},
        TwiceCase{false, D(2027, 3, 22), 8, 0, D(2027, 3, 8), "back: fourth Monday -> second"},
        TwiceCase{true, D(2027, 3, 14), 13, 0, D(2027, 3, 14), "unknown rule: unchanged"}));

// Every rule, started on its first payment day of 2026, reproduces the
// calendar's payment days of 2026-2028 forwards and backwards.
TEST(TwiceMonthlyStep, WalksEveryRuleAcrossThreeYears)
{
    TcalcDateMath dm;
    for (int rule = 0; rule <= 12; ++rule) {
        const auto days = RuleSchedule(rule);
        for (size_t k = 0; k + 1 < days.size(); ++k) {
            ASSERT_EQ(Iso(dm.NextPaymentDate(4, days[k], uint8_t(rule), 0)), Iso(days[k + 1]))
                << "rule " << rule;
            ASSERT_EQ(Iso(dm.PreviousPaymentDate(4, days[k + 1], uint8_t(rule), 0)), Iso(days[k]))
                << "rule " << rule;
        }
    }
}

// With weekend adjustment a payment day moved to Friday or Monday is still
// read as its own day: stepping from the moved date gives the next payment
// day, and stepping back gives the one before.
TEST(TwiceMonthlyStep, WeekendMovedDatesStayOnTheSchedule)
{
    TcalcDateMath dm;
    for (int rule = 0; rule <= 12; ++rule)
        for (uint8_t mode = 1; mode <= 3; ++mode) {
            const auto days = RuleSchedule(rule);
            for (size_t k = 0; k + 1 < days.size(); ++k) {
                ASSERT_EQ(Iso(dm.TwiceMonthlyStep(true, dm.WeekendAdjust(days[k], mode), uint8_t(rule), mode)),
                          Iso(days[k + 1]))
                    << "rule " << rule << " mode " << int(mode) << " from " << Iso(days[k]);
                ASSERT_EQ(
                    Iso(dm.TwiceMonthlyStep(false, dm.WeekendAdjust(days[k + 1], mode), uint8_t(rule), mode)),
                    Iso(days[k]))
                    << "rule " << rule << " mode " << int(mode) << " from " << Iso(days[k + 1]);
                // The series' date before a moved payment is the payment day
                // itself, never moved.
                ASSERT_EQ(Iso(dm.SeriesDateBefore(4, dm.WeekendAdjust(days[k + 1], mode), uint8_t(rule), mode)),
                          Iso(days[k]))
                    << "rule " << rule << " mode " << int(mode) << " from " << Iso(days[k + 1]);
            }
        }
}

// Twice-monthly payments move off weekends as monthly ones do: stepping with
// weekend adjustment gives, for every rule and mode, the calendar's payment
// days moved by the adjustment, none skipped or paid twice (before, only a
// month-end series under the month-end rule was moved, so a payment stayed on
// a Saturday or Sunday).
TEST(NextPaymentDate, TwiceMonthlyPaymentsMoveOffWeekends)
{
    for (int rule = 0; rule <= 12; ++rule)
        for (uint8_t mode = 1; mode <= 3; ++mode) {
            const auto days = RuleSchedule(rule);
            TcalcDateMath dm;
            TStDate date = days.front();
            for (size_t k = 1; k < days.size(); ++k) {
                date = dm.NextPaymentDate(4, date, uint8_t(rule), mode);
                ASSERT_EQ(Iso(date), Iso(dm.WeekendAdjust(days[k], mode)))
                    << "rule " << rule << " mode " << int(mode) << " payment " << k;
            }
        }
}

// 15th and last day from Friday 15 June 2001, "closest day": Saturday 30 June
// is paid on Friday the 29th, Sunday 15 July on Monday the 16th, Saturday 15
// September on Friday the 14th and Sunday 30 September on Monday 1 October
// (weekdays from the calendar).
TEST(NextPaymentDate, FifteenthAndLastDayClosestWeekday)
{
    TcalcDateMath dm;
    const TStDate expected[] = {D(2001, 6, 29), D(2001, 7, 16), D(2001, 7, 31), D(2001, 8, 15),
                                D(2001, 8, 31), D(2001, 9, 14), D(2001, 10, 1), D(2001, 10, 15)};
    TStDate date = D(2001, 6, 15);
    for (const TStDate e : expected) {
        date = dm.NextPaymentDate(4, date, 2, 1);
        EXPECT_EQ(Iso(date), Iso(e));
    }
}

// The series' own date one period before a date of the series: back by the
// rules the payments step forward by, on the series' day (31: month ends),
// never by day overflow and never moved off a weekend.
struct SeriesBackCase {
    uint8_t f;
    int day; // DayOfMonth
    TStDate from;
    uint8_t rule, mode;
    TStDate expected;
    const char* why;
};
class SeriesBackTest : public ::testing::TestWithParam<SeriesBackCase> {};
TEST_P(SeriesBackTest, StepsBackOnTheSeries)
{
    const auto& c = GetParam();
    TcalcDateMath dm;
    dm.DayOfMonth = c.day;
    EXPECT_EQ(Iso(dm.SeriesDateBefore(c.f, c.from, c.rule, c.mode)), Iso(c.expected)) << c.why;
}
INSTANTIATE_TEST_SUITE_P(
    Calendar, SeriesBackTest,
    ::testing::Values(
        SeriesBackCase{1, 1, D(2027, 3, 1), 0, 0, D(2027, 2, 28), "daily: the day before"},
        SeriesBackCase{2, 1, D(2027, 1, 3), 0, 1, D(2026, 12, 27), "weekly, not moved"},
        SeriesBackCase{3, 1, D(2027, 3, 10), 0, 0, D(2027, 2, 24), "biweekly"},
        SeriesBackCase{5, 1, D(2028, 3, 1), 0, 0, D(2028, 2, 2), "every 4 weeks over 29 Feb"},
        SeriesBackCase{6, 31, D(2032, 11, 30), 0, 0, D(2032, 10, 31), "month ends: 31 Oct"},
        SeriesBackCase{6, 30, D(2032, 11, 30), 0, 0, D(2032, 10, 30), "on the 30th: 30 Oct"},
        SeriesBackCase{6, 31, D(2027, 3, 31), 0, 0, D(2027, 2, 28), "month ends: February's end"},
        SeriesBackCase{6, 29, D(2012, 3, 29), 0, 0, D(2012, 2, 29), "on the 29th: 29 Feb 2012"},
        SeriesBackCase{6, 29, D(2013, 3, 29), 0, 0, D(2013, 2, 28), "on the 29th: 28 Feb 2013"},
        SeriesBackCase{7, 29, D(2040, 2, 29), 0, 0, D(2039, 12, 29), "bimonthly on the 29th"},
        SeriesBackCase{7, 31, D(2035, 5, 31), 0, 3, D(2035, 3, 31), "Saturday 31 Mar 2035 not moved"},
        SeriesBackCase{9, 31, D(1998, 12, 31), 0, 0, D(1998, 6, 30), "semiannual month ends: 30 Jun"},
        SeriesBackCase{10, 31, D(2029, 2, 28), 0, 0, D(2028, 2, 29), "annual month ends: 29 Feb 2028"},
        SeriesBackCase{10, 28, D(2029, 2, 28), 0, 0, D(2028, 2, 28), "annual on the 28th"},
        SeriesBackCase{4, 1, D(2024, 7, 31), 2, 0, D(2024, 7, 15), "15th & last: the 15th"},
        SeriesBackCase{4, 1, D(2025, 4, 1), 0, 0, D(2025, 3, 15), "1st & 15th: the 15th before"},
        SeriesBackCase{4, 1, D(2025, 4, 1), 1, 0, D(2025, 3, 16), "1st & 16th: the 16th before"},
        SeriesBackCase{4, 1, D(2011, 1, 31), 2, 1, D(2011, 1, 15), "Saturday 15 Jan 2011 not moved"},
        SeriesBackCase{4, 1, D(2025, 3, 14), 0, 1, D(2025, 3, 1), "Friday 14th read as Saturday 15th"}));

// A start that is not a payment day (a first payment date typed by the
// user) goes to the rule's next payment day after it, or the last before it.
TEST(TwiceMonthlyStep, AnyDateFindsTheNearestPaymentDays)
{
    TcalcDateMath dm;
    for (int rule = 0; rule <= 12; ++rule) {
        const auto days = RuleSchedule(rule);
        for (TStDate day = D(2026, 2, 1); day <= D(2028, 11, 30); ++day) {
            TStDate after = BadDate, before = BadDate;
            for (TStDate p : days) {
                if (p > day && after == BadDate)
                    after = p;
                if (p < day)
                    before = p;
            }
            ASSERT_EQ(Iso(dm.TwiceMonthlyStep(true, day, uint8_t(rule), 0)), Iso(after))
                << "rule " << rule << " from " << Iso(day);
            ASSERT_EQ(Iso(dm.TwiceMonthlyStep(false, day, uint8_t(rule), 0)), Iso(before))
                << "rule " << rule << " from " << Iso(day);
        }
    }
}

// -------------------------------------------------- periods and odd days

// Worked by hand on the calendar. The whole periods end on the series' dates
// counted back from End that stay on or after Start; the odd days are the
// calendar days from Start to the first of them (to End when there is none);
// the odd part is a fraction of a period: days over 7, 14, 28 or 15 (a half
// month), and for k-month periods its full months at 30 days plus its days,
// over 30k. DaysToLastPeriod: Start to the series' date one period before End.
// `seriesDay` is the day the series keeps (0: a fresh instance, End's own
// day); `rule` the twice-monthly rule of the five-argument form (-1: the
// three-argument form, half months on End's own day).
struct PeriodsCase {
    TStDate start, end;
    uint8_t f;
    double periods;
    int32_t odd, whole, total, toLast;
    const char* working;
    int seriesDay = 0;
    int rule = -1;
    uint8_t mode = 0;
    TStDate lastStart = 0; // 0: not checked
};
class PeriodsTest : public ::testing::TestWithParam<PeriodsCase> {};
TEST_P(PeriodsTest, CountsPeriodsAndOddDays)
{
    const auto& c = GetParam();
    TcalcDateMath dm;
    if (c.seriesDay != 0)
        dm.DayOfMonth = c.seriesDay;
    const long double periods = c.rule < 0 ? dm.PeriodsAndOddDays(c.start, c.end, c.f)
                                           : dm.PeriodsAndOddDays(c.start, c.end, c.f, uint8_t(c.rule), c.mode);
    EXPECT_NEAR(double(periods), c.periods, 1e-12) << c.working;
    EXPECT_EQ(dm.OddDays, c.odd) << c.working;
    EXPECT_EQ(dm.WholePeriods, c.whole) << c.working;
    EXPECT_EQ(dm.TotalDays, c.total) << c.working;
    EXPECT_EQ(dm.DaysToLastPeriod, c.toLast) << c.working;
    if (c.lastStart != 0) {
        EXPECT_EQ(Iso(dm.LastPeriodStart), Iso(c.lastStart)) << c.working;
    }
}
INSTANTIATE_TEST_SUITE_P(
    ByFrequency, PeriodsTest,
    ::testing::Values(
        PeriodsCase{D(2027, 1, 15), D(2027, 4, 15), 6, 3.0, 0, 3, 90, 59, "3 months; 15 Mar - 15 Jan = 59"},
        PeriodsCase{D(2027, 1, 15), D(2027, 4, 25), 6, 3.0 + 10.0 / 30, 10, 3, 100, 69,
                    "3 months 10 days; 25 Mar - 15 Jan = 69"},
        PeriodsCase{D(2027, 3, 1), D(2027, 3, 20), 1, 19.0, 19, 19, 19, 0, "daily: 19 days"},
        PeriodsCase{D(2027, 3, 1), D(2027, 3, 20), 2, 19.0 / 7, 5, 2, 19, 12, "weekly: 19 = 2x7 + 5"},
        PeriodsCase{D(2027, 3, 1), D(2027, 3, 20), 3, 19.0 / 14, 5, 1, 19, 5, "biweekly: 19 = 14 + 5"},
        PeriodsCase{D(2027, 3, 1), D(2027, 4, 30), 5, 60.0 / 28, 4, 2, 60, 32, "every 4 weeks: 60 = 2x28 + 4"},
        PeriodsCase{D(2027, 1, 15), D(2027, 4, 25), 4, 6.0 + 10.0 / 15, 10, 6, 100, 85,
                    "half months on the 25th and 10th: 10 Apr, 25 Mar ... 25 Jan, 6 of them; 10 days from "
                    "15 Jan; 10 Apr - 15 Jan = 85"},
        PeriodsCase{D(2027, 1, 1), D(2027, 3, 20), 4, 5.0 + 4.0 / 15, 4, 5, 79, 63,
                    "half months on the 20th and 5th: 5 Mar ... 5 Jan, 5 of them, 4 days from 1 Jan; "
                    "5 Mar - 1 Jan = 63"},
        // Changed: half a month before 1 April is 16 March (the day 15 on in
        // the month before), not 22 days less 15.
        PeriodsCase{D(2025, 3, 10), D(2025, 4, 1), 4, 1.0 + 6.0 / 15, 6, 1, 21, 6,
                    "half months on the 1st and 16th: 16 Mar, then 1 Mar before Start; 6 days from 10 Mar"},
        // Changed: the odd days are calendar days (15 Jan - 25 Feb = 41); the
        // fraction still counts the odd part's full month at 30 days.
        PeriodsCase{D(2027, 1, 15), D(2027, 8, 25), 8, 2.0 + 40.0 / 90, 41, 2, 221, 130,
                    "quarterly on the 25th: 25 May, 25 Feb; odd part 15 Jan - 25 Feb = 1 month (25 Jan) + 10 "
                    "days -> 40/90; 25 May - 15 Jan = 130"},
        PeriodsCase{D(2025, 3, 1), D(2027, 9, 1), 10, 2.5, 184, 2, 904, 549,
                    "annually: 1 Sep 2026, 1 Sep 2025; odd part 6 months -> 180/360, 1 Mar - 1 Sep 2025 = 184 "
                    "days; 1 Sep 2026 - 1 Mar 2025 = 549"},
        PeriodsCase{D(2027, 1, 1), D(2028, 1, 1), 9, 2.0, 0, 2, 360, 181, "semiannually: 12 months; 1 Jul - 1 Jan"},
        PeriodsCase{D(2027, 1, 1), D(2027, 4, 11), 7, 1.0 + 40.0 / 60, 41, 1, 101, 41,
                    "bimonthly: 11 Feb; odd part 1 month (11 Jan) + 10 days -> 40/60, 41 days; 11 Feb - 1 Jan"},
        // Changed: 28 February is a month end only for a series on month
        // ends; on its own day the month before it is 28 January.
        PeriodsCase{D(2027, 1, 31), D(2027, 2, 28), 6, 1.0, 0, 1, 30, 0, "month-end series: 31 Jan", 31},
        PeriodsCase{D(2027, 1, 31), D(2027, 2, 28), 6, 28.0 / 30, 28, 0, 28, 0,
                    "series on the 28th: 28 Jan is before Start, 28 days"},
        // Changed: the series' date before 14 February is 14 January, a day
        // before Start: a short period of 30 days (its part is a whole one).
        PeriodsCase{D(2027, 1, 15), D(2027, 2, 14), 6, 1.0, 30, 0, 30, 0, "short: 15 Jan - 14 Feb = 30 days"},
        PeriodsCase{D(2027, 4, 25), D(2027, 1, 15), 6, -(3.0 + 10.0 / 30), -10, -3, -100, 0,
                    "End before Start: the negated count"},
        PeriodsCase{D(2027, 5, 5), D(2027, 5, 5), 6, 0.0, 0, 0, 0, 0, "equal dates"}));

// The first period of a loan, on its own payment series (the five-argument
// form; each case is a class of loans whose first period the count before
// stepped back by day overflow, "days less 15" or a weekend-moved date).
INSTANTIATE_TEST_SUITE_P(
    LoanSeries, PeriodsTest,
    ::testing::Values(
        // Month-end series: the month before 30 November is 31 October, so
        // 24 October to 30 November is a month and 7 days (day overflow gave
        // 30 October, 6 days).
        PeriodsCase{D(2032, 10, 24), D(2032, 11, 30), 6, 1.0 + 7.0 / 30, 7, 1, 37, 7,
                    "month ends: 31 Oct; 24 Oct - 31 Oct = 7", 31, 0, 0, D(2032, 10, 31)},
        PeriodsCase{D(2032, 10, 24), D(2032, 11, 30), 6, 1.0 + 6.0 / 30, 6, 1, 36, 6,
                    "on the 30th: 30 Oct; 6 days", 30, 0, 0, D(2032, 10, 30)},
        PeriodsCase{D(1998, 6, 30), D(1998, 12, 31), 9, 1.0, 0, 1, 180, 0,
                    "semiannual on the 31st: 30 Jun is the date before 31 Dec: one regular period", 31, 0, 0,
                    D(1998, 6, 30)},
        // Annual month-end series: the year before 28 February 2029 ends on
        // 29 February 2028, 35 days after 25 January; its part is 1 month
        // (31 Jan) + 6 days = 36/360.
        PeriodsCase{D(2028, 1, 25), D(2029, 2, 28), 10, 1.0 + 36.0 / 360, 35, 1, 395, 35,
                    "annual month ends: 29 Feb 2028", 31, 0, 0, D(2028, 2, 29)},
        PeriodsCase{D(2028, 1, 25), D(2029, 2, 28), 10, 1.0 + 33.0 / 360, 34, 1, 394, 34,
                    "annual on the 28th: 28 Feb 2028, 34 days; 1 month (28 Jan) + 3", 28, 0, 0, D(2028, 2, 28)},
        // A first period with no whole period in it is measured back from
        // End on End's own day, 30 days a month. 1 July to 30 September 2027
        // on month ends: 30 Aug, 30 Jul and 29 days, 89/90 of a quarter, a
        // day short of the quarter from 30 June (on the series' 31st, July's
        // 30 days made a whole month and the period a whole quarter); 91
        // calendar days.
        PeriodsCase{D(2027, 7, 1), D(2027, 9, 30), 8, 89.0 / 90, 91, 0, 91, 0,
                    "quarterly month ends, short: 30 Aug, 30 Jul, 29 days", 31, 0, 0, D(2027, 6, 30)},
        PeriodsCase{D(2027, 7, 1), D(2027, 9, 30), 8, 89.0 / 90, 91, 0, 91, 0,
                    "quarterly on the 30th, short: 30 Aug, 30 Jul, 29 days", 30, 0, 0, D(2027, 6, 30)},
        // 1 January to 31 December: 11 months back on the 31st (31 Jan) and
        // the 30 days from 1 January, 360: a whole year, in 2027 (364
        // calendar days) as in 2028 (365).
        PeriodsCase{D(2027, 1, 1), D(2027, 12, 31), 10, 1.0, 364, 0, 364, 0,
                    "annual month ends: 11 months to 31 Jan + 30 days", 31, 0, 0, D(2026, 12, 31)},
        PeriodsCase{D(2028, 1, 1), D(2028, 12, 31), 10, 1.0, 365, 0, 365, 0,
                    "annual month ends, leap year: 11 months to 31 Jan + 30 days", 31, 0, 0, D(2027, 12, 31)},
        // A series on the 29th: 29 February 2012 is its date, not a month end.
        PeriodsCase{D(2012, 2, 29), D(2012, 3, 29), 6, 1.0, 0, 1, 30, 0, "on the 29th: one regular month", 29, 0, 0,
                    D(2012, 2, 29)},
        // Bimonthly on the 29th: the date before 29 February 2040 is 29
        // December, two days before Start: short; 1 month (29 Jan) + 29 days.
        PeriodsCase{D(2039, 12, 31), D(2040, 2, 29), 7, 59.0 / 60, 60, 0, 60, 0,
                    "bimonthly on the 29th: short, 31 Dec - 29 Feb = 60 days", 29, 0, 0, D(2039, 12, 29)},
        // Bimonthly on the 31st: 31 March 2035 is a Saturday; the period
        // starts there whatever the weekend setting (60 days from 30 January,
        // not 62 to Monday 2 April); 31 January is the whole period before.
        PeriodsCase{D(2035, 1, 30), D(2035, 5, 31), 7, 2.0 + 1.0 / 60, 1, 2, 121, 60,
                    "bimonthly on the 31st, weekend mode 3", 31, 0, 3, D(2035, 3, 31)},
        // Twice monthly, 15th and last day. Saturday 15 January 2011 is the
        // date before 31 January: a regular period whatever the weekend mode.
        PeriodsCase{D(2011, 1, 15), D(2011, 1, 31), 4, 1.0, 0, 1, 15, 0, "15th & last, closest day", 0, 2, 1,
                    D(2011, 1, 15)},
        PeriodsCase{D(2011, 1, 15), D(2011, 1, 31), 4, 1.0, 0, 1, 15, 0, "15th & last, force Friday", 0, 2, 2,
                    D(2011, 1, 15)},
        PeriodsCase{D(2026, 5, 15), D(2026, 5, 31), 4, 1.0, 0, 1, 15, 0, "15 to 31 May: one half month", 0, 2, 0,
                    D(2026, 5, 15)},
        PeriodsCase{D(2026, 2, 15), D(2026, 2, 28), 4, 1.0, 0, 1, 15, 0, "15 to 28 Feb: one half month", 0, 2, 0,
                    D(2026, 2, 15)},
        // 9 June to 31 July 2024: 15 Jul, 30 Jun, 15 Jun are whole half
        // months; 6 days from 9 June; 36 days to 15 July.
        PeriodsCase{D(2024, 6, 9), D(2024, 7, 31), 4, 3.0 + 6.0 / 15, 6, 3, 51, 36, "15th & last", 0, 2, 0,
                    D(2024, 7, 15)},
        // 1st and 15th: the half month before 1 April is 15 March.
        PeriodsCase{D(2025, 3, 10), D(2025, 4, 1), 4, 1.0 + 5.0 / 15, 5, 1, 20, 5, "1st & 15th: 15 Mar", 0, 0, 0,
                    D(2025, 3, 15)},
        PeriodsCase{D(2025, 3, 10), D(2025, 5, 1), 4, 3.0 + 5.0 / 15, 5, 3, 50, 36,
                    "1st & 15th: 15 Apr, 1 Apr, 15 Mar; 36 days to 15 Apr", 0, 0, 0, D(2025, 4, 15)},
        // Friday 14 March 2025 is Saturday the 15th moved by "closest day":
        // the half month before it starts on the 1st.
        PeriodsCase{D(2025, 2, 20), D(2025, 3, 14), 4, 1.0 + 9.0 / 15, 9, 1, 24, 9,
                    "1st & 15th, moved 15th: 1 Mar, 15 Feb before Start; 20 Feb - 1 Mar = 9", 0, 0, 1,
                    D(2025, 3, 1)},
        // 2nd and 4th Tuesday: 23 Feb and 9 Feb 2027 before 9 March; 26 Jan
        // is before 1 Feb; 8 days; 22 days to 23 Feb.
        PeriodsCase{D(2027, 2, 1), D(2027, 3, 9), 4, 2.0 + 8.0 / 15, 8, 2, 38, 22, "2nd & 4th Tuesday", 0, 9, 0,
                    D(2027, 2, 23)}));
TEST(PeriodsAndOddDays, RefusesBadInputAndClearsResults)
{
    TcalcDateMath dm;
    dm.PeriodsAndOddDays(D(2027, 1, 15), D(2027, 4, 25), 6);
    EXPECT_THROW(dm.PeriodsAndOddDays(D(2027, 1, 15), D(2027, 4, 25), 0), std::invalid_argument);
    EXPECT_EQ(dm.OddDays, 0);
    EXPECT_EQ(dm.TotalDays, 0);
    EXPECT_THROW(dm.PeriodsAndOddDays(D(2027, 1, 15), D(2027, 4, 25), 11), std::invalid_argument);
    EXPECT_THROW(dm.PeriodsAndOddDays(BadDate, D(2027, 4, 25), 6), std::invalid_argument);
}

// ------------------------------------------------------------ period labels

struct LabelCase { int32_t first, second; bool pad; const char* expected; };
class PeriodLabelTest : public ::testing::TestWithParam<LabelCase> {};
TEST_P(PeriodLabelTest, Formats)
{
    const auto& c = GetParam();
    EXPECT_EQ(TcalcDateMath().PeriodLabel(c.first, c.second, c.pad, '0', '/'), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Labels, PeriodLabelTest,
                         ::testing::Values(LabelCase{1, 5, true, "1/05"}, LabelCase{13, 2, true, "13/02"},
                                           LabelCase{12, 12, true, "12/12"}, LabelCase{1, 5, false, "1/5"},
                                           LabelCase{360, 30, true, "360/30"},
                                           LabelCase{123456, 123456, true, "12345/12"}));

// What the result fields mean, over a grid of date pairs, every frequency but
// daily and twice monthly by three rules: stepping back from End one period
// at a time (SeriesDateBefore) WholePeriods times lands on Start + OddDays,
// and one step more lands before Start; the first step is LastPeriodStart;
// the part of a period beyond the whole ones is between 0 and 1 (days over
// the period's days for day-based frequencies, over 15 for half months).
TEST(PeriodsAndOddDays, FieldsHoldTogetherOverManyDates)
{
    static constexpr int32_t kDaysPerPeriod[] = {0, 1, 7, 14, 15, 28, 30, 60, 90, 180, 360};
    for (TStDate start = D(2027, 1, 1); start <= D(2028, 12, 31); start += 3)
        for (int32_t span = 0; span <= 800; span += 7)
            for (uint8_t f = 2; f <= 12; ++f) {
                const uint8_t frequency = f > 10 ? 4 : f;
                const uint8_t rule = f == 4 ? 0 : f == 11 ? 2 : 9;
                const TStDate end = start + span;
                TcalcDateMath dm = TcalcDateMath::ForSeries(end);
                const double periods = double(dm.PeriodsAndOddDays(start, end, frequency, rule, 0));
                const int32_t q = kDaysPerPeriod[frequency];
                const std::string where =
                    Iso(start) + " to " + Iso(end) + " f" + std::to_string(frequency) + " rule " + std::to_string(rule);
                ASSERT_GE(dm.OddDays, 0) << where;
                ASSERT_EQ(dm.TotalDays, q * dm.WholePeriods + dm.OddDays) << where;
                const double part = periods - dm.WholePeriods;
                ASSERT_GE(part, 0) << where;
                ASSERT_LE(part, 1) << where;
                if (frequency == 4) {
                    ASSERT_NEAR(part, std::min(1.0, dm.OddDays / 15.0), 1e-12) << where;
                } else if (frequency < 6) {
                    ASSERT_NEAR(part, double(dm.OddDays) / q, 1e-12) << where;
                }
                if (span == 0)
                    continue;
                TStDate back = end;
                for (int32_t k = 0; k < dm.WholePeriods; ++k) {
                    back = dm.SeriesDateBefore(frequency, back, rule, 0);
                    if (k == 0) {
                        ASSERT_EQ(Iso(back), Iso(dm.LastPeriodStart)) << where;
                    }
                }
                ASSERT_EQ(Iso(back), Iso(start + dm.OddDays)) << where;
                ASSERT_LT(dm.SeriesDateBefore(frequency, back, rule, 0), start) << where;
                ASSERT_EQ(dm.DaysToLastPeriod, std::max(0, dm.LastPeriodStart - start)) << where;
            }
}

// Day-based steps are not weekend-adjusted by the forward step: Saturday 6
// March 2027 + 7 days is Saturday 13 March, kept as it is.
TEST(NextPaymentDate, DayBasedStepsAreNotAdjusted)
{
    TcalcDateMath dm;
    EXPECT_EQ(Iso(dm.NextPaymentDate(2, D(2027, 3, 6), 0, 1)), Iso(D(2027, 3, 13)));
    EXPECT_EQ(Iso(dm.NextPaymentDate(1, D(2027, 3, 5), 0, 1)), Iso(D(2027, 3, 6)));
}
