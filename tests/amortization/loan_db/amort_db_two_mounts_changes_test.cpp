// Two copies on one loan database whose locks do not meet (the second's
// lock calls made to succeed without locking; and, where the machine has
// FUSE and bindfs, the second through a FUSE view of the folder with
// default options, whose locks are its own): the first held at each of its
// writes
// while the second makes its change whole. A Delete Loan or a pack against
// a save, either way round, and a New Loan against a Delete Loan. A copy
// that says done has its change in the tables, save where the other's
// later change took it away as the two made one after the other would; a
// copy refused changed nothing; a change taken over was finished by the
// other; the next copy to open the folder finds every loan whole and says
// nothing. Writes of rows and headers that follow the copy's look at that
// table with no write between are not held at: between the look and the
// write, a copy whose lock does not meet can still write, and nothing here
// can keep it out (the README says so).
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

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

// One copy's action: what it says ("done", or "refused " and the text).
struct Action {
    const char* name;
    void (*run)(const std::string& folder);
};

const Action kSave40Lines = {"SaveLoan1", [](const std::string& folder) {
                               Copy c(folder);
                               kLoan1With40Lines.In(c);
                           }};
const Action kDelete1 = {"DeleteLoan1", [](const std::string& folder) {
                                 Copy c(folder);
                                 ShowLoan(c.dm, "ADAANN001", "1");
                                 c.dm.DeleteLoan();
                             }};
const Action kNewLoanForBrown = {"NewLoanForBrown", [](const std::string& folder) {
                                     Copy c(folder);
                                     ShowLoan(c.dm, "BROBOB001", "2");
                                     c.loan.Amount = 70000;
                                     c.dm.NewLoan();
                                 }};
const Action kPack = {"Pack", [](const std::string& folder) {
                          TdmAmort dm(folder);
                          dm.PackTables();
                      }};

std::string WhatItSays(const Action& a, const std::string& folder)
{
    const std::optional<std::string> refused = Refusal([&] { a.run(folder); });
    return refused ? "refused " + *refused : std::string("done");
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The writes of the action alone, from 1 (writes and cuts of files): those
// not to hold at (a table's rows or header, each right after the look that
// guards it; a mark let go is one byte) and their number.
int WritesOf(const Action& a, const std::string& start, std::set<int>& unguarded)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        int writes = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            if (e.Op != TDbfDiskOp::Write && e.Op != TDbfDiskOp::Truncate)
                return TDbfDiskFault{};
            ++writes;
            if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, ".dbf") && e.Size > 1)
                tell("unguarded " + std::to_string(writes));
            return TDbfDiskFault{};
        });
        a.run(clean.Path());
        tell("writes " + std::to_string(writes));
    });
    ExpectWell(counted, a.name);
    const std::string key = "unguarded ";
    for (const std::string& line : counted.lines)
        if (line.compare(0, key.size(), key) == 0)
            unguarded.insert(std::stoi(line.substr(key.size())));
    return std::stoi(counted.Value("writes").value_or("0"));
}

struct Pair {
    Action first;   // held at each of its writes
    Action second;  // through the mount whose locks do not meet
    // What the folder may hold when the first said firstSaid and the
    // second secondSaid: empty when it is so, else why not.
    std::string (*holds)(const std::string& folder, const std::string& firstSaid, const std::string& secondSaid);
};

void PrintTo(const Pair& p, std::ostream* os)
{
    *os << p.first.name << "_" << p.second.name;
}

bool Done(const std::string& said)
{
    return said == "done";
}

// A refusal that changed nothing, or a change another copy took over and
// finished.
bool RefusedWhole(const std::string& said, const std::string& folder)
{
    const std::string refused =
        "refused Another program changed the tables in " + folder + " while this one held them";
    const std::string takenOver =
        "refused Another program changed the tables in " + folder + " while this one was writing a change";
    return said.compare(0, refused.size(), refused) == 0 || said.compare(0, takenOver.size(), takenOver) == 0;
}

bool TakenOver(const std::string& said)
{
    return said.find("found the change under way and finished it") != std::string::npos;
}

// Loan 1 is gone whole: no row, no line, no link.
std::string Loan1Gone(const std::string& loans)
{
    return loans.find("loan 1:") == std::string::npos && loans.find("loan 1 ") == std::string::npos
               ? std::string()
               : "loan 1 is still there: " + loans;
}

std::string Loan2Whole(const std::string& loans)
{
    return loans.find("loan 2: 5 lines, 1 links") != std::string::npos ? std::string() : "loan 2: " + loans;
}

const Pair kPairs[] = {
    // The save and the delete as one after the other: loan 1 deleted either
    // way (a save after the delete is refused).
    {kSave40Lines, kDelete1,
     [](const std::string& folder, const std::string& first, const std::string& second) -> std::string {
         if (!Done(second))
             return "the delete said " + second;
         if (!Done(first) && !RefusedWhole(first, folder))
             return "the save said " + first;
         const std::string loans = AccountsAndLoans(folder);
         return Loan1Gone(loans) + Loan2Whole(loans);
     }},
    {kNewLoanForBrown, kDelete1,
     [](const std::string& folder, const std::string& first, const std::string& second) -> std::string {
         if (!Done(second))
             return "the delete said " + second;
         const std::string loans = AccountsAndLoans(folder);
         const bool made = loans.find("loan 3: 0 lines, 1 links") != std::string::npos;
         if (Done(first) ? !made : !RefusedWhole(first, folder) || (made && !TakenOver(first)))
             return "the new loan said " + first + ": " + loans;
         return Loan1Gone(loans) + Loan2Whole(loans);
     }},
    // The save and the pack: the save whole where it said done (or where
    // the pack took it over), else as before.
    {kSave40Lines, kPack,
     [](const std::string& folder, const std::string& first, const std::string& second) -> std::string {
         if (!Done(second) && second.find(" was not packed: ") == std::string::npos)
             return "the pack said " + second;
         const std::string got = Loan1AsGot(folder);
         if (Done(first) ? got != kLoan1With40Lines.Text()
                         : !RefusedWhole(first, folder) ||
                               (got != Loan1Before() && !(TakenOver(first) && got == kLoan1With40Lines.Text())))
             return "the save said " + first + ": loan 1 is " + got;
         return Loan2Whole(AccountsAndLoans(folder));
     }},
    // A pack refused leaves the tables it had not packed as they were (the
    // other copy may also have taken its temporary file for one a crash
    // left, which it removes).
    {kPack, kSave40Lines,
     [](const std::string& folder, const std::string& first, const std::string& second) -> std::string {
         if (!Done(first) && first.find(" was not packed: ") == std::string::npos)
             return "the pack said " + first;
         const std::string got = Loan1AsGot(folder);
         if (Done(second) ? got != kLoan1With40Lines.Text() : got != Loan1Before())
             return "the save said " + second + ": loan 1 is " + got;
         return Loan2Whole(AccountsAndLoans(folder));
     }},
};

// How the second copy reaches the folder.
enum class Mount { LocksApart, FuseView };

void PrintTo(Mount m, std::ostream* os)
{
    *os << (m == Mount::LocksApart ? "LocksApart" : "FuseView");
}

// The second copy's action, through the folder as its mount shows it:
// what it said ("said ..."), or why it could not run here ("skip ...").
void SecondCopy(Mount mount, const Action& action, const std::string& folder, const Teller& tell)
{
    if (mount == Mount::LocksApart) {
        SetLocksApart(true);
        tell("said " + WhatItSays(action, folder));
        return;
    }
    // A FUSE view of the folder (bindfs, default options), whose locks are
    // its own.
    if (const std::string why = OwnMounts(); !why.empty()) {
        tell("skip " + why);
        return;
    }
    const std::string view = folder + ".view";
    fs::create_directory(view);
    if (std::system(("bindfs '" + folder + "' '" + view + "' >/dev/null 2>&1").c_str()) != 0) {
        tell("skip bindfs cannot mount a view of the folder here");
        return;
    }
    std::string said;
    try {
        said = WhatItSays(action, view);
    } catch (const std::exception& e) {
        said = std::string("failed ") + e.what();
    }
    (void)std::system(("fusermount -u -z '" + view + "' >/dev/null 2>&1").c_str());
    fs::remove(view);
    tell("said " + said);
}

class AmortDbTwoMountsChanges : public ::testing::TestWithParam<std::tuple<Pair, Mount>> {};

TEST_P(AmortDbTwoMountsChanges, NoCopySaysDoneOfAChangeTheOtherWroteOver)
{
    const auto& [pair, mount] = GetParam();
    if (mount == Mount::FuseView && !CanMountFuseView())
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs to mount a FUSE view of the folder";
    TestFolder start;
    StartIn(start.Path());
    {
        // A row for the pack to take away: a deleted account.
        Copy c(start.Path());
        AddAccount(c, "Gone", "Gary");
        c.dm.tblAccnts.Delete();
    }
    std::set<int> unguarded;
    const int writes = WritesOf(pair.first, start.Path(), unguarded);
    ASSERT_GT(writes, 4);
    int refusedFirst = 0, held = 0;
    for (int at = 1; at <= writes; ++at) {
        if (unguarded.count(at))
            continue;
        ++held;
        SCOPED_TRACE("the first copy held at its write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const std::string report = db.Path() + ".first";
        Signal heldThere, go;
        OtherProcess first([&] {
            int seen = 0;
            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                if ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate) && ++seen == at) {
                    heldThere.Send();
                    (void)go.Received();
                }
                return TDbfDiskFault{};
            });
            const std::string said = WhatItSays(pair.first, db.Path());
            SetDbfDiskHook({});
            std::ofstream(report) << said;
        });
        ASSERT_TRUE(heldThere.Received());
        const Said second = InChild([&](const Teller& tell) { SecondCopy(mount, pair.second, db.Path(), tell); });
        go.Send();
        EXPECT_EQ(first.Wait(), 0);
        const std::string firstSaid = ReadText(report);
        fs::remove(report);
        if (const auto skip = second.Value("skip"))
            GTEST_SKIP() << *skip;
        const std::string secondSaid = second.Value("said").value_or(second.All());
        refusedFirst += !Done(firstSaid);
        EXPECT_EQ(pair.holds(db.Path(), firstSaid, secondSaid), "") << firstSaid << "\n" << secondSaid;
        const Said next = InChild([&](const Teller& tell) {
            Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
        });
        ExpectWell(next, "the next copy");
        EXPECT_FALSE(next.Value("told")) << next.All();
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    }
    EXPECT_GT(held, 2);
    RecordProperty("held", held);
    RecordProperty("writes", writes);
    // Held after it read the tables, before its first write: the other's
    // change came in between, and the first's writes would have gone over it.
    EXPECT_GE(refusedFirst, 1);
}

INSTANTIATE_TEST_SUITE_P(Pairs, AmortDbTwoMountsChanges,
                         ::testing::Combine(::testing::ValuesIn(kPairs),
                                            ::testing::Values(Mount::LocksApart, Mount::FuseView)),
                         [](const auto& info) {
                             const Pair& p = std::get<0>(info.param);
                             return std::string(p.first.name) + "_" + p.second.name +
                                    (std::get<1>(info.param) == Mount::LocksApart ? "_LocksApart" : "_FuseView");
                         });


// ---------------------------------------------------------------- a copy that only opens

// The first copy's writes and flushes (from 1, in their order), counted
// in a copy of its own.
int StepsOf(const Action& a, const std::string& start)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        int steps = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            steps += e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate || e.Op == TDbfDiskOp::Flush;
            return TDbfDiskFault{};
        });
        a.run(clean.Path());
        tell("steps " + std::to_string(steps));
    });
    ExpectWell(counted, a.name);
    return std::stoi(counted.Value("steps").value_or("0"));
}

const Action kOpenOnly = {"OpenOnly", [](const std::string& folder) { Copy c(folder, amGet); }};

struct Opened {
    Action first;
    // What the tables hold where the first said firstSaid: empty when it
    // is so, else why not.
    std::string (*holds)(const std::string& folder, const std::string& firstSaid);
};

void PrintTo(const Opened& o, std::ostream* os)
{
    *os << o.first.name;
}

// A refusal that says nothing was saved.
bool SaysNothingSaved(const std::string& said)
{
    return said.find("nothing was saved") != std::string::npos ||
           said.find("Nothing was saved") != std::string::npos;
}

const Opened kOpenedWhile[] = {
    {kSave40Lines,
     [](const std::string& folder, const std::string& first) -> std::string {
         const std::string got = Loan1AsGot(folder);
         if (Done(first) ? got != kLoan1With40Lines.Text() : !SaysNothingSaved(first) || got != Loan1Before())
             return "the save said " + first + ": loan 1 is " + got;
         return Loan2Whole(AccountsAndLoans(folder));
     }},
    {kNewLoanForBrown,
     [](const std::string& folder, const std::string& first) -> std::string {
         const std::string loans = AccountsAndLoans(folder);
         const bool made = loans.find("loan 3: 0 lines, 1 links") != std::string::npos;
         const bool none = loans.find("loan 3") == std::string::npos;
         if (Done(first) ? !made : !SaysNothingSaved(first) || !none)
             return "the new loan said " + first + ": " + loans;
         return Loan2Whole(loans);
     }},
};

class AmortDbOpenedThroughTheOtherMount : public ::testing::TestWithParam<std::tuple<Opened, Mount>> {};

// The first copy held at each of its writes and flushes while the second,
// through the mount whose locks do not meet, only opens the database (a
// Get's opening): the opening cuts none of the first's rows, finishes its
// change where it finds the record, and the first says what the tables
// then hold. The folder is opened afterwards by every reader: whole, and
// nothing told.
TEST_P(AmortDbOpenedThroughTheOtherMount, NoChangeIsLostOrToldFalsely)
{
    const auto& [opened, mount] = GetParam();
    if (mount == Mount::FuseView && !CanMountFuseView())
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs to mount a FUSE view of the folder";
    TestFolder start;
    StartIn(start.Path());
    const int steps = StepsOf(opened.first, start.Path());
    ASSERT_GT(steps, 6);
    int done = 0;
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("the first copy held at its write or flush " + std::to_string(at) + " of " +
                     std::to_string(steps));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const std::string report = db.Path() + ".first";
        Signal heldThere, go;
        OtherProcess first([&] {
            int seen = 0;
            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                if ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate || e.Op == TDbfDiskOp::Flush) &&
                    ++seen == at) {
                    heldThere.Send();
                    (void)go.Received();
                }
                return TDbfDiskFault{};
            });
            const std::string said = WhatItSays(opened.first, db.Path());
            SetDbfDiskHook({});
            std::ofstream(report) << said;
        });
        ASSERT_TRUE(heldThere.Received());
        const Said second = InChild([&](const Teller& tell) { SecondCopy(mount, kOpenOnly, db.Path(), tell); });
        go.Send();
        EXPECT_EQ(first.Wait(), 0);
        const std::string firstSaid = ReadText(report);
        fs::remove(report);
        if (const auto skip = second.Value("skip"))
            GTEST_SKIP() << *skip;
        EXPECT_EQ(second.Value("said").value_or(second.All()), "done");
        done += Done(firstSaid);
        EXPECT_EQ(opened.holds(db.Path(), firstSaid), "");
        const Said next = InChild([&](const Teller& tell) {
            Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
        });
        ExpectWell(next, "the next copy");
        EXPECT_FALSE(next.Value("told")) << next.All();
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
        ExpectDbfreadReadsAsMany(db.Path(), VisibleRows(db.Path()));
    }
    EXPECT_GT(done, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, AmortDbOpenedThroughTheOtherMount,
                         ::testing::Combine(::testing::ValuesIn(kOpenedWhile),
                                            ::testing::Values(Mount::LocksApart, Mount::FuseView)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).first.name) +
                                    (std::get<1>(info.param) == Mount::LocksApart ? "_LocksApart" : "_FuseView");
                         });

} // namespace
} // namespace kelro
