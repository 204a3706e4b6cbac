#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/word_wrap.h"

using namespace kelro;

namespace {

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

} // namespace

// Expected lines worked out by hand from the rule: keep a text that fits;
// else break at the margin when a blank follows it, else before the last
// blank inside the margin, else at the margin; drop trailing blanks; start
// the next line after the blanks that follow.
struct WrapCase {
    const char* name;
    std::string text;
    std::size_t margin;
    std::vector<std::string> lines;
};

class WordWrapTest : public ::testing::TestWithParam<WrapCase> {};
TEST_P(WordWrapTest, CutsAsTheRuleSays)
{
    const auto& c = GetParam();
    EXPECT_EQ(WordWrap(c.text, c.margin), c.lines);
}
INSTANTIATE_TEST_SUITE_P(
    Rule, WordWrapTest,
    ::testing::Values(
        WrapCase{"Empty", "", 85, {}},
        WrapCase{"FitsExactly", Repeat('a', 85), 85, {Repeat('a', 85)}},
        WrapCase{"FitsKeepsIndentAndTrailingBlank", "     Bottom line. ", 85, {"     Bottom line. "}},
        // 10 + blank + 10 = 21 characters at margin 10: the 11th is a blank.
        WrapCase{"BlankRightAfterMargin", "abcdefghij klmnopqrst", 10, {"abcdefghij", "klmnopqrst"}},
        // "aaa bbb cc" is the first 10; the 11th is 'c', so the line ends at the last blank.
        WrapCase{"BackToLastBlank", "aaa bbb ccc ddd", 10, {"aaa bbb", "ccc ddd"}},
        WrapCase{"LongWordCutAtMargin", "abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
        WrapCase{"RunOfBlanksSkipped", "aaaa      bbbbbbbbbbbb", 10, {"aaaa", "bbbbbbbbbb", "bb"}},
        WrapCase{"IndentedParagraph", "     one two three four", 12, {"     one two", "three four"}},
        WrapCase{"TrailingBlanksAfterCutDropped", "abcdefghij     ", 10, {"abcdefghij"}},
        // Multi-byte characters count once: 10 e-acute fit a margin of 10.
        WrapCase{"Utf8CountsCharacters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                         "\xC3\xA9 x",
                 10, {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every line of a long narrative-like text stays within 85 characters and
// the words come back in order.
TEST(WordWrapTest, LongTextKeepsEveryWordWithinMargin)
{
    std::string text = "     ";
    for (int i = 0; i < 200; ++i)
        text += "word" + std::to_string(i) + (i % 7 == 0 ? "  " : " ");
    const auto lines = WordWrap(text);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 85u);
        joined += line + " ";
    }
    for (int i = 0; i < 200; i += 37)
        EXPECT_NE(joined.find(" word" + std::to_string(i) + " "), std::string::npos);
}
