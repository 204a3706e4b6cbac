// A folder of tables that several users share, as another user, a sync or
// restore tool and the folder's administrator leave it: the lock file cut
// short, removed or put back by a rename while programs have it open, links
// and other files in the place of the folder's own files, a program stopped
// while it waits in line, and what a program reads to catch up with
// another's change.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/lock_file_tampering.h"
#include "support/other_process.h"

namespace kelro {
namespace {

namespace fs = std::filesystem;
using namespace dbftest;
using namespace testsupport;

Strings Concat(std::initializer_list<Strings> parts)
{
    Strings all;
    for (const Strings& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

bool IsWholeLockFileOfOurs(const std::string& folder)
{
    struct stat st {};
    if (::lstat(LockFileOf(folder).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::vector<uint8_t> b = ReadBytes(LockFileOf(folder));
    return b.size() >= 4096 && std::string(b.begin(), b.begin() + 16) == "kelro55 tables 1";
}

// ---------------------------------------------------------------- the lock file tampered with

class DbfLockFileTampered : public ::testing::TestWithParam<LockFileTampering> {};

// We have the table open when another tool changes the lock file; another
// program opens the folder after, and holds the tables for a change while we
// make ours. Ours must wait for its end: had we locked the file we opened
// first, we would append while it does, and its second rows would be
// written over ours.
TEST_P(DbfLockFileTampered, TwoProgramsNeverChangeTheTablesAtOnce)
{
    const Strings base = ManyNames("Base", 3);
    Names n(base);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    Names::Add(t, "First");
    ASSERT_TRUE(GetParam().apply(LockFileOf(n.dir.Path())));
    // A look at the tables after it (once the end of a program whose lock
    // file was cut to nothing).
    EXPECT_EQ(Names::Shown(t), InNameOrder(Concat({base, {"First"}})));

    Signal holding;
    OtherProcess other([&] {
        TDbfTable o;
        n.Setup(o);
        o.Open();
        TDbfTransaction change(o.File().Folder());
        AppendNames(o, ManyNames("Theirs", 30));
        holding.Send();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        AppendNames(o, ManyNames("Later", 30));
    });
    ASSERT_TRUE(holding.Received());
    AppendNames(t, ManyNames("Ours", 30));
    EXPECT_EQ(other.Wait(), 0);

    const Strings expected =
        Concat({base, {"First"}, ManyNames("Theirs", 30), ManyNames("Later", 30), ManyNames("Ours", 30)});
    EXPECT_EQ(n.OnDisk(), expected);
    EXPECT_EQ(Names::Shown(t), InNameOrder(expected));
    EXPECT_TRUE(IsWholeLockFileOfOurs(n.dir.Path()));
    n.ExpectPythonReadsTheSame();
    // A program opening the folder now sees the same.
    TDbfTable fresh;
    n.Setup(fresh);
    fresh.Open();
    EXPECT_EQ(Names::Shown(fresh), InNameOrder(expected));
}

// Cut while we hold the tables for a change: the change goes on and ends
// well, and the next one, ours or another's, works.
TEST_P(DbfLockFileTampered, DuringOurOwnChangeTheChangeEndsWellAndTheNextOneWorks)
{
    Names n({"Adams"});
    TDbfTable t;
    n.Setup(t);
    t.Open();
    {
        TDbfTransaction change(t.File().Folder());
        Names::Add(t, "Brown");
        ASSERT_TRUE(GetParam().apply(LockFileOf(n.dir.Path())));
        Names::Add(t, "Clark");
    }
    ASSERT_EQ(Elsewhere(n, [](TDbfTable& o) { Names::Add(o, "Davis"); }), 0);
    Names::Add(t, "Evans");
    const Strings expected{"Adams", "Brown", "Clark", "Davis", "Evans"};
    EXPECT_EQ(n.OnDisk(), expected);
    EXPECT_EQ(Names::Shown(t), expected);
    EXPECT_TRUE(IsWholeLockFileOfOurs(n.dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfLockFileTampered, ::testing::ValuesIn(kLockFileTamperings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- links and other files in the folder

// Another user's file outside the folder, and where a link may point.
struct OutsideFiles {
    TempFolder outside;
    std::string Precious() const { return outside.File("precious.txt"); }
    std::string NotYetThere() const { return outside.File("made-through-a-link.txt"); }
    OutsideFiles() { WriteBytes(Precious(), {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's', ' ', 't', 'e', 'x', 't'}); }
    void ExpectUntouched() const
    {
        const std::vector<uint8_t> b = ReadBytes(Precious());
        EXPECT_EQ(std::string(b.begin(), b.end()), "precious text");
        EXPECT_FALSE(fs::exists(NotYetThere()));
    }
};

// What is put in the place of one of the folder's own files.
enum class Intruder { LinkToAFile, DanglingLink, Pipe };

struct InPlace {
    const char* name;
    const char* file;  // the folder's file
    Intruder what;
    bool whileOpen;  // put there after we opened the folder, not before
};

void PrintTo(const InPlace& p, std::ostream* os)
{
    *os << p.name;
}

void Put(Intruder what, const std::string& at, const OutsideFiles& outside)
{
    fs::remove(at);
    switch (what) {
    case Intruder::LinkToAFile: fs::create_symlink(outside.Precious(), at); break;
    case Intruder::DanglingLink: fs::create_symlink(outside.NotYetThere(), at); break;
    case Intruder::Pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
    }
}

const InPlace kInPlace[] = {
    {"LockFileALinkToAFile", DbfLockFileName, Intruder::LinkToAFile, false},
    {"LockFileADanglingLink", DbfLockFileName, Intruder::DanglingLink, false},
    {"LockFileAPipe", DbfLockFileName, Intruder::Pipe, false},
    {"LockFileALinkToAFileWhileOpen", DbfLockFileName, Intruder::LinkToAFile, true},
    {"LockFileADanglingLinkWhileOpen", DbfLockFileName, Intruder::DanglingLink, true},
    {"QueueFileALinkToAFile", DbfQueueFileName, Intruder::LinkToAFile, false},
    {"QueueFileADanglingLink", DbfQueueFileName, Intruder::DanglingLink, false},
    {"QueueFileAPipe", DbfQueueFileName, Intruder::Pipe, false},
    {"QueueFileALinkToAFileWhileOpen", DbfQueueFileName, Intruder::LinkToAFile, true},
};

class DbfFolderFileInPlace : public ::testing::TestWithParam<InPlace> {};

// A change that must wait in line (another program holds the tables when it
// starts), so it writes its ticket in the queue file and locks the lock
// file: neither is written through what is in its place, which is replaced
// by a file of ours.
TEST_P(DbfFolderFileInPlace, IsReplacedNeverWrittenThrough)
{
    OutsideFiles outside;
    Names n({"Adams"});
    const std::string at = n.dir.File(GetParam().file);
    if (!GetParam().whileOpen)
        Put(GetParam().what, at, outside);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    if (GetParam().whileOpen)
        Put(GetParam().what, at, outside);
    {
        auto other = std::make_shared<HeldFile>(LockFileOf(n.dir.Path()));
        WaitsSeen waits;
        waits.OnWait = [other] { other->Release(); };
        Names::Add(t, "Brown");
    }
    Names::Add(t, "Clark");
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark"}));
    outside.ExpectUntouched();
    struct stat st {};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(IsWholeLockFileOfOurs(n.dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Files, DbfFolderFileInPlace, ::testing::ValuesIn(kInPlace),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfFolderFiles, ATableThatIsALinkIsReadButNotWrittenThrough)
{
    Names elsewhere({"Adams", "Brown"});
    TempFolder folder;
    fs::create_symlink(elsewhere.dir.File("NAMES.DBF"), folder.File("NAMES.DBF"));
    const std::vector<uint8_t> before = ReadBytes(elsewhere.dir.File("NAMES.DBF"));
    TDbfTable t;
    t.TableName = "NAMES.DBF";
    t.DatabaseFolder = folder.Path();
    t.Open();
    EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown"}));
    t.Append();
    t.SetString("NAME", "Clark");
    try {
        t.Post();
        ADD_FAILURE() << "a row was written through a link";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("is a link to another file, which is not written through"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadBytes(elsewhere.dir.File("NAMES.DBF")), before);
}

// ---------------------------------------------------------------- a program stopped in line

// A holder keeps the tables; W1 joins the line, then W2; W1 is stopped. When
// the holder lets go, W2 takes its turn (after a moment in which the tables
// stay free) instead of waiting for W1 until it gives up; W1, run again,
// takes its own.
TEST(DbfLine, AProgramStoppedWhileItWaitsKeepsNoOneOut)
{
    Names n({"Start"});
    Signal opened, holding, letGo, go[2], waits[2];
    auto waiter = [&](int i) {
        return [&, i] {
            TDbfTable o;
            n.Setup(o);
            o.Open();
            opened.Send();
            if (!go[i].Received())
                throw std::runtime_error("never told to go");
            WaitsSeen seen;
            seen.OnWait = [&] { waits[i].Send(); };
            Names::Add(o, "W" + std::to_string(i + 1));
        };
    };
    OtherProcess w1(waiter(0)), w2(waiter(1));
    ASSERT_TRUE(opened.Received());
    ASSERT_TRUE(opened.Received());
    OtherProcess holder([&] {
        TDbfTable o;
        n.Setup(o);
        o.Open();
        TDbfTransaction hold(o.File().Folder());
        Names::Add(o, "Holder");
        holding.Send();
        if (!letGo.Received())
            throw std::runtime_error("never told to let go");
    });
    ASSERT_TRUE(holding.Received());
    for (int i = 0; i < 2; ++i) {
        go[i].Send();
        ASSERT_TRUE(waits[i].Received()) << "W" << i + 1 << " did not wait";
    }
    ASSERT_EQ(::kill(w1.Pid(), SIGSTOP), 0);
    letGo.Send();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(w2.Wait(), 0);  // within its wait, W1 still stopped
    EXPECT_EQ(n.OnDisk(), (Strings{"Start", "Holder", "W2"}));
    ASSERT_EQ(::kill(w1.Pid(), SIGCONT), 0);
    EXPECT_EQ(w1.Wait(), 0);
    EXPECT_EQ(n.OnDisk(), (Strings{"Start", "Holder", "W2", "W1"}));
}

// ---------------------------------------------------------------- catching up

// Bytes this process has read from files, as the kernel counts them.
uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// Another program renames three rows far apart, deletes two and appends two:
// our next look reads those records (and the lock file's counts and log),
// not the table. The figure is the kernel's count of the bytes read.
TEST(DbfCatchUp, AnotherProgramsChangeIsReadByTheRecordsItWrote)
{
    const Strings base = ManyNames("Row", 3000);
    Names n(base);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    ASSERT_EQ(Elsewhere(n,
                        [](TDbfTable& o) {
                            TDbfFile& f = o.File();
                            TDbfChange change;
                            for (uint32_t r : {10u, 1500u, 2990u}) {
                                TDbfRecord row(f.Structure(), f.Record(r));
                                row.SetString("NAME", row.GetString("NAME") + " renamed");
                                change.Put(f, r, row.Bytes());
                            }
                            change.SetDeleted(f, 20, true);
                            change.SetDeleted(f, 21, true);
                            change.Commit();
                            AppendNames(o, {"Added1", "Added2"});
                        }),
              0);
    const uint64_t before = BytesRead();
    t.Refresh();
    const uint64_t read = BytesRead() - before;
    const uint64_t table = fs::file_size(n.dir.File("NAMES.DBF"));
    EXPECT_LT(double(read), 0.02 * double(table)) << read << " bytes read of a table of " << table;

    Strings expected = base;
    for (size_t r : {10u, 1500u, 2990u})
        expected[r] += " renamed";
    expected.erase(expected.begin() + 20, expected.begin() + 22);
    expected.push_back("Added1");
    expected.push_back("Added2");
    EXPECT_EQ(Names::Shown(t), InNameOrder(expected));
    EXPECT_EQ(n.OnDisk(), expected);
}

// One change of another program, chosen by the random source: rows
// appended, rows rewritten, rows deleted, or all three in one change; some
// changes are cut off as a kill cuts them, before the log has them.
void RandomChange(TDbfTable& o, std::mt19937& random, int serial)
{
    TDbfFile& f = o.File();
    const uint32_t rows = f.RecordCount();
    auto pick = [&] { return uint32_t(random() % rows); };
    const int kind = int(random() % 4);
    if (kind == 0 || kind == 3)
        AppendNames(o, ManyNames(("Add" + std::to_string(serial) + "_").c_str(), 1 + int(random() % 5)));
    if (kind >= 1) {
        TDbfChange change;
        const uint32_t first = pick();
        for (uint32_t i = 0; i < 1 + random() % 6; ++i) {
            const uint32_t r = std::min(rows - 1, first + i * (random() % 3 == 0 ? 97 : 1));
            TDbfRecord row(f.Structure(), f.Record(r));
            if (kind == 2 && random() % 2 == 0) {
                change.SetDeleted(f, r, true);
            } else {
                row.SetString("NAME", "Changed" + std::to_string(serial) + "_" + std::to_string(i));
                change.Put(f, r, row.Bytes());
            }
        }
        change.Commit();
    }
}

// Another program changes the table again and again while we look now and
// then, from one change behind to more than the log keeps: each look shows
// what the file holds, record for record, as a program that reads it whole.
TEST(DbfCatchUp, EveryLookShowsWhatTheFileHoldsHoweverFarBehind)
{
    Names n(ManyNames("Row", 400));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    std::mt19937 random(20261215);
    int serial = 0;
    for (int round = 0; round < 30; ++round) {
        const int changes = round % 10 == 9 ? 60 : 1 + int(random() % 8);
        const bool cutOne = round % 7 == 3;
        const uint32_t seed = uint32_t(random());
        const int first = serial;
        serial += changes;
        const int code = Elsewhere(n, [&](TDbfTable& o) {
                                std::mt19937 r(seed);
                                for (int c = 0; c < changes; ++c)
                                    RandomChange(o, r, first + c);
                                if (cutOne) {
                                    // Killed after its writes, before its log
                                    // entry (a change after it, when there is
                                    // one, fails: the program is gone).
                                    SetDbfDiskHook([](const TDbfDiskEvent& e) {
                                        TDbfDiskFault out;
                                        if (e.Op == TDbfDiskOp::Write && e.Path.find(DbfLockFileName) !=
                                                                             std::string::npos &&
                                            e.Offset >= 1024 && e.Offset < 4096)
                                            out.What = TDbfDiskFault::Action::Stop;
                                        return out;
                                    });
                                    RandomChange(o, r, first + changes);
                                }
                            });
        ASSERT_TRUE(code == 0 || (cutOne && code == 1)) << code;
        if (cutOne)
            ++serial;
        const Strings onDisk = n.OnDisk();
        ASSERT_EQ(Names::Shown(t), InNameOrder(onDisk)) << "round " << round;
        // And the file's bytes are ours: a change of ours after the catch-up
        // writes where the table ends.
        if (round % 5 == 0) {
            Names::Add(t, "Ours" + std::to_string(round));
            ASSERT_EQ(n.OnDisk().back(), "Ours" + std::to_string(round));
        }
    }
    n.ExpectPythonReadsTheSame();
}

// Neighbouring rows marked deleted go to the table in one write, not one a
// row (on a network share each write is a trip to the server).
TEST(DbfWrites, NeighbouringRowsOfAChangeAreWrittenInOneWrite)
{
    Names n(ManyNames("Row", 300));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    TDbfFile& f = t.File();
    DiskFaults seen;
    TDbfChange change;
    for (uint32_t r = 100; r < 200; ++r)
        change.SetDeleted(f, r, true);
    change.SetDeleted(f, 250, true);
    change.Commit();
    int rowWrites = 0, markWrites = 0;
    for (const TDbfDiskEvent& e : seen.Operations)
        if (e.Op == TDbfDiskOp::Write && e.Path == n.dir.File("NAMES.DBF"))
            ++(e.Offset == DbfChangeMarkAt ? markWrites : rowWrites);
    EXPECT_EQ(rowWrites, 2);    // rows 101-200, and row 251
    EXPECT_EQ(markWrites, 2);   // the header marked unfinished before them, finished after
    Strings expected = ManyNames("Row", 300);
    expected.erase(expected.begin() + 250);
    expected.erase(expected.begin() + 100, expected.begin() + 200);
    EXPECT_EQ(n.OnDisk(), expected);
    EXPECT_EQ(Names::Shown(t), InNameOrder(expected));
}

} // namespace
} // namespace kelro
