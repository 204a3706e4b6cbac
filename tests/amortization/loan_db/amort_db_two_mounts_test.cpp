// Two copies on one loan database whose locks do not meet: the first
// reaches the folder itself, the second through another mount of it whose
// locks do not reach the first's, as some sync and share clients are (its
// lock calls made to succeed without locking; and, where the machine has
// FUSE and bindfs, a FUSE view of the folder with default options). The
// first saves loan 1 with 40 lines and is held while the second makes a new
// loan of 7 lines for Brown. A copy that says saved has its change whole; a
// copy refused changed nothing and says why; the next copy to open the
// folder reads every loan whole and says nothing of a change cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "support/locks_apart.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// The first copy: saves loan 1 with 40 lines, held at its write number
// holdAt (writes and cuts of files, from 1) until go; what it said goes to
// report ("saved", or "refused " and the text).
void FirstCopy(const std::string& folder, int holdAt, Signal& held, Signal& go, const std::string& report)
{
    Copy c(folder);
    int writes = 0;
    SetDbfDiskHook([&](const TDbfDiskEvent& e) {
        if ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate) && ++writes == holdAt) {
            held.Send();
            (void)go.Received();
        }
        return TDbfDiskFault{};
    });
    const std::optional<std::string> refused = Refusal([&] { kLoan1With40Lines.In(c); });
    SetDbfDiskHook({});
    std::ofstream(report) << (refused ? "refused " + *refused : std::string("saved"));
}

// The second copy, on folder as its mount shows it: a new loan of 7 lines
// for Brown. "saved", or "refused " and the text.
std::string SecondCopy(const std::string& folder)
{
    Copy c(folder);
    if (!c.dm.tblAccnts.Locate(c.dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("BROBOB001")})))
        return "Brown is not there";
    c.loan.Amount = 70000;
    c.lines = ScheduleLines(7, 321.09);
    const std::optional<std::string> refused = Refusal([&] {
        c.dm.NewLoan();
        c.dm.Finish();
    });
    return refused ? "refused " + *refused : "saved";
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What each copy said is true of the folder, and the next copy to open it
// says nothing.
void ExpectWhatWasSaidHolds(const std::string& folder, const std::string& first, const std::string& second)
{
    const std::string refusal = "refused Another program changed the tables in " + folder + " while this one held them";
    const std::string loans = AccountsAndLoans(folder);
    if (first == "saved") {
        EXPECT_EQ(Loan1AsGot(folder), kLoan1With40Lines.Text());
    } else {
        EXPECT_EQ(first.compare(0, refusal.size(), refusal), 0) << first;
        EXPECT_EQ(Loan1AsGot(folder), Loan1Before());
    }
    if (second == "saved") {
        EXPECT_NE(loans.find("loan 3: 7 lines, 1 links"), std::string::npos) << loans;
    } else {
        EXPECT_EQ(loans.find("loan 3"), std::string::npos) << second << "\n" << loans;
    }
    EXPECT_NE(loans.find("loan 2: 5 lines, 1 links"), std::string::npos) << loans;
    const Said next = InChild([&](const Teller& tell) {
        Copy c(folder, amGet, [&](const std::string& text) { tell("told " + text); });
    });
    ExpectWell(next, "the next copy");
    EXPECT_FALSE(next.Value("told")) << next.All();
    EXPECT_TRUE(PythonDifferences(folder).empty());
}

// The writes of the first copy's save: the lock file's count (its first,
// made after it took the lock and read the tables), the 40 lines appended
// past the end with the count read again just before, the header that
// counts them (the count read again just before), and the rest of the
// change. unguarded: the writes of the lines and of that header (from 1).
int WritesOfTheSave(const std::string& start, std::set<int>& unguarded)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        Copy c(clean.Path());
        int writes = 0;
        bool lines = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            if (e.Op != TDbfDiskOp::Write && e.Op != TDbfDiskOp::Truncate)
                return TDbfDiskFault{};
            ++writes;
            if (EndsWithNoCase(e.Path, TransTable) && ((!lines && e.Size > 1000) || e.Offset == 1)) {
                lines = true;
                tell("unguarded " + std::to_string(writes));
            }
            return TDbfDiskFault{};
        });
        kLoan1With40Lines.In(c);
        tell("writes " + std::to_string(writes));
    });
    ExpectWell(counted, "the save alone");
    const std::string key = "unguarded ";
    for (const std::string& line : counted.lines)
        if (line.compare(0, key.size(), key) == 0)
            unguarded.insert(std::stoi(line.substr(key.size())));
    return std::stoi(counted.Value("writes").value_or("0"));
}

// Held at each of its writes but those of the lines themselves and of the
// header that counts them: between the count read again and the write it
// guards, a copy it cannot see may still write, and nothing here can keep
// it out.
TEST(AmortDbTwoMountsLocksApart, NoCopySaysSavedOfAChangeTheOtherWroteOver)
{
    TestFolder start;
    StartIn(start.Path());
    std::set<int> unguarded;
    const int writes = WritesOfTheSave(start.Path(), unguarded);
    ASSERT_GT(writes, 8);
    ASSERT_EQ(unguarded.size(), 2u);
    int refusedFirst = 0;
    for (int at = 1; at <= writes; ++at) {
        if (unguarded.count(at))
            continue;  // the lines and the header that counts them
        SCOPED_TRACE("the first copy held at its write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        StartIn(db.Path());
        const std::string report = db.Path() + ".first";
        Signal held, go;
        OtherProcess first([&] { FirstCopy(db.Path(), at, held, go, report); });
        ASSERT_TRUE(held.Received());
        const Said second = InChild([&](const Teller& tell) {
            SetLocksApart(true);
            tell("said " + SecondCopy(db.Path()));
        });
        go.Send();
        EXPECT_EQ(first.Wait(), 0);
        const std::string firstSaid = ReadText(report);
        fs::remove(report);
        const std::string secondSaid = second.Value("said").value_or(second.All());
        EXPECT_EQ(secondSaid, "saved");
        if (firstSaid != "saved")
            ++refusedFirst;
        ExpectWhatWasSaidHolds(db.Path(), firstSaid, secondSaid);
    }
    // Held after it took the lock and read the tables, before its first
    // write: the second's new loan came in between, and the first's lines
    // would have gone over its lines.
    EXPECT_GE(refusedFirst, 1);
}

// The same through a FUSE view of the folder (bindfs, default options),
// whose locks are its own: the first copy held after it took the lock and
// read the tables, the second makes its new loan through the view.
TEST(AmortDbTwoMountsFuseView, TheFirstCopyIsRefusedNotWrittenOver)
{
    if (!CanMountFuseView())
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs to mount a FUSE view of the folder";
    TestFolder db;
    StartIn(db.Path());
    const std::string report = db.Path() + ".first";
    const std::string view = db.Path() + ".view";
    fs::create_directory(view);
    Signal held, go;
    OtherProcess first([&] { FirstCopy(db.Path(), 1, held, go, report); });
    ASSERT_TRUE(held.Received());
    const Said second = InChild([&](const Teller& tell) {
        if (const std::string why = OwnMounts(); !why.empty()) {
            tell("skip " + why);
            return;
        }
        if (std::system(("bindfs '" + db.Path() + "' '" + view + "' >/dev/null 2>&1").c_str()) != 0) {
            tell("skip bindfs cannot mount a view of the folder here");
            return;
        }
        std::string said;
        try {
            said = SecondCopy(view);
        } catch (const std::exception& e) {
            said = std::string("failed ") + e.what();
        }
        (void)std::system(("fusermount -u -z '" + view + "' >/dev/null 2>&1").c_str());
        tell("said " + said);
    });
    go.Send();
    EXPECT_EQ(first.Wait(), 0);
    fs::remove(view);
    const std::string firstSaid = ReadText(report);
    fs::remove(report);
    if (const auto skip = second.Value("skip"))
        GTEST_SKIP() << *skip;
    ExpectWell(second, "the copy through the view");
    EXPECT_EQ(second.Value("said").value_or(second.All()), "saved");
    EXPECT_NE(firstSaid, "saved");
    ExpectWhatWasSaidHolds(db.Path(), firstSaid, second.Value("said").value_or(""));
}

} // namespace
} // namespace kelro
