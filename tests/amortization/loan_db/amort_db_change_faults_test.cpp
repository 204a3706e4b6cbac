// A change of the loan database refused, stopped or finished as a small
// office's share and its other dBASE tools leave it: the journal's flush
// failing (a full share or quota reports it there, or EIO); the header
// write that counts a save's lines failing half way; a save stopped and the
// lines table then written anew by another tool; rows past a table's count
// after a change cut short; another program's mark carried by a save and a
// pack. Each is read back by reopening, by python3-dbf and by reading each
// table to its end mark, as dbfread does.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_folder.h"
#include "support/dbf_python.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// A row rewritten in place: Adams's city typed and posted.
const Operation kEdit = {"EditAccount", [](Copy& c) {
                             if (!c.dm.tblAccnts.Locate(
                                     c.dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("ADAANN001")})))
                                 throw std::runtime_error("Adams is not there");
                             c.dm.tblAccnts.Edit();
                             c.dm.tblAccnts.SetString("CITY", "Boston");
                             c.dm.tblAccnts.Post();
                         }};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool JournalHoldsARecord(const std::string& folder)
{
    const std::vector<uint8_t> b = ReadBytes(folder + "/" + DbfJournalFileName);
    return b.size() >= 4 && (b[0] | b[1] | b[2] | b[3]) != 0;
}

// What a copy that opens the folder next (a process of its own) tells its
// user, and the rows every table then shows.
struct Opening {
    TableRows rows;
    std::vector<std::string> told;
};

Opening OpenedByTheNextCopy(const std::string& folder)
{
    const Said said = InChild([&](const Teller& tell) {
        Copy c(folder, amGet, [&](const std::string& text) { tell("told " + text); });
    });
    ExpectWell(said, "the next copy");
    Opening o;
    for (const std::string& line : said.lines)
        if (line.compare(0, 5, "told ") == 0)
            o.told.push_back(line.substr(5));
    o.rows = VisibleRows(folder);
    return o;
}

// Each table read as dbfread reads it: records from the header's end to the
// end-of-file byte (or the file's end), whatever the count says; the rows
// not deleted. A table whose file holds rows past its count shows them here.
TableRows RowsToTheEndMark(const std::string& folder)
{
    TableRows out;
    for (const char* table : kTables) {
        const std::vector<uint8_t> b = ReadBytes(folder + "/" + table);
        const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
        std::vector<std::string>& rows = out[table];
        for (size_t at = header; at + size <= b.size() && b[at] != DbfEndOfFile; at += size)
            if (b[at] != '*')
                rows.emplace_back(b.begin() + long(at), b.begin() + long(at + size));
    }
    return out;
}

// Every table's file ends where its header says its records end, with the
// end-of-file byte after them.
std::string FilesEndingPastTheirCount(const std::string& folder)
{
    std::string out;
    for (const char* table : kTables) {
        const std::vector<uint8_t> b = ReadBytes(folder + "/" + table);
        const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
        const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
        const size_t end = header + size_t(count) * size;
        if (b.size() != end + 1 || b.back() != DbfEndOfFile)
            out += std::string(table) + " holds " + std::to_string(b.size()) + " bytes, its records end at " +
                   std::to_string(end) + "; ";
    }
    return out;
}

// The writes (and cuts) of files an operation makes from the folder start.
int WritesOf(const std::string& start, void (*run)(Copy&))
{
    TestFolder counted;
    CopyFolder(start, counted.Path());
    Copy c(counted.Path());
    int writes = 0;
    SetDbfDiskHook([&](const TDbfDiskEvent& e) {
        writes += e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate;
        return TDbfDiskFault{};
    });
    run(c);
    SetDbfDiskHook({});
    return writes;
}

// The number of the operation's write that puts its record in the
// journal (its writes counted as WritesOf counts them); 0 when none does.
int WriteOfTheRecord(const std::string& start, void (*run)(Copy&))
{
    TestFolder counted;
    CopyFolder(start, counted.Path());
    Copy c(counted.Path());
    int writes = 0, record = 0;
    SetDbfDiskHook([&](const TDbfDiskEvent& e) {
        writes += e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate;
        if (record == 0 && e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, DbfJournalFileName))
            record = writes;
        return TDbfDiskFault{};
    });
    run(c);
    SetDbfDiskHook({});
    return record;
}

// The operation made by a copy of its own on folder, stopped (as a kill
// stops it) at its write `at`.
void StoppedAt(const std::string& folder, void (*run)(Copy&), int at)
{
    ExpectWell(InChild([&](const Teller&) {
                   Copy c(folder);
                   int seen = 0;
                   SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                       TDbfDiskFault out;
                       if ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate) && ++seen == at) {
                           out.What = TDbfDiskFault::Action::Stop;
                           out.Keep = BytesBeforeLastPage(e);
                       }
                       return out;
                   });
                   (void)Refusal([&] { run(c); });
                   ::_exit(0);
               }),
               "the copy stopped");
}

// ---------------------------------------------------------------- the journal's flush fails

struct FlushFault {
    const char* name;
    int error;
};

void PrintTo(const FlushFault& f, std::ostream* os)
{
    *os << f.name;
}

const FlushFault kFlushFaults[] = {{"NoSpace", ENOSPC}, {"OverQuota", EDQUOT}, {"InputOutputError", EIO}};

class AmortDbJournalFlushFails : public ::testing::TestWithParam<std::tuple<Operation, FlushFault>> {};

// The journal's flush fails once, with the whole record in the file (where
// every program on the machine reads it): the change is refused as a change
// of nothing, also for the next copy, which finds the tables as they were
// and says nothing.
TEST_P(AmortDbJournalFlushFails, TheChangeRefusedIsMadeByNoCopy)
{
    const auto& [operation, fault] = GetParam();
    TestFolder db;
    StartIn(db.Path());
    const TableRows before = VisibleRows(db.Path());
    std::optional<std::string> refused;
    {
        Copy c(db.Path());
        bool failed = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Flush && EndsWithNoCase(e.Path, DbfJournalFileName) && !failed) {
                failed = true;
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = fault.error;
            }
            return out;
        });
        refused = Refusal([&] { operation.run(c); });
        SetDbfDiskHook({});
    }
    ASSERT_TRUE(refused.has_value());
    const std::string notChanged = "The tables in " + db.Path() + " were not changed: ";
    EXPECT_EQ(refused->compare(0, notChanged.size(), notChanged), 0) << *refused;
    EXPECT_NE(refused->find("Nothing was saved or changed"), std::string::npos) << *refused;
    EXPECT_FALSE(JournalHoldsARecord(db.Path()));
    EXPECT_EQ(VisibleRows(db.Path()), before);
    const Opening next = OpenedByTheNextCopy(db.Path());
    EXPECT_EQ(next.rows, before);
    EXPECT_TRUE(next.told.empty()) << next.told.front();
    EXPECT_EQ(RowsToTheEndMark(db.Path()), before);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbJournalFlushFails,
                         ::testing::Combine(::testing::Values(kSaveLoan1, kDeleteLoan1, kNewLoan, kEdit),
                                            ::testing::ValuesIn(kFlushFaults)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class AmortDbJournalCannotBeCleared : public ::testing::TestWithParam<Operation> {};

// Every flush of the journal fails: the record cannot be taken back. The
// user is told that the next copy may make the change all the same, never
// that nothing was changed; the next copy makes it whole (a save, whose
// lines were taken back, it leaves as it was), and says nothing.
TEST_P(AmortDbJournalCannotBeCleared, TheRefusalSaysTheChangeMayStillBeMade)
{
    TestFolder db;
    StartIn(db.Path());
    const TableRows before = VisibleRows(db.Path());
    TestFolder done;
    StartIn(done.Path());
    {
        Copy c(done.Path());
        GetParam().run(c);
    }
    const TableRows after = OpenedByTheNextCopy(done.Path()).rows;
    ASSERT_NE(before, after);
    std::optional<std::string> refused;
    {
        Copy c(db.Path());
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Flush && EndsWithNoCase(e.Path, DbfJournalFileName)) {
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = EIO;
            }
            return out;
        });
        refused = Refusal([&] { GetParam().run(c); });
        SetDbfDiskHook({});
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("may make it all the same"), std::string::npos) << *refused;
    EXPECT_EQ(refused->find("were not changed"), std::string::npos) << *refused;
    EXPECT_EQ(refused->find("Nothing was saved"), std::string::npos) << *refused;
    const Opening next = OpenedByTheNextCopy(db.Path());
    EXPECT_TRUE(next.rows == after || next.rows == before);
    EXPECT_TRUE(next.told.empty()) << next.told.front();
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, AmortDbJournalCannotBeCleared,
                         ::testing::Values(kSaveLoan1, kDeleteLoan1, kNewLoan, kEdit),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a header write that fails half way

// The writes of a save of loan 1 to a table's header (its count and mark,
// or its mark), by their number among the save's writes, with their sizes.
std::vector<std::pair<int, size_t>> HeaderWritesOfTheSave(const std::string& start)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    Copy c(clean.Path());
    std::vector<std::pair<int, size_t>> out;
    int writes = 0;
    SetDbfDiskHook([&](const TDbfDiskEvent& e) {
        if (e.Op != TDbfDiskOp::Write && e.Op != TDbfDiskOp::Truncate)
            return TDbfDiskFault{};
        ++writes;
        if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, ".dbf") && e.Offset < DbfHeaderStartBytes &&
            e.Size > 1)
            out.push_back({writes, e.Size});
        return TDbfDiskFault{};
    });
    kLoan1With20Lines.In(c);
    SetDbfDiskHook({});
    return out;
}

// Each header write of a save fails half way at each of its bytes (as a
// full copy-on-write file system or a share can fail it): the save says it
// will be completed only where the next copy completes it; the next copy
// finds loan 1 as it was or as it was saved, never its old figures with its
// old and new lines, and says nothing.
TEST(AmortDbHeaderWriteFailsHalfWay, LeavesTheLoanWholeOrFinishedByTheNextCopy)
{
    TestFolder start;
    StartIn(start.Path());
    const auto writes = HeaderWritesOfTheSave(start.Path());
    ASSERT_GE(writes.size(), 2u);
    int completed = 0;
    for (const auto& [at, size] : writes)
        for (size_t keep = 1; keep < size; ++keep) {
            SCOPED_TRACE("write " + std::to_string(at) + " kept " + std::to_string(keep) + " of " +
                         std::to_string(size) + " bytes");
            TestFolder db;
            CopyFolder(start.Path(), db.Path());
            std::optional<std::string> said;
            {
                Copy c(db.Path());
                int writesSeen = 0;
                SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                    TDbfDiskFault out;
                    if ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate) && ++writesSeen == at) {
                        out.What = TDbfDiskFault::Action::Fail;
                        out.Error = ENOSPC;
                        out.Keep = keep;
                    }
                    return out;
                });
                said = Refusal([&] { kLoan1With20Lines.In(c); });
                SetDbfDiskHook({});
            }
            const Opening next = OpenedByTheNextCopy(db.Path());
            EXPECT_TRUE(next.told.empty()) << next.told.front();
            const std::string got = Loan1AsGot(db.Path());
            const bool willBeCompleted = said && said->find("will be completed") != std::string::npos;
            if (!said || willBeCompleted) {
                completed += willBeCompleted;
                EXPECT_EQ(got, kLoan1With20Lines.Text()) << (said ? *said : "saved");
            } else {
                EXPECT_EQ(got, Loan1Before()) << *said;
            }
            EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), got);
            EXPECT_EQ(FilesEndingPastTheirCount(db.Path()), "");
        }
    EXPECT_GT(completed, 0);
}

// ---------------------------------------------------------------- a save stopped, then another tool's writes

struct LaterTool {
    const char* name;
    void (*apply)(const std::string& table);
};

void PrintTo(const LaterTool& t, std::ostream* os)
{
    *os << t.name;
}

const LaterTool kLaterTools[] = {
    // A GIS or spreadsheet program saving the table, a dBASE REPACK: the
    // same rows, the header's bytes 12 to 31 written afresh.
    {"HeaderWrittenAfresh",
     [](const std::string& table) {
         std::vector<uint8_t> b = ReadBytes(table);
         std::fill(b.begin() + 12, b.begin() + 32, uint8_t(0));
         b[29] = 0x03;
         WriteFile(table, b);
     }},
    // python3-dbf packing it in place: its deleted rows gone, the rows
    // after them moved down, the header's bytes 14 to 27 kept.
    {"PackedByPython",
     [](const std::string& table) {
         std::string error;
         (void)dbftest::RunPythonDbf("pack", table, error);
         if (!error.empty())
             throw std::runtime_error(error);
     }},
};

class AmortDbSaveStoppedThenRewritten : public ::testing::TestWithParam<LaterTool> {};

// Loan 2 saved again first (its old lines deleted rows before loan 1's new
// ones); then a save of loan 1 stopped at each of its writes, and Trans.dbf
// written by another tool before anyone opens the folder. The next copy
// finds loan 1 whole (as it was, or as saved: finished from its record), or
// says that loan 1 may be half saved: never its old figures with old and
// new lines unsaid.
TEST_P(AmortDbSaveStoppedThenRewritten, TheNextCopyFinishesItOrTellsTheLoan)
{
    TestFolder start;
    StartIn(start.Path());
    {
        Copy c(start.Path());
        ShowLoan(c.dm, "BROBOB001", "2");
        c.loan.Amount = 91000;
        c.lines = ScheduleLines(4, 432.5);
        c.dm.Finish();
    }
    const std::string before = Loan1AsGot(start.Path());
    const int writes = WritesOf(start.Path(), kSaveLoan1.run);
    ASSERT_GT(writes, 8);
    const int record = WriteOfTheRecord(start.Path(), kSaveLoan1.run);
    ASSERT_GT(record, 0);
    int told = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("stopped at write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        StoppedAt(db.Path(), kSaveLoan1.run, at);
        GetParam().apply(db.Path() + "/" + TransTable);
        const Opening next = OpenedByTheNextCopy(db.Path());
        const std::string got = Loan1AsGot(db.Path());
        if (next.told.empty()) {
            EXPECT_TRUE(got == before || got == kLoan1With20Lines.Text()) << got;
        } else {
            ++told;
            EXPECT_NE(next.told.front().find("Loan 1 may be half saved"), std::string::npos) << next.told.front();
        }
        EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), got);
        // Lines the save wrote before its record was whole are named by
        // nothing, and left past the count (as another program's would
        // be); those its record names are counted or cut.
        if (at > record) {
            EXPECT_EQ(FilesEndingPastTheirCount(db.Path()), "");
        }
    }
    RecordProperty("told", told);
}

INSTANTIATE_TEST_SUITE_P(Tools, AmortDbSaveStoppedThenRewritten, ::testing::ValuesIn(kLaterTools),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- rows past the count

class AmortDbRowsPastTheCount : public ::testing::TestWithParam<Operation> {};

// The change stopped at each of its writes: once the next copy has opened
// the folder, no table holds rows past its count, so python3-dbfread, which
// reads to the end mark, reads what every copy reads. Every row the change
// writes past a count is named by its record, on the disk before them:
// rows a stop left there (its lines, written after its record) are
// counted by the copy that finishes the change, or cut by the one that
// drops it.
TEST_P(AmortDbRowsPastTheCount, AreCutOffByTheNextCopyWhereARecordNamesThem)
{
    TestFolder start;
    StartIn(start.Path());
    const int writes = WritesOf(start.Path(), GetParam().run);
    ASSERT_GT(writes, 4);
    const int record = WriteOfTheRecord(start.Path(), GetParam().run);
    ASSERT_GT(record, 0);
    int past = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("stopped at write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        StoppedAt(db.Path(), GetParam().run, at);
        const bool recorded = at > record;
        past += !FilesEndingPastTheirCount(db.Path()).empty() && recorded;
        const Opening next = OpenedByTheNextCopy(db.Path());
        EXPECT_TRUE(next.told.empty()) << next.told.front();
        EXPECT_EQ(FilesEndingPastTheirCount(db.Path()), "");
        EXPECT_EQ(RowsToTheEndMark(db.Path()), next.rows);
        ExpectDbfreadReadsAsMany(db.Path(), next.rows);
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    }
    // Some stops left rows past a count (the lines of a save, the loan and
    // link of a New Loan), named by the change's record, for the next copy
    // to count or cut.
    EXPECT_GT(past, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, AmortDbRowsPastTheCount, ::testing::Values(kSaveLoan1, kNewLoan),
                         [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- a count write that fails part way

struct CountFault {
    const char* name;
    int keep;  // bytes of the header's write from byte 1 (date, count, mark) kept before EIO; -1: written whole,
               // its flush fails
    bool nextFails = false;  // the write after it fails as well
};

void PrintTo(const CountFault& f, std::ostream* os)
{
    *os << f.name;
}

// The hook of the write of a count (the header's date and count from byte 1,
// with the change's mark) to table failing as f says, and the write after
// it where f says so.
TDbfDiskHook CountWriteFails(const std::string& table, const CountFault& f, bool& struck)
{
    return [table, f, &struck, written = false, again = f.nextFails](const TDbfDiskEvent& e) mutable {
        TDbfDiskFault out;
        if (struck && again && e.Op == TDbfDiskOp::Write) {
            again = false;
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = EIO;
            return out;
        }
        if (struck || !EndsWithNoCase(e.Path, table))
            return out;
        if (e.Op == TDbfDiskOp::Write && e.Offset == 1 && e.Size >= 7) {
            written = true;
            if (f.keep >= 0) {
                struck = true;
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = EIO;
                out.Keep = size_t(f.keep);
            }
        } else if (written && e.Op == TDbfDiskOp::Flush) {
            struck = true;
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = ENOSPC;
        }
        return out;
    };
}

class AmortDbNewLoanCountFails : public ::testing::TestWithParam<CountFault> {};

// Years of deleted loans leave Loans.DBF 255 rows long; New Loan's row
// takes it to 256 (FF 00 00 00 to 00 01 00 00). Its count write keeps 4
// bytes (a count of 0), or 5 (256), or is whole and its flush fails; or
// keeps 4 and the write after it fails too. The journal held the change
// before its row was written: the New Loan says it was recorded, the next
// New Loan of the same copy finishes it first and goes after it, and the
// next copy finds the 255 rows, both loans as they were and the two new
// ones, 3 and 4 (the next numbers, by hand), whole, as python3-dbf reads
// them, and nothing past a count.
TEST_P(AmortDbNewLoanCountFails, IsRecordedFinishedByTheNextAndLeavesEveryLoan)
{
    TestFolder db;
    StartIn(db.Path());
    {
        TDbfTable loans(LoansTable);
        loans.DatabaseFolder = db.Path();
        loans.Open();
        std::vector<TDbfRecord> rows;
        for (int i = 0; i < 253; ++i) {
            rows.push_back(loans.NewRecord());
            rows.back().SetString("LOANNO", "D" + std::to_string(i));
            rows.back().SetDeleted(true);
        }
        loans.AppendRecords(rows);
    }
    const std::vector<uint8_t> before = ReadBytes(db.Path() + "/" + LoansTable);
    ASSERT_EQ(before[4], 0xFF);
    const std::string loans = AccountsAndLoans(db.Path());
    std::optional<std::string> refused, second;
    bool struck = false;
    {
        Copy c(db.Path());
        SetDbfDiskHook(CountWriteFails(LoansTable, GetParam(), struck));
        refused = Refusal([&] { kNewLoan.run(c); });
        SetDbfDiskHook({});
        second = Refusal([&] { kNewLoan.run(c); });
    }
    ASSERT_TRUE(struck);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("recorded"), std::string::npos) << *refused;
    EXPECT_FALSE(second.has_value()) << *second;
    const Opening next = OpenedByTheNextCopy(db.Path());
    EXPECT_TRUE(next.told.empty()) << next.told.front();
    EXPECT_EQ(AccountsAndLoans(db.Path()), loans + "; loan 3: 0 lines, 1 links; loan 4: 0 lines, 1 links");
    // 255 + 2 rows: 01 01 00 00.
    const std::vector<uint8_t> after = ReadBytes(db.Path() + "/" + LoansTable);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 4, after.begin() + 8), (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(FilesEndingPastTheirCount(db.Path()), "");
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Kept, AmortDbNewLoanCountFails,
                         ::testing::Values(CountFault{"LowByteKept", 4}, CountFault{"FiveBytesKept", 5},
                                           CountFault{"WholeButItsFlushFails", -1},
                                           CountFault{"LowByteKeptAndTheNextWriteFails", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new account whose count is written whole and whose flush fails (a full
// share): the message says it was recorded, and it is there, once, at the
// next opening.
TEST(AmortDbNewAccountCountFlushFails, IsRecordedAndThereOnceAtTheNextOpening)
{
    TestFolder db;
    StartIn(db.Path());
    std::optional<std::string> refused;
    bool struck = false;
    {
        Copy c(db.Path());
        SetDbfDiskHook(CountWriteFails(AccntsTable, CountFault{"Flush", -1}, struck));
        refused = Refusal([&] { AddAccount(c, "Clark", "Carl"); });
        SetDbfDiskHook({});
    }
    ASSERT_TRUE(struck);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("No space left on device"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("recorded"), std::string::npos) << *refused;
    const std::string loans = AccountsAndLoans(db.Path());
    EXPECT_EQ(loans.substr(0, loans.find(';')), "accounts ADAANN001 BROBOB001 CLACAR001");
    EXPECT_EQ(FilesEndingPastTheirCount(db.Path()), "");
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

// ---------------------------------------------------------------- another program's mark

// Another dBASE program's transaction never finished (Loans.DBF's byte 14
// set, bytes 15 to 27 zeroed). A copy that cannot tell its user (no window
// to tell in) saves loan 2, which carries the mark on, or the folder is
// packed by one, or both. The next copy tells it as another program's, and
// names no loan (the pack put loan 1 in row 0).
TEST(AmortDbAnotherProgramsMark, IsToldAsThatProgramsThroughASaveAndAPack)
{
    for (const auto& [saved, packed] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(saved ? "saved" : "not saved") + (packed ? ", packed" : ", not packed"));
        TestFolder db;
        StartIn(db.Path());
        const std::string loans = db.Path() + "/" + LoansTable;
        std::vector<uint8_t> b = ReadBytes(loans);
        std::fill(b.begin() + 14, b.begin() + 28, uint8_t(0));
        b[14] = 1;
        WriteFile(loans, b);
        if (saved)
            ExpectWell(InChild([&](const Teller&) {
                           Copy c(db.Path());
                           ShowLoan(c.dm, "BROBOB001", "2");
                           c.loan.Amount = 91000;
                           c.lines = ScheduleLines(4, 432.5);
                           c.dm.Finish();
                       }),
                       "the copy that saves loan 2");
        if (packed)
            ExpectWell(InChild([&](const Teller&) {
                           TdmAmort dm(db.Path());
                           dm.PackTables();
                       }),
                       "the pack");
        const Opening next = OpenedByTheNextCopy(db.Path());
        ASSERT_EQ(next.told.size(), 1u);
        EXPECT_EQ(next.told.front(), "In the loan database in " + db.Path() +
                                         ", Loans.DBF is marked as holding a change that another program began and "
                                         "never finished. Check the loans saved last, and save them again.");
        EXPECT_TRUE(OpenedByTheNextCopy(db.Path()).told.empty());
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    }
}

} // namespace
} // namespace kelro
