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
    // here is seen outside it, and the loop devices go with it.
    const int code = RunInOtherProcess([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(2);
        auto sh = [](const std::string& c) { return std::system(c.c_str()) == 0; };
        const std::string loops = work.File("loops");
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
        sh("umount " + second);
        sh("for l in $(cat " + loops + "); do losetup -d $l; done");
        if (!another || next != 0 || onDisk != Whole(base))
            throw std::runtime_error("the next program on the disk mounted anew did not finish the change");
    });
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

} // namespace
} // namespace kelro
