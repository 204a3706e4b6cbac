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
#include <sys/stat.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_rows_still.h"
#include "platform/dbf/dbf_table_end.h"
#include "support/disk_faults.h"
#include "support/other_process.h"
#include "support/test_clock.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// Another program appending rows to one table, by plain writes to its file
// (no lock of ours): rows first, after the last counted one, with the end
// mark after them; the count later.
class OtherProgramAppending {
public:
    OtherProgramAppending(std::string path, std::vector<TDbfRecord> rows) : path_(std::move(path)), rows_(std::move(rows))
    {
        const std::vector<uint8_t> b = ReadBytes(path_);
        const TTableHead head = HeadOf(b);
        count_ = head.Count;
        header_ = head.HeaderSize;
        size_ = head.RecordSize;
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
// three schedule lines (of a loan 999 no loan row holds); or as many as
// asked.
std::vector<TDbfRecord> RowsFor(const std::string& folder, const char* table, int count = 3)
{
    TDbfTable t(table);
    t.DatabaseFolder = folder;
    t.Open();
    std::vector<TDbfRecord> rows;
    for (int i = 1; i <= count; ++i) {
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
    end = HeadOf(b).RecordsEnd();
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
        // the pack the user asks for removes them, once they have stayed so
        // for a minute since the refusal found them.
        const std::optional<std::string> again = Refusal([&] { op.run(db.Path(), told); });
        ASSERT_TRUE(again);
        EXPECT_NE(again->find("Another program is adding rows to " + table), std::string::npos) << *again;
        clock.Pass(std::chrono::seconds(60));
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

// A save marks Loans.DBF between its last look at Trans.dbf and the count
// that shows its new lines there. The other program, whose first row the
// save's lines were written over, writes its next rows over them in that
// very moment, its end mark in place of a line's deletion flag. The lines
// are read back once more right before their count: never counted so, and
// every table stays one that this program and python3-dbf read.
TEST(AmortDbRowsOverBeforeTheCount, AreNeverCounted)
{
    TestFolder db;
    StartIn(db.Path());
    static OtherProgramAppending* other;
    static std::string table;
    static uint64_t end;
    static bool begun, marked, over;
    OtherProgramAppending tool(db.Path() + "/" + TransTable, RowsFor(db.Path(), TransTable));
    other = &tool;
    table = db.Path() + "/" + TransTable;
    const std::vector<uint8_t> b = ReadBytes(table);
    const uint32_t counted = HeadOf(b).Count;
    end = HeadOf(b).RecordsEnd();
    begun = marked = over = false;
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        if (!begun && e.Op == TDbfDiskOp::Write && e.Path == table && e.Offset == end && !e.Appends) {
            begun = true;
            other->WriteRows(1);  // just before the save's lines land on it
        }
        if (begun && e.Op == TDbfDiskOp::Write && e.Path != table && e.Offset == DbfChangeMarkAt)
            marked = true;  // Loans.DBF's mark: the count comes next
        return TDbfDiskFault{};
    });
    SetDbfLookHook([](const std::string& path) {
        if (marked && !over && path == table) {
            over = true;
            other->WriteRows(2);
        }
    });
    const std::optional<std::string> refused = Refusal([&] {
        Copy copy(db.Path());
        kLoan1With20Lines.In(copy);
    });
    SetDbfDiskHook({});
    SetDbfLookHook({});
    ASSERT_TRUE(begun && marked && over);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("it wrote rows of its own over the rows this one wrote after the last row of Trans.dbf"),
              std::string::npos)
        << *refused;
    EXPECT_EQ(HeadOf(ReadBytes(table)).Count, counted) << "lines written over were counted";
    EXPECT_NO_THROW(VisibleRows(db.Path()));
    for (const std::string& d : PythonDifferences(db.Path()))
        ADD_FAILURE() << d;
}

// ---------------------------------------------------------------- a pack and rows that stay uncounted

// Pack & Reindex of the folder, chosen by the user (or the first start's);
// what it tells is kept in told.
std::optional<std::string> Packed(const std::string& folder, std::vector<std::string>& told, bool userAsked = true)
{
    return Refusal([&] {
        TdmAmort dm(folder);
        dm.PackRemovesUncounted = userAsked;
        dm.Inform = [&](const std::string& text) { told.push_back(text); };
        dm.PackTables();
    });
}

// What the other program does while the pack waits, and what the pack
// does then.
struct PackCase {
    const char* name;
    bool grows;         // it writes one more row while the pack waits
    bool userAsked;     // Pack & Reindex chosen by the user (not the first start's)
    bool aMinuteLater;  // the rows stayed as they were for a minute since a pack first found them
    bool removes;       // the pack removes the rows, and says how many
};

void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

const PackCase kPackCases[] = {
    {"GrowingUserAsked", true, true, false, false},
    // Found for the first time: the program adding them may only be pausing.
    {"StayingUserAsked", false, true, false, false},
    {"StayingUserAskedAMinuteAfterTheFirstPack", false, true, true, true},
    {"StayingFirstStart", false, false, true, false},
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
    std::vector<std::string> told;
    if (c.aMinuteLater) {
        ASSERT_TRUE(Packed(db.Path(), told, c.userAsked));
        clock.Pass(std::chrono::seconds(60));
    }
    const TableBytes paused = BytesOf(db.Path());
    if (c.grows)
        clock.At(std::chrono::milliseconds(150), [&] { other.WriteRows(1); });
    const std::optional<std::string> refused = Packed(db.Path(), told, c.userAsked);
    if (c.removes) {
        EXPECT_FALSE(refused) << *refused;
        ASSERT_EQ(told.size(), 1u);
        // Two rows of Accnts.dbf were written and never counted.
        EXPECT_NE(told[0].find("2 rows of Accnts.dbf"), std::string::npos) << told[0];
        EXPECT_EQ(RowsOf(db.Path(), AccntsTable), accounts);
        const std::vector<uint8_t> b = ReadBytes(db.Path() + "/" + AccntsTable);
        EXPECT_EQ(b.size(), HeadOf(b).RecordsEnd() + 1) << "rows left after the last one";
    } else {
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find(std::string(c.userAsked ? "Another program may still be adding rows to "
                                                        : "Another program is adding rows to ") +
                                db.Path() + "/" + AccntsTable),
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

// ---------------------------------------------------------------- a pack beside a program still adding rows

// The rows past a table's count as they lie in its file (after the records
// its header counts, the end mark included).
std::vector<uint8_t> BytesPastCount(const std::string& path)
{
    const std::vector<uint8_t> b = ReadBytes(path);
    const size_t end = HeadOf(b).RecordsEnd();
    return {b.begin() + long(std::min(end, b.size())), b.end()};
}

// The time a file was last written, set as a program that writes it sets it.
void SetWritten(const std::string& path, const timespec& when)
{
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec WrittenAt(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

// Another program imports five accounts into Accnts.dbf a row at a time,
// pausing between its rows (an import that asks for each, a user typing
// into a dBASE program), and counts them at the end. The user packs in its
// pauses, as the refusal of a change advises: no pack takes its rows away,
// each says which table, how many rows, that another program may still be
// adding them and to try again in a minute, and changes nothing; the
// program's count then lands on its rows, and every one of them is there.
TEST(AmortDbPackBesideASlowWriter, LeavesItsRowsAndSaysWhy)
{
    using std::chrono::seconds;
    CountingWait wait(std::chrono::milliseconds(100));
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    AccountsWithOneDeleted(db.Path());
    const std::string table = db.Path() + "/" + AccntsTable;
    const size_t before = RowsOf(db.Path(), AccntsTable);
    OtherProgramAppending other(table, RowsFor(db.Path(), AccntsTable, 5));
    // Rows it writes, then how long it pauses before the user packs; its
    // rows past the count by then.
    const struct {
        size_t rows;
        seconds pause;
        size_t past;
    } steps[] = {{2, seconds(0), 2}, {1, seconds(40), 3}, {1, seconds(50), 4}, {0, seconds(59), 4}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.past) + " rows written");
        other.WriteRows(step.rows);
        clock.Pass(step.pause);
        const TableBytes paused = BytesOf(db.Path());
        std::vector<std::string> told;
        const std::optional<std::string> refused = Packed(db.Path(), told);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find("Another program may still be adding rows to " + table + ": the file holds " +
                                std::to_string(step.past) + " rows after the "),
                  std::string::npos)
            << *refused;
        EXPECT_NE(refused->find("It was not packed; nothing was changed."), std::string::npos) << *refused;
        EXPECT_NE(refused->find("again in a minute"), std::string::npos) << *refused;
        EXPECT_TRUE(told.empty()) << told.front();
        EXPECT_EQ(Differing(BytesOf(db.Path()), paused), "");
    }
    other.WriteRows(1);
    other.Count();
    std::vector<std::string> told;
    EXPECT_FALSE(Packed(db.Path(), told));
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(RowsOf(db.Path(), AccntsTable), before + 5);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    std::string error;
    const auto dbfread = dbftest::RowsAsDbfreadReadsThem({table}, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(dbfread.at(0).size(), before + 5);
}

// Rows another program began and left uncounted, first found by a pack or
// by a change it refused; what becomes of them before the user packs
// again; and whether that pack removes them: only where they stayed
// exactly as they were (the file's length, the time it was last written,
// every byte of them) for a minute.
struct StillCase {
    const char* name;
    bool foundByANewAccount;  // first found by a New Account it refused, not by a pack
    std::chrono::seconds apart;
    // What the other program does to its rows meanwhile.
    void (*meanwhile)(OtherProgramAppending& other, const std::string& table);
    bool removes;
    // The other program has the table open all the while, pausing between
    // its rows.
    bool stillOpen = false;
};

void PrintTo(const StillCase& c, std::ostream* os)
{
    *os << c.name;
}

void Nothing(OtherProgramAppending&, const std::string&) {}

const StillCase kStillCases[] = {
    {"StillForAMinute", false, std::chrono::seconds(60), Nothing, true},
    {"StillForAMinuteSinceANewAccountWasRefused", true, std::chrono::seconds(60), Nothing, true},
    {"StillForLessThanAMinute", false, std::chrono::seconds(59), Nothing, false},
    {"ARowMoreMeanwhile", false, std::chrono::seconds(60),
     [](OtherProgramAppending& other, const std::string&) { other.WriteRows(1); }, false},
    // A byte of its second row changed, the file as long and with the time
    // it had.
    {"ARowRewrittenMeanwhile", false, std::chrono::seconds(60),
     [](OtherProgramAppending&, const std::string& table) {
         const timespec when = WrittenAt(table);
         const std::vector<uint8_t> b = ReadBytes(table);
         const size_t at = b.size() - 1 - HeadOf(b).RecordSize + 1;  // past its deletion flag
         const int fd = ::open(table.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         const uint8_t other = b[at] == 'X' ? 'Y' : 'X';
         ASSERT_EQ(::pwrite(fd, &other, 1, off_t(at)), 1);
         ::close(fd);
         SetWritten(table, when);
     },
     false},
    // An import that waits on its user for more than a minute, the table
    // open: a pack chosen twice in that pause leaves its rows.
    {"StillForAMinuteWhileTheProgramHasTheTableOpen", false, std::chrono::seconds(60), Nothing, false, true},
    // Written again as they were: only the time it was last written moves.
    {"WrittenAgainAsTheyWere", false, std::chrono::seconds(60),
     [](OtherProgramAppending&, const std::string& table) {
         timespec when = WrittenAt(table);
         when.tv_sec += 1;
         SetWritten(table, when);
     },
     false},
};

class AmortDbPackRowsStill : public ::testing::TestWithParam<StillCase> {};

TEST_P(AmortDbPackRowsStill, RemovesThemOnlyWhereTheyStayedAsTheyWereForAMinute)
{
    const StillCase& c = GetParam();
    CountingWait wait(std::chrono::milliseconds(100));
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    const std::string table = db.Path() + "/" + AccntsTable;
    const size_t accounts = RowsOf(db.Path(), AccntsTable);
    const std::vector<TDbfRecord> rows = RowsFor(db.Path(), AccntsTable);
    OtherProgramAppending other(table, rows);
    other.WriteRows(2);
    std::unique_ptr<ProgramWithFileOpen> open;
    if (c.stillOpen)
        open = std::make_unique<ProgramWithFileOpen>(table, false);
    std::vector<std::string> told;
    if (c.foundByANewAccount) {
        ASSERT_TRUE(Refusal([&] {
            Copy copy(db.Path());
            AddAccount(copy, "Clark", "Cara");
        }));
    } else {
        ASSERT_TRUE(Packed(db.Path(), told));
    }
    c.meanwhile(other, table);
    clock.Pass(c.apart);
    const TableBytes before = BytesOf(db.Path());
    const std::vector<uint8_t> past = BytesPastCount(table);
    const std::optional<std::string> refused = Packed(db.Path(), told);
    if (!c.removes) {
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find(c.stillOpen ? "(process " + std::to_string(open->Pid()) + ") has " + table +
                                                  " open and may still be adding rows to it"
                                            : "Another program may still be adding rows to " + table),
                  std::string::npos)
            << *refused;
        if (c.stillOpen) {
            // Chosen again a minute later, in the same pause.
            clock.Pass(std::chrono::seconds(60));
            const std::optional<std::string> again = Packed(db.Path(), told);
            ASSERT_TRUE(again);
            EXPECT_NE(again->find("Choose Pack & Reindex database... again once that program has ended"),
                      std::string::npos)
                << *again;
        }
        EXPECT_EQ(Differing(BytesOf(db.Path()), before), "");
        EXPECT_FALSE(fs::exists(db.Path() + "/Accnts-uncounted.dbf"));
        if (c.stillOpen) {
            // It goes on: its rows are all there once it counts them.
            open->End();
            other.WriteRows(1);
            other.Count();
            EXPECT_EQ(RowsOf(db.Path(), AccntsTable), accounts + 3);
            EXPECT_TRUE(PythonDifferences(db.Path()).empty());
        }
        return;
    }
    ASSERT_FALSE(refused) << *refused;
    // Two rows of Accnts.dbf were written and never counted: removed, and
    // kept as they were, whole, in a table of their own beside it.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Pack & Reindex removed 2 rows of Accnts.dbf from the loan database in " + db.Path()),
              std::string::npos)
        << told[0];
    EXPECT_NE(told[0].find("They are kept as they were in Accnts-uncounted.dbf"), std::string::npos) << told[0];
    // Whose they were is not known: this program's own change whose journal
    // was lost leaves such rows too, so none is named as theirs.
    EXPECT_NE(told[0].find(": rows after a table's last row that no program had counted and no journal named "
                           "(another program that stopped adding them, an earlier build of this program stopped in "
                           "the middle of a change, or a change whose journal was lost)"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(RowsOf(db.Path(), AccntsTable), accounts);
    EXPECT_EQ(BytesPastCount(table), std::vector<uint8_t>{0x1A});
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    const std::string aside = db.Path() + "/Accnts-uncounted.dbf";
    EXPECT_TRUE(dbftest::DifferencesFromPython({aside}).empty());
    TDbfTable kept("Accnts-uncounted.dbf");
    kept.DatabaseFolder = db.Path();
    kept.Open();
    ASSERT_EQ(kept.RecordCount(), 2u);
    EXPECT_EQ(BytesPastCount(aside), std::vector<uint8_t>{0x1A});
    const std::vector<uint8_t> b = ReadBytes(aside);
    const size_t header = HeadOf(b).HeaderSize;
    EXPECT_TRUE(std::equal(past.begin(), past.end() - 1, b.begin() + long(header)));
}

INSTANTIATE_TEST_SUITE_P(Cases, AmortDbPackRowsStill, ::testing::ValuesIn(kStillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pack that removes rows past Accnts.dbf's count, stopped (the program
// killed) or failed (a full disk) at each of its writes: no row is lost.
// They lie past the table's count as before, or whole in the table kept
// beside it; a pack of it that failed leaves it as it was and no table
// beside it; every table, and every table kept beside one, reads whole.
TEST(AmortDbPackRemovingRowsCutShort, LosesNoRow)
{
    TestFolder start;
    StartIn(start.Path());
    OtherProgramAppending other(start.Path() + "/" + AccntsTable, RowsFor(start.Path(), AccntsTable));
    other.WriteRows(2);
    const std::vector<uint8_t> past = BytesPastCount(start.Path() + "/" + AccntsTable);
    // In a child: the rows found by a pack, and a minute later packed away
    // with the fault at the write given (0: none).
    auto pack = [](const std::string& folder, int at, DiskFault fault) {
        return InChild([&](const Teller& tell) {
            CountingWait wait(std::chrono::milliseconds(50));
            TestClock clock;
            std::vector<std::string> told;
            tell.Check(Packed(folder, told).has_value(), "the first pack removed rows found just now");
            clock.Pass(DbfRowsStillEnough);
            DiskFaults faults(at, fault);
            try {
                TdmAmort dm(folder);
                dm.PackRemovesUncounted = true;
                dm.PackTables();
                tell("packed yes");
            } catch (const EDbfStopped&) {
                tell("stopped yes");
            } catch (const EDbfError& e) {
                tell(std::string("refused ") + e.what());
            }
            tell("writes " + std::to_string(faults.Count()));
        });
    };
    TestFolder counting;
    CopyFolder(start.Path(), counting.Path());
    const Said counted = pack(counting.Path(), 0, DiskFault::FailOne);
    ExpectWell(counted, "the pack");
    ASSERT_TRUE(counted.Value("packed")) << counted.All();
    const int writes = std::stoi(counted.Value("writes").value_or("0"));
    ASSERT_GT(writes, 3);
    for (const DiskFault fault : {DiskFault::Stop, DiskFault::FailOne}) {
        for (int at = 1; at <= writes; ++at) {
            SCOPED_TRACE(std::string(DiskFaultName(fault)) + " at write " + std::to_string(at) + " of " +
                         std::to_string(writes));
            TestFolder db;
            CopyFolder(start.Path(), db.Path());
            const Said said = pack(db.Path(), at, fault);
            for (const std::string& l : said.lines)
                EXPECT_NE(l.compare(0, 5, "FAIL "), 0) << l;
            const std::string table = db.Path() + "/" + AccntsTable;
            std::vector<std::string> aside;
            for (const auto& e : fs::directory_iterator(db.Path()))
                if (e.path().filename().string().rfind("Accnts-uncounted", 0) == 0)
                    aside.push_back(e.path().string());
            const bool stillPast = BytesPastCount(table) == past;
            bool keptBeside = false;
            for (const std::string& a : aside) {
                EXPECT_TRUE(dbftest::DifferencesFromPython({a}).empty()) << a;
                const std::vector<uint8_t> b = ReadBytes(a);
                const size_t header = HeadOf(b).HeaderSize;
                keptBeside = keptBeside || (HeadOf(b).Count == 2 && b.size() == header + past.size() &&
                                            std::equal(past.begin(), past.end(), b.begin() + long(header)));
            }
            EXPECT_TRUE(stillPast || keptBeside) << "the rows past the count are lost";
            // Accnts.dbf's pack failed (the tables after it were not packed;
            // one failing after it leaves it packed): as it was.
            if (said.Value("refused").value_or("").find(table + " was not packed") != std::string::npos) {
                EXPECT_TRUE(stillPast);
                EXPECT_TRUE(aside.empty()) << aside.front();
            }
            EXPECT_TRUE(PythonDifferences(db.Path()).empty());
        }
    }
}

// ---------------------------------------------------------------- each refusal's advice followed

// Rows past a table's count that no record names, as each way the folder
// comes to hold them leaves them; what the change refused for them is; and
// whether a program is still adding them (it finishes, and counts them).
struct LeftRows {
    const char* name;
    const char* table;
    // Leaves the rows in folder (template: the start of the database, made
    // once); the other program when one is still adding them.
    std::unique_ptr<OtherProgramAppending> (*leave)(const std::string& folder);
    Operation change;
    bool writerFinishes;
};

void PrintTo(const LeftRows& c, std::ostream* os)
{
    *os << c.name;
}

// Writes bytes after the last record the table at path counts, with the end
// mark after them, as a program that writes its rows first and stops before
// it counts them leaves them.
void WritePastCount(const std::string& path, std::vector<uint8_t> bytes)
{
    const std::vector<uint8_t> b = ReadBytes(path);
    const size_t end = HeadOf(b).RecordsEnd();
    bytes.push_back(0x1A);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(end)), ssize_t(bytes.size()));
    ::close(fd);
}

// The last n records of a table as its file holds them.
std::vector<uint8_t> LastRecords(const std::string& path, size_t n)
{
    const std::vector<uint8_t> b = ReadBytes(path);
    const TTableHead head = HeadOf(b);
    const size_t end = head.RecordsEnd();
    return {b.begin() + long(end - n * head.RecordSize), b.begin() + long(end)};
}

const LeftRows kLeftRows[] = {
    // A program stopped in the middle of its second row of schedule lines.
    {"StoppedInTheMiddleOfARow", TransTable,
     [](const std::string& folder) {
         std::vector<uint8_t> bytes;
         for (const TDbfRecord& r : RowsFor(folder, TransTable, 2))
             bytes.insert(bytes.end(), r.Bytes().begin(), r.Bytes().end());
         bytes.resize(bytes.size() - bytes.size() / 4);
         WritePastCount(folder + "/" + TransTable, bytes);
         return std::unique_ptr<OtherProgramAppending>();
     },
     kSaveLoan1, false},
    // The 40 new lines of a save of loan 1 that never happened (an earlier
    // build killed before its record, or its journal lost), as that save
    // wrote them.
    {"ASaveThatNeverHappened", TransTable,
     [](const std::string& folder) {
         QTemporaryDir scratch{MemoryFolderTemplate()};
         const std::string made = scratch.path().toStdString();
         StartIn(made);
         {
             Copy c(made);
             kLoan1With40Lines.In(c);
         }
         WritePastCount(folder + "/" + TransTable, LastRecords(made + "/" + TransTable, 40));
         return std::unique_ptr<OtherProgramAppending>();
     },
     kSaveLoan1, false},
    // A program importing five accounts, two of them written so far.
    {"AProgramStillAddingThem", AccntsTable,
     [](const std::string& folder) {
         auto other =
             std::make_unique<OtherProgramAppending>(folder + "/" + AccntsTable, RowsFor(folder, AccntsTable, 5));
         other->WriteRows(2);
         return other;
     },
     kNewAccount, true},
    // Two accounts of the table that a damaged count no longer counts.
    {"RowsOfTheTableItsCountLeftOut", AccntsTable,
     [](const std::string& folder) {
         {
             Copy c(folder);
             AddAccount(c, "Clark", "Ann");
             AddAccount(c, "Clark", "Bea");
         }
         const std::string path = folder + "/" + AccntsTable;
         const uint32_t count = HeadOf(ReadBytes(path)).Count - 2;
         const uint8_t bytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
         const int fd = ::open(path.c_str(), O_WRONLY);
         EXPECT_GE(fd, 0);
         EXPECT_EQ(::pwrite(fd, bytes, 4, 4), 4);
         ::close(fd);
         return std::unique_ptr<OtherProgramAppending>();
     },
     kNewAccount, false},
};

class AmortDbRowsPastCountAdvice : public ::testing::TestWithParam<LeftRows> {};

// The refusal advises only what can neither break a table nor show rows no
// program finished: waiting for the program adding them; where none is,
// Pack & Reindex, which removes them once they have stayed as they are for
// a minute and keeps them in a table of their own. Never a count to set.
// Followed, every table reads whole (python3-dbf, dbfread), loan 1 is as
// saved, nothing is lost, and the change made again is made.
TEST_P(AmortDbRowsPastCountAdvice, FollowedBreaksNothingAndLosesNothing)
{
    const LeftRows& c = GetParam();
    CountingWait wait(std::chrono::milliseconds(100));
    TestClock clock;
    TestFolder db;
    StartIn(db.Path());
    const std::string table = db.Path() + "/" + c.table;
    std::unique_ptr<OtherProgramAppending> other = c.leave(db.Path());
    const size_t counted = VisibleRows(db.Path()).at(c.table).size();
    const std::vector<uint8_t> past = BytesPastCount(table);
    const std::string loan1 = Loan1AsGot(db.Path());

    const std::optional<std::string> refused = Refusal([&] {
        Copy copy(db.Path());
        c.change.run(copy);
    });
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Another program is adding rows to " + table), std::string::npos) << *refused;
    EXPECT_NE(refused->find("Try again when it has finished"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("Pack & Reindex database... in the amortization schedule's File menu removes those rows "
                            "once they have stayed as they are for a minute, keeps them in a table of their own"),
              std::string::npos)
        << *refused;
    EXPECT_EQ(refused->find("count of rows to"), std::string::npos) << *refused;
    EXPECT_EQ(refused->find("set its count"), std::string::npos) << *refused;
    EXPECT_EQ(refused->find("from a backup"), std::string::npos) << *refused;

    std::vector<std::string> told;
    if (c.writerFinishes) {
        // Waited for: the program writes its last rows and counts them.
        other->WriteRows(3);
        other->Count();
    } else {
        // No program is adding them: the pack, a minute after the refusal.
        clock.Pass(std::chrono::seconds(60));
        ASSERT_FALSE(Packed(db.Path(), told)) << "the pack was refused";
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(std::string("rows of ") + c.table), std::string::npos) << told[0];
    }
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    ExpectDbfreadReadsAsMany(db.Path(), VisibleRows(db.Path()));
    // Loan 1 as it was saved: the lines of a save that never happened never
    // live beside its own.
    EXPECT_EQ(Loan1AsGot(db.Path()), loan1);
    EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), loan1);
    if (c.writerFinishes) {
        EXPECT_EQ(VisibleRows(db.Path()).at(c.table).size(), counted + 5);
    } else {
        // The whole rows removed are kept, as they were, beside the table.
        EXPECT_EQ(VisibleRows(db.Path()).at(c.table).size(), counted);
        const std::string aside = db.Path() + "/" + fs::path(c.table).stem().string() + "-uncounted.dbf";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_TRUE(dbftest::DifferencesFromPython({aside}).empty());
        const std::vector<uint8_t> b = ReadBytes(aside);
        const size_t header = HeadOf(b).HeaderSize, size = HeadOf(b).RecordSize;
        const size_t whole = (past.size() - 1) / size;
        ASSERT_EQ(HeadOf(b).Count, whole);
        EXPECT_TRUE(std::equal(past.begin(), past.begin() + long(whole * size), b.begin() + long(header)));
    }
    // The change made again is made.
    EXPECT_FALSE(Refusal([&] {
        Copy copy(db.Path());
        c.change.run(copy);
    }));
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbRowsPastCountAdvice, ::testing::ValuesIn(kLeftRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelro
