// Two copies on one loan database whose locks do not meet (the second's
// lock calls made to succeed without locking; and, where the machine has
// FUSE and bindfs, the second through a FUSE view of the folder with
// default options, whose locks are its own). The first is held just
// before each of its looks at a table's header that guards a write, and
// at each of its flushes, while the second makes its change whole (a save,
// a New Loan with its lines, a Delete Loan) or only opens the database.
// Whatever each copy says, the folder opened afterwards holds every loan
// whole: never a new loan without the lines its copy was told were saved,
// loan 1 with lines of two schedules or with one save's amount and the
// other's lines, nor a live loan without its lines or its link; and the
// next copy to open it says nothing of a change cut short. Held right
// between a look and the write it guards (the moment no look covers), the
// first may lose a change or leave a loan half made, but no table is left
// that this program, python3-dbf or python3-dbfread refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// What a copy's action came to: each of its steps "done", or "refused "
// and the text.
struct Outcome {
    std::string loanMade;  // New Loan only
    std::string saved;     // the save (New Loan's: of the new loan's lines)
    std::string deleted;
};

struct Action {
    const char* name;
    Outcome (*run)(const std::string& folder);
};

// "done", or "refused " and the text, on one line.
std::string SaidOf(const std::function<void()>& step)
{
    const std::optional<std::string> refused = Refusal(step);
    std::string said = refused ? "refused " + *refused : std::string("done");
    std::replace(said.begin(), said.end(), '\n', ' ');
    return said;
}

// Loan 1 saved with 40 lines; where the other copy deleted it first, it
// cannot be got, and there is nothing to save.
const Action kSave40Lines = {"SaveLoan1", [](const std::string& folder) {
                                 Copy c(folder);
                                 try {
                                     ShowLoan(c.dm, "ADAANN001", "1");
                                 } catch (const std::exception& e) {
                                     return Outcome{"", std::string("refused ") + e.what(), ""};
                                 }
                                 return Outcome{"", SaidOf([&] { kLoan1With40Lines.In(c); }), ""};
                             }};
// New Loan for Brown, then its 7 lines saved, as a user makes a loan.
const Action kNewLoanWithLines = {"NewLoanWithLines", [](const std::string& folder) {
                                      Copy c(folder);
                                      ShowLoan(c.dm, "BROBOB001", "2");
                                      c.loan.Amount = 70000;
                                      c.lines = ScheduleLines(7, 321.09);
                                      Outcome o;
                                      o.loanMade = SaidOf([&] { c.dm.NewLoan(); });
                                      if (o.loanMade == "done")
                                          o.saved = SaidOf([&] { c.dm.Finish(); });
                                      return o;
                                  }};
const Action kDelete1 = {"DeleteLoan1", [](const std::string& folder) {
                             Copy c(folder);
                             try {
                                 ShowLoan(c.dm, "ADAANN001", "1");
                             } catch (const std::exception& e) {
                                 return Outcome{"", "", std::string("refused ") + e.what()};
                             }
                             return Outcome{"", "", SaidOf([&] { c.dm.DeleteLoan(); })};
                         }};
const Action kOpenOnly = {"OpenOnly", [](const std::string& folder) {
                              Copy c(folder, amGet);
                              return Outcome{};
                          }};

std::string ToText(const Outcome& o)
{
    return o.loanMade + "\n" + o.saved + "\n" + o.deleted;
}

Outcome FromText(const std::string& text)
{
    Outcome o;
    std::istringstream in(text);
    std::getline(in, o.loanMade);
    std::getline(in, o.saved);
    std::getline(in, o.deleted);
    return o;
}

bool Done(const std::string& said)
{
    return said == "done";
}

// A refusal that says another copy found the change under way and finished
// it: what it wrote may be in the tables.
bool TakenOver(const std::string& said)
{
    return said.find("found the change under way and finished it") != std::string::npos;
}

// A loan as a copy that opens the folder now gets it (its account first,
// then its link), or why it cannot be got.
std::string LoanAsGot(const std::string& folder, const std::string& account, const std::string& loan)
{
    try {
        Copy c(folder, amGet);
        ShowLoan(c.dm, account, loan);
        c.dm.GetAccountAndLoan();
        return LoanText(c.loan.Amount, c.lines);
    } catch (const std::exception& e) {
        return std::string("not got: ") + e.what();
    }
}

struct LoanRows {
    int rows = 0, lines = 0, links = 0;
};

// AccountsAndLoans' loans by number.
std::map<std::string, LoanRows> LoansIn(const std::string& summary)
{
    std::map<std::string, LoanRows> out;
    std::istringstream in(summary);
    std::string part;
    while (std::getline(in, part, ';')) {
        std::istringstream p(part);
        std::string word, no;
        if (!(p >> word >> no) || word != "loan")
            continue;
        LoanRows r{1, 0, 0};
        if (no.back() == ':') {
            no.pop_back();
        } else {
            std::string rows;
            p >> rows;  // "(2", then "rows):"
            r.rows = std::stoi(rows.substr(1));
            p >> word;
        }
        p >> r.lines >> word >> r.links;
        out[no] = r;
    }
    return out;
}

// Why the folder does not hold what the two copies said, or empty.
std::string Mixed(const std::string& folder, const Outcome& first, const Outcome& second)
{
    const std::string summary = AccountsAndLoans(folder);
    const std::map<std::string, LoanRows> loans = LoansIn(summary);
    std::string why;
    auto fault = [&](const std::string& w) { why += (why.empty() ? "" : "; ") + w; };
    const Outcome* both[] = {&first, &second};

    auto two = loans.find("2");
    if (two == loans.end() || two->second.rows != 1 || two->second.lines != 5 || two->second.links != 1)
        fault("loan 2 is not whole");

    // Loan 1: gone whole, or as it was, or as the save left it.
    bool deletedDone = false, deleteRefused = false, savedDone = false, saveRefused = false, takenOver = false;
    for (const Outcome* o : both) {
        deletedDone = deletedDone || Done(o->deleted);
        deleteRefused = deleteRefused || (!o->deleted.empty() && !Done(o->deleted));
        if (o->loanMade.empty()) {
            savedDone = savedDone || Done(o->saved);
            saveRefused = saveRefused || (!o->saved.empty() && !Done(o->saved));
        }
        takenOver = takenOver || TakenOver(o->saved) || TakenOver(o->deleted) || TakenOver(o->loanMade);
    }
    const auto one = loans.find("1");
    if (one == loans.end()) {
        if (!deletedDone && !takenOver)
            fault("loan 1 is gone, no delete said done");
    } else {
        if (one->second.rows != 1 || one->second.links != 2)
            fault("loan 1 lives without its row or its links");
        const std::string got = LoanAsGot(folder, "ADAANN001", "1");
        if (got != Loan1Before() && got != kLoan1With40Lines.Text())
            fault("loan 1 is mixed: " + got);
        if (deletedDone)
            fault("loan 1 is there, its delete said done");
        if (savedDone && got != kLoan1With40Lines.Text())
            fault("loan 1's save said done, but it is " + got);
        if (saveRefused && !takenOver && got == kLoan1With40Lines.Text())
            fault("loan 1's save was refused, but it is saved");
    }
    (void)deleteRefused;

    // The new loans: each linked once, with the 7 lines and amount its save
    // wrote, or (its save refused) none.
    int made = 0;
    for (const auto& [no, r] : loans) {
        if (no == "1" || no == "2")
            continue;
        ++made;
        if (r.rows != 1 || r.links != 1)
            fault("loan " + no + " has " + std::to_string(r.rows) + " rows and " + std::to_string(r.links) +
                  " links");
        else if (r.lines != 0 && LoanAsGot(folder, "BROBOB001", no) != LoanText(70000, ScheduleLines(7, 321.09)))
            fault("loan " + no + " is mixed: " + LoanAsGot(folder, "BROBOB001", no));
        for (const Outcome* o : both)
            if (Done(o->saved) && !o->loanMade.empty() && r.lines == 0)
                fault("loan " + no + " has no lines, its save said done");
    }
    int toMake = 0, mayMake = 0;
    for (const Outcome* o : both) {
        toMake += Done(o->loanMade);
        mayMake += Done(o->loanMade) || TakenOver(o->loanMade);
    }
    if (made < toMake || made > mayMake)
        fault(std::to_string(made) + " new loans where " + std::to_string(toMake) + " were said made");
    return why.empty() ? why : why + "\n" + summary;
}

struct Pair {
    Action first;   // held at each look and flush
    Action second;  // through the mount whose locks do not meet
};

void PrintTo(const Pair& p, std::ostream* os)
{
    *os << p.first.name << "_" << p.second.name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts the first copy's moments to hold at (from 1) and calls at(n) at
// each, just before it: each look at a table's header that guards a
// write, each flush, and each write or cut of a file that no look comes
// right before. A write right after its look is not one: between the two,
// a copy whose lock does not meet can still write, and nothing here can
// keep it out (the README says so).
void AtEachStep(const std::function<void(int)>& at)
{
    static int seen;
    static bool looked;
    static std::function<void(int)> call;
    seen = 0;
    looked = false;
    call = at;
    SetDbfLookHook([](const std::string&) {
        looked = true;
        call(++seen);
    });
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        if (e.Op == TDbfDiskOp::Flush || ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate) && !looked))
            call(++seen);
        if (e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate || e.Op == TDbfDiskOp::Flush)
            looked = false;
        return TDbfDiskFault{};
    });
}

// Counts the first copy's writes that follow a look with nothing between,
// from 1, and calls at(n) just before each.
void AtEachWriteAfterALook(const std::function<void(int)>& at)
{
    static int seen;
    static bool looked;
    static std::function<void(int)> call;
    seen = 0;
    looked = false;
    call = at;
    SetDbfLookHook([](const std::string&) { looked = true; });
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        const bool write = e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate;
        if (write && looked)
            call(++seen);
        if (write || e.Op == TDbfDiskOp::Flush)
            looked = false;
        return TDbfDiskFault{};
    });
}

void NoHooks()
{
    SetDbfLookHook({});
    SetDbfDiskHook({});
}

// Where the first copy is held: AtEachStep or AtEachWriteAfterALook.
using Holds = void (*)(const std::function<void(int)>& at);

int StepsOf(const Action& a, const std::string& start, Holds holds = AtEachStep)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    const testsupport::Said counted = InChild([&](const Teller& tell) {
        int last = 0;
        holds([&](int n) { last = n; });
        (void)a.run(clean.Path());
        NoHooks();
        tell("steps " + std::to_string(last));
    });
    ExpectWell(counted, a.name);
    return std::stoi(counted.Value("steps").value_or("0"));
}

// How the second copy reaches the folder.
enum class Mount { LocksApart, FuseView };

void PrintTo(Mount m, std::ostream* os)
{
    *os << (m == Mount::LocksApart ? "LocksApart" : "FuseView");
}

// The second copy's action through the folder as its mount shows it: what
// it came to ("made", "saved", "deleted"), or why it could not run here
// ("skip").
void SecondCopy(Mount mount, const Action& action, const std::string& folder, const Teller& tell)
{
    auto told = [&](const Outcome& o) {
        tell("made " + o.loanMade);
        tell("saved " + o.saved);
        tell("deleted " + o.deleted);
    };
    if (mount == Mount::LocksApart) {
        SetLocksApart(true);
        told(action.run(folder));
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
        fs::remove(view);
        tell("skip bindfs cannot mount a view of the folder here");
        return;
    }
    Outcome o;
    try {
        o = action.run(view);
    } catch (const std::exception& e) {
        o.saved = std::string("failed ") + e.what();
    }
    (void)std::system(("fusermount -u -z '" + view + "' >/dev/null 2>&1").c_str());
    fs::remove(view);
    told(o);
}

// The first copy's action on folder held at its step `at` (as holds counts
// them) while the second makes its own through mount: what the first came
// to, and what the second said.
std::pair<Outcome, testsupport::Said> FirstHeldAt(const Pair& pair, Mount mount, const std::string& folder,
                                                  Holds holds, int at)
{
    const std::string report = folder + ".first";
    Signal heldThere, go;
    OtherProcess first([&] {
        holds([&](int n) {
            if (n == at) {
                heldThere.Send();
                (void)go.Received();
            }
        });
        const Outcome o = pair.first.run(folder);
        NoHooks();
        std::ofstream(report) << ToText(o);
    });
    EXPECT_TRUE(heldThere.Received()) << "the first copy never came to its step " << at;
    const testsupport::Said second =
        InChild([&](const Teller& tell) { SecondCopy(mount, pair.second, folder, tell); });
    go.Send();
    EXPECT_EQ(first.Wait(), 0);
    const Outcome firstSaid = FromText(ReadText(report));
    fs::remove(report);
    return {firstSaid, second};
}

// A case's name: the first copy's change, the second's and the mount.
std::string PairAndMountName(const ::testing::TestParamInfo<std::tuple<Pair, Mount>>& info)
{
    const Pair& p = std::get<0>(info.param);
    return std::string(p.first.name) + "_" + p.second.name +
           (std::get<1>(info.param) == Mount::LocksApart ? "_LocksApart" : "_FuseView");
}

class AmortDbTwoMountsAtEachLook : public ::testing::TestWithParam<std::tuple<Pair, Mount>> {};

TEST_P(AmortDbTwoMountsAtEachLook, NoLoanIsLeftMixed)
{
    const auto& [pair, mount] = GetParam();
    if (mount == Mount::FuseView && !CanMountFuseView())
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs to mount a FUSE view of the folder";
    TestFolder start;
    StartIn(start.Path());
    const int steps = StepsOf(pair.first, start.Path());
    ASSERT_GT(steps, 4);
    RecordProperty("steps", steps);
    int secondDone = 0;
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("the first copy held at its step " + std::to_string(at) + " of " +
                     std::to_string(steps));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const auto [firstSaid, second] = FirstHeldAt(pair, mount, db.Path(), AtEachStep, at);
        if (const auto skip = second.Value("skip"))
            GTEST_SKIP() << *skip;
        ExpectWell(second, pair.second.name);
        const Outcome secondSaid{second.Value("made").value_or(""), second.Value("saved").value_or(""),
                                 second.Value("deleted").value_or("")};
        EXPECT_NE(secondSaid.saved.rfind("failed ", 0), 0u) << secondSaid.saved;
        secondDone += Done(secondSaid.saved) || Done(secondSaid.deleted);
        EXPECT_EQ(Mixed(db.Path(), firstSaid, secondSaid), "")
            << "first: " << ToText(firstSaid) << "\nsecond: " << ToText(secondSaid);
        const testsupport::Said next = InChild([&](const Teller& tell) {
            Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
        });
        ExpectWell(next, "the next copy");
        EXPECT_FALSE(next.Value("told")) << next.All();
    }
    // The second copy's change was made at least once (held before the
    // first wrote anything, nothing stands in its way).
    if (pair.second.run != kOpenOnly.run) {
        EXPECT_GT(secondDone, 0);
    }
}

const Pair kPairs[] = {
    {kSave40Lines, kNewLoanWithLines}, {kSave40Lines, kDelete1},      {kSave40Lines, kOpenOnly},
    {kNewLoanWithLines, kSave40Lines}, {kNewLoanWithLines, kDelete1}, {kNewLoanWithLines, kOpenOnly},
    {kDelete1, kSave40Lines},          {kDelete1, kNewLoanWithLines}, {kDelete1, kOpenOnly},
};

INSTANTIATE_TEST_SUITE_P(Pairs, AmortDbTwoMountsAtEachLook,
                         ::testing::Combine(::testing::ValuesIn(kPairs),
                                            ::testing::Values(Mount::LocksApart, Mount::FuseView)),
                         PairAndMountName);


// ---------------------------------------------------------------- between a look and its write

// The moment the test above leaves out: the first copy held right after a
// look at a table's header and before the write it guards (its rows past
// the count, a count, a row in place), while the second makes its change
// whole. That moment may cost a change, or leave a loan half made (the
// README says so), but never a table that a dBASE reader refuses: each
// table is read as the files are left by python3-dbf (by its count) and by
// python3-dbfread (to its end mark), then a copy of the program opens the
// folder, then both read again.

// Why a reader refuses a table of the folder, one line each; empty when
// python3-dbf and python3-dbfread read all five.
std::string ReadersRefuse(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const char* t : kTables)
        paths.push_back(folder + "/" + t);
    std::string why, error;
    dbftest::RunPythonDbf("dumps", paths, error);
    if (!error.empty())
        why += "python3-dbf: " + error + "\n";
    error.clear();
    dbftest::RowsAsDbfreadReadsThem(paths, error);
    if (!error.empty())
        why += "python3-dbfread: " + error + "\n";
    return why;
}

class AmortDbTwoMountsBetweenLookAndWrite : public ::testing::TestWithParam<std::tuple<Pair, Mount>> {};

TEST_P(AmortDbTwoMountsBetweenLookAndWrite, NoTableIsLeftUnreadable)
{
    const auto& [pair, mount] = GetParam();
    if (mount == Mount::FuseView && !CanMountFuseView())
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs to mount a FUSE view of the folder";
    TestFolder start;
    StartIn(start.Path());
    const int writes = StepsOf(pair.first, start.Path(), AtEachWriteAfterALook);
    ASSERT_GT(writes, 1);
    RecordProperty("writes", writes);
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("the first copy held before its write " + std::to_string(at) + " of " + std::to_string(writes) +
                     " that follows a look");
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const auto second = FirstHeldAt(pair, mount, db.Path(), AtEachWriteAfterALook, at).second;
        if (const auto skip = second.Value("skip"))
            GTEST_SKIP() << *skip;
        ExpectWell(second, pair.second.name);
        EXPECT_EQ(ReadersRefuse(db.Path()), "") << "as the two copies left the files";
        const testsupport::Said next = InChild([&](const Teller& tell) {
            try {
                Copy c(db.Path(), amGet);
            } catch (const std::exception& e) {
                tell(std::string("refused ") + e.what());
            }
        });
        ExpectWell(next, "the next copy");
        EXPECT_FALSE(next.Value("refused")) << next.All();
        EXPECT_EQ(ReadersRefuse(db.Path()), "") << "once a copy opened the folder";
    }
}

const Pair kBothWrite[] = {
    {kSave40Lines, kNewLoanWithLines}, {kSave40Lines, kDelete1},      {kNewLoanWithLines, kSave40Lines},
    {kNewLoanWithLines, kNewLoanWithLines}, {kNewLoanWithLines, kDelete1}, {kDelete1, kSave40Lines},
    {kDelete1, kNewLoanWithLines},
};

INSTANTIATE_TEST_SUITE_P(Pairs, AmortDbTwoMountsBetweenLookAndWrite,
                         ::testing::Combine(::testing::ValuesIn(kBothWrite),
                                            ::testing::Values(Mount::LocksApart, Mount::FuseView)),
                         PairAndMountName);

} // namespace
} // namespace kelro
