// A save of loan 1 killed after it marked Loans.DBF; before the next copy
// opens the folder, another dBASE program flags loan 2's row deleted (not
// packed), and, in some ways, edits loan 1's row as well; the journal is
// kept, or lost (a backup or sync tool). The save's mark names loan 1, never
// loan 2: loan 2's schedule lines and link are no rest of a Delete Loan of
// this program's, and stay, told as lines and a link whose loan Loans.DBF
// does not hold. Loan 1 is saved (the journal kept, its row as the save
// left it), or told as maybe half saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_journal.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

struct Way {
    const char* name;
    bool journalKept;
    bool loan1Edited;  // the other program changed loan 1's row too
};

void PrintTo(const Way& w, std::ostream* os)
{
    *os << w.name;
}

const Way kWays[] = {
    {"JournalKept", true, false},
    {"JournalKeptAndLoan1Edited", true, true},
    {"JournalLost", false, false},
    {"JournalLostAndLoan1Edited", false, true},
};

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The rows of a table (not deleted) whose loan number is loanNo.
size_t RowsOfLoan(const std::string& folder, const char* table, const std::string& loanNo)
{
    size_t n = 0;
    const TableRows rows = VisibleRows(folder);
    for (const std::string& r : rows.at(table))
        n += Trim(r.substr(1, 9)) == loanNo;
    return n;
}

// The save of loan 1 made by a copy of its own, stopped (as a kill stops
// it) at its first write after the one that marked Loans.DBF.
void SaveStoppedAfterItMarkedLoans(const std::string& folder)
{
    const Said stopped = InChild([&](const Teller& tell) {
        Copy c(folder);
        bool recorded = false, marked = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op != TDbfDiskOp::Write)
                return out;
            if (marked)
                out.What = TDbfDiskFault::Action::Stop;
            marked = recorded && EndsWith(e.Path, LoansTable) && e.Offset == DbfChangeMarkAt;
            recorded = recorded || EndsWith(e.Path, DbfJournalFileName);
            return out;
        });
        (void)Refusal([&] { kLoan1With20Lines.In(c); });
        tell(DbfDiskStopped() ? "stopped yes" : "stopped no");
        ::_exit(0);
    });
    ASSERT_EQ(stopped.Value("stopped").value_or(stopped.All()), "yes");
}

class AmortDbSaveCutShortThenAnotherDeletes : public ::testing::TestWithParam<Way> {};

TEST_P(AmortDbSaveCutShortThenAnotherDeletes, KeepsTheOtherLoansLinesAndTellsThem)
{
    const Way& w = GetParam();
    TestFolder db;
    StartIn(db.Path());
    ASSERT_EQ(RowsOfLoan(db.Path(), TransTable, "2"), 5u);
    ASSERT_EQ(RowsOfLoan(db.Path(), XrefTable, "2"), 1u);
    SaveStoppedAfterItMarkedLoans(db.Path());
    const std::string loans = db.Path() + "/" + LoansTable;
    ASSERT_NE(ReadBytes(loans)[DbfChangeMarkAt], 0) << "Loans.DBF is not marked";
    std::string error;
    dbftest::RunPythonDbf("delete", std::vector<std::string>{loans, "1"}, error);  // loan 2's row: the second
    ASSERT_TRUE(error.empty()) << error;
    if (w.loan1Edited) {
        dbftest::RunPythonDbf("setall", std::vector<std::string>{loans, "COLLATERIA", "Boat"}, error);
        ASSERT_TRUE(error.empty()) << error;
    }
    if (!w.journalKept)
        std::filesystem::remove(db.Path() + "/" + DbfJournalFileName);

    const Said opened = InChild([&](const Teller& tell) {
        Copy copy(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
    });
    ExpectWell(opened, "the copy that opens the folder");
    const std::string told = opened.All();
    EXPECT_EQ(RowsOfLoan(db.Path(), TransTable, "2"), 5u) << told;
    EXPECT_EQ(RowsOfLoan(db.Path(), XrefTable, "2"), 1u) << told;
    EXPECT_NE(told.find("holds 5 schedule lines (in Trans.dbf) and 1 link (in XREF.DBF) of loan 2, which Loans.DBF "
                        "does not hold"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("Loan 2 was being deleted"), std::string::npos) << told;
    if (w.journalKept && !w.loan1Edited)
        EXPECT_EQ(Loan1AsGot(db.Path()), kLoan1With20Lines.Text());
    else if (w.journalKept)
        EXPECT_NE(told.find("it could not be finished: another program changed the tables before the next copy "
                            "opened them"),
                  std::string::npos)
            << told;
    else
        EXPECT_NE(told.find("Loan 1 may be half saved"), std::string::npos) << told;
    for (const std::string& d : PythonDifferences(db.Path()))
        ADD_FAILURE() << d;
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbSaveCutShortThenAnotherDeletes, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
