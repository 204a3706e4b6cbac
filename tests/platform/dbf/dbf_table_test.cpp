// Views of tables: index order, several views of one file, master-detail,
// locate and query with bound values, delete, pack, locks, file names.
#include <gtest/gtest.h>
#include <QString>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "dbf_test_support.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_table.h"

namespace kelro {
namespace {

using namespace dbftest;

// A table of people with an upper-case name tag and a number tag.
struct People {
    TempFolder dir;
    People(std::initializer_list<std::pair<const char*, int>> rows)
    {
        TDbfFile::Create(dir.File("PEOPLE.DBF"),
                         TDbfStructure({CharField("NAME", 20), NumField("NO", 5), CharField("CITY", 10)}));
        TDbfTable t("people.dbf");
        t.DatabaseFolder = dir.Path();
        t.Open();
        for (const auto& [name, no] : rows) {
            t.Append();
            t.SetString("NAME", name);
            t.SetInteger("NO", no);
            t.Post();
        }
    }
    void Setup(TDbfTable& t, const std::string& tag = {}) const
    {
        t.TableName = "People.dbf";
        t.DatabaseFolder = dir.Path();
        t.Tags = {{"NAME", "UPPER(NAME)"}, {"NO", "NO"}};
        t.IndexTag = tag;
    }
};

std::vector<std::string> Names(TDbfTable& t)
{
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.GetString("NAME"));
    return out;
}

TEST(DbfTable, TagOrderIsByKeyThenByRecord)
{
    People p({{"smith", 3}, {"Adams", 10}, {"SMITH", 1}, {"Brown", -2}, {"Smith", 2}});
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Open();
    // Equal upper-case keys keep the order they were written in.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Adams", "Brown", "smith", "SMITH", "Smith"}));
    t.SetIndexTag("NO");  // numbers sort as numbers, not as text
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Brown", "SMITH", "Smith", "smith", "Adams"}));
    t.SetIndexTag("");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"smith", "Adams", "SMITH", "Brown", "Smith"}));
    t.Last();
    EXPECT_EQ(t.GetString("NAME"), "Smith");
    t.Prior();
    EXPECT_EQ(t.GetString("NAME"), "Brown");
}

// The search that follows typing, LEFT(UPPER(NAME), n) = typed, is answered
// from the NAME tag; it must find what reading every row in tag order finds.
struct PrefixCase {
    const char* name;
    const char* typed;
    int recNo;  // the row found (from 1); 0: none, and the view stays
};

void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbfPrefixSearch : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(DbfPrefixSearch, FindsWhatAScanInTagOrderFinds)
{
    People p({{"Smith", 1},  {"smithers", 2}, {"Li", 3},    {"Lima", 4},     {"Smith Jr", 5}, {"Adams", 6},
              {"Smyth", 7},  {"Éclair", 8},  {"Sm", 9},    {"Deleted", 10}, {"SMITH", 11}});
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Open();
    ASSERT_TRUE(t.FindKey(TDbfValue::FromUtf8("DELETED")));
    t.Delete();
    ASSERT_TRUE(t.FindKey(TDbfValue::FromUtf8("ADAMS")));
    const uint32_t before = t.RecNo();
    // As the window counts it: the letters typed, without trailing blanks.
    std::string typed = GetParam().typed;
    while (!typed.empty() && typed.back() == ' ')
        typed.pop_back();
    const size_t letters = size_t(QString::fromStdString(typed).toUcs4().size());
    const TDbfExpression e =
        t.Compile("LEFT(UPPER(NAME), " + std::to_string(letters) + ") = UPPER(?)", {TDbfValue::FromUtf8(typed)});
    // What a scan in tag order finds, row by row.
    uint32_t scanned = 0;
    for (uint32_t r : t.VisibleRecords())
        if (!scanned && e.Test(t.File().Record(r - 1)))
            scanned = r;
    EXPECT_EQ(scanned, uint32_t(GetParam().recNo));
    ASSERT_TRUE(t.FindKey(TDbfValue::FromUtf8("ADAMS")));
    EXPECT_EQ(t.Locate(e), GetParam().recNo != 0);
    EXPECT_EQ(t.RecNo(), GetParam().recNo != 0 ? uint32_t(GetParam().recNo) : before);
}

INSTANTIATE_TEST_SUITE_P(Typed, DbfPrefixSearch,
                         ::testing::Values(PrefixCase{"OneLetter", "s", 9},
                                           PrefixCase{"ThreeLetters", "smi", 1},
                                           PrefixCase{"WholeName", "smith", 1},
                                           PrefixCase{"PastTheName", "smithe", 2},
                                           PrefixCase{"WithTheBlankInside", "smith j", 5},
                                           PrefixCase{"TrailingBlank", "li ", 3},
                                           PrefixCase{"ShorterNameFirst", "li", 3},
                                           PrefixCase{"Accented", "éc", 8},
                                           PrefixCase{"DeletedRowIsNotFound", "del", 0},
                                           PrefixCase{"NoSuchName", "smz", 0},
                                           PrefixCase{"PastTheLastKey", "zz", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfTable, TwoViewsSeeEachOthersWrites)
{
    People p({{"Adams", 1}, {"Brown", 2}, {"Clark", 3}});
    TDbfTable a, b;
    p.Setup(a, "NAME");
    p.Setup(b);
    b.TableName = "PEOPLE.DBF";  // another spelling of the same file
    a.Open();
    b.Open();
    EXPECT_EQ(&a.File(), &b.File());

    // A row appended through b shows in a's order at once.
    b.Append();
    b.SetString("NAME", "Baker");
    b.Post();
    EXPECT_EQ(Names(a), (std::vector<std::string>{"Adams", "Baker", "Brown", "Clark"}));

    // A row edited through a shows in b.
    ASSERT_TRUE(a.Locate(a.Compile("NAME = ?", {TDbfValue::FromUtf8("Clark")})));
    a.Edit();
    a.SetInteger("NO", 33);
    a.Post();
    ASSERT_TRUE(b.Locate(b.Compile("NAME = 'Clark'")));
    EXPECT_EQ(b.GetInteger("NO"), 33);

    // b's current row deleted through a: b moves on to the row that followed.
    ASSERT_TRUE(b.Locate(b.Compile("NAME = 'Brown'")));
    ASSERT_TRUE(a.Locate(a.Compile("NAME = 'Brown'")));
    a.Delete();
    EXPECT_EQ(a.GetString("NAME"), "Clark");
    EXPECT_FALSE(b.Eof());
    EXPECT_EQ(b.GetString("NAME"), "Clark");
    EXPECT_EQ(b.RecordCount(), 3u);
}

TEST(DbfTable, DeleteLoopTestsEndOfTable)
{
    People p({{"Keep", 1}, {"Gone", 2}, {"Gone", 3}});
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Open();
    // The rows of the last key run to the end of the table.
    ASSERT_TRUE(t.Locate(t.Compile("NAME = ?", {TDbfValue::FromUtf8("Gone")})));
    int deleted = 0;
    while (!t.Eof() && t.GetString("NAME") == "Gone") {
        t.Delete();
        ++deleted;
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(Names(t), std::vector<std::string>{"Keep"});
}

TEST(DbfTable, MasterDetailFollowsTheMastersRow)
{
    TempFolder dir;
    TDbfFile::Create(dir.File("acc.dbf"), TDbfStructure({CharField("ACCOUNTNO", 20)}));
    TDbfFile::Create(dir.File("links.dbf"), TDbfStructure({CharField("ACCOUNTNO", 20), CharField("LOANNO", 9)}));
    TDbfTable acc("acc.dbf"), links("links.dbf");
    acc.DatabaseFolder = links.DatabaseFolder = dir.Path();
    acc.Tags = {{"ACCOUNTNO", "UPPER(ACCOUNTNO)"}};
    acc.IndexTag = "ACCOUNTNO";
    links.Tags = {{"ACCOUNTNO", "UPPER(ACCOUNTNO)"}};
    links.IndexTag = "ACCOUNTNO";
    acc.Open();
    links.Open();
    links.SetMaster(&acc, "ACCOUNTNO");
    for (const char* a : {"js1", "AB001"}) {
        acc.Append();
        acc.SetString("ACCOUNTNO", a);
        acc.Post();
    }
    EXPECT_TRUE(links.Eof());
    // Appended detail rows take the master's account number.
    acc.First();  // AB001
    for (const char* l : {"1", "2"}) {
        links.Append();
        links.SetString("LOANNO", l);
        links.Post();
    }
    acc.Next();  // js1, typed in lower case: the upper-case tag still finds its rows
    links.Append();
    links.SetString("LOANNO", "3");
    links.Post();
    EXPECT_EQ(links.RecordCount(), 1u);
    EXPECT_EQ(links.GetString("ACCOUNTNO"), "js1");
    acc.First();
    EXPECT_EQ(links.RecordCount(), 2u);
    EXPECT_EQ(links.GetString("LOANNO"), "1");
    links.Next();
    EXPECT_EQ(links.GetString("LOANNO"), "2");
    links.Next();
    EXPECT_TRUE(links.Eof());
    acc.Last();
    acc.Next();  // past the end: no account, no links
    EXPECT_TRUE(acc.Eof());
    EXPECT_TRUE(links.Eof());
}

// User text with quotes and expression words is only ever a value.
struct BoundCase {
    const char* name;
    const char* value;
};

class DbfBoundValues : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DbfBoundValues, MatchOnlyTheirOwnRow)
{
    People p({{"O\"Neil", 1}, {"x\" or NAME = \"", 2}, {"A and B", 3}, {"it's", 4}, {"Plain", 5}});
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Open();
    const std::string v = GetParam().value;
    t.SetQuery(t.Compile("UPPER(NAME) = UPPER(?)", {TDbfValue::FromUtf8(v)}));
    EXPECT_EQ(t.RecordCount(), 1u);
    EXPECT_EQ(t.GetString("NAME"), v);
    t.ClearQuery();
    t.First();
    ASSERT_TRUE(t.Locate(t.Compile("NAME = ? and UPPER(CITY) = ?", {TDbfValue::FromUtf8(v), TDbfValue::FromUtf8("")})));
    EXPECT_EQ(t.GetString("NAME"), v);
}

INSTANTIATE_TEST_SUITE_P(Names, DbfBoundValues,
                         ::testing::Values(BoundCase{"DoubleQuote", "O\"Neil"},
                                           BoundCase{"InjectedCondition", "x\" or NAME = \""},
                                           BoundCase{"AndWord", "A and B"}, BoundCase{"Apostrophe", "it's"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfTable, ComparisonIsExactIgnoringTrailingBlanks)
{
    People p({{"SMITH", 1}, {"SMITHSON", 2}, {"smith", 3}, {" SMITH", 4}});
    TDbfTable t;
    p.Setup(t);
    t.Open();
    // No prefix match, no case folding, leading blanks count, trailing do not.
    t.SetQuery(t.Compile("NAME = ?", {TDbfValue::FromUtf8("SMITH   ")}));
    EXPECT_EQ(t.RecordCount(), 1u);
    EXPECT_EQ(t.GetInteger("NO"), 1);
    t.SetQuery(t.Compile("LEFT(NAME, 5) = 'SMITH'"));
    EXPECT_EQ(t.RecordCount(), 2u);
}

TEST(DbfTable, LocateUsesTheTagAndRespectsQueryAndDeletions)
{
    People p({{"A", 1}, {"B", 2}, {"A", 3}, {"C", 4}, {"A", 5}});
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Open();
    ASSERT_TRUE(t.Locate(t.Compile("UPPER(NAME) = 'A' and NO = 3")));
    EXPECT_EQ(t.RecNo(), 3u);
    t.Delete();
    ASSERT_TRUE(t.Locate(t.Compile("UPPER(NAME) = 'A' and NO = 5")));
    EXPECT_EQ(t.RecNo(), 5u);
    EXPECT_FALSE(t.Locate(t.Compile("UPPER(NAME) = 'A' and NO = 3")));
    EXPECT_EQ(t.RecNo(), 5u);  // unchanged
    ASSERT_TRUE(t.FindKey(TDbfValue::FromUtf8("b")));
    EXPECT_EQ(t.GetInteger("NO"), 2);
    EXPECT_FALSE(t.FindKey(TDbfValue::FromUtf8("D")));
    EXPECT_TRUE(t.Eof());
}

TEST(DbfTable, BadExpressionsAreRefused)
{
    People p({});
    TDbfTable t;
    p.Setup(t);
    t.Open();
    for (const char* text : {"NAME = ", "NOSUCH = 'x'", "NAME = 5", "UPPER(NO)", "LEFT(NAME)", "NAME = 'x",
                             "NAME = ? and", "TRIM(NAME) = 'x'"})
        EXPECT_THROW(t.Compile(text, {TDbfValue::FromUtf8("v")}), EDbfError) << text;
    EXPECT_THROW(t.Compile("NAME = ?"), EDbfError);  // a value missing
    EXPECT_THROW(t.Compile("NAME = 'a'", {TDbfValue::FromUtf8("v")}), EDbfError);  // one too many
}

TEST(DbfTable, PackRemovesDeletedRowsAndReportsProgress)
{
    FixedToday today;
    People p({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
    {
        TDbfTable t;
        p.Setup(t, "NAME");
        t.Open();
        t.FindKey(TDbfValue::FromUtf8("B"));
        t.Delete();
        t.FindKey(TDbfValue::FromUtf8("D"));
        t.Delete();
    }
    const size_t before = ReadBytes(p.dir.File("PEOPLE.DBF")).size();
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Exclusive = true;
    t.Open();
    std::vector<int> seen;
    t.Pack([&](int percent) { seen.push_back(percent); });
    EXPECT_EQ(t.File().RecordCount(), 2u);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"A", "C"}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    t.Close();
    // Two records of 1 + 20 + 5 + 10 bytes fewer; the count in the header is 2.
    const std::vector<uint8_t> after = ReadBytes(p.dir.File("PEOPLE.DBF"));
    EXPECT_EQ(after.size(), before - 2 * 36);
    EXPECT_EQ(after[4], 2);
    EXPECT_EQ(after.back(), 0x1A);
    // No temporary file is left behind: the table and the folder's own files.
    EXPECT_EQ(FilesIn(p.dir.Path()), (std::vector<std::string>{DbfJournalFileName, DbfLockFileName, "PEOPLE.DBF"}));
}

TEST(DbfTable, PackNeedsExclusiveUse)
{
    People p({{"A", 1}});
    TDbfTable t;
    p.Setup(t);
    t.Open();
    EXPECT_THROW(t.Pack(), EDbfError);
}

TEST(DbfTable, ExclusiveAndSharedExcludeEachOther)
{
    People p({{"A", 1}});
    TDbfTable shared, exclusive;
    p.Setup(shared);
    p.Setup(exclusive);
    exclusive.Exclusive = true;
    shared.Open();
    EXPECT_THROW(exclusive.Open(), EDbfError);
    shared.Close();
    exclusive.Open();
    EXPECT_THROW(shared.Open(), EDbfError);
    exclusive.Close();

    // Another program's lock (a separate open file description).
    const int fd = ::open(p.dir.File("PEOPLE.DBF").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    shared.Open();  // shared with it
    shared.Close();
    EXPECT_THROW(exclusive.Open(), EDbfError);
    ::close(fd);
    exclusive.Open();
}

// The words of the layer that uses the tables, for the life of the object.
class WordsOfTheUser {
public:
    explicit WordsOfTheUser(TDbfWords words) : old_(DbfWords()) { SetDbfWords(std::move(words)); }
    ~WordsOfTheUser() { SetDbfWords(old_); }

private:
    TDbfWords old_;
};

// The messages of the table's locks and of a pack speak of what the user
// knows the tables as, and of the user's own commands: the layer that uses
// the tables gives the words; the table layer names no program of its own.
TEST(DbfTable, LockAndPackMessagesTakeTheWordsOfTheLayerThatUsesIt)
{
    People p({{"A", 1}});
    TDbfWords w;
    w.Database = "the parts catalogue";
    w.OthersClose = "the catalogue window";
    w.Packing = "tidying";
    w.Pack = "Tidy Catalogue...";
    w.PackWhere = " in the Tools menu";
    auto refusal = [&](TDbfTable& t) {
        try {
            t.Open();
        } catch (const EDbfError& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    for (const bool users : {false, true}) {
        SCOPED_TRACE(users ? "the user's words" : "the table layer's own");
        std::optional<WordsOfTheUser> words;
        if (users)
            words.emplace(w);
        const std::string database = users ? "the parts catalogue" : "the database";
        // Another program holds the table, shared or alone.
        for (const bool exclusive : {true, false}) {
            const int fd = ::open(p.dir.File("PEOPLE.DBF").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, exclusive ? LOCK_EX : LOCK_SH), 0);
            TDbfTable t;
            p.Setup(t);
            t.Exclusive = !exclusive;
            const std::string said = refusal(t);
            ::close(fd);
            EXPECT_NE(said.find(exclusive ? "Another user of " + database + " is " +
                                                (users ? "tidying" : "packing") + " it"
                                          : "Another user of " + database + " has it open"),
                      std::string::npos)
                << said;
            if (!exclusive) {
                EXPECT_NE(said.find(std::string("Ask the others to close ") +
                                    (users ? "the catalogue window" : "the program")),
                          std::string::npos)
                    << said;
            }
        }
        // This program's own view holds it.
        TDbfTable shared, alone;
        p.Setup(shared);
        p.Setup(alone);
        alone.Exclusive = true;
        shared.Open();
        const std::string said = refusal(alone);
        EXPECT_NE(said.find("Close the windows that use " + database + " and try again."), std::string::npos) << said;
        // Rows past the count a pack does not remove yet.
        const std::string pack = DbfRowsNotStillText("PEOPLE.DBF", 2, 1);
        EXPECT_NE(pack.find(users ? "Choose Tidy Catalogue... again" : "Choose Pack again"), std::string::npos)
            << pack;
        const std::string past = DbfRowsPastText("PEOPLE.DBF", 2, 1, "Nothing was saved.");
        EXPECT_NE(
            past.find(users ? "Tidy Catalogue... in the Tools menu removes those rows" : "Pack removes those rows"),
            std::string::npos)
            << past;
        for (const std::string& text : {said, pack, past})
            EXPECT_EQ(text.find("loan"), std::string::npos) << text;
    }
}

TEST(DbfTable, NoIndexFileIsWrittenAndAStaleOneGoes)
{
    People p({{"A", 1}});
    WriteBytes(p.dir.File("People.NSX"), {1, 2, 3});
    TDbfTable t;
    p.Setup(t, "NAME");
    t.Open();
    EXPECT_TRUE(FileExistsNoCase(p.dir.Path(), "people.nsx"));  // reading leaves it
    t.Append();
    t.SetString("NAME", "B");
    t.Post();
    EXPECT_FALSE(FileExistsNoCase(p.dir.Path(), "people.nsx"));
    EXPECT_EQ(FilesIn(p.dir.Path()), (std::vector<std::string>{DbfLockFileName, "PEOPLE.DBF"}));
}

TEST(DbfFiles, CreateNeverReplacesAFile)
{
    TempFolder dir;
    WriteBytes(dir.File("ACCNTS.DBF"), {'x'});
    EXPECT_THROW(TDbfFile::Create(dir.File("Accnts.dbf"), TDbfStructure({CharField("A", 1)})), EDbfError);
    EXPECT_EQ(ReadBytes(dir.File("ACCNTS.DBF")), std::vector<uint8_t>{'x'});
}

TEST(DbfFiles, RenameNeverReplaces)
{
    TempFolder dir;
    WriteBytes(dir.File("a.dbf"), {'a'});
    WriteBytes(dir.File("B1.DBF"), {'b'});
    EXPECT_FALSE(RenameNoReplace(dir.File("a.dbf"), dir.File("b1.dbf")).empty());
    EXPECT_FALSE(RenameNoReplace(dir.File("a.dbf"), dir.File("B1.DBF")).empty());
    EXPECT_EQ(ReadBytes(dir.File("B1.DBF")), std::vector<uint8_t>{'b'});
    EXPECT_TRUE(RenameNoReplace(dir.File("a.dbf"), dir.File("b2.dbf")).empty());
    EXPECT_EQ(ReadBytes(dir.File("b2.dbf")), std::vector<uint8_t>{'a'});
    EXPECT_FALSE(FileExistsNoCase(dir.Path(), "a.dbf"));
}

TEST(DbfFiles, NamesResolveWithoutRegardToCase)
{
    TempFolder dir;
    WriteBytes(dir.File("XREF.DBF"), {});
    EXPECT_EQ(ResolveTablePath(dir.Path(), "Xref.dbf"), dir.File("XREF.DBF"));
    EXPECT_EQ(ResolveTablePath(dir.Path(), "Loans.DBF"), dir.File("Loans.DBF"));
}

TEST(DbfTable, MissingTableIsAClearError)
{
    TempFolder dir;
    TDbfTable t("Loans.DBF");
    t.DatabaseFolder = dir.Path();
    try {
        t.Open();
        FAIL();
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("Loans.DBF"), std::string::npos);
    }
}

} // namespace
} // namespace kelro
