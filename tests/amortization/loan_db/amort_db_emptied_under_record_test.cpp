// A save of loan 1 (40 lines over its 12) killed at each write after it
// counted its new lines in Trans.dbf and before its record was let go,
// then another program empties Trans.dbf: python3-dbf's zap (no rows, a
// count of 0, the header's other bytes kept), or the count alone set to 0
// with the rows left in the file. The record names 40 rows appended that
// the table no longer counts. Every copy that opens the folder after that
// opens it: no crash, nothing else touched, every table read the same in
// python3-dbf as here; the change told as cut short and not finished where
// no mark of it was let go yet (once one was, it was whole, and the
// emptying is the other program's alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_journal.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// The journal holds a record: its first word is not zero.
bool JournalHoldsARecord(const std::string& folder)
{
    const std::vector<uint8_t> b = ReadBytes(folder + "/" + DbfJournalFileName);
    return b.size() >= 4 && (b[0] | b[1] | b[2] | b[3]) != 0;
}

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// How another program empties Trans.dbf.
struct Emptying {
    const char* name;
    void (*apply)(const std::string& table);
    bool rowsKept;  // the file still holds the rows it no longer counts
};

void PrintTo(const Emptying& e, std::ostream* os)
{
    *os << e.name;
}

const Emptying kEmptyings[] = {
    {"Zapped",
     [](const std::string& table) {
         std::string error;
         dbftest::RunPythonDbf("zap", table, error);
         if (!error.empty())
             throw std::runtime_error(error);
     },
     false},
    {"CountSetToZero",
     [](const std::string& table) {
         std::vector<uint8_t> b = ReadBytes(table);
         std::fill(b.begin() + 4, b.begin() + 8, uint8_t(0));
         std::ofstream(table, std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
     },
     true},
};

// The save's writes, numbered from 1 as DiskFaults numbers them: the one
// that writes Trans.dbf's new count (with its mark), the first that lets a
// table's mark go, and the first after it to the journal (the record let
// go).
struct SaveWrites {
    int count = 0;
    int markLetGo = 0;
    int letGo = 0;
};

SaveWrites WritesOfTheSave(const std::string& start)
{
    TestFolder db;
    CopyFolder(start, db.Path());
    const Said said = InChild([&](const Teller& tell) {
        Copy c(db.Path());
        DiskFaults count;
        kLoan1With40Lines.In(c);
        int counted = 0, markLetGo = 0, letGo = 0;
        for (size_t i = 0; i < count.Operations.size(); ++i) {
            const TDbfDiskEvent& e = count.Operations[i];
            if (e.Op != TDbfDiskOp::Write)
                continue;
            if (!counted && EndsWith(e.Path, std::string("/") + TransTable) && e.Offset == 1)
                counted = int(i) + 1;
            else if (counted && !markLetGo && e.Offset == DbfChangeMarkAt && e.Size == 1)
                markLetGo = int(i) + 1;
            else if (counted && !letGo && EndsWith(e.Path, DbfJournalFileName))
                letGo = int(i) + 1;
        }
        tell("count " + std::to_string(counted));
        tell("markletgo " + std::to_string(markLetGo));
        tell("letgo " + std::to_string(letGo));
    });
    ExpectWell(said, "the save without a fault");
    return {std::stoi(said.Value("count").value_or("0")), std::stoi(said.Value("markletgo").value_or("0")),
            std::stoi(said.Value("letgo").value_or("0"))};
}

// The rows each table shows but Trans.dbf.
TableRows AllButTrans(const std::string& folder)
{
    TableRows rows = VisibleRows(folder);
    rows.erase(TransTable);
    return rows;
}

class AmortDbTableEmptiedUnderARecord : public ::testing::TestWithParam<Emptying> {};

TEST_P(AmortDbTableEmptiedUnderARecord, OpensTellingTheChangeAndKeepsTheRest)
{
    const Emptying& emptying = GetParam();
    TestFolder start;
    StartIn(start.Path());
    const SaveWrites writes = WritesOfTheSave(start.Path());
    ASSERT_GT(writes.count, 0) << "no write of Trans.dbf's count";
    ASSERT_GT(writes.markLetGo, writes.count) << "no mark let go after the count";
    ASSERT_GT(writes.letGo, writes.markLetGo) << "no journal write after the marks let go";
    for (int at = writes.count + 1; at <= writes.letGo; ++at) {
        SCOPED_TRACE("killed at write " + std::to_string(at) + " (the count is write " +
                     std::to_string(writes.count) + ", the letting go " + std::to_string(writes.letGo) + ")");
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const Said killed = InChild([&](const Teller& tell) {
            Copy c(db.Path());
            DiskFaults kill(at, DiskFault::Stop);
            (void)Refusal([&] { kLoan1With40Lines.In(c); });
            tell(kill.Struck() ? "kill struck" : "kill missed");
            ::_exit(0);
        });
        ASSERT_EQ(killed.Value("kill").value_or(killed.All()), "struck");
        ASSERT_TRUE(JournalHoldsARecord(db.Path())) << "the record was let go";
        const std::string trans = db.Path() + "/" + TransTable;
        const uintmax_t size = fs::file_size(trans);
        emptying.apply(trans);
        const TableRows others = AllButTrans(db.Path());

        const Said opened = InChild([&](const Teller& tell) {
            Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
            ShowLoan(c.dm, "ADAANN001", "1");
            c.dm.GetAccountAndLoan();
            tell("loan " + LoanText(c.loan.Amount, c.lines));
        });
        ExpectWell(opened, "the copy that opens the folder");
        const std::string told = opened.Value("told").value_or("");
        if (at <= writes.markLetGo) {
            EXPECT_NE(told.find("it could not be finished: another program changed the tables"), std::string::npos)
                << opened.All();
            EXPECT_NE(told.find("Loan 1 may be half saved"), std::string::npos) << told;
        } else {
            // A mark let go: the change was whole before the other program
            // emptied the table, which is that program's change.
            EXPECT_EQ(told, "") << opened.All();
        }
        EXPECT_FALSE(JournalHoldsARecord(db.Path()));
        // The rest as it was: every other table's rows, and Trans.dbf's
        // rows in the file where they were kept.
        EXPECT_EQ(AllButTrans(db.Path()), others);
        EXPECT_TRUE(VisibleRows(db.Path()).at(TransTable).empty());
        if (emptying.rowsKept) {
            EXPECT_EQ(fs::file_size(trans), size);
        }
        for (const std::string& d : PythonDifferences(db.Path()))
            ADD_FAILURE() << d;
        // Told once: the next copy opens without a word.
        const Said after = InChild([&](const Teller& tell) {
            Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
        });
        ExpectWell(after, "the copy after");
        EXPECT_FALSE(after.Value("told")) << after.All();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbTableEmptiedUnderARecord, ::testing::ValuesIn(kEmptyings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
