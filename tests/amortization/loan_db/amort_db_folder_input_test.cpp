// The loan database's folder as the others who share it leave it: a table
// turned into a link to a file outside, given a second name or made
// read-only; the disk filled up; the program's hidden files removed, cut,
// or put back from a copy a backup or sync tool made; the folder mounted
// read-only or another user's. Every copy of the program here is a process
// of its own on one folder, as users run it, and the tables are read back
// by the next copy that opens them and by python3-dbf: a save refused
// changes no table, nothing makes a copy write outside the folder, and no
// copy ever finds a loan half saved.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iomanip>
#include <map>
#include <optional>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "platform/message_box.h"
#include "shell/settings_store.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_queue.h"
#include "support/dbf_python.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

const char* const kHiddenFiles[] = {DbfLockFileName, DbfQueueFileName, DbfJournalFileName};

// One step of the user in the window, and the tables it writes.
struct WindowStep {
    const char* name;
    std::set<std::string> writes;
    std::function<void(Copy&)> run;
};

struct WindowScenario {
    const char* name;
    std::vector<WindowStep> steps;
};

void PrintTo(const WindowScenario& s, std::ostream* os)
{
    *os << s.name;
}

const WindowStep kNewAccountSteps[] = {
    // Typed on the account page, posted when the user turns to the loans.
    {"NewAccount",
     {AccntsTable},
     [](Copy& c) {
         c.dm.NewAccount();
         c.dm.tblAccnts.SetString("LASTNAME", "Clark");
         c.dm.tblAccnts.SetString("FIRSTNAME", "Cora");
         c.dm.tblAccnts.Post();
     }},
    // New Loan, the calculator's loan and schedule attached.
    {"NewLoan",
     {LoansTable, XrefTable, TransTable, SysinfoTable},
     [](Copy& c) {
         c.loan.Amount = 70000;
         c.lines = ScheduleLines(7, 321.09);
         c.dm.NewLoan();
     }},
    // Save.
    {"Save", {LoansTable, TransTable}, [](Copy& c) { c.dm.Finish(); }},
};

const WindowScenario kWindowScenarios[] = {
    {"NewAccountAndLoanOf7Lines", {std::begin(kNewAccountSteps), std::end(kNewAccountSteps)}},
    {"Loan1SavedWith20Lines",
     {{"Save",
       {LoansTable, TransTable},
       [](Copy& c) {
           ShowLoan(c.dm, "ADAANN001", "1");
           c.loan.Amount = 250000;
           c.lines = ScheduleLines(20, 1500.25);
           c.dm.Finish();
       }}}},
    // The account's edits saved with the loan, as one change.
    {"Loan1SavedWithItsAccountEdited",
     {{"Save",
       {AccntsTable, LoansTable, TransTable},
       [](Copy& c) {
           ShowLoan(c.dm, "ADAANN001", "1");
           c.dm.tblAccnts.Edit();
           c.dm.tblAccnts.SetString("CITY", "Salem");
           c.loan.Amount = 250000;
           c.lines = ScheduleLines(20, 1500.25);
           c.dm.SaveAccountAndLoan();
       }}}},
};


// ---------------------------------------------------------------- a table that may not be written

enum class TableFault { SymbolicLink, SecondName, ReadOnly };

struct TableFaultCase {
    const char* name;
    TableFault fault;
    const char* told;  // what the refusal says of the table
    // Refused when the folder is opened: a table is never read through a
    // link.
    bool refusedOnOpen = false;
};

void PrintTo(const TableFaultCase& f, std::ostream* os)
{
    *os << f.name;
}

const TableFaultCase kTableFaults[] = {
    {"SymbolicLinkToAFileOutside", TableFault::SymbolicLink,
     "is not a dBASE table that can be read: it is a link to another file, which this program does not follow",
     true},
    {"SecondNameOutside", TableFault::SecondName, "has a second name elsewhere (a hard link)"},
    {"ReadOnly", TableFault::ReadOnly, "is read-only"},
};

// A table given the fault: the file outside the folder it concerns (none
// for a read-only table), and how it is undone.
struct AppliedFault {
    std::string outside;
    std::function<void()> undo;
};

AppliedFault Apply(TableFault fault, const std::string& folder, const std::string& elsewhere, const std::string& table)
{
    const std::string inside = folder + "/" + table, outside = elsewhere + "/" + table;
    switch (fault) {
    case TableFault::SymbolicLink:
        // The table moved out (the very file, as a sync tool moves it) and a
        // link to it left in its place.
        fs::rename(inside, outside);
        fs::create_symlink(outside, inside);
        return {outside, [=] {
                    fs::remove(inside);
                    fs::rename(outside, inside);
                }};
    case TableFault::SecondName:
        fs::create_hard_link(inside, outside);
        return {outside, [=] { fs::remove(outside); }};
    case TableFault::ReadOnly:
        fs::permissions(inside, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        return {{}, [=] {
                    fs::permissions(inside, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                fs::perms::others_read);
                }};
    }
    return {};
}

class AmortDbTableNotWritable
    : public ::testing::TestWithParam<std::tuple<TableFaultCase, const char*, WindowScenario>> {};

// The other user of the folder goes through the window's steps with one
// table given the fault. The first step that would write the table is
// refused with the reason, before it writes anything, and the steps before
// it go through as they do where every table may be written (a table that
// is a link is refused when the folder is opened, before any step). What
// the refused step left is never written later: not by the next copy that
// opens the folder, nor by one that may write every table once the fault
// is undone (the table in its place again, with one name, writable).
TEST_P(AmortDbTableNotWritable, ARefusedStepChangesNoTableAndNothingOutside)
{
    const auto& [fault, table, scenario] = GetParam();
    TestFolder start, clean, db;
    StartIn(start.Path());
    // The steps where every table may be written: the tables and loan 1
    // after each.
    CopyFolder(start.Path(), clean.Path());
    std::vector<TableRows> cleanRows{VisibleRows(clean.Path())};
    std::vector<std::string> cleanLoan1{Loan1AsGot(clean.Path())};
    {
        Copy c(clean.Path());
        for (const WindowStep& step : scenario.steps) {
            step.run(c);
            cleanRows.push_back(VisibleRows(clean.Path()));
            cleanLoan1.push_back(Loan1AsGot(clean.Path()));
        }
    }
    size_t refusedAt = 0;
    while (!fault.refusedOnOpen && refusedAt < scenario.steps.size() && !scenario.steps[refusedAt].writes.count(table))
        ++refusedAt;
    const std::string refusedStep = fault.refusedOnOpen                     ? "Open"
                                    : refusedAt < scenario.steps.size() ? scenario.steps[refusedAt].name
                                                                        : "no step";

    CopyFolder(start.Path(), db.Path());
    QTemporaryDir elsewhere(MemoryFolderTemplate());
    GiveToOtherUser(db.Path());
    GiveToOtherUser(elsewhere.path().toStdString());
    const AppliedFault applied = Apply(fault.fault, db.Path(), elsewhere.path().toStdString(), table);
    const std::vector<uint8_t> outsideBefore =
        applied.outside.empty() ? std::vector<uint8_t>{} : ReadBytes(applied.outside);

    const Said said = InChild([&](const Teller& tell) {
        BecomeOtherUser();
        const TableBytes opened = BytesOf(db.Path());
        std::unique_ptr<Copy> window;
        if (const auto refused = Refusal([&] { window = std::make_unique<Copy>(db.Path()); })) {
            tell("refused Open");
            tell("told " + *refused);
            const std::string changed = Differing(opened, BytesOf(db.Path()));
            tell.Check(changed.empty(), "the refused opening changed " + changed);
            return;
        }
        Copy& c = *window;
        for (const WindowStep& step : scenario.steps) {
            const TableBytes before = BytesOf(db.Path());
            if (const auto refused = Refusal([&] { step.run(c); })) {
                tell(std::string("refused ") + step.name);
                tell("told " + *refused);
                const std::string changed = Differing(before, BytesOf(db.Path()));
                tell.Check(changed.empty(), std::string("the refused step ") + step.name + " changed " + changed);
                return;
            }
        }
        tell("done");
    });
    ExpectWell(said, "the copy of the other user");
    if (refusedStep != "no step") {
        EXPECT_EQ(said.Value("refused").value_or("no step"), refusedStep);
        const std::string told = said.Value("told").value_or("");
        EXPECT_NE(told.find(std::string(db.Path()) + "/" + table + " " + fault.told), std::string::npos) << told;
        EXPECT_EQ(told.find("Remove"), std::string::npos) << told;
    } else {
        EXPECT_TRUE(said.Value("refused") == std::nullopt) << said.All();
    }
    EXPECT_TRUE(VisibleRows(db.Path()) == cleanRows[refusedAt]);
    if (!applied.outside.empty()) {
        EXPECT_EQ(ReadBytes(applied.outside), outsideBefore) << "the file outside the folder was written";
    }

    const TableBytes settled = BytesOf(db.Path());
    const Said again = InChild([&](const Teller& tell) {
        BecomeOtherUser();
        if (const auto refused = Refusal([&] { tell("loan " + Loan1AsGot(db.Path())); }))
            tell("refused " + *refused);
    });
    ExpectWell(again, "the next copy of the other user");
    if (fault.refusedOnOpen) {
        const std::string told = again.Value("refused").value_or(again.All());
        EXPECT_NE(told.find(std::string(db.Path()) + "/" + table + " " + fault.told), std::string::npos) << told;
    } else {
        EXPECT_EQ(again.Value("loan").value_or(again.All()), cleanLoan1[refusedAt]);
    }
    EXPECT_EQ(Differing(settled, BytesOf(db.Path())), "");
    applied.undo();
    const Said undone = InChild([&](const Teller& tell) { tell("loan " + Loan1AsGot(db.Path())); });
    ExpectWell(undone, "the next copy, which may write every table");
    EXPECT_EQ(undone.Value("loan").value_or(undone.All()), cleanLoan1[refusedAt]);
    EXPECT_EQ(Differing(settled, BytesOf(db.Path())), "");
    for (const std::string& difference : PythonDifferences(db.Path()))
        ADD_FAILURE() << difference;
}

std::string TableId(const char* table)
{
    std::string name = table;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Tables, AmortDbTableNotWritable,
                         ::testing::Combine(::testing::ValuesIn(kTableFaults), ::testing::ValuesIn(kTables),
                                            ::testing::ValuesIn(kWindowScenarios)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + TableId(std::get<1>(info.param)) +
                                    "_" + std::get<2>(info.param).name;
                         });


// ---------------------------------------------------------------- a full disk

// Fills the disk of path with that file until about room bytes are left,
// as its file system counts them (in its blocks).
void FillDisk(const std::string& path, uint64_t room)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
    const std::vector<char> block(64 * 1024, 'x');
    uint64_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += uint64_t(n);
    }
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    const uint64_t cut = (room + page - 1) / page * page;
    const bool cutOk = ::ftruncate(fd, off_t(size > cut ? size - cut : 0)) == 0;
    ::close(fd);
    if (!cutOk)
        throw std::runtime_error("cannot cut " + path + ": " + std::strerror(errno));
}

uint64_t FreeBytes(const std::string& path)
{
    struct statvfs vfs {};
    return ::statvfs(path.c_str(), &vfs) == 0 ? uint64_t(vfs.f_bavail) * vfs.f_frsize : 0;
}

// The record size of a table, from its header.
uint64_t RecordSizeOf(const std::string& table)
{
    const std::vector<uint8_t> b = ReadBytes(table);
    return b.size() < 12 ? 0 : uint64_t(b[10]) | uint64_t(b[11]) << 8;
}

struct FullDiskCase {
    const char* name;
    std::vector<WindowStep> steps;
    int lines;  // the schedule the save writes
    // Bytes left on the disk when the steps begin; refused is whether one
    // of them must be refused.
    std::function<uint64_t(uint64_t neededForTheLines)> room;
    bool refused;
    // Another program fills the disk when the lines are about to be
    // written (after every check of the step passed).
    bool filledMeanwhile;
    // AccountsAndLoans after each step.
    std::vector<std::string> after;
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kLoansAtStart = "accounts ADAANN001 BROBOB001; loan 1: 400 lines, 2 links; loan 2: 5 lines, 1 links";
const char* const kNewAccountPosted =
    "accounts ADAANN001 BROBOB001 CLACOR001; loan 1: 400 lines, 2 links; loan 2: 5 lines, 1 links";
// Made by New Loan, its schedule not saved yet.
const char* const kNewLoanMade =
    "accounts ADAANN001 BROBOB001 CLACOR001; loan 1: 400 lines, 2 links; loan 2: 5 lines, 1 links; loan 3: 0 lines, "
    "1 links";
const char* const kNewLoanSaved =
    "accounts ADAANN001 BROBOB001 CLACOR001; loan 1: 400 lines, 2 links; loan 2: 5 lines, 1 links; loan 3: 7 lines, "
    "1 links";
const char* const kLoan1Saved =
    "accounts ADAANN001 BROBOB001; loan 1: 420 lines, 2 links; loan 2: 5 lines, 1 links";

// Loan 1 of 400 lines saved with 420, as the window saves it.
const std::vector<WindowStep> kLoan1With420Lines = {{"Save",
                                                     {LoansTable, TransTable},
                                                     [](Copy& c) {
                                                         ShowLoan(c.dm, "ADAANN001", "1");
                                                         c.loan.Amount = 260000;
                                                         c.lines = ScheduleLines(420, 1333.33);
                                                         c.dm.Finish();
                                                     }}};

// A new account and a loan of 7 lines; a save of loan 1 with 420 lines
// where it had 400. The room the table layer asks before it writes lines
// is 64 KB besides the lines (the header, the redo record, the file
// system's own blocks); with less, or none, a step is refused; with room
// for the lines and a little more, nothing is.
const FullDiskCase kFullDiskCases[] = {
    {"NewAccountAndLoan_DiskFull", {std::begin(kNewAccountSteps), std::end(kNewAccountSteps)}, 7,
     [](uint64_t) { return uint64_t(0); }, true, false, {kNewAccountPosted, kNewLoanMade, kNewLoanSaved}},
    {"NewAccountAndLoan_16KBLeft", {std::begin(kNewAccountSteps), std::end(kNewAccountSteps)}, 7,
     [](uint64_t) { return uint64_t(16 * 1024); }, true, false, {kNewAccountPosted, kNewLoanMade, kNewLoanSaved}},
    {"NewAccountAndLoan_56KBLeft", {std::begin(kNewAccountSteps), std::end(kNewAccountSteps)}, 7,
     [](uint64_t) { return uint64_t(56 * 1024); }, true, false, {kNewAccountPosted, kNewLoanMade, kNewLoanSaved}},
    {"NewAccountAndLoan_RoomForItAndLittleMore", {std::begin(kNewAccountSteps), std::end(kNewAccountSteps)}, 7,
     [](uint64_t need) { return need + 32 * 1024; }, false, false, {kNewAccountPosted, kNewLoanMade, kNewLoanSaved}},
    // The save's lines meet a disk that another program filled after New
    // Loan checked the room: the loan New Loan made stays, as it was
    // before the save, until the save goes through.
    {"NewAccountAndLoan_FilledWhileItSaves", {std::begin(kNewAccountSteps), std::end(kNewAccountSteps)}, 7,
     [](uint64_t need) { return need + 32 * 1024; }, true, true, {kNewAccountPosted, kNewLoanMade, kNewLoanSaved}},
    {"Loan1With420Lines_DiskFull", kLoan1With420Lines, 420, [](uint64_t) { return uint64_t(0); }, true, false,
     {kLoan1Saved}},
    {"Loan1With420Lines_100KBLeft", kLoan1With420Lines, 420, [](uint64_t) { return uint64_t(100 * 1024); }, true,
     false, {kLoan1Saved}},
    {"Loan1With420Lines_RoomForItAndLittleMore", kLoan1With420Lines, 420,
     [](uint64_t need) { return need + 32 * 1024; }, false, false, {kLoan1Saved}},
    {"Loan1With420Lines_FilledWhileItSaves", kLoan1With420Lines, 420, [](uint64_t need) { return need + 32 * 1024; },
     true, true, {kLoan1Saved}},
};

class AmortDbFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// On a small file system of its own (3 MB in memory, mounted where only
// the test's processes see it) the database is made, a window opened on
// it, and the disk filled by another file. The window's steps: a step
// refused says there is no room and leaves the tables as they were; the
// next copy that opens the folder finds every loan with its schedule and
// its link. Room made, the same window does the same again, and it goes
// through.
TEST_P(AmortDbFullDisk, ARefusedStepLeavesEveryLoanWholeAndGoesThroughOnceThereIsRoom)
{
    const FullDiskCase& c = GetParam();
    TestFolder outer;
    const std::string start = StartTemplate(400);
    const std::string disk = outer.Path() + "/disk", out = outer.Path() + "/out";
    fs::create_directory(disk);
    fs::create_directory(out);
    const Said said = InChild([&](const Teller& tell) {
        if (const std::string why = OwnMounts(); !why.empty()) {
            tell("skip " + why);
            return;
        }
        if (::mount("kelro55-test", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=3m,mode=0700") != 0) {
            tell(std::string("skip no file system in memory can be mounted: ") + std::strerror(errno));
            return;
        }
        const std::string folder = disk + "/loans";
        fs::create_directory(folder);
        CopyFolder(start, folder);
        Copy window(folder);  // open before the disk fills
        const uint64_t need = (uint64_t(c.lines) + 2) * RecordSizeOf(folder + "/" + TransTable) + 64 * 1024;
        FillDisk(disk + "/filler", c.room(need));
        tell("free " + std::to_string(FreeBytes(disk)));
        bool filled = false;
        if (c.filledMeanwhile)
            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                if (!filled && e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, std::string("/") + TransTable)) {
                    filled = true;
                    FillDisk(disk + "/filled-meanwhile", 0);
                }
                return TDbfDiskFault{};
            });
        size_t done = 0;
        for (; done < c.steps.size(); ++done) {
            const TableRows before = VisibleRows(folder);
            if (const auto refused = Refusal([&] { c.steps[done].run(window); })) {
                tell(std::string("refused ") + c.steps[done].name);
                tell("told " + *refused);
                tell.Check(VisibleRows(folder) == before, std::string("the refused ") + c.steps[done].name +
                                                              " changed the tables");
                break;
            }
        }
        SetDbfDiskHook({});
        tell.Check(filled == c.filledMeanwhile, "the disk was not filled while the lines were written");
        tell("steps done " + std::to_string(done));
        Forward(tell, InChild([&](const Teller& next) { next("finds " + AccountsAndLoans(folder)); }), "next");
        // Room made, the user does again what was refused.
        fs::remove(disk + "/filler");
        fs::remove(disk + "/filled-meanwhile");
        for (; done < c.steps.size(); ++done)
            c.steps[done].run(window);
        Forward(tell, InChild([&](const Teller& next) { next("finds " + AccountsAndLoans(folder)); }), "last");
        CopyFolder(folder, out);
    });
    if (const auto skip = said.Value("skip"))
        GTEST_SKIP() << "A file system of the test's own cannot be had: " << *skip;
    ExpectWell(said, "the copy on the full disk");
    const size_t done = std::stoul(said.Value("steps done").value_or("0"));
    if (c.refused) {
        ASSERT_LT(done, c.steps.size()) << said.All();
        const std::string told = said.Value("told").value_or("");
        EXPECT_TRUE(told.find("There is no room on the disk of") != std::string::npos ||
                    told.find(std::strerror(ENOSPC)) != std::string::npos)
            << told;
        EXPECT_EQ(told.find("Remove"), std::string::npos) << told;
    } else {
        EXPECT_EQ(done, c.steps.size()) << said.All();
    }
    EXPECT_EQ(said.Value("next finds").value_or(said.All()), done == 0 ? kLoansAtStart : c.after[done - 1]);
    EXPECT_EQ(said.Value("last finds").value_or(said.All()), c.after.back());
    for (const std::string& difference : PythonDifferences(out))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Cases, AmortDbFullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- a save killed, then the lock file taken away

// What a user or a clean-up tool does to the lock file after a crash.
struct LockFileAfterACrash {
    const char* name;
    // The lock file, and a whole copy of it made before the save.
    void (*apply)(const std::string& lockFile, const std::string& copyBefore);
};

void PrintTo(const LockFileAfterACrash& l, std::ostream* os)
{
    *os << l.name;
}

const LockFileAfterACrash kLockFileAfterACrash[] = {
    {"Removed", [](const std::string& lockFile, const std::string&) { fs::remove(lockFile); }},
    {"ReplacedByAWholeCopyFromBeforeTheSave",
     [](const std::string& lockFile, const std::string& copyBefore) { fs::rename(copyBefore, lockFile); }},
    {"CutToNothing", [](const std::string& lockFile, const std::string&) { fs::resize_file(lockFile, 0); }},
};

class AmortDbLockFileAfterAKill : public ::testing::TestWithParam<LockFileAfterACrash> {};

// A copy saving loan 1 is killed at each of the save's writes in turn; the
// lock file is then removed, put back from a copy or cut. The next copy
// that opens the folder gets loan 1 as it was or as saved, whole: never
// the new amount with the old schedule.
TEST_P(AmortDbLockFileAfterAKill, TheNextCopyGetsTheOldLoanOrTheNewOneWhole)
{
    TestFolder start;
    StartIn(start.Path());
    const TableRows before = VisibleRows(start.Path());
    // Once without a fault: how many writes the save takes, and the tables
    // after it.
    TestFolder clean;
    CopyFolder(start.Path(), clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        Copy c(clean.Path());
        DiskFaults count;
        kLoan1With20Lines.In(c);
        tell("writes " + std::to_string(count.Count()));
    });
    ExpectWell(counted, "the save without a fault");
    const TableRows after = VisibleRows(clean.Path());
    ASSERT_EQ(Loan1AsGot(clean.Path()), kLoan1With20Lines.Text());
    const int writes = std::stoi(counted.Value("writes").value_or("0"));
    ASSERT_GT(writes, 2);

    QTemporaryDir aside(MemoryFolderTemplate());
    const std::string copyBefore = aside.path().toStdString() + "/" + DbfLockFileName;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("killed at write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const std::string lockFile = LockFileOf(db.Path());
        fs::copy_file(lockFile, copyBefore, fs::copy_options::overwrite_existing);
        const Said killed = InChild([&](const Teller& tell) {
            Copy c(db.Path());
            DiskFaults kill(at, DiskFault::Stop);
            (void)Refusal([&] { kLoan1With20Lines.In(c); });
            tell(kill.Struck() ? "kill struck" : "kill missed");
            ::_exit(0);  // killed: nothing of the copy is closed or let go by it
        });
        EXPECT_EQ(killed.Value("kill").value_or(killed.All()), "struck");
        GetParam().apply(lockFile, copyBefore);
        const Said next = InChild([&](const Teller& tell) { tell("loan " + Loan1AsGot(db.Path())); });
        ExpectWell(next, "the next copy");
        const std::string got = next.Value("loan").value_or(next.All());
        EXPECT_TRUE(got == Loan1Before() || got == kLoan1With20Lines.Text()) << got;
        const TableRows seen = VisibleRows(db.Path());
        EXPECT_TRUE(seen == before || seen == after);
        EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), got);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbLockFileAfterAKill, ::testing::ValuesIn(kLockFileAfterACrash),
                         [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- an old redo record put back

// Installs itself for its life: at the nth write to a table after a
// change's redo record went into the journal (the change's writes in
// place), act says what becomes of the write.
class AtWriteInPlace {
public:
    AtWriteInPlace(int nth, std::function<TDbfDiskFault(const TDbfDiskEvent&)> act) : nth_(nth), act_(std::move(act))
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            if (e.Op != TDbfDiskOp::Write)
                return TDbfDiskFault{};
            if (EndsWithNoCase(e.Path, std::string("/") + DbfJournalFileName))
                recorded_ = e.Size > 4;  // a record; four bytes clear it
            else if (recorded_ && EndsWithNoCase(e.Path, ".dbf") && ++seen_ == nth_) {
                struck_ = true;
                return act_(e);
            }
            return TDbfDiskFault{};
        });
    }
    ~AtWriteInPlace() { SetDbfDiskHook({}); }
    AtWriteInPlace(const AtWriteInPlace&) = delete;
    AtWriteInPlace& operator=(const AtWriteInPlace&) = delete;
    bool Struck() const { return struck_; }

private:
    int nth_;
    std::function<TDbfDiskFault(const TDbfDiskEvent&)> act_;
    bool recorded_ = false;
    int seen_ = 0;
    bool struck_ = false;
};

// The program killed in that write: the whole pages of it written, the
// rest not.
TDbfDiskFault Killed(const TDbfDiskEvent& e)
{
    TDbfDiskFault f;
    f.What = TDbfDiskFault::Action::Stop;
    f.Keep = BytesBeforeLastPage(e);
    return f;
}

// Copy A's save of loan 1 (400 lines, 300,000), and copy B's after it (5
// lines at 4,444, 150,000).
const Loan1Save kSaveA{300000, 400, 888.88};
const Loan1Save kSaveB{150000, 5, 4444};

// How a backup or sync tool puts the folder's hidden files back.
struct HiddenFilesPutBack {
    const char* name;
    void (*put)(const std::string& saved, const std::string& into);
};

void PrintTo(const HiddenFilesPutBack& p, std::ostream* os)
{
    *os << p.name;
}

const HiddenFilesPutBack kPutBacks[] = {
    {"ByRename",
     [](const std::string& saved, const std::string& into) {
         fs::copy_file(saved, into + ".sync", fs::copy_options::overwrite_existing);
         fs::rename(into + ".sync", into);
     }},
    // Written over the file of that name, which stays the same file.
    {"InPlace",
     [](const std::string& saved, const std::string& into) {
         const std::vector<uint8_t> bytes = ReadBytes(saved);
         std::ofstream out(into, std::ios::binary | std::ios::trunc);
         out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
     }},
};

class AmortDbRedoRecordPutBack : public ::testing::TestWithParam<std::tuple<bool, HiddenFilesPutBack>> {};

// Copy A's save stops at its first write after its new lines, its redo record in the
// journal, and the folder's hidden files are copied then. A's change is
// finished (by A, or by the next copy after A is killed); B saves loan 1
// again; the copies of the hidden files are put back. The next copy gets
// B's save, as python3-dbf reads it too: A's record is past, and never
// brings back A's amount or A's lines over B's.
TEST_P(AmortDbRedoRecordPutBack, TheNextCopyGetsTheLaterSaveNeverAMix)
{
    const auto& [killed, putBack] = GetParam();
    TestFolder db, clean;
    StartIn(db.Path());
    CopyFolder(db.Path(), clean.Path());
    // A's save and B's, with nothing put back: the tables as they must be.
    ExpectWell(InChild([&](const Teller&) {
                   Copy c(clean.Path());
                   kSaveA.In(c);
               }),
               "A");
    ExpectWell(InChild([&](const Teller&) {
                   Copy c(clean.Path());
                   kSaveB.In(c);
               }),
               "B");
    const TableRows expected = VisibleRows(clean.Path());
    ASSERT_EQ(Loan1AsGot(clean.Path()), kSaveB.Text());

    QTemporaryDir saved(MemoryFolderTemplate());
    Signal paused, go;
    OtherProcess a([&] {
        Copy c(db.Path());
        // Its first write after its new lines (which follow its record).
        AtWriteInPlace pause(2, [&](const TDbfDiskEvent&) {
            paused.Send();
            go.Received();
            return TDbfDiskFault{};
        });
        kSaveA.In(c);
        if (!pause.Struck())
            throw std::runtime_error("A's save wrote nothing in place");
    });
    ASSERT_TRUE(paused.Received());
    for (const char* name : kHiddenFiles)
        if (fs::exists(db.Path() + "/" + name))
            fs::copy_file(db.Path() + "/" + name, saved.path().toStdString() + "/" + name);
    if (killed) {
        ::kill(a.Pid(), SIGKILL);
        a.Wait();
        const Said next = InChild([&](const Teller& tell) { tell("loan " + Loan1AsGot(db.Path())); });
        ExpectWell(next, "the copy after A");
        EXPECT_EQ(next.Value("loan").value_or(next.All()), kSaveA.Text());
    } else {
        go.Send();
        EXPECT_EQ(a.Wait(), 0);
    }
    ExpectWell(InChild([&](const Teller&) {
                   Copy c(db.Path());
                   kSaveB.In(c);
               }),
               "B");
    for (const char* name : kHiddenFiles)
        if (fs::exists(saved.path().toStdString() + "/" + name))
            putBack.put(saved.path().toStdString() + "/" + name, db.Path() + "/" + name);

    const Said next = InChild([&](const Teller& tell) { tell("loan " + Loan1AsGot(db.Path())); });
    ExpectWell(next, "the next copy");
    EXPECT_EQ(next.Value("loan").value_or(next.All()), kSaveB.Text());
    EXPECT_TRUE(VisibleRows(db.Path()) == expected);
    EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), kSaveB.Text());
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbRedoRecordPutBack,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kPutBacks)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "AKilledItsChangeFinishedByTheNextCopy"
                                                                        : "AFinishesItsChange") +
                                    "_PutBack" + std::get<1>(info.param).name;
                         });

class AmortDbTableNotWritableAfterAKill : public ::testing::TestWithParam<std::tuple<TableFaultCase, int>> {};

// A's save is killed at a write in place, its redo record in the journal;
// then Trans.dbf is given a fault: moved out of the folder (the very file)
// and a link to it put in its place, given a second name outside, or made
// read-only. The next copy of the other user that opens the folder never
// writes the file outside, and gets loan 1 as it was or as A saved it,
// whole, or is told why it cannot; with Trans.dbf put right, the next copy
// gets it whole.
TEST_P(AmortDbTableNotWritableAfterAKill, TheNextCopyNeverWritesOutsideNorGetsAMix)
{
    const auto& [fault, at] = GetParam();
    TestFolder db;
    StartIn(db.Path());
    const Said killed = InChild([&](const Teller& tell) {
        Copy c(db.Path());
        AtWriteInPlace kill(at, Killed);
        (void)Refusal([&] { kSaveA.In(c); });
        tell(kill.Struck() ? "kill struck" : "kill missed");
        ::_exit(0);
    });
    EXPECT_EQ(killed.Value("kill").value_or(killed.All()), "struck");

    QTemporaryDir elsewhere(MemoryFolderTemplate());
    GiveToOtherUser(db.Path());
    GiveToOtherUser(elsewhere.path().toStdString());
    const AppliedFault applied = Apply(fault.fault, db.Path(), elsewhere.path().toStdString(), TransTable);
    const std::vector<uint8_t> outsideBefore =
        applied.outside.empty() ? std::vector<uint8_t>{} : ReadBytes(applied.outside);
    const Said next = InChild([&](const Teller& tell) {
        BecomeOtherUser();
        if (const auto refused = Refusal([&] { tell("loan " + Loan1AsGot(db.Path())); }))
            tell("refused " + *refused);
    });
    ExpectWell(next, "the next copy");
    if (!applied.outside.empty()) {
        EXPECT_EQ(ReadBytes(applied.outside), outsideBefore) << "the next copy wrote the file outside the folder";
    }
    if (const auto got = next.Value("loan")) {
        EXPECT_TRUE(*got == Loan1Before() || *got == kSaveA.Text()) << *got;
    } else {
        const std::string told = next.Value("refused").value_or(next.All());
        EXPECT_EQ(told.find("Remove"), std::string::npos) << told;
    }

    applied.undo();
    const Said back = InChild([&](const Teller& tell) { tell("loan " + Loan1AsGot(db.Path())); });
    ExpectWell(back, "the copy after Trans.dbf is put right");
    const std::string got = back.Value("loan").value_or(back.All());
    EXPECT_TRUE(got == Loan1Before() || got == kSaveA.Text()) << got;
    EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), got);
}

std::string KilledAt(const ::testing::TestParamInfo<std::tuple<TableFaultCase, int>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_KilledAtWriteInPlace" +
           std::to_string(std::get<1>(info.param));
}

// A's change writes in place loan 1's row, then Trans.dbf twice: the old
// lines hidden and the new ones shown. Killed at the first, nothing of the
// change is in the tables.
INSTANTIATE_TEST_SUITE_P(NothingDone, AmortDbTableNotWritableAfterAKill,
                         ::testing::Combine(::testing::ValuesIn(kTableFaults), ::testing::Values(1)), KilledAt);

// Killed at the second or third, loan 1's row is A's and Trans.dbf holds
// part of the change. Read-only, a link in its place to the very file the
// change wrote, or that file given a second name: Trans.dbf keeps the change
// from being finished, and the record is never applied through the link or
// the second name; the next copy is told why it cannot read the tables
// whole, and the change is finished once Trans.dbf is the folder's own file
// that the copy may write.
INSTANTIATE_TEST_SUITE_P(HalfDone, AmortDbTableNotWritableAfterAKill,
                         ::testing::Combine(::testing::ValuesIn(kTableFaults), ::testing::Values(2, 3)), KilledAt);

// ---------------------------------------------------------------- a folder this copy may not write

// Why this copy may not write the folder: set up by the test, then taken
// on in the copy's own process (which says, when it cannot, why not).
struct ClosedFolder {
    const char* name;
    void (*prepare)(const std::string& folder);
    std::string (*enter)(const std::string& folder);
    const char* why;  // what the refusal says
};

void PrintTo(const ClosedFolder& c, std::ostream* os)
{
    *os << c.name;
}

void ChmodAll(const std::string& folder, fs::perms files, fs::perms self)
{
    for (const auto& e : fs::directory_iterator(folder))
        fs::permissions(e.path(), files);
    fs::permissions(folder, self);
}

const fs::perms kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
const fs::perms kWritable = kReadable | fs::perms::owner_write;
const fs::perms kOpenFolder = kWritable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

const ClosedFolder kClosedFolders[] = {
    {"MountedReadOnly", [](const std::string&) {},
     [](const std::string& folder) -> std::string {
         if (std::string why = OwnMounts(); !why.empty())
             return why;
         // A namespace of users keeps the flags its mounts came with.
         struct statvfs vfs {};
         unsigned long kept = 0;
         if (::statvfs(folder.c_str(), &vfs) == 0)
             kept = (vfs.f_flag & ST_NOSUID ? MS_NOSUID : 0) | (vfs.f_flag & ST_NODEV ? MS_NODEV : 0) |
                    (vfs.f_flag & ST_NOEXEC ? MS_NOEXEC : 0);
         if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
             return std::string("the folder cannot be mounted read-only: ") + std::strerror(errno);
         return {};
     },
     "the folder is read-only (its file system is mounted read-only)"},
    // Another user's folder, which this one may read.
    {"OfAnotherUser",
     [](const std::string& folder) {
         // As root the other user is another user; else the folder and its
         // files are closed to this one.
         if (AsRoot())
             ChmodAll(folder, kWritable, kOpenFolder);
         else
             ChmodAll(folder, kReadable, kOpenFolder & ~fs::perms::owner_write);
     },
     [](const std::string&) -> std::string {
         BecomeOtherUser();
         return {};
     },
     "may not change files in the folder"},
    // A folder every user may write, its lock file made by another user who
    // has not let others write it.
    {"ItsLockFileAnotherUsers",
     [](const std::string& folder) {
         const std::string lockFile = LockFileOf(folder);
         if (AsRoot()) {
             GiveToOtherUser(folder);
             if (::lchown(lockFile.c_str(), 0, 0) != 0)
                 throw std::runtime_error(std::string("cannot give the lock file to root: ") + std::strerror(errno));
         }
         fs::permissions(lockFile, AsRoot() ? kWritable : kReadable);
     },
     [](const std::string&) -> std::string {
         BecomeOtherUser();
         return {};
     },
     "who has not let other users write it"},
};

// Runs body in a copy that has taken on the closed folder (or says "skip"
// and why it could not), then opens the folder to the test again: its own
// files are to be removed by it.
Said InClosedFolder(const ClosedFolder& closed, const std::string& folder,
                    const std::function<void(const Teller&)>& body)
{
    const Said said = InChild([&](const Teller& tell) {
        if (const std::string why = closed.enter(folder); !why.empty()) {
            tell("skip " + why);
            return;
        }
        body(tell);
    });
    ChmodAll(folder, kWritable, kOpenFolder);
    return said;
}

// What the user tries where nothing can be written; loan 1 of Adams shown.
const WindowStep kWritingSteps[] = {
    {"SaveTheLoan", {}, [](Copy& c) {
         ShowLoan(c.dm, "ADAANN001", "1");
         c.loan.Amount = 250000;
         c.lines = ScheduleLines(20, 1500.25);
         c.dm.Finish();
     }},
    {"NewAccount", {}, [](Copy& c) { AddAccount(c, "Clark", "Cora"); }},
    {"NewLoan", {}, [](Copy& c) {
         ShowLoan(c.dm, "ADAANN001", "1");
         c.dm.NewLoan();
     }},
    {"DeleteTheLoan", {}, [](Copy& c) {
         ShowLoan(c.dm, "ADAANN001", "1");
         c.dm.DeleteLoan();
     }},
};

void PrintTo(const WindowStep& s, std::ostream* os)
{
    *os << s.name;
}

class AmortDbFolderNotWritable : public ::testing::TestWithParam<std::tuple<ClosedFolder, WindowStep>> {};

// The window opens on the folder and the user's step is refused: the
// message says why and that nothing was saved, and tells no one to remove
// a file; no table changed. The loan can still be got.
TEST_P(AmortDbFolderNotWritable, SaysWhyAndThatNothingWasSavedAndTheLoanCanStillBeGot)
{
    const auto& [closed, step] = GetParam();
    TestFolder db;
    StartIn(db.Path());
    closed.prepare(db.Path());
    const TableBytes before = BytesOf(db.Path());
    const Said said = InClosedFolder(closed, db.Path(), [&](const Teller& tell) {
        {
            Copy c(db.Path());
            if (const auto refused = Refusal([&] { step.run(c); }))
                tell("told " + *refused);
        }
        tell("loan " + Loan1AsGot(db.Path()));
    });
    if (const auto skip = said.Value("skip"))
        GTEST_SKIP() << "The folder cannot be closed to the copy: " << *skip;
    ExpectWell(said, "the copy");
    const std::string told = said.Value("told").value_or("nothing: the step went through");
    EXPECT_NE(told.find(closed.why), std::string::npos) << told;
    EXPECT_NE(told.find("Nothing was saved or changed"), std::string::npos) << told;
    EXPECT_NE(told.find("loans can still be got"), std::string::npos) << told;
    // Both ways to another folder: the browser takes one that holds a
    // database, Global Options makes one in any folder.
    EXPECT_NE(told.find("Set database path..."), std::string::npos) << told;
    EXPECT_NE(told.find("Database Path in Global Options..."), std::string::npos) << told;
    EXPECT_EQ(told.find("Remove"), std::string::npos) << told;
    EXPECT_EQ(Differing(before, BytesOf(db.Path())), "");
    EXPECT_EQ(said.Value("loan").value_or(said.All()), Loan1Before());
}

INSTANTIATE_TEST_SUITE_P(Folders, AmortDbFolderNotWritable,
                         ::testing::Combine(::testing::ValuesIn(kClosedFolders), ::testing::ValuesIn(kWritingSteps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A copy started for the first time by a user who may not change the
// folder: before the user does anything it says once that the database can
// be read, but not changed, by this user, and why, without speaking of a
// save; it tries nothing that would be refused, and no table changes.
class AmortDbStartNotWritable : public ::testing::TestWithParam<ClosedFolder> {};

TEST_P(AmortDbStartNotWritable, SaysOnceThatTheDatabaseCanBeReadButNotChanged)
{
    const ClosedFolder& closed = GetParam();
    TestFolder db;
    StartIn(db.Path());
    closed.prepare(db.Path());
    const TableBytes before = BytesOf(db.Path());
    QTemporaryDir settingsDir;
    ScopedSettingsStore settings(settingsDir.path());
    settings.Store().SetDatabaseFolder(QString::fromStdString(db.Path()));
    const Said said = InClosedFolder(closed, db.Path(), [&](const Teller& tell) {
        SetMessageHandler([&](const MessageRequest& r) {
            tell("told " + r.Text.toStdString());
            return MsgResult::Ok;
        });
        if (const auto refused = Refusal([] { FirstRunLoanDatabaseMaintenance(nullptr); }))
            tell("error " + *refused);
        tell("loan " + Loan1AsGot(db.Path()));
    });
    if (const auto skip = said.Value("skip"))
        GTEST_SKIP() << "The folder cannot be closed to the copy: " << *skip;
    ExpectWell(said, "the copy");
    std::vector<std::string> told;
    for (const std::string& l : said.lines)
        if (l.rfind("told ", 0) == 0 || l.rfind("error ", 0) == 0)
            told.push_back(l);
    ASSERT_EQ(told.size(), 1u) << said.All();
    EXPECT_EQ(told[0].rfind("told The loan database in " + db.Path() + " was not packed and re-indexed", 0), 0u)
        << told[0];
    EXPECT_NE(told[0].find(closed.why), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("can be read, but not changed, by this user"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("saved"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("emove"), std::string::npos) << told[0];
    EXPECT_EQ(Differing(before, BytesOf(db.Path())), "");
    EXPECT_EQ(said.Value("loan").value_or(said.All()), Loan1Before());
}

INSTANTIATE_TEST_SUITE_P(Folders, AmortDbStartNotWritable, ::testing::ValuesIn(kClosedFolders),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
