#include <cmath>
#include <gtest/gtest.h>

#include "engine/core/masks.h"
#include "engine/core/text_format.h"

using namespace kelro;

struct FormatCase { const char* fmt; FormatArg arg; const char* expected; };
class FormatTest : public ::testing::TestWithParam<FormatCase> {};
TEST_P(FormatTest, Directive)
{
    EXPECT_EQ(Format(GetParam().fmt, {GetParam().arg}), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Directives, FormatTest,
    ::testing::Values(FormatCase{"%-10s|", "Amount:", "Amount:   |"}, FormatCase{"%10s|", "abc", "       abc|"},
                      FormatCase{"%.3s", "abcdef", "abc"}, FormatCase{"%16.2m", 1234.56, "       $1,234.56"},
                      FormatCase{"%m", -1234.5, "($1,234.50)"}, FormatCase{"%0.2m", 0.0, "$0.00"},
                      FormatCase{"%m", 1234567.891, "$1,234,567.89"}, FormatCase{"%16.8m", 1.5, "     $1.50000000"},
                      FormatCase{"%.2m", -0.001, "$0.00"}, FormatCase{"%16d", 360, "             360"},
                      FormatCase{"%d", -42, "-42"}, FormatCase{"%.4d", 7, "0007"},
                      FormatCase{"%16.4n", 12.68250, "         12.6825"}, FormatCase{"%n", 1234567.0, "1,234,567.00"},
                      FormatCase{"%n", -1234.5, "-1,234.50"}, FormatCase{"%0.1n", 99.95, "100.0"},
                      FormatCase{"%.2f", 2.675, "2.68"}, FormatCase{"%f", 3.0, "3.00"},
                      FormatCase{"%16.4f", -0.5, "         -0.5000"}, FormatCase{"%d%%", 5, "5%"}));

TEST(Format, SeveralArgumentsAndMissingOnes)
{
    EXPECT_EQ(Format("%-24s %16.2m\r\n", {"Loan Amount:", 100000.0}),
              "Loan Amount:                  $100,000.00\r\n");
    EXPECT_EQ(Format("%s and %s", {"one"}), "one and %s");
}

TEST(Masks, CurrencyMaskByCountry)
{
    const std::pair<int, const char*> cases[] = {
        {1, "$###,###,###.##"},  {82, "$###,###,###.##"}, {0, "$###,###,###.##"},  {31, "c###,###,###.##"},
        {33, "##,###,###.##CC"}, {39, "CC##,###,###.##"}, {41, "CCCC###,###.##"},   {43, "C###,###,###.##"},
        {47, "CCC#,###,###.##"}, {46, "#,###,###.##CCC"}, {354, "#,###,###.##CCC"}, {358, "##,###,###.##CC"}};
    for (auto [code, mask] : cases)
        EXPECT_EQ(TMasks(code).GetCurrencyMask(), mask) << code;
}

TEST(Masks, FixedMasksAndDatePicture)
{
    TMasks m(1, "MM/dd/yy", "MM/DD/YYYY-extra-long");
    EXPECT_EQ(m.GetRateMask(), "##.####");
    EXPECT_EQ(m.GetCountMask(), "999,999");
    EXPECT_EQ(m.PriceMask, "$###,###,###.########");
    EXPECT_EQ(m.YieldMask, "#,###.###########");
    EXPECT_EQ(m.GetDateMask(false), "mm/dd/yy");
    EXPECT_EQ(m.GetDateMask(true), "mm/dd/yyyy"); // cut to 10 then lower-cased
}

struct MaskCase { const char* mask; long double value; const char* text; };
class MaskFormatTest : public ::testing::TestWithParam<MaskCase> {};
TEST_P(MaskFormatTest, FormatsAndParsesBack)
{
    auto text = FormatThroughMask(GetParam().value, GetParam().mask, "$");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, GetParam().text);
    auto back = ParseThroughMask(*text);
    ASSERT_TRUE(back);
    EXPECT_NEAR(static_cast<double>(*back), static_cast<double>(GetParam().value), 0.006);
}
INSTANTIATE_TEST_SUITE_P(Masks, MaskFormatTest,
                         ::testing::Values(MaskCase{"$###,###,###.##", 1234.5L, "$1,234.50"},
                                           MaskCase{"$###,###,###.##", -99.999L, "$-100.00"},
                                           MaskCase{"##.####", 6.0L, "6.0000"}, MaskCase{"999,999", 360L, "000,360"},
                                           MaskCase{"##,###,###.##CC", 12.0L, "12.00$"},
                                           MaskCase{"#,###.###########", 5.25L, "5.25000000000"}));

// Past its picture a figure keeps the picture's decimals, separators and
// symbols with every digit before the point it needs; within it, it reads
// as through the picture. Expected texts written out by hand.
class MaskPastTest : public ::testing::TestWithParam<MaskCase> {};
TEST_P(MaskPastTest, KeepsEveryDigitInThePicturesForm)
{
    const auto text = FormatPastMask(GetParam().value, GetParam().mask, "$");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, GetParam().text);
    const auto back = ParseThroughMask(*text);
    ASSERT_TRUE(back);
    EXPECT_NEAR(static_cast<double>(*back), static_cast<double>(GetParam().value), 0.006);
}
INSTANTIATE_TEST_SUITE_P(Masks, MaskPastTest,
                         ::testing::Values(MaskCase{"$###,###,###.##", 10000003750.0L, "$10,000,003,750.00"},
                                           MaskCase{"$###,###,###.##", 999999999.99L, "$999,999,999.99"},
                                           MaskCase{"$###,###,###.##", -1e12L, "$-1,000,000,000,000.00"},
                                           MaskCase{"##.####", 123.5L, "123.5000"},
                                           MaskCase{"999,999", 1234567L, "1,234,567"},
                                           MaskCase{"##,###,###.##CC", 1e12L, "1,000,000,000,000.00$"},
                                           MaskCase{"###.#%", 12345.6L, "12345.6%"},
                                           MaskCase{".##", 12.5L, "12.50"}));

TEST(Masks, TooManyDigitsAndBadText)
{
    EXPECT_FALSE(FormatThroughMask(1e12L, "$###,###,###.##"));
    EXPECT_FALSE(FormatThroughMask(NAN, "##.####"));
    EXPECT_FALSE(FormatPastMask(INFINITY, "$###,###,###.##"));
    EXPECT_FALSE(ParseThroughMask("abc"));
    EXPECT_FALSE(ParseThroughMask(""));
    EXPECT_FALSE(ParseThroughMask("1.2.3"));
    EXPECT_EQ(*ParseThroughMask("($1,234.50)"), -1234.5L);
}

TEST(JoinAtMost, ListsAtMostSoManyAndCountsTheRest)
{
    EXPECT_EQ(JoinAtMost({}, 8), "");
    EXPECT_EQ(JoinAtMost({"a"}, 8), "a");
    EXPECT_EQ(JoinAtMost({"a", "b"}, 8), "a and b");
    EXPECT_EQ(JoinAtMost({"a", "b", "c"}, 8), "a, b and c");
    EXPECT_EQ(JoinAtMost({"a", "b", "c", "d"}, 2), "a, b and 2 more");
    EXPECT_EQ(JoinAtMost({"a", "b", "c", "d"}, 3), "a, b, c and 1 more");
    EXPECT_EQ(JoinAtMost({"a", "b"}, 0), "a and 1 more");
}
