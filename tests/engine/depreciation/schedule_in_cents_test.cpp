// A depreciation schedule as money: each year rounded to the cent, the last
// year taking what is left, so the column adds to the depreciable amount and
// each book value is the one before less the year shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/depreciation/book_depreciation.h"
#include "engine/depreciation/schedule_in_cents.h"

namespace kelro {
namespace {

int64_t Cents(double amount) { return std::llround(amount * 100); }

std::vector<int64_t> Column(const TDepreciationRows& rows, bool bookValue)
{
    std::vector<int64_t> out;
    for (const TDepreciationRow& r : rows)
        out.push_back(Cents(bookValue ? r.BookValue : r.Depreciation));
    return out;
}

TDepreciationRows StraightLine(int businessUse)
{
    TDepreciationRows rows;
    TequStraightLineDep eq;
    eq.SetInputs(businessUse, DMYtoStDate(17, 12, 2026, 0), Currency::FromDouble(10000), Currency::FromDouble(1000),
                 Currency::FromDouble(7), rows);
    eq.Calculate();
    return rows;
}

// Straight line, 10,000 less a salvage of 1,000 over 7 years, placed in
// service on 12/17/2026: one month in 2026, 9,000 / 7 / 12 = 107.142857 ->
// 107.14; then 9,000 / 7 = 1,285.714286 -> 1,285.71 for six years; the
// eighth year takes the rest, 9,000 - 107.14 - 6 x 1,285.71 = 1,178.60 (by
// hand). Rounded one by one the column would add to 8,999.97.
TEST(ScheduleInCents, StraightLineWithAPartialFirstYearAddsToTheDepreciableAmount)
{
    const TDepreciationRows rows = ScheduleInCents(StraightLine(100), 10000);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(Column(rows, false),
              (std::vector<int64_t>{10714, 128571, 128571, 128571, 128571, 128571, 128571, 117860}));
    EXPECT_EQ(Column(rows, true),
              (std::vector<int64_t>{989286, 860715, 732144, 603573, 475002, 346431, 217860, 100000}));
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(rows[k].YearLabel, std::to_string(2026 + k));
}

// At 50 % business use the rows show half of each year while the book value
// falls by the whole (as at 100 % above). Half of each year rounded:
// 53.571 -> 53.57, 642.857 -> 642.86 six times; the last takes the rest of
// half of 9,000: 4,500 - 53.57 - 6 x 642.86 = 589.27 (by hand).
TEST(ScheduleInCents, ABusinessShareAddsToThatShareOfTheDepreciableAmount)
{
    const TDepreciationRows rows = ScheduleInCents(StraightLine(50), 10000, 50);
    EXPECT_EQ(Column(rows, false), (std::vector<int64_t>{5357, 64286, 64286, 64286, 64286, 64286, 64286, 58927}));
    EXPECT_EQ(Column(rows, true),
              (std::vector<int64_t>{989286, 860715, 732144, 603573, 475002, 346431, 217860, 100000}));
}

// Years that each gain a part of a cent by rounding, then a last year of
// nothing: 0.006 three times from 0.018 (0.02 in cents). The last year
// cannot give back the cent the three gained; the year before it does.
TEST(ScheduleInCents, TheYearsBeforeGiveBackWhatTheLastCannot)
{
    const TDepreciationRows engine{{"2030", 0.006, 0.012}, {"2031", 0.006, 0.006}, {"2032", 0.006, 0}, {"2033", 0, 0}};
    const TDepreciationRows rows = ScheduleInCents(engine, 0.018);
    EXPECT_EQ(Column(rows, false), (std::vector<int64_t>{1, 1, 0, 0}));
    EXPECT_EQ(Column(rows, true), (std::vector<int64_t>{1, 0, 0, 0}));
}

// A schedule the engine ended with rounding noise (a book value a hair off
// zero) ends at zero in cents; a single row of nothing stays nothing.
TEST(ScheduleInCents, NoiseAndEmptySchedules)
{
    const TDepreciationRows noisy{{"2020", 600.004, 399.996}, {"2021", 399.996, 1e-11}};
    const TDepreciationRows rows = ScheduleInCents(noisy, 1000);
    EXPECT_EQ(Column(rows, false), (std::vector<int64_t>{60000, 40000}));
    EXPECT_EQ(Column(rows, true), (std::vector<int64_t>{40000, 0}));
    EXPECT_TRUE(ScheduleInCents({}, 1000).empty());
    const TDepreciationRows nothing = ScheduleInCents({{"2020", 0, 0}}, 0);
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_EQ(nothing[0].Depreciation, 0);
    EXPECT_EQ(nothing[0].BookValue, 0);
}

TEST(ScheduleInCents, AnAmountThatIsNotAFigureIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const TDepreciationRows& rows : {TDepreciationRows{{"2020", nan, 0}}, TDepreciationRows{{"2020", 1, nan}}}) {
        try {
            ScheduleInCents(rows, 1);
            ADD_FAILURE() << "taken";
        } catch (const EDepreciation& e) {
            EXPECT_EQ(e.Code(), 312);
        }
    }
}

} // namespace
} // namespace kelro
