// The budget files: .bdg 1.1 byte for byte, the conversion of a 1.0 file,
// the prompt file, Last.bdg, and files that are not budget files.
//
// The expected bytes are laid out here by hand from the file layout
// (header: length byte and "Budget" in 17 bytes, version 1.1, 37 names of
// 31 bytes in name order; then per month the projected and the actual
// 456-byte record), independently of the buffer's own writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "budget_test_support.h"
#include "business/budget_buffer.h"
#include "engine/business/business_equations.h"

namespace kelro {
namespace {

using namespace budget_test;
using R = TBudgetMonthRec;
using Bytes = std::vector<uint8_t>;

// Name order of the file header, written out: income, shelter,
// transportation, then Medicines, Doctor & Dentist, Personal Grooming,
// Health Insurance, then food, recreation and other expenses.
const int kHeaderOrder[37] = {41, 42, 43, 44, 45, 46, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14,
                              15, 16, 13, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// A little writer at absolute offsets, on its own.
struct Image {
    Bytes b;
    explicit Image(size_t size) : b(size, 0) {}
    void Text(size_t at, const std::string& s, size_t capacity)
    {
        ASSERT_LE(s.size(), capacity);
        b[at] = static_cast<uint8_t>(s.size());
        std::memcpy(b.data() + at + 1, s.data(), s.size());
    }
    void Double(size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }
    void Header(uint8_t minor, const std::vector<std::string>& namesByCode)
    {
        Text(0, "Budget", 16);
        b[17] = 1;
        b[18] = minor;
        for (int k = 0; k < 37; ++k)
            Text(19 + 31 * static_cast<size_t>(k), namesByCode[static_cast<size_t>(kHeaderOrder[k])], 30);
    }
    // A month record at `at`: the amounts by code, the results and texts.
    void Month(size_t at, const std::vector<std::pair<int, double>>& amounts, const std::vector<double>& results,
               const char* expenses, const char* income, const char* surplus)
    {
        Text(at + 0, expenses, 18);
        Text(at + 272, income, 18);
        Text(at + 291, surplus, 18);
        for (const auto& [code, v] : amounts)
            Double(at + (code <= 31 ? 24 + 8 * static_cast<size_t>(code - 1) : 312 + 8 * static_cast<size_t>(code - 41)),
                   v);
        for (size_t i = 0; i < results.size(); ++i)
            Double(at + 360 + 8 * i, results[i]);
    }
};

std::vector<std::string> BuiltInNamesByCode()
{
    std::vector<std::string> names(47);
    for (const TBudgetAccount& a : BudgetAccounts())
        names[static_cast<size_t>(a.Code)] = a.Name;
    return names;
}

// The known month's results in record order (hand calculation in
// budget_test_support.h).
const std::vector<double> kKnownResults = {6462.34, 5962.34, 1801.74, 610.85, 365.15, 576.25,
                                           520.60,  680.25,  380.25,  4554.84, 4254.84, 1907.50};

size_t RecordOffset(int month, int type) { return 1166 + (2 * static_cast<size_t>(month) + type) * 456; }

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A whole 1.1 file as the program writes it: the known month as projected
// March and (twice over) actual July; the other months never calculated.
Image KnownCaseFile()
{
    Image f(12110);
    f.Header(1, BuiltInNamesByCode());
    f.Month(RecordOffset(2, BudgetProjected), kKnownMonth, kKnownResults, "$4,554.84", "$6,462.34", "$1,907.50");
    std::vector<std::pair<int, double>> doubled;
    for (const auto& [code, v] : kKnownMonth)
        doubled.push_back({code, 2 * v});
    std::vector<double> doubledResults;
    for (double r : kKnownResults)
        doubledResults.push_back(2 * r);
    f.Month(RecordOffset(6, BudgetActual), doubled, doubledResults, "$9,109.68", "$12,924.68", "$3,815.00");
    return f;
}

class BudgetFiles : public ::testing::Test {
protected:
    BudgetEnvironment env_;
};

TEST_F(BudgetFiles, CaseFileIsLaidOutAsTheFormatSays)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetProjected, 2);
    PutMonth(b, kKnownMonth, 2.0);
    b.Calculate(BudgetActual, 6);
    const std::string path = env_.Path("case.bdg");
    b.SaveToFile(path);
    const Bytes written = ReadFile(path);
    ASSERT_EQ(written.size(), 12110u);
    EXPECT_EQ(written, KnownCaseFile().b);
}

TEST_F(BudgetFiles, CaseFileRoundTripsByteForByte)
{
    const std::string in = env_.Path("in.bdg"), out = env_.Path("out.bdg");
    WriteFile(in, KnownCaseFile().b);
    TbufBudget b;
    b.LoadFromFile(in);
    EXPECT_DOUBLE_EQ(b.Months[BudgetActual][6].Amount(17), 841.00);
    EXPECT_EQ(b.Months[BudgetProjected][2].SurplusText, "$1,907.50");
    EXPECT_EQ(b.Months[BudgetActual][0].TotalExpensesText, "") << "never calculated, left as saved";
    b.SaveToFile(out);
    EXPECT_EQ(ReadFile(out), ReadFile(in));
}

TEST_F(BudgetFiles, LoadShowsTheFileNamesOnTheAmountPagesAndLeavesThePromptPages)
{
    Image f = KnownCaseFile();
    std::vector<std::string> names = BuiltInNamesByCode();
    names[14] = "Pharmacy";                       // name slot 18
    names[13] = std::string(30, 'H');             // a name of 30 characters survives
    f.Header(1, names);
    const std::string path = env_.Path("names.bdg");
    WriteFile(path, f.b);
    TbufBudget b;
    b.LoadFromFile(path);
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(14))], "Pharmacy");
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(13))], std::string(30, 'H'));
    EXPECT_EQ(b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(14))], "Medicines, Glasses etc?:");
    // A saved case file carries the prompt record's names; Last.bdg the
    // names shown.
    b.SaveToFile(env_.Path("again.bdg"));
    EXPECT_EQ(ReadFile(env_.Path("again.bdg")), KnownCaseFile().b);
    b.SaveLast();
    const Bytes last = ReadFile(env_.Path("Last.bdg"));
    ASSERT_EQ(last.size(), 12110u);
    EXPECT_EQ(std::string(last.begin() + 19 + 31 * 18 + 1, last.begin() + 19 + 31 * 18 + 9), "Pharmacy");
}

TEST_F(BudgetFiles, LongerLabelsAreCutToThirtyCharactersOnWriting)
{
    TbufBudget b;
    b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(41))] = std::string(40, 'S');
    b.SaveLast();
    const Bytes last = ReadFile(env_.Path("Last.bdg"));
    EXPECT_EQ(last[19], 30);
    TbufBudget again;
    again.LoadLast();
    EXPECT_EQ(again.Display.Labels[static_cast<size_t>(BudgetAmountIndex(41))], std::string(30, 'S'));
}

// Version 1.0: actual expense blocks, projected expense blocks, actual
// income blocks, projected income blocks, 12 of each.
TEST_F(BudgetFiles, VersionOneZeroIsConvertedWithEachTypeFromItsOwnBlocks)
{
    Image f(9806);
    f.Header(0, BuiltInNamesByCode());
    const size_t actualExpenses = 1166, projectedExpenses = 1166 + 12 * 272;
    const size_t actualIncome = 1166 + 24 * 272, projectedIncome = actualIncome + 12 * 88;
    // Actual March: the known month.
    f.Text(actualExpenses + 2 * 272, "$4,554.84", 18);
    for (const auto& [code, v] : kKnownMonth)
        if (code <= 31)
            f.Double(actualExpenses + 2 * 272 + 24 + 8 * static_cast<size_t>(code - 1), v);
    f.Text(actualIncome + 2 * 88, "$6,462.34", 18);
    f.Text(actualIncome + 2 * 88 + 19, "$1,907.50", 18);
    for (const auto& [code, v] : kKnownMonth)
        if (code >= 41)
            f.Double(actualIncome + 2 * 88 + 40 + 8 * static_cast<size_t>(code - 41), v);
    // Projected March: 100 of rent and 1000 of salary, no totals kept.
    f.Double(projectedExpenses + 2 * 272 + 24, 100);
    f.Double(projectedIncome + 2 * 88 + 40, 1000);
    const std::string path = env_.Path("old.bdg");
    WriteFile(path, f.b);

    TbufBudget b;
    b.LoadFromFile(path);
    const R& actual = b.Months[BudgetActual][2];
    EXPECT_DOUBLE_EQ(actual.Amount(1), 1250.00);
    EXPECT_DOUBLE_EQ(actual.Amount(43), 12.34);
    EXPECT_EQ(actual.TotalExpensesText, "$4,554.84");
    EXPECT_EQ(actual.TotalIncomeText, "$6,462.34");
    EXPECT_EQ(actual.SurplusText, "$1,907.50");
    // A 1.0 file keeps no results: they are worked out on loading.
    for (size_t i = 0; i < R::ResultCount; ++i)
        EXPECT_DOUBLE_EQ(actual.Results[i], kKnownResults[i]) << i;
    const R& projected = b.Months[BudgetProjected][2];
    EXPECT_DOUBLE_EQ(projected.Amount(1), 100);
    EXPECT_DOUBLE_EQ(projected.Amount(41), 1000);
    EXPECT_DOUBLE_EQ(projected.Results[R::IncomeLessExpenses], 900);
    EXPECT_EQ(projected.SurplusText, "$900.00");
    EXPECT_EQ(b.Months[BudgetProjected][3], R{});

    // Saved again it is a 1.1 file.
    b.SaveToFile(env_.Path("new.bdg"));
    const Bytes saved = ReadFile(env_.Path("new.bdg"));
    ASSERT_EQ(saved.size(), 12110u);
    EXPECT_EQ(saved[18], 1);
}

TEST_F(BudgetFiles, StaleTotalsAreWorkedOutAgainOnLoading)
{
    Image f = KnownCaseFile();
    // Amounts changed behind the totals' back (as a copied month once left
    // them): rent 1250 -> 1350.
    f.Double(RecordOffset(2, BudgetProjected) + 24, 1350);
    const std::string path = env_.Path("stale.bdg");
    WriteFile(path, f.b);
    TbufBudget b;
    b.LoadFromFile(path);
    const R& rec = b.Months[BudgetProjected][2];
    EXPECT_DOUBLE_EQ(rec.Results[R::TotalExpenses], 4654.84);
    EXPECT_DOUBLE_EQ(rec.Results[R::IncomeLessExpenses], 1807.50);
    EXPECT_EQ(rec.TotalExpensesText, "$4,654.84");
}

TEST_F(BudgetFiles, PromptFileRoundTripsIntoThePromptRecordOnly)
{
    TbufBudget b;
    b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(13))] = "Health Plan";
    b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(46))] = std::string(30, 'L');
    const std::string path = env_.Path("names.bdp");
    b.SavePrompts(path);
    const Bytes bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 1166u);
    // Health insurance is name slot 21; loan advances slot 5.
    EXPECT_EQ(std::string(bytes.begin() + 19 + 31 * 21 + 1, bytes.begin() + 19 + 31 * 21 + 12), "Health Plan");
    EXPECT_EQ(bytes[19 + 31 * 5], 30);

    TbufBudget other;
    other.LoadPrompts(path);
    EXPECT_EQ(other.Prompts.Names, b.Prompts.Names);
    EXPECT_EQ(other.Prompts.Labels[static_cast<size_t>(BudgetAmountIndex(13))], "Health Plan");
    EXPECT_EQ(other.Display.Labels[static_cast<size_t>(BudgetAmountIndex(13))], "He&alth Insurance?:");
}

TEST_F(BudgetFiles, PromptFileNamedInTheOptionsGivesTheNamesOfANewBuffer)
{
    TbufBudget b;
    b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(31))] = "Savings";
    const std::string path = env_.Path("start.bdp");
    b.SavePrompts(path);
    b.oedPromptFile = path;
    b.WriteOptions();
    TbufBudget next;
    EXPECT_EQ(next.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(31))], "Savings");

    // A path to something that is not a prompt file leaves the built-in names.
    WriteFile(path, Bytes(50, 7));
    TbufBudget fallback;
    EXPECT_EQ(fallback.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(31))], "Sa&vings, IRAs etc?:");
}

TEST_F(BudgetFiles, LastFileKeepsTheMonthsAndTheNamesShown)
{
    {
        TbufBudget b;
        PutMonth(b, kKnownMonth);
        b.Calculate(BudgetActual, 8);
        b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(5))] = "Phone";
        b.SaveLast();
    }
    TbufBudget b;
    b.LoadLast();
    EXPECT_DOUBLE_EQ(b.Months[BudgetActual][8].Results[R::TotalExpenses], 4554.84);
    EXPECT_EQ(b.Display.Labels[static_cast<size_t>(BudgetAmountIndex(5))], "Phone");
    EXPECT_EQ(b.Prompts.Names[static_cast<size_t>(BudgetAmountIndex(5))], "Telephone?:");
}

TEST_F(BudgetFiles, NoLastFileChangesNothing)
{
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetActual, 8);
    b.LoadLast();
    EXPECT_DOUBLE_EQ(b.Months[BudgetActual][8].Amount(1), 1250.00);
}

// Files that are no budget files of ours: each refused with 601, and the
// buffer keeps every month and name it had.
struct HostileCase {
    const char* name;
    Bytes (*make)();
};

Bytes Known() { return KnownCaseFile().b; }
Bytes Prefix(size_t n)
{
    Bytes b = Known();
    b.resize(n);
    return b;
}
Bytes WithByte(size_t at, uint8_t v)
{
    Bytes b = Known();
    b[at] = v;
    return b;
}
Bytes WithDouble(size_t at, double v)
{
    Bytes b = Known();
    std::memcpy(b.data() + at, &v, 8);
    return b;
}

const HostileCase kHostile[] = {
    {"Empty", [] { return Bytes{}; }},
    {"ShorterThanTheFileHeader", [] { return Prefix(10); }},
    {"HeaderOnly", [] { return Prefix(1166); }},
    {"OneByteShort", [] { return Prefix(12109); }},
    {"OneByteLonger", [] { Bytes b = Known(); b.push_back(0); return b; }},
    {"LowerCaseSignature", [] { return WithByte(1, 'b'); }},
    {"MinorVersionTwo", [] { return WithByte(18, 2); }},
    {"MajorVersionTwo", [] { return WithByte(17, 2); }},
    {"VersionOneZeroOfTheNewSize", [] { return WithByte(18, 0); }},
    {"SignatureLengthBeyondItsField", [] { return WithByte(0, 200); }},
    {"NotANumberAmount", [] { return WithDouble(RecordOffset(3, BudgetActual) + 24, std::nan("")); }},
    {"InfiniteIncome", [] { return WithDouble(RecordOffset(11, BudgetProjected) + 312, HUGE_VAL); }},
    {"InfiniteResult", [] { return WithDouble(RecordOffset(0, BudgetActual) + 448, -HUGE_VAL); }},
    {"AmountBeyondCurrency", [] { return WithDouble(RecordOffset(5, BudgetActual) + 40, 1e300); }},
    {"RandomBytes", [] {
         Bytes b(12110);
         uint32_t x = 12345;
         for (uint8_t& c : b) {
             x = x * 1103515245u + 12345u;
             c = static_cast<uint8_t>(x >> 16);
         }
         return b;
     }},
};

class BudgetHostileFile : public BudgetFiles, public ::testing::WithParamInterface<HostileCase> {};

int CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EGeneralBusinessException& e) {
        return e.Code();
    }
    return 0;
}

TEST_P(BudgetHostileFile, IsRefusedWith601AndChangesNothing)
{
    const std::string path = env_.Path("hostile.bdg");
    WriteFile(path, GetParam().make());
    TbufBudget b;
    PutMonth(b, kKnownMonth);
    b.Calculate(BudgetProjected, 4);
    b.Display.Labels[0] = "Rent";
    const TBudgetMonths months = b.Months;
    const auto labels = b.Display.Labels;
    const auto prompts = b.Prompts.Names;

    EXPECT_EQ(CodeOf([&] { b.LoadFromFile(path); }), 601);
    EXPECT_EQ(b.Months, months);
    EXPECT_EQ(b.Display.Labels, labels);

    std::filesystem::copy_file(path, env_.Path("Last.bdg"), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(CodeOf([&] { b.LoadLast(); }), 601);
    EXPECT_EQ(b.Months, months);
    EXPECT_EQ(b.Display.Labels, labels);
    EXPECT_EQ(b.Prompts.Names, prompts);
}

INSTANTIATE_TEST_SUITE_P(Files, BudgetHostileFile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// Prompt files: only a version 1.1 header of a prompt or case file.
struct PromptCase {
    const char* name;
    Bytes (*make)();
    bool accepted;
};

const PromptCase kPromptFiles[] = {
    {"PromptFile", [] { return Prefix(1166); }, true},
    {"CaseFile", [] { return Known(); }, true},
    {"VersionOneZero", [] { Bytes b = Prefix(1166); b[18] = 0; return b; }, false},
    {"ShortHeader", [] { return Prefix(1165); }, false},
    {"OtherSignature", [] { Bytes b = Prefix(1166); b[1] = 'b'; return b; }, false},
};

class BudgetPromptFile : public BudgetFiles, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(BudgetPromptFile, IsReadOrRefusedWholly)
{
    const std::string path = env_.Path("names.bdp");
    WriteFile(path, GetParam().make());
    TbufBudget b;
    b.Prompts.Names[0] = "Rent";
    const int code = CodeOf([&] { b.LoadPrompts(path); });
    if (GetParam().accepted) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(b.Prompts.Names[0], "&Mortgage/Rent Payments?:");
    } else {
        EXPECT_EQ(code, 601);
        EXPECT_EQ(b.Prompts.Names[0], "Rent");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BudgetPromptFile, ::testing::ValuesIn(kPromptFiles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
