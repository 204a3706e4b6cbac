// A save, a Delete Loan, a New Loan, a New Account and a link made cut off
// by a power cut at every moment (the last two share one flush of their
// row and its count, the row held by their record): the writes and flushes each makes are recorded in their order,
// and every state the disk may be left in is built from them (a file's
// writes since its last flush kept in any subset). The copy that opens the
// folder next finds the change whole or not made at all, and says nothing:
// never "half saved" of a change that is whole, never a half change unsaid.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_folder.h"
#include "support/disk_faults.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

const Operation kOperations[] = {kSaveLoan1, kDeleteLoan1, kNewLoan, kNewAccount, kLinkLoan2ToAdams};

void WriteFiles(const std::string& folder, const FileBytes& files)
{
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// The visible rows of the five tables once a copy has opened the folder
// (and finished what it found), and what that copy told its user.
struct Opening {
    TableRows rows;
    std::vector<std::string> told;
};

Opening OpenedIn(const std::string& folder)
{
    Opening o;
    {
        Copy c(folder, amGet, [&](const std::string& text) { o.told.push_back(text); });
    }
    o.rows = VisibleRows(folder);
    return o;
}

class AmortDbCrashStates : public ::testing::TestWithParam<Operation> {};

TEST_P(AmortDbCrashStates, NoneTellsAWholeChangeAsHalfSaved)
{
    TestFolder start;
    StartIn(start.Path());
    const TableRows before = OpenedIn(start.Path()).rows;
    TestFolder done;
    CopyFolder(start.Path(), done.Path());
    FileBytes files;
    std::vector<DiskRecording::Step> steps;
    {
        Copy c(done.Path());
        files = FilesOf(done.Path());
        DiskRecording recording;
        GetParam().run(c);
        steps = recording.Steps;
    }
    const TableRows after = OpenedIn(done.Path()).rows;
    ASSERT_NE(before, after);
    std::set<size_t> seen;
    size_t states = 0, whole = 0;
    ForEachCrashState(files, steps, {}, 4096, [&](const FileBytes& state, size_t cut) {
        if (!seen.insert(HashOf(state)).second)
            return;
        ++states;
        // Not a TestFolder: its end would take the test's date away.
        QTemporaryDir folder(MemoryFolderTemplate());
        WriteFiles(folder.path().toStdString(), state);
        const Opening o = OpenedIn(folder.path().toStdString());
        whole += o.rows == after;
        EXPECT_TRUE(o.rows == before || o.rows == after) << "cut after step " << cut << " of " << steps.size();
        EXPECT_TRUE(o.told.empty()) << "cut after step " << cut << ": " << o.told.front();
    });
    EXPECT_GT(whole, 0u);
    EXPECT_GT(states, 40u) << "too few states to tell anything";
    RecordProperty("states", int(states));
}

INSTANTIATE_TEST_SUITE_P(Operations, AmortDbCrashStates, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// New Loan and the save that follows it in the window, its loan's first
// lines: two changes one after the other, each of Loans.DBF's header the
// mark of the one before let go unflushed. A power cut that keeps the
// save's loan row and loses both its mark and the New Loan's letting go
// leaves the header showing the New Loan's mark set, which the save made
// whole: the next copy finds each change whole or not made, and says
// nothing.
TEST(AmortDbCrashStatesOfNewLoanThenSave, EachChangeWholeOrNotMadeAndNothingTold)
{
    const auto newLoan = [](Copy& c) {
        ShowLoan(c.dm, "ADAANN001", "1");
        c.loan.Amount = 70000;
        c.lines = ScheduleLines(7, 321.09);
        c.dm.NewLoan();
    };
    TestFolder start;
    StartIn(start.Path());
    const TableRows before = OpenedIn(start.Path()).rows;
    TestFolder made;
    CopyFolder(start.Path(), made.Path());
    {
        Copy c(made.Path());
        newLoan(c);
    }
    const TableRows madeOnly = OpenedIn(made.Path()).rows;
    TestFolder done;
    CopyFolder(start.Path(), done.Path());
    FileBytes files;
    std::vector<DiskRecording::Step> steps;
    {
        Copy c(done.Path());
        files = FilesOf(done.Path());
        DiskRecording recording;
        newLoan(c);
        c.dm.Finish();
        steps = recording.Steps;
    }
    const TableRows after = OpenedIn(done.Path()).rows;
    ASSERT_NE(before, madeOnly);
    ASSERT_NE(madeOnly, after);
    std::set<size_t> seen;
    size_t states = 0, whole = 0;
    ForEachCrashState(files, steps, {}, 4096, [&](const FileBytes& state, size_t cut) {
        if (!seen.insert(HashOf(state)).second)
            return;
        ++states;
        QTemporaryDir folder(MemoryFolderTemplate());
        WriteFiles(folder.path().toStdString(), state);
        const Opening o = OpenedIn(folder.path().toStdString());
        whole += o.rows == after;
        EXPECT_TRUE(o.rows == before || o.rows == madeOnly || o.rows == after)
            << "cut after step " << cut << " of " << steps.size();
        EXPECT_TRUE(o.told.empty()) << "cut after step " << cut << ": " << o.told.front();
    });
    EXPECT_GT(whole, 0u);
    EXPECT_GT(states, 40u) << "too few states to tell anything";
    RecordProperty("states", int(states));
}

} // namespace
} // namespace kelro
