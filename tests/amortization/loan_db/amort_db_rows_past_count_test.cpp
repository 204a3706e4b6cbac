// Another dBASE program appending to a table while a copy of the program
// changes the database: it writes its rows after the table's last counted
// row first and its count last (as GDAL's ogr2ogr -append does). A New
// Account, New Loan, save or pack in that pause never writes over those
// rows or packs them away: it waits a moment for them to be counted and
// then goes after them, or refuses, naming the table, with nothing changed;
// the table is whole for every reader once the other program counts its
// rows. Rows that stay uncounted are removed by a pack the user asked for,
// which says how many.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_table_end.h"
#include "support/test_clock.h"

namespace kelro {
namespace {

using namespace dbtest;
using testsupport::TestClock;
namespace fs = std::filesystem;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Another program appending rows to one table, by plain writes to its file
// (no lock of ours): rows first, after the last counted one, with the end
// mark after them; the count later.
class OtherProgramAppending {
public:
    OtherProgramAppending(std::string path, std::vector<TDbfRecord> rows) : path_(std::move(path)), rows_(std::move(rows))
    {
        const std::vector<uint8_t> b = ReadBytes(path_);
        count_ = Le32(b, 4);
        header_ = size_t(b[8]) | size_t(b[9]) << 8;
        size_ = size_t(b[10]) | size_t(b[11]) << 8;
    }
    // Its rows written, not counted.
    void WriteRows(size_t n)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = written_; i < written_ + n; ++i)
            bytes.insert(bytes.end(), rows_[i].Bytes().begin(), rows_[i].Bytes().end());
        bytes.push_back(0x1A);
        Write(header_ + (count_ + written_) * size_, bytes);
        written_ += n;
    }
    // Its count written: the rows are the table's.
    void Count()
    {
        const uint32_t n = count_ + uint32_t(written_);
        Write(4, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    }

private:
    void Write(uint64_t at, const std::vector<uint8_t>& bytes)
    {
        const int fd = ::open(path_.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
        ::close(fd);
    }
    std::string path_;
    std::vector<TDbfRecord> rows_;
    uint32_t count_ = 0;
    size_t header_ = 0, size_ = 0, written_ = 0;
};

// Rows of the table another program appends: three accounts, three loans,
// three schedule lines (of a loan 999 no loan row holds).
std::vector<TDbfRecord> RowsFor(const std::string& folder, const char* table)
{
    TDbfTable t(table);
    t.DatabaseFolder = folder;
    t.Open();
    std::vector<TDbfRecord> rows;
    for (int i = 1; i <= 3; ++i) {
        TDbfRecord r = t.NewRecord();
        if (std::string(table) == AccntsTable) {
            r.SetString("ACCOUNTNO", "TOOL00" + std::to_string(i));
            r.SetString("LASTNAME", "Tool");
        } else if (std::string(table) == LoansTable) {
            r.SetString("LOANNO", std::to_string(900 + i));
        } else {
            r.SetString("LOANNO", "999");
            r.SetNumber("PMT", 10.0 * i);
        }
        rows.push_back(r);
    }
    return rows;
}

// Visible rows of a table as this program reads it (a copy opened anew).
size_t RowsOf(const std::string& folder, const char* table)
{
    return VisibleRows(folder).at(table).size();
}

// An operation made while the other program's rows lie uncounted: its
// table, what it does, and the rows of that table it adds when done.
struct PausedOperation {
    const char* name;
    const char* table;
    std::function<void(const std::string& folder, std::vector<std::string>& told)> run;
    size_t adds;
};

void PrintTo(const PausedOperation& o, std::ostream* os)
{
    *os << o.name;
}

const PausedOperation kOperations[] = {
    {"NewAccount", AccntsTable,
     [](const std::string& folder, std::vector<std::string>&) {
         Copy c(folder);
         AddAccount(c, "Clark", "Cara");
     },
     1},
    {"NewLoan", LoansTable,
     [](const std::string& folder, std::vector<std::string>&) {
         Copy c(folder);
         ShowLoan(c.dm, "ADAANN001", "1");
         c.loan.Amount = 70000;
         c.dm.NewLoan();
     },
     1},
    {"Save", TransTable,
     [](const std::string& folder, std::vector<std::string>&) {
         Copy c(folder);
         kLoan1With20Lines.In(c);
     },
     8},  // 20 lines in place of 12
    {"Pack", AccntsTable,
     [](const std::string& folder, std::vector<std::string>& told) {
         TdmAmort dm(folder);
         dm.PackRemovesUncounted = true;
         dm.Inform = [&](const std::string& text) { told.push_back(text); };
         dm.PackTables();
     },
     0},
};

class AmortDbRowsPastCount : public ::testing::TestWithParam<PausedOperation> {};

// The other program counts its rows while the operation waits: the
// operation goes after them, and every reader reads both.
TEST_P(AmortDbRowsPastCount, CountedWithinTheMomentTheOperationGoesAfterThem)
{
    const PausedOperation& op = GetParam();
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    const size_t before = RowsOf(db.Path(), op.table);
    OtherProgramAppending other(db.Path() + "/" + op.table, RowsFor(db.Path(), op.table));
    other.WriteRows(3);
    clock.At(std::chrono::milliseconds(300), [&] { other.Count(); });
    std::vector<std::string> told;
    const std::optional<std::string> refused = Refusal([&] { op.run(db.Path(), told); });
    EXPECT_FALSE(refused) << *refused;
    // Its three rows and the operation's (a save hides the loan's old lines
    // and adds the new ones after them; a pack takes the deleted ones away).
    EXPECT_EQ(RowsOf(db.Path(), op.table), before + 3 + op.adds);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    std::string error;
    const auto dbfread = dbftest::RowsAsDbfreadReadsThem({db.Path() + "/" + op.table}, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(dbfread.at(0).size(), RowsOf(db.Path(), op.table));
}

// The other program still has not counted them when the moment is over:
// a change is refused, naming the table, with nothing changed; once the
// other program counts them the table is whole for every reader. (A pack is
// below: rows that stay uncounted are its to remove where the user asked.)
TEST_P(AmortDbRowsPastCount, NotCountedInTheMomentAChangeIsRefusedAndWritesNothing)
{
    const PausedOperation& op = GetParam();
    if (std::string(op.name) == "Pack")
        GTEST_SKIP() << "a pack is tried below, the rows growing and staying";
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    const TableRows start = VisibleRows(db.Path());
    OtherProgramAppending other(db.Path() + "/" + op.table, RowsFor(db.Path(), op.table));
    other.WriteRows(3);
    const TableBytes paused = BytesOf(db.Path());
    std::vector<std::string> told;
    const std::optional<std::string> refused = Refusal([&] { op.run(db.Path(), told); });
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Another program is adding rows to " + db.Path() + "/" + op.table), std::string::npos)
        << *refused;
    EXPECT_NE(refused->find("Nothing was saved"), std::string::npos) << *refused;
    EXPECT_EQ(Differing(BytesOf(db.Path()), paused), "");
    other.Count();
    EXPECT_EQ(RowsOf(db.Path(), op.table), start.at(op.table).size() + 3);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    EXPECT_EQ(Loan1AsGot(db.Path()), Loan1Before());
}

// The other program begins its rows after the change has waited for none
// and before it writes (at the change's first look at that table, as GDAL
// does when it starts in that moment): the change writes nothing over them
// and is refused, telling the user to try again when the other program has
// finished and to let it add rows only while no copy of this program has
// the database open (a tool that takes no lock is not a second mount).
TEST_P(AmortDbRowsPastCount, BegunRightBeforeTheWriteAreNotWrittenOver)
{
    const PausedOperation& op = GetParam();
    if (std::string(op.name) == "Pack")
        GTEST_SKIP() << "a pack is tried below, the rows growing and staying";
    TestFolder db;
    StartIn(db.Path());
    const TableRows start = VisibleRows(db.Path());
    static OtherProgramAppending* other;
    static std::string folder, table;
    static std::optional<TableBytes> paused;
    OtherProgramAppending tool(db.Path() + "/" + op.table, RowsFor(db.Path(), op.table));
    other = &tool;
    folder = db.Path();
    table = folder + "/" + op.table;
    paused.reset();
    SetDbfLookHook([](const std::string& path) {
        if (paused || path != table)
            return;
        other->WriteRows(3);
        paused = BytesOf(folder);
    });
    std::vector<std::string> told;
    const std::optional<std::string> refused = Refusal([&] { op.run(db.Path(), told); });
    SetDbfLookHook({});
    ASSERT_TRUE(paused) << "no look at " << op.table;
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("it is adding rows to " + std::string(op.table)), std::string::npos) << *refused;
    EXPECT_NE(refused->find("nothing was saved. Try again when it has finished (a program adding rows to the loan "
                            "database's tables should do so only while no copy of this program has the database "
                            "open)"),
              std::string::npos)
        << *refused;
    EXPECT_EQ(Differing(BytesOf(db.Path()), *paused), "");
    tool.Count();
    EXPECT_EQ(RowsOf(db.Path(), op.table), start.at(op.table).size() + 3);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    std::string error;
    const auto dbfread = dbftest::RowsAsDbfreadReadsThem({db.Path() + "/" + op.table}, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(dbfread.at(0).size(), RowsOf(db.Path(), op.table));
    EXPECT_EQ(Loan1AsGot(db.Path()), Loan1Before());
}

// The other program begins in the very moment between the change's look
// and its write: its first row is written over by the change's, and its
// next rows follow the change's (as real GDAL did beside New Account in a
// loop). The change is refused and none of it is shown once the other
// program counts its rows: the change's rows it counts are flagged deleted,
// so a user who makes the change again finds it once. The other program's
// first row is lost: nothing in this program can keep it (the README says
// another program appends only while no copy has the folder open).
TEST_P(AmortDbRowsPastCount, BegunUnderTheChangesOwnRowsLeaveNoneOfTheChangeShown)
{
    const PausedOperation& op = GetParam();
    if (std::string(op.name) == "Pack")
        GTEST_SKIP() << "a pack writes no rows past a count";
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    const size_t before = RowsOf(db.Path(), op.table);
    static OtherProgramAppending* other;
    static std::string table;
    static uint64_t end;
    static bool begun, more;
    OtherProgramAppending tool(db.Path() + "/" + op.table, RowsFor(db.Path(), op.table));
    other = &tool;
    table = db.Path() + "/" + op.table;
    const std::vector<uint8_t> b = ReadBytes(table);
    end = (size_t(b[8]) | size_t(b[9]) << 8) + Le32(b, 4) * (size_t(b[10]) | size_t(b[11]) << 8);
    begun = more = false;
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        if (!begun && e.Op == TDbfDiskOp::Write && e.Path == table && e.Offset == end && !e.Appends) {
            begun = true;
            other->WriteRows(1);  // just before the change's rows land on it
        }
        return TDbfDiskFault{};
    });
    SetDbfLookHook([](const std::string& path) {
        if (begun && !more && path == table) {
            more = true;
            other->WriteRows(2);
        }
    });
    std::vector<std::string> told;
    const std::optional<std::string> refused = Refusal([&] { op.run(db.Path(), told); });
    SetDbfDiskHook({});
    SetDbfLookHook({});
    ASSERT_TRUE(begun && more);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("nothing was saved"), std::string::npos) << *refused;
    tool.Count();
    // The other program's second and third rows; its first is under the
    // change's, which no reader shows.
    EXPECT_EQ(RowsOf(db.Path(), op.table), before + 2);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    std::string error;
    const auto dbfread = dbftest::RowsAsDbfreadReadsThem({table}, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(dbfread.at(0).size(), before + 2);
    EXPECT_EQ(Loan1AsGot(db.Path()), Loan1Before());
    const bool save = std::string(op.name) == "Save";
    if (save) {
        // The save's 20 lines outnumber the other program's 3 rows: those
        // past its count (flagged deleted, and the one its end mark lies
        // on) stay uncounted, and keep the table from being changed until
        // the pack the user asks for removes them.
        const std::optional<std::string> again = Refusal([&] { op.run(db.Path(), told); });
        ASSERT_TRUE(again);
        EXPECT_NE(again->find("Another program is adding rows to " + table), std::string::npos) << *again;
        TdmAmort dm(db.Path());
        dm.PackRemovesUncounted = true;
        dm.Inform = [&](const std::string& text) { told.push_back(text); };
        dm.PackTables();
    }
    // Made again, it is there once.
    EXPECT_FALSE(Refusal([&] { op.run(db.Path(), told); }));
    EXPECT_EQ(RowsOf(db.Path(), op.table), before + 2 + op.adds);
    EXPECT_EQ(Loan1AsGot(db.Path()), save ? kLoan1With20Lines.Text() : Loan1Before());
}

INSTANTIATE_TEST_SUITE_P(Operations, AmortDbRowsPastCount, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a pack and rows that stay uncounted

// What the other program does while the pack waits, and what the pack
// does then.
struct PackCase {
    const char* name;
    bool grows;      // it writes one more row while the pack waits
    bool userAsked;  // Pack & Reindex chosen by the user (not the first start's)
    bool removes;    // the pack removes the rows, and says how many
};

void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

const PackCase kPackCases[] = {
    {"GrowingUserAsked", true, true, false},
    {"StayingUserAsked", false, true, true},
    {"StayingFirstStart", false, false, false},
};

class AmortDbPackRowsPastCount : public ::testing::TestWithParam<PackCase> {};

TEST_P(AmortDbPackRowsPastCount, RemovesRowsThatStayUncountedOnlyWhereTheUserAsked)
{
    const PackCase& c = GetParam();
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    AccountsWithOneDeleted(db.Path());
    const size_t accounts = RowsOf(db.Path(), AccntsTable);
    OtherProgramAppending other(db.Path() + "/" + AccntsTable, RowsFor(db.Path(), AccntsTable));
    other.WriteRows(2);
    const TableBytes paused = BytesOf(db.Path());
    if (c.grows)
        clock.At(std::chrono::milliseconds(150), [&] { other.WriteRows(1); });
    std::vector<std::string> told;
    const std::optional<std::string> refused = Refusal([&] {
        TdmAmort dm(db.Path());
        dm.PackRemovesUncounted = c.userAsked;
        dm.Inform = [&](const std::string& text) { told.push_back(text); };
        dm.PackTables();
    });
    if (c.removes) {
        EXPECT_FALSE(refused) << *refused;
        ASSERT_EQ(told.size(), 1u);
        // Two rows of Accnts.dbf were written and never counted.
        EXPECT_NE(told[0].find("2 rows of Accnts.dbf"), std::string::npos) << told[0];
        EXPECT_EQ(RowsOf(db.Path(), AccntsTable), accounts);
        const std::vector<uint8_t> b = ReadBytes(db.Path() + "/" + AccntsTable);
        const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
        EXPECT_EQ(b.size(), header + Le32(b, 4) * size + 1) << "rows left after the last one";
    } else {
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find("Another program is adding rows to " + db.Path() + "/" + AccntsTable),
                  std::string::npos)
            << *refused;
        if (!c.grows) {
            EXPECT_EQ(Differing(BytesOf(db.Path()), paused), "");
        }
        other.Count();
        EXPECT_EQ(RowsOf(db.Path(), AccntsTable), accounts + (c.grows ? 3 : 2));
    }
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AmortDbPackRowsPastCount, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelro
