// The code pages a table may declare, checked byte by byte against
// Python's own codecs (generated from the Unicode Consortium's mapping files
// of the code pages) and letter by letter against their published charts.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QString>

#include "platform/dbf/dbf_code_page.h"
#include "support/dbf_python.h"

namespace kelro {
namespace {

using namespace dbftest;

std::string Utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toStdString();
}

struct PageCase {
    const char* name;
    const TDbfCodePage& (*page)();
    const char* codec;  // Python's name for it
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfCodePageTable : public ::testing::TestWithParam<PageCase> {};

// Every byte reads as the letter Python's codec reads, every letter the code
// page holds is written back as its byte, and upper case within the code
// page is what Python's upper case gives where the code page holds the
// capital.
TEST_P(DbfCodePageTable, AgreesWithPythonsCodecOnEveryByte)
{
    const TDbfCodePage& page = GetParam().page();
    std::string error;
    const QJsonObject python = RunPythonDbf("codec", std::vector<std::string>{GetParam().codec}, error);
    ASSERT_TRUE(error.empty()) << error;
    const QJsonArray decode = python["decode"].toArray();
    const QJsonArray upper = python["upper"].toArray();
    ASSERT_EQ(decode.size(), 256);
    ASSERT_EQ(upper.size(), 256);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const std::string ours = page.Decode(std::string_view(&byte, 1));
        if (decode[b].isNull()) {
            // Left unassigned by Python's codec (Windows-1252's 0x81, 0x8D,
            // 0x8F, 0x90, 0x9D): read as the C1 control of the same number,
            // as the WHATWG Encoding Standard's index of windows-1252 maps
            // it, and written back as the same byte.
            const std::string control = Utf8Of(char32_t(b));
            EXPECT_EQ(ours, control) << "byte " << b;
            std::string back;
            EXPECT_TRUE(page.Encode(control, back)) << "byte " << b;
            EXPECT_EQ(back, std::string(1, byte)) << "byte " << b;
            EXPECT_EQ(int(page.Upper(uint8_t(b))), b) << "byte " << b;
            continue;
        }
        const char32_t c = char32_t(decode[b].toInt());
        EXPECT_EQ(ours, Utf8Of(c)) << "byte " << b;
        std::string back;
        EXPECT_TRUE(page.Encode(Utf8Of(c), back)) << "byte " << b;
        EXPECT_EQ(back, std::string(1, byte)) << "byte " << b;
        EXPECT_EQ(int(page.Upper(uint8_t(b))), upper[b].toInt()) << "byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DbfCodePageTable,
                         ::testing::Values(PageCase{"Dos437", &TDbfCodePage::Dos437, "cp437"},
                                           PageCase{"Dos850", &TDbfCodePage::Dos850, "cp850"},
                                           PageCase{"Windows1252", &TDbfCodePage::Windows1252, "cp1252"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Letters from the published charts, where the three code pages differ.
struct LetterCase {
    const char* name;
    int page;
    uint8_t byte;
    const char* letter;
};

void PrintTo(const LetterCase& c, std::ostream* os)
{
    *os << c.name;
}

const TDbfCodePage& PageNumbered(int number)
{
    return number == 437 ? TDbfCodePage::Dos437() : number == 850 ? TDbfCodePage::Dos850() : TDbfCodePage::Windows1252();
}

class DbfCodePageLetters : public ::testing::TestWithParam<LetterCase> {};

TEST_P(DbfCodePageLetters, ReadAndWrittenAsTheChartHasThem)
{
    const LetterCase& c = GetParam();
    const TDbfCodePage& page = PageNumbered(c.page);
    const char byte = char(c.byte);
    EXPECT_EQ(page.Decode(std::string_view(&byte, 1)), c.letter);
    std::string back;
    ASSERT_TRUE(page.Encode(c.letter, back));
    EXPECT_EQ(back, std::string(1, byte));
}

INSTANTIATE_TEST_SUITE_P(
    Charts, DbfCodePageLetters,
    ::testing::Values(LetterCase{"UUmlaut437", 437, 0x81, "ü"}, LetterCase{"Peseta437", 437, 0x9E, "₧"},
                      LetterCase{"SharpS437", 437, 0xE1, "ß"}, LetterCase{"Sigma437", 437, 0xE4, "Σ"},
                      LetterCase{"UUmlaut850", 850, 0x81, "ü"}, LetterCase{"OSlash850", 850, 0x9B, "ø"},
                      LetterCase{"DotlessI850", 850, 0xD5, "ı"}, LetterCase{"CapitalEGrave850", 850, 0xD4, "È"},
                      LetterCase{"Euro1252", 1252, 0x80, "€"}, LetterCase{"EnDash1252", 1252, 0x96, "–"},
                      LetterCase{"OE1252", 1252, 0x8C, "Œ"}, LetterCase{"SCaron1252", 1252, 0x8A, "Š"},
                      LetterCase{"LeftQuote1252", 1252, 0x93, "“"}, LetterCase{"RightQuote1252", 1252, 0x94, "”"},
                      LetterCase{"EDiaeresis1252", 1252, 0xEB, "ë"},
                      // The bytes Microsoft's chart leaves unassigned, as the
                      // WHATWG index-windows-1252.txt maps them (pointers 1,
                      // 13, 15, 16 and 29: U+0081 ... in UTF-8).
                      LetterCase{"Unassigned81In1252", 1252, 0x81, "\xC2\x81"},
                      LetterCase{"Unassigned8DIn1252", 1252, 0x8D, "\xC2\x8D"},
                      LetterCase{"Unassigned8FIn1252", 1252, 0x8F, "\xC2\x8F"},
                      LetterCase{"Unassigned90In1252", 1252, 0x90, "\xC2\x90"},
                      LetterCase{"Unassigned9DIn1252", 1252, 0x9D, "\xC2\x9D"}),
    [](const auto& info) { return std::string(info.param.name); });

// Byte 29 of a header: what each mark declares, as the table of dBASE's
// language driver marks gives it.
struct MarkCase {
    const char* name;
    uint8_t mark;
    int number;     // the code page it declares; 0: unknown
    bool converted; // one this program reads and writes
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfCodePageMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DbfCodePageMarks, DeclareTheirCodePage)
{
    const MarkCase& c = GetParam();
    EXPECT_EQ(TDbfCodePage::NumberOfMark(c.mark), c.number);
    const TDbfCodePage* page = TDbfCodePage::OfMark(c.mark);
    ASSERT_EQ(page != nullptr, c.converted);
    if (page) {
        EXPECT_EQ(page->Number(), c.number);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, DbfCodePageMarks,
    ::testing::Values(MarkCase{"NoneDeclaredIsWindows1252", 0x00, 1252, true},
                      MarkCase{"WindowsAnsi", 0x03, 1252, true}, MarkCase{"CurrentAnsi", 0x57, 1252, true},
                      MarkCase{"WesternEuropeanAnsi", 0x58, 1252, true}, MarkCase{"DosUs", 0x01, 437, true},
                      MarkCase{"EnglishUsOem", 0x1B, 437, true}, MarkCase{"DosInternational", 0x02, 850, true},
                      MarkCase{"GermanOemSecondary", 0x10, 850, true}, MarkCase{"EasternEuropeDos", 0x64, 852, false},
                      MarkCase{"RussianWindows", 0xC9, 1251, false}, MarkCase{"Unknown", 0xF0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DbfCodePage, ALetterTheCodePageLacksIsNamedNotReplaced)
{
    std::string bytes, outside;
    EXPECT_FALSE(TDbfCodePage::Windows1252().Encode("Łukasz", bytes, &outside));
    EXPECT_EQ(outside, "Ł");
    EXPECT_EQ(TDbfCodePage::Windows1252().FirstOutside("Łódź"), "Ł");
    EXPECT_EQ(TDbfCodePage::Windows1252().FirstOutside("Lodź"), "ź");
    EXPECT_EQ(TDbfCodePage::Dos850().FirstOutside("5 € – Œuvre"), "€");
    EXPECT_EQ(TDbfCodePage::Dos437().FirstOutside("Øre"), "Ø");
    EXPECT_EQ(TDbfCodePage::Dos850().FirstOutside("Øre Müller ë"), "");
    // Broken UTF-8 is no letter to refuse: written as '?'.
    bytes.clear();
    EXPECT_TRUE(TDbfCodePage::Dos850().Encode("a\xC3", bytes));
    EXPECT_EQ(bytes, "a?");
}

TEST(DbfCodePage, UpperCaseKeepsALetterWhoseCapitalTheCodePageLacks)
{
    // Code page 437 has è but no È; 850 and 1252 have both.
    EXPECT_EQ(TDbfCodePage::Dos437().UpperUtf8("Müller è"), "MÜLLER è");
    EXPECT_EQ(TDbfCodePage::Dos850().UpperUtf8("Müller è"), "MÜLLER È");
    EXPECT_EQ(TDbfCodePage::Windows1252().UpperUtf8("šœÿß"), "ŠŒŸß");
    // A letter the code page cannot hold stays as it is.
    EXPECT_EQ(TDbfCodePage::Windows1252().UpperUtf8("łx"), "łX");
}

} // namespace
} // namespace kelro
