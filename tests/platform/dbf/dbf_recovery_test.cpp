// A change cut short is finished wherever and however often it is cut: by
// whichever program opens the folder next, also when that program is itself
// stopped while it finishes it, when the folder was copied whole to another
// disk or its disk mounted anew (every file numbered anew), and when its
// record is gone, the tables still say a change was cut short. A refresh
// never waits for it, a lock is never let go unseen, and a change writes
// onto the records as the disk holds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/locks_apart.h"
#include "support/other_process.h"

namespace kelro {
namespace {

namespace fs = std::filesystem;
using namespace dbftest;
using namespace testsupport;



// Rows 2 and 40 renamed "Changed": the change the tests cut short.
Strings Whole(Strings base)
{
    base[2] = base[40] = "Changed";
    return base;
}

// A program that opens the folder now and reads the table: what it shows,
// or "error <text>". The table is finished first when it can be.
std::string OpenedIn(const std::string& folder)
{
    TDbfTable t;
    Names::SetupIn(t, folder);
    try {
        t.Open();
    } catch (const EDbfError& e) {
        return std::string("error ") + e.what();
    }
    std::string out;
    for (const std::string& name : Names::Shown(t))
        out += name + " ";
    return out;
}

// ---------------------------------------------------------------- a recovery itself cut short

// The program that finishes a change is stopped at its nth write (any
// file); fresh: each stop point on a folder of its own; else one after the
// other on the same folder, as copies started and killed again and again.
class DbfRecoveryCutShort : public ::testing::TestWithParam<bool> {};

TEST_P(DbfRecoveryCutShort, IsFinishedByTheNextProgramHoweverOftenItIsCut)
{
    const bool fresh = GetParam();
    const Strings base = ManyNames("Row", 60);
    std::unique_ptr<Names> n = std::make_unique<Names>(base);
    ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(*n, "Changed", 2), 1);  // row 2 written, row 40 not
    int finishedAt = 0;
    for (int at = 1; at <= 40 && finishedAt == 0; ++at) {
        SCOPED_TRACE("the recovery stopped at its write " + std::to_string(at));
        if (fresh && at > 1) {
            n = std::make_unique<Names>(base);
            ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(*n, "Changed", 2), 1);
        }
        const std::string folder = n->dir.Path();
        bool struck = false;
        const int code = RunInOtherProcess([&] {
            DiskFaults kill(at, DiskFault::Stop);
            TDbfTable t;
            n->Setup(t);
            try {
                t.Open();
            } catch (const EDbfStopped&) {
                ::_exit(3);  // killed in the middle of finishing it
            }
        });
        struck = code == 3;
        if (!struck) {
            ASSERT_EQ(code, 0);
            finishedAt = at;
        }
        // Whatever the stopped recovery left, the next program finishes the
        // change: never half of it, never the record thrown away.
        if (fresh || !struck) {
            EXPECT_EQ(OpenedIn(folder), [&] {
                std::string out;
                for (const std::string& name : InNameOrder(Whole(base)))
                    out += name + " ";
                return out;
            }());
            EXPECT_EQ(n->OnDisk(), Whole(base));
            EXPECT_FALSE(JournalHoldsARecord(folder));
        } else {
            const Strings onDisk = n->OnDisk();
            EXPECT_TRUE(onDisk == Whole(base) || JournalHoldsARecord(folder))
                << "the tables hold half of the change and nothing finishes it";
        }
    }
    EXPECT_GT(finishedAt, 3) << "the recovery wrote too little to be stopped in";
    n->ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Programs, DbfRecoveryCutShort, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "EachOnAFolderOfItsOwn" : "OneAfterTheOther"); });

// ---------------------------------------------------------------- the folder elsewhere

// The folder copied whole, its hidden files included, to a folder on
// another disk (another device, other file numbers), as a backup brings it
// back or a user moves it: the next program there finishes the change.
TEST(DbfRecoveryElsewhere, AFolderCopiedWholeToAnotherDiskIsFinished)
{
    const Strings base = ManyNames("Row", 60);
    Names n(base);
    ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(n, "Changed", 2), 1);
    // The test's folders are in memory where the system has it; the copy
    // goes to the temporary folder's disk, or the other way round.
    const std::string other = fs::temp_directory_path().string() + "/kelro55-elsewhere-XXXXXX";
    std::vector<char> name(other.begin(), other.end());
    name.push_back('\0');
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    const std::string elsewhere = name.data();
    struct stat a {}, b {};
    ::stat(n.dir.Path().c_str(), &a);
    ::stat(elsewhere.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        fs::remove_all(elsewhere);
        GTEST_SKIP() << "no second disk to copy the folder to";
    }
    fs::copy(n.dir.Path(), elsewhere, fs::copy_options::recursive);
    EXPECT_EQ(RunInOtherProcess([&] {
                  TDbfTable t;
                  Names::SetupIn(t, elsewhere);
                  t.Open();
                  if (Names::Shown(t) != InNameOrder(Whole(base)))
                      throw std::runtime_error("the change is not whole");
              }),
              0);
    EXPECT_EQ(Names::OnDiskIn(elsewhere), Whole(base));
    EXPECT_FALSE(JournalHoldsARecord(elsewhere));
    fs::remove_all(elsewhere);
}

// A disk image holding the folder, the change cut short on it, then the
// image mounted anew through another loop device: the same files, the same
// file numbers, another device number. The next program finishes the change.
TEST(DbfRecoveryElsewhere, ADiskMountedAnewThroughAnotherDeviceIsFinished)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root, to make and mount a disk image";
    TempFolder work;
    const std::string image = fs::temp_directory_path().string() + "/kelro55-image-" + std::to_string(::getpid());
    const std::string make = "dd if=/dev/zero of=" + image + " bs=1M count=8 status=none && mkfs.ext4 -q -F " + image +
                             " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        fs::remove(image);
        GTEST_SKIP() << "mkfs.ext4 cannot make a disk image here";
    }
    const Strings base = ManyNames("Row", 60);
    Names n(base);  // the table, copied onto the disk below
    const std::string first = work.File("first"), second = work.File("second");
    fs::create_directory(first);
    fs::create_directory(second);
    // Every step in a process of its own with mounts of its own: nothing
    // here is seen outside it, and its mounts end with it. The loop devices
    // it attaches are listed in a file and let go below, however it ended.
    const std::string loops = work.File("loops");
    const int code = RunInOtherProcess([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(2);
        auto sh = [](const std::string& c) { return std::system(c.c_str()) == 0; };
        if (!sh("losetup -f --show " + image + " > " + loops) || !sh("mount $(cat " + loops + ") " + first))
            ::_exit(2);
        fs::create_directory(first + "/db");
        fs::copy_file(n.dir.File("NAMES.DBF"), first + "/db/NAMES.DBF");
        if (ChangeTwoRowsStoppedIn(first + "/db", "Changed", 2) != 1)
            throw std::runtime_error("the change was not cut short");
        struct stat was {}, is {};
        ::stat(first.c_str(), &was);
        // The first device stays attached, so the image comes back through
        // another one.
        if (!sh("umount " + first) || !sh("losetup -f --show " + image + " >> " + loops) ||
            !sh("mount $(tail -1 " + loops + ") " + second))
            throw std::runtime_error("the image cannot be mounted again");
        ::stat(second.c_str(), &is);
        const bool another = is.st_dev != was.st_dev;
        const int next = RunInOtherProcess([&] {
            TDbfTable t;
            Names::SetupIn(t, second + "/db");
            t.Open();
            if (Names::Shown(t) != InNameOrder(Whole(base)))
                throw std::runtime_error("the change is not whole");
        });
        const Strings onDisk = Names::OnDiskIn(second + "/db");
        if (!another || next != 0 || onDisk != Whole(base))
            throw std::runtime_error("the next program on the disk mounted anew did not finish the change");
    });
    (void)std::system(("for l in $(cat " + loops + " 2>/dev/null); do losetup -d $l; done").c_str());
    fs::remove(image);
    if (code == 2)
        GTEST_SKIP() << "loop devices or mounts of one's own cannot be had here";
    EXPECT_EQ(code, 0);
}

// ---------------------------------------------------------------- the record gone

struct RecordGone {
    const char* name;
    // Done to the journal after the change was cut short; copyBefore is the
    // journal as it was before the change began.
    void (*apply)(const std::string& journal, const std::vector<uint8_t>& copyBefore);
};

void PrintTo(const RecordGone& r, std::ostream* os)
{
    *os << r.name;
}

const RecordGone kRecordsGone[] = {
    {"Removed", [](const std::string& journal, const std::vector<uint8_t>&) { fs::remove(journal); }},
    {"CutShort", [](const std::string& journal, const std::vector<uint8_t>&) { fs::resize_file(journal, 40); }},
    {"AnOlderOnePutBack",
     [](const std::string& journal, const std::vector<uint8_t>& before) { WriteBytes(journal, before); }},
};

class DbfRecordGone : public ::testing::TestWithParam<RecordGone> {};

// The tables' headers still show the change cut short: the next program
// says which table's which row it was writing, never reads on as if all
// were well, and lets go of the mark once told.
TEST_P(DbfRecordGone, TheTablesStillShowTheChangeCutShort)
{
    Names n(ManyNames("Row", 60));
    // A change made and its record kept, as an older one to put back.
    ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(n, "Earlier", 3, true), 1);
    {
        TDbfTable t;
        n.Setup(t);
        t.Open();
    }
    const std::vector<uint8_t> older = ReadBytes(JournalOf(n.dir.Path()));
    ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(n, "Changed", 2), 1);
    GetParam().apply(JournalOf(n.dir.Path()), older);

    TDbfTable t;
    n.Setup(t);
    t.Open();
    const std::vector<TDbfCutShort> cut = t.File().Folder()->CutShort();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].Table, "NAMES.DBF");
    EXPECT_EQ(cut[0].Mark.First, 2u);
    // The older record is never applied over the later change's half.
    EXPECT_EQ(n.OnDisk()[2], "Changed");
    EXPECT_EQ(n.OnDisk()[40], "Earlier");
    t.File().Folder()->ForgetCutShort(cut);
    EXPECT_TRUE(t.File().Folder()->CutShort().empty());
    EXPECT_EQ(RunInOtherProcess([&] {
                  TDbfTable o;
                  n.Setup(o);
                  o.Open();
                  if (!o.File().Folder()->CutShort().empty())
                      throw std::runtime_error("told again");
              }),
              0);
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfRecordGone, ::testing::ValuesIn(kRecordsGone),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- bounds of a record read back

// Records no change of ours writes: more patches than the table has rows,
// or a length past what the file holds (a sparse gigabyte): cleared
// without being read whole, the table as it was.
TEST(DbfRecordBounds, ARecordLongerThanAnyChangeOfOursIsCleared)
{
    for (const bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "a sparse gigabyte" : "more patches than rows");
        Names n(ManyNames("Row", 60));
        const std::vector<uint8_t> before = ReadBytes(n.dir.File("NAMES.DBF"));
        // A whole record of 100 one-byte patches of a 60-row table, each
        // the deletion mark of row 1 as it is.
        std::vector<uint8_t> payload;
        auto put = [](std::vector<uint8_t>& b, uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        const size_t header = size_t(before[8]) | size_t(before[9]) << 8;
        put(payload, 7, 8);
        put(payload, 60, 4);
        put(payload, 0, 4);
        put(payload, 0, 8);
        put(payload, 9, 2);
        payload.insert(payload.end(), {'N', 'A', 'M', 'E', 'S', '.', 'D', 'B', 'F'});
        const int patches = sparse ? 1 : 100;
        for (int i = 0; i < patches; ++i) {
            put(payload, 0, 4);
            put(payload, 1, 4);
            put(payload, header, 8);
            payload.push_back(' ');
            payload.push_back(' ');
        }
        std::vector<uint8_t> record;
        put(record, 0x32444552, 4);
        put(record, 1, 4);
        put(record, uint64_t(patches), 4);
        put(record, 0, 4);
        put(record, sparse ? (uint64_t(1) << 30) : payload.size(), 8);
        put(record, 0, 8);  // no check that fits: it must not matter
        record.insert(record.end(), payload.begin(), payload.end());
        WriteBytes(JournalOf(n.dir.Path()), record);
        if (sparse)
            fs::resize_file(JournalOf(n.dir.Path()), (uint64_t(1) << 30) + 64);
        TDbfTable t;
        n.Setup(t);
        t.Open();
        EXPECT_EQ(Names::Shown(t).size(), 60u);
        EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), before);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    }
}

// ---------------------------------------------------------------- a change whole but its record not cleared

// The journal cannot be cleared (or the table's mark let go) after every
// row is written: the change is saved, and said to be; the next program
// clears the record as done and applies nothing.
TEST(DbfChangeWholeRecordLeft, IsReportedSavedAndClearedByTheNext)
{
    for (const bool markToo : {false, true}) {
        Names n(ManyNames("Row", 60));
        TDbfTable t;
        n.Setup(t);
        t.Open();
        const std::string journal = JournalOf(n.dir.Path()), table = n.dir.File("NAMES.DBF");
        int marks = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            const bool clear = e.Path == journal && e.Size == 4;
            const bool letGo = markToo && e.Path == table && e.Offset == DbfChangeMarkAt && ++marks == 2;
            if (e.Op == TDbfDiskOp::Write && (clear || letGo)) {
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = EIO;
            }
            return out;
        });
        TDbfFile& f = t.File();
        TDbfChange change;
        TDbfRecord row(f.Structure(), f.Record(2));
        row.SetString("NAME", "Saved");
        change.Put(f, 2, row.Bytes());
        EXPECT_NO_THROW(change.Commit());
        SetDbfDiskHook({});
        EXPECT_EQ(n.OnDisk()[2], "Saved");
        EXPECT_TRUE(JournalHoldsARecord(n.dir.Path()));
        EXPECT_EQ(RunInOtherProcess([&] {
                      TDbfTable o;
                      n.Setup(o);
                      o.Open();
                      if (!o.File().Folder()->CutShort().empty())
                          throw std::runtime_error("a whole change told as cut short");
                  }),
                  0);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
        EXPECT_EQ(ReadBytes(table)[14], 0);
        EXPECT_EQ(n.OnDisk()[2], "Saved");
    }
}

// ---------------------------------------------------------------- a refresh, and a lock changed

// With a change cut short in the folder and another program reading it, a
// refresh of what a window shows takes no lock it must wait for: it leaves
// the tables as shown and tries again at its next tick, which finishes the
// change once the reader is done.
TEST(DbfRefreshWithAChangeCutShort, NeverWaitsAndFinishesItWhenTheTablesAreFree)
{
    const Strings base = ManyNames("Row", 60);
    Names n(base);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(n, "Changed", 2), 1);
    HeldFile reader(LockFileOf(n.dir.Path()), true);
    ASSERT_TRUE(reader.Locked());
    {
        WaitsSeen waits;
        EXPECT_FALSE(t.File().Refresh());
        EXPECT_EQ(waits.Count(), 0) << "a refresh waited";
    }
    EXPECT_EQ(Names::Shown(t), InNameOrder(base)) << "half of the change was shown";
    reader.Release();
    {
        WaitsSeen waits;
        EXPECT_TRUE(t.File().Refresh());
        EXPECT_EQ(waits.Count(), 0);
    }
    EXPECT_EQ(Names::Shown(t), InNameOrder(Whole(base)));
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
}

// A change begun inside a read (the shared lock held) that cannot have the
// exclusive lock in time: the system let go of the shared lock when it
// tried, and the program either holds it again or says it does not. When
// the other reader is done, no one else can take the tables from under a
// program that says it holds them.
TEST(DbfLockChangedFromShared, IsNeverLetGoUnseen)
{
    ShortLockWait shortWait;
    Names n(ManyNames("Row", 60));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    const std::shared_ptr<TDbfFolder> folder = t.File().Folder();
    HeldFile reader(LockFileOf(n.dir.Path()), true);
    ASSERT_TRUE(reader.Locked());
    {
        TDbfReadLock read(folder);
        EXPECT_THROW(TDbfTransaction change(folder), EDbfError);
        reader.Release();
        if (folder->Locked()) {
            // Said to be held: a third program cannot change the tables.
            const int other = ::open(LockFileOf(n.dir.Path()).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(other, 0);
            EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the shared lock was let go unseen";
            ::close(other);
        } else {
            EXPECT_THROW(TDbfTransaction change(folder), EDbfError);
        }
    }
    // Let go: the next change goes through.
    Names::Add(t, "After");
    EXPECT_EQ(n.OnDisk().back(), "After");
}

// ---------------------------------------------------------------- a change onto the disk's records

// Another program's change in place whose count and log entry are undone
// (the lock file put back in place by another tool, exactly as it was): our
// copy never hears of it. Our change of another field of the same row
// writes onto the row as the disk holds it; a row the other deleted is not
// brought back.
TEST(DbfChangeOntoTheDisk, KeepsAnotherProgramsChangeThisOneNeverHeardOf)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the row deleted" : "the row's name changed");
        Names n(ManyNames("Row", 60));
        TDbfTable t;
        n.Setup(t);
        t.Open();
        const std::vector<uint8_t> lockBefore = ReadBytes(LockFileOf(n.dir.Path()));
        ASSERT_EQ(Elsewhere(n,
                            [deleted](TDbfTable& o) {
                                TDbfFile& f = o.File();
                                TDbfChange change;
                                if (deleted) {
                                    change.SetDeleted(f, 5, true);
                                } else {
                                    TDbfRecord row(f.Structure(), f.Record(5));
                                    row.SetString("NAME", "Theirs");
                                    change.Put(f, 5, row.Bytes());
                                }
                                change.Commit();
                            }),
                  0);
        WriteBytes(LockFileOf(n.dir.Path()), lockBefore);
        TDbfFile& f = t.File();
        ASSERT_EQ(TDbfRecord(f.Structure(), f.Record(5)).GetString("NAME"), "Row105") << "the change was heard of";
        TDbfRecord mine(f.Structure(), f.Record(5));
        mine.SetInteger("N", 7);
        TDbfChange change;
        change.Put(f, 5, mine.Bytes());
        if (deleted) {
            EXPECT_THROW(change.Commit(), EDbfDeletedMeanwhile);
            EXPECT_EQ(n.OnDisk().size(), 59u);
            EXPECT_TRUE(f.Deleted(5));
        } else {
            change.Commit();
            EXPECT_EQ(n.OnDisk()[5], "Theirs");
            const TDbfRecord row(f.Structure(), f.Record(5));
            EXPECT_EQ(row.GetString("NAME"), "Theirs");
            EXPECT_EQ(row.GetInteger("N"), 7);
        }
        n.ExpectPythonReadsTheSame();
    }
}

// ---------------------------------------------------------------- a record from the past put back

// The table as another program writes it anew (a spreadsheet or GIS
// program saving it as dBASE): the same rows, bytes 14 to 27 of its header
// zeroed.
void RewrittenByAnotherTool(const std::string& table)
{
    std::vector<uint8_t> b = ReadBytes(table);
    std::fill(b.begin() + 14, b.begin() + 28, uint8_t(0));
    WriteBytes(table, b);
}

struct LaterState {
    const char* name;
    bool zeroedBefore;  // the table bore stamp 0 when the change from the past began
    void (*make)(Names& n);
};

void PrintTo(const LaterState& w, std::ostream* os)
{
    *os << w.name;
}

const LaterState kLaterStates[] = {
    {"Packed", false,
     [](Names& n) {
         TDbfTable t;
         n.Setup(t);
         t.Exclusive = true;
         t.Open();
         t.Pack();
     }},
    {"RewrittenByAnotherTool", false, [](Names& n) { RewrittenByAnotherTool(n.dir.File("NAMES.DBF")); }},
    {"RewrittenBeforeAndAfter", true, [](Names& n) { RewrittenByAnotherTool(n.dir.File("NAMES.DBF")); }},
};

class DbfRecordFromThePast : public ::testing::TestWithParam<LaterState> {};

// A change is cut short and finished, its record copied aside first; a
// later change puts the rows back, and the table is then written anew
// (packed, or rewritten by another tool), its record count as before. The
// record put back is past: never applied, whatever stamp the table bears.
TEST_P(DbfRecordFromThePast, NeverApplies)
{
    const Strings base = ManyNames("Row", 60);
    Names n(base);
    const std::string folder = n.dir.Path();
    if (GetParam().zeroedBefore)
        RewrittenByAnotherTool(n.dir.File("NAMES.DBF"));
    ASSERT_EQ(ChangeTwoRowsStoppedElsewhere(n, "Changed", 2), 1);
    const std::vector<uint8_t> aside = ReadBytes(JournalOf(folder));
    ASSERT_TRUE(JournalHoldsARecord(folder));
    ASSERT_EQ(Names::OnDiskIn(folder)[2], "Changed");
    ASSERT_EQ(Names::OnDiskIn(folder)[40], base[40]) << "the change was not cut short after its first row";
    ASSERT_EQ(Elsewhere(n, [](TDbfTable&) {}), 0);  // finishes it
    ASSERT_EQ(Names::OnDiskIn(folder), Whole(base));
    ASSERT_EQ(Elsewhere(n,
                        [&](TDbfTable& o) {
                            TDbfFile& f = o.File();
                            TDbfChange change;
                            for (uint32_t r : {2u, 40u}) {
                                TDbfRecord row(f.Structure(), f.Record(r));
                                row.SetString("NAME", base[r]);
                                change.Put(f, r, row.Bytes());
                            }
                            change.Commit();
                        }),
              0);
    GetParam().make(n);
    WriteBytes(JournalOf(folder), aside);
    std::string shown;
    for (const std::string& name : InNameOrder(base))
        shown += name + " ";
    EXPECT_EQ(OpenedIn(folder), shown);
    EXPECT_EQ(n.OnDisk(), base);
    EXPECT_FALSE(JournalHoldsARecord(folder));
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfRecordFromThePast, ::testing::ValuesIn(kLaterStates),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a half change whose record is gone

// A change of rows 0 and 2 stopped after row 0, its record then removed;
// a program that had the table open all along saves row 1 before anyone
// opens the folder. The mark is not written over: that program reports it
// at once, and so does any program that opens the folder after it, until
// one that told its user lets it go.
TEST(DbfHalfChangeRecordGone, IsKeptThroughARunningProgramsChangeForTheTelling)
{
    const Strings base = ManyNames("Row", 60);
    Names n(base);
    const std::string folder = n.dir.Path();
    TDbfTable running;
    n.Setup(running);
    running.Open();
    ASSERT_EQ(ChangeTwoRowsStoppedIn(folder, "Changed", 2, false, {0, 2}), 1);
    fs::remove(JournalOf(folder));

    TDbfFile& f = running.File();
    TDbfRecord row(f.Structure(), f.Record(1));
    row.SetString("NAME", "Mine");
    TDbfChange change;
    change.Put(f, 1, row.Bytes());
    change.Commit();

    const std::vector<TDbfCutShort> cut = f.Folder()->CutShort();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].Table, "NAMES.DBF");
    EXPECT_EQ(cut[0].Mark.First, 0u);
    auto reported = [&] {
        return RunInOtherProcess([&] {
            TDbfTable o;
            n.Setup(o);
            o.Open();
            const std::vector<TDbfCutShort> seen = o.File().Folder()->CutShort();
            ::_exit(seen.size() == 1 && seen[0].Mark.First == 0 ? 7 : 0);
        });
    };
    EXPECT_EQ(reported(), 7) << "the next program is not told";
    // Row 0 new, row 2 old: told, not mended.
    const Strings onDisk = n.OnDisk();
    EXPECT_EQ(onDisk[0], "Changed");
    EXPECT_EQ(onDisk[1], "Mine");
    EXPECT_EQ(onDisk[2], "Row102");
    f.Folder()->ForgetCutShort(cut);
    EXPECT_TRUE(f.Folder()->CutShort().empty());
    EXPECT_EQ(reported(), 0) << "told again once let go";
    n.ExpectPythonReadsTheSame();
}

// Another dBASE program's mark of a transaction it never finished (byte 14
// set, no stamp of ours): reported and let go like any other, also when a
// change of this program's came between.
TEST(DbfMarkOfAnotherProgram, IsToldAndLetGo)
{
    for (const bool changedFirst : {false, true}) {
        SCOPED_TRACE(changedFirst ? "a change of this program's first" : "opened");
        Names n(ManyNames("Row", 60));
        const std::string table = n.dir.File("NAMES.DBF");
        std::vector<uint8_t> b = ReadBytes(table);
        std::fill(b.begin() + 14, b.begin() + 28, uint8_t(0));
        b[14] = 1;
        WriteBytes(table, b);
        TDbfTable t;
        n.Setup(t);
        t.Open();
        if (changedFirst) {
            Names::Add(t, "Mine");  // appends: no mark of its own
            TDbfFile& f = t.File();
            TDbfRecord row(f.Structure(), f.Record(3));
            row.SetString("NAME", "Mine too");
            TDbfChange change;
            change.Put(f, 3, row.Bytes());
            change.Commit();
        }
        const std::vector<TDbfCutShort> cut = t.File().Folder()->CutShort();
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_NE(ReadBytes(table)[14], 0);
        t.File().Folder()->ForgetCutShort(cut);
        EXPECT_EQ(ReadBytes(table)[14], 0) << "another dBASE program sees a transaction that never ends";
        EXPECT_TRUE(t.File().Folder()->CutShort().empty());
        n.ExpectPythonReadsTheSame();
    }
}

// ---------------------------------------------------------------- a lock changed without waiting

// Changing the shared lock held to the exclusive one at once (no wait),
// with another program reading: refused, saying what happened, never that
// it waited.
TEST(DbfLockChangedFromSharedAtOnce, SaysItWasNotWaitedFor)
{
    Names n(ManyNames("Row", 10));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    const std::shared_ptr<TDbfFolder> folder = t.File().Folder();
    HeldFile reader(LockFileOf(n.dir.Path()), true);
    ASSERT_TRUE(reader.Locked());
    TDbfReadLock read(folder);
    try {
        folder->LockExclusive(false);
        folder->Unlock();
        ADD_FAILURE() << "locked for a change with another program reading";
    } catch (const EDbfError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text, "The tables in " + n.dir.Path() +
                            " are in use by another program at this moment, and this step does not wait for them: "
                            "they could not be locked for a change at once. Nothing was changed; try again in a "
                            "moment.");
    }
}

// ---------------------------------------------------------------- a program whose locks do not meet ours

// While this program holds the folder, another whose locks do not reach
// its own (through a second mount of the folder) appends a row: this
// program's append never lands on the other's row. It finds the row
// counted, reads it, and appends after it.
TEST(DbfAppendAfterAnUnseenAppend, GoesAfterTheOthersRowNeverOverIt)
{
    Names n(ManyNames("Row", 10));
    const std::string table = n.dir.File("NAMES.DBF");
    TDbfTable t;
    n.Setup(t);
    t.Open();
    {
        TDbfTransaction lock(t.File().Folder());
        ASSERT_EQ(RunInOtherProcess([&] {
                      SetLocksApart(true);
                      TDbfTable o;
                      n.Setup(o);
                      o.Open();
                      Names::Add(o, "Theirs");
                  }),
                  0);
        Names::Add(t, "Mine");
    }
    const Strings onDisk = n.OnDisk();
    ASSERT_EQ(onDisk.size(), 12u);
    EXPECT_EQ(onDisk[10], "Theirs");
    EXPECT_EQ(onDisk[11], "Mine");
    n.ExpectPythonReadsTheSame();
}

} // namespace
} // namespace kelro
