// Loan numbers that rows of the tables still hold are never given again,
// and the rest of a Delete Loan cut short is told as that delete only.
//
// Loans.DBF and Sysinfo.dbf put back from one backup (as the message about
// lines without their loan advises), or Sysinfo.dbf lost and made again:
// loan 3's schedule lines and link are kept where its row is gone, and New
// Loan passes its number over. A Delete Loan stopped at any write whose
// journal is then removed: the next opening finishes it and tells it once,
// as the user's own delete, never as another program's removal.
#include <gtest/gtest.h>

#include <filesystem>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_journal.h"
#include "support/dbf_python.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// Loan 3 for Adams, saved with 6 lines: after loans 1 and 2, the third
// number given (hand count).
void MakeLoan3(const std::string& folder)
{
    Copy c(folder);
    ShowLoan(c.dm, "ADAANN001", "1");
    c.loan.Amount = 30000;
    c.dm.NewLoan();
    ShowLoan(c.dm, "ADAANN001", "3");
    c.lines = ScheduleLines(6, 512.5);
    c.dm.Finish();
}

struct Loss {
    const char* name;
    // What happens to the folder after loan 3 was made; backup holds
    // Loans.DBF and Sysinfo.dbf as they were before it.
    void (*lose)(const std::string& folder, const std::string& backup);
};

void PrintTo(const Loss& l, std::ostream* os)
{
    *os << l.name;
}

void PutBack(const std::string& folder, const std::string& backup, const char* table)
{
    fs::copy_file(backup + "/" + table, folder + "/" + table, fs::copy_options::overwrite_existing);
}

const Loss kLosses[] = {
    {"LoansAndSysinfoFromOneBackup",
     [](const std::string& folder, const std::string& backup) {
         PutBack(folder, backup, LoansTable);
         PutBack(folder, backup, SysinfoTable);
     }},
    {"SysinfoRemovedLoansFromABackup",
     [](const std::string& folder, const std::string& backup) {
         PutBack(folder, backup, LoansTable);
         fs::remove(folder + "/" + SysinfoTable);
     }},
    {"SysinfoRemoved", [](const std::string& folder, const std::string&) { fs::remove(folder + "/" + SysinfoTable); }},
};

class AmortDbNumbersInUse : public ::testing::TestWithParam<Loss> {};

TEST_P(AmortDbNumbersInUse, NewLoanNeverTakesANumberARowHolds)
{
    TestFolder db, backup;
    StartIn(db.Path());
    PutBack(backup.Path(), db.Path(), LoansTable);
    PutBack(backup.Path(), db.Path(), SysinfoTable);
    MakeLoan3(db.Path());
    ASSERT_NE(AccountsAndLoans(db.Path()).find("loan 3: 6 lines, 1 links"), std::string::npos);
    GetParam().lose(db.Path(), backup.Path());
    {
        Copy c(db.Path());
        ShowLoan(c.dm, "ADAANN001", "1");
        c.loan.Amount = 40000;
        c.dm.NewLoan();
    }
    // Loans 1 and 2 have rows, loan 3's lines and link are kept: the next
    // number no row holds is 4.
    const std::string loans = AccountsAndLoans(db.Path());
    EXPECT_NE(loans.find("loan 4: 0 lines, 1 links"), std::string::npos) << loans;
    // Loan 3's lines and link kept, with its row (Sysinfo.dbf removed) or
    // without it (Loans.DBF put back).
    EXPECT_TRUE(loans.find("loan 3: 6 lines, 1 links") != std::string::npos ||
                loans.find("loan 3 (0 rows): 6 lines, 1 links") != std::string::npos)
        << loans;
    TDbfTable sys(SysinfoTable);
    sys.DatabaseFolder = db.Path();
    sys.Open();
    sys.First();
    EXPECT_EQ(sys.GetInteger("LASTLOANNO"), 4);
}

INSTANTIATE_TEST_SUITE_P(Losses, AmortDbNumbersInUse, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

// Loan 3's row, lines and link flagged deleted by another dBASE program
// without packing, and Sysinfo.dbf put back from before loan 3 was made:
// New Loan passes 3 over, for the other program may take the flags off
// again (RECALL), and two loans would then share one number.
TEST(AmortDbNumberOfDeletedRows, NewLoanNeverTakesItEvenAfterARecall)
{
    TestFolder db, backup;
    StartIn(db.Path());
    PutBack(backup.Path(), db.Path(), SysinfoTable);
    MakeLoan3(db.Path());
    const auto flag = [&](const char* mode) {
        for (const char* table : {LoansTable, TransTable, XrefTable}) {
            const std::string path = db.Path() + "/" + table;
            const auto file = TDbfFile::Open(path, TDbfShare::Shared);
            std::vector<uint32_t> rows;
            for (uint32_t r = 0; r < file->RecordCount(); ++r)
                if (Trim(TDbfRecord(file->Structure(), file->Record(r)).GetString("LOANNO")) == "3")
                    rows.push_back(r);
            ASSERT_FALSE(rows.empty()) << table;
            for (const uint32_t r : rows) {
                std::string error;
                (void)dbftest::RunPythonDbf(mode, std::vector<std::string>{path, std::to_string(r)}, error);
                ASSERT_TRUE(error.empty()) << error;
            }
        }
    };
    flag("delete");
    PutBack(db.Path(), backup.Path(), SysinfoTable);
    {
        Copy c(db.Path());
        ShowLoan(c.dm, "ADAANN001", "1");
        c.loan.Amount = 40000;
        c.dm.NewLoan();
    }
    flag("recall");
    // By hand: Sysinfo.dbf says 2 was the last; 3 is held by the rows
    // flagged deleted, so the new loan is 4, and loan 3 is whole again.
    const std::string loans = AccountsAndLoans(db.Path());
    EXPECT_NE(loans.find("loan 3: 6 lines, 1 links"), std::string::npos) << loans;
    EXPECT_NE(loans.find("loan 4: 0 lines, 1 links"), std::string::npos) << loans;
}

// A Sysinfo.dbf made again counts from the highest number the loans, their
// lines and their links hold: loan 3's lines and link, its row gone (the
// orphans' count, by hand).
TEST(AmortDbSysinfoMadeAgain, CountsFromTheHighestNumberOfTheThreeTables)
{
    TestFolder db, backup;
    StartIn(db.Path());
    PutBack(backup.Path(), db.Path(), LoansTable);
    MakeLoan3(db.Path());
    PutBack(db.Path(), backup.Path(), LoansTable);
    fs::remove(db.Path() + "/" + SysinfoTable);
    { Copy c(db.Path(), amGet); }
    TDbfTable sys(SysinfoTable);
    sys.DatabaseFolder = db.Path();
    sys.Open();
    sys.First();
    EXPECT_EQ(sys.GetInteger("LASTLOANNO"), 3);
}

// ---------------------------------------------------------------- a Delete Loan cut short, its journal gone

int WritesOfDeleteLoan1(const std::string& start)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        DiskFaults faults;
        Copy c(clean.Path());
        ShowLoan(c.dm, "ADAANN001", "1");
        const int before = faults.Count();
        c.dm.DeleteLoan();
        tell("writes " + std::to_string(faults.Count() - before));
    });
    ExpectWell(counted, "counting");
    return std::stoi(counted.Value("writes").value_or("0"));
}

TEST(AmortDbDeleteCutShortJournalGone, IsFinishedAndToldOnceAsTheUsersOwnDelete)
{
    TestFolder start;
    StartIn(start.Path());
    const int writes = WritesOfDeleteLoan1(start.Path());
    ASSERT_GT(writes, 3);
    int finished = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("the Delete Loan stopped at its write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        InChild([&](const Teller& tell) {
            Copy c(db.Path());
            ShowLoan(c.dm, "ADAANN001", "1");
            DiskFaults stop(at, DiskFault::Stop);
            try {
                c.dm.DeleteLoan();
            } catch (const EDbfStopped&) {
                tell("stopped");
            }
        });
        fs::remove(db.Path() + "/" + DbfJournalFileName);
        std::vector<std::string> told, toldAgain;
        { Copy c(db.Path(), amGet, [&](const std::string& text) { told.push_back(text); }); }
        { Copy c(db.Path(), amGet, [&](const std::string& text) { toldAgain.push_back(text); }); }
        for (const std::string& t : told)
            EXPECT_EQ(t.find("does not hold"), std::string::npos) << "told as another program's removal: " << t;
        EXPECT_TRUE(toldAgain.empty()) << toldAgain.front();
        const std::string loans = AccountsAndLoans(db.Path());
        // Loan 1 whole (12 lines, 2 links), or gone whole.
        const bool whole = loans.find("loan 1: 12 lines, 2 links") != std::string::npos;
        const bool gone = loans.find("loan 1") == std::string::npos;
        EXPECT_TRUE(whole || gone) << loans;
        EXPECT_NE(loans.find("loan 2: 5 lines, 1 links"), std::string::npos) << loans;
        // Told once where its marks were still set; where they were let go
        // already, the delete was whole and nothing is left to tell.
        if (gone) {
            ++finished;
            EXPECT_LE(told.size(), 1u);
            for (const std::string& t : told)
                EXPECT_NE(t.find("Loan 1 was being deleted; it is deleted, with its schedule lines and links."),
                          std::string::npos)
                    << t;
        }
    }
    EXPECT_GT(finished, 0);
}

}  // namespace
}  // namespace kelro
