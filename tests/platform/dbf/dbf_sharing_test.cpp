// Two programs on one folder of tables (the other one a child process), and
// writes that fail or stop half way.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_table.h"
#include "support/dbf_python.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbftest;
using namespace testsupport;

// Rows 2 and 59 renamed and row 31 deleted, far apart in the file so the
// change writes each page it touches; and the names that leaves.
void ChangeTwoRowsDeleteOne(TDbfTable& t)
{
    TDbfFile& f = t.File();
    TDbfChange change;
    for (uint32_t r : {1u, 58u}) {
        TDbfRecord row(f.Structure(), f.Record(r));
        row.SetString("NAME", row.GetString("NAME") + " changed");
        change.Put(f, r, row.Bytes());
    }
    change.SetDeleted(f, 30, true);
    change.Commit();
}

Strings TwoRowsChangedOneDeleted(Strings rows)
{
    rows[1] += " changed";
    rows[58] += " changed";
    rows.erase(rows.begin() + 30);
    return rows;
}

// Deletes the row of that name (upper case) in another program.
int DeleteElsewhere(const Names& names, const char* name)
{
    return Elsewhere(names, [&](TDbfTable& o) {
        if (!o.FindKey(TDbfValue::FromUtf8(name)))
            throw std::runtime_error(std::string(name) + " is not there");
        o.Delete();
    });
}

// Opens the view on the row of that name (upper case).
void OpenAt(const Names& names, TDbfTable& t, const char* name)
{
    names.Setup(t);
    t.Open();
    ASSERT_TRUE(t.FindKey(TDbfValue::FromUtf8(name)));
}

TEST(DbfSharing, AnotherProgramsRowsAppearOnTheNextMoveAndOursFollowThem)
{
    Names n({"Adams"});
    TDbfTable t;
    n.Setup(t);
    t.Open();  // read now; the other program writes after
    ASSERT_EQ(Elsewhere(n, [](TDbfTable& o) { Names::Add(o, "Brown"); }), 0);
    EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown"}));

    // Appended where the file ends now, not where it ended when we read it:
    // Brown is not written over.
    Names::Add(t, "Clark");
    ASSERT_EQ(Elsewhere(n,
                        [](TDbfTable& o) {
                            if (Names::Shown(o) != Strings{"Adams", "Brown", "Clark"})
                                throw std::runtime_error("the other program does not see Clark");
                            Names::Add(o, "Davis");
                        }),
              0);
    Names::Add(t, "Evans");
    EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown", "Clark", "Davis", "Evans"}));
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark", "Davis", "Evans"}));
    n.ExpectPythonReadsTheSame();
}

TEST(DbfSharing, AnotherProgramsEditAndDeleteAreSeenAndTheCurrentRowMovesOn)
{
    Names n({"Adams", "Brown", "Clark"});
    TDbfTable t;
    OpenAt(n, t, "BROWN");
    ASSERT_EQ(Elsewhere(n,
                        [](TDbfTable& o) {
                            o.FindKey(TDbfValue::FromUtf8("ADAMS"));
                            o.Edit();
                            o.SetString("NAME", "Abbott");
                            o.Post();
                        }),
              0);
    ASSERT_EQ(DeleteElsewhere(n, "BROWN"), 0);
    t.Refresh();
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(t.GetString("NAME"), "Clark");  // the row after the one that went
    EXPECT_EQ(Names::Shown(t), (Strings{"Abbott", "Clark"}));
    // The tag follows the new name: the old one is no longer found.
    EXPECT_FALSE(t.FindKey(TDbfValue::FromUtf8("ADAMS")));
    EXPECT_TRUE(t.FindKey(TDbfValue::FromUtf8("ABBOTT")));
}

TEST(DbfSharing, AnEditOfARowAnotherProgramDeletedIsRefusedAndKept)
{
    Names n({"Adams", "Brown"});
    TDbfTable t;
    OpenAt(n, t, "BROWN");
    t.Edit();
    t.SetString("NAME", "Browne");
    ASSERT_EQ(DeleteElsewhere(n, "BROWN"), 0);
    try {
        t.Post();
        ADD_FAILURE() << "the edit of a deleted row was reported saved";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("was deleted meanwhile"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.State(), TDbfState::Edit);  // what was typed stays
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams"}));
}

TEST(DbfSharing, DeleteRemovesTheRowShownEvenWhenAnotherProgramMovedTheTable)
{
    Names n({"Adams", "Brown", "Clark"});
    TDbfTable t;
    OpenAt(n, t, "BROWN");
    // Another program deletes Brown first: our delete of Brown removes
    // nothing else.
    ASSERT_EQ(DeleteElsewhere(n, "BROWN"), 0);
    t.Delete();
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Clark"}));
}

TEST(DbfSharing, AChangeThatCannotGetTheFolderSaysSoAndChangesNothing)
{
    Names n({"Adams"});
    ShortLockWait wait;
    TDbfTable t;
    n.Setup(t);
    t.Open();
    {
        // Held by another program (its own open of the lock file) for
        // longer than we wait.
        HeldFile other(LockFileOf(n.dir.Path()));
        ASSERT_TRUE(other.Locked());
        t.Append();
        t.SetString("NAME", "Brown");
        try {
            t.Post();
            ADD_FAILURE() << "a row was posted while another program held the tables";
        } catch (const EDbfError& e) {
            EXPECT_NE(std::string(e.what()).find("are being changed by another program"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("Nothing was changed"), std::string::npos) << e.what();
        }
        EXPECT_EQ(t.State(), TDbfState::Insert);
        EXPECT_EQ(n.OnDisk(), (Strings{"Adams"}));
        // Moving meanwhile shows the rows as they were.
        EXPECT_NO_THROW(t.Refresh());
    }
    t.Post();
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown"}));
}

// ---------------------------------------------------------------- waiting in turn

TEST(DbfSharing, ProgramsWaitingForTheTablesAreServedInTheOrderTheyCame)
{
    Names n({"Start"});
    Signal opened, queued;
    Signal go[3];
    std::vector<std::unique_ptr<OtherProcess>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::make_unique<OtherProcess>([&, i] {
            TDbfTable t;
            n.Setup(t);
            t.Open();
            opened.Send();
            if (!go[i].Received())
                throw std::runtime_error("never told to go");
            WaitsSeen waits;
            waits.OnWait = [&] { queued.Send(); };
            Names::Add(t, "Waiter" + std::to_string(i + 1));
        }));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(opened.Received());
    TDbfTable t;
    n.Setup(t);
    t.Open();
    {
        // Held by us while the three come, one after the other.
        TDbfTransaction hold(n.dir.Path());
        for (int i = 0; i < 3; ++i) {
            go[i].Send();
            ASSERT_TRUE(queued.Received()) << "waiter " << i + 1 << " did not wait";
        }
    }
    // At once again, as a copy that changes the tables all the time does:
    // it waits behind the three.
    Names::Add(t, "Busy");
    for (auto& w : waiters)
        EXPECT_EQ(w->Wait(), 0);  // none gave up
    EXPECT_EQ(n.OnDisk(), (Strings{"Start", "Waiter1", "Waiter2", "Waiter3", "Busy"}));
}

TEST(DbfSharing, ThreeProgramsChangingTheTablesAllTheTimeAreNeverRefused)
{
    Names n({"Start"});
    Signal ready, go;
    auto changeAllTheTime = [&](const char* stem) {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        ready.Send();
        if (!go.Received())
            throw std::runtime_error("never told to go");
        for (const std::string& name : ManyNames(stem, 150))
            Names::Add(t, name);  // raises when refused
    };
    OtherProcess a([&] { changeAllTheTime("A"); });
    OtherProcess b([&] { changeAllTheTime("B"); });
    OtherProcess c([&] { changeAllTheTime("C"); });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ready.Received());
    for (int i = 0; i < 3; ++i)
        go.Send();
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    EXPECT_EQ(c.Wait(), 0);
    Strings expected{"Start"};
    for (const char* stem : {"A", "B", "C"})
        for (const std::string& name : ManyNames(stem, 150))
            expected.push_back(name);
    EXPECT_EQ(InNameOrder(n.OnDisk()), InNameOrder(expected));
    n.ExpectPythonReadsTheSame();
}

TEST(DbfSharing, AWaitThatTheHolderEndsGoesThroughAndOneItDoesNotEndsWithTheMessage)
{
    ShortLockWait wait;
    Names n({"Adams"});
    TDbfTable t;
    n.Setup(t);
    t.Open();
    auto other = std::make_unique<HeldFile>(LockFileOf(n.dir.Path()));
    ASSERT_TRUE(other->Locked());
    {
        // The other program lets go while we wait: we did not give up before.
        WaitsSeen waits;
        waits.OnWait = [&] { other->Release(); };
        Names::Add(t, "Brown");
        EXPECT_EQ(waits.Count(), 1);
    }
    other = std::make_unique<HeldFile>(LockFileOf(n.dir.Path()));
    {
        // It does not: one wait, then the message.
        WaitsSeen waits;
        t.Append();
        t.SetString("NAME", "Clark");
        try {
            t.Post();
            ADD_FAILURE() << "posted while another program held the tables";
        } catch (const EDbfError& e) {
            EXPECT_NE(std::string(e.what()).find("could not be locked within"), std::string::npos) << e.what();
        }
        EXPECT_EQ(waits.Count(), 1);
    }
    other.reset();
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown"}));
}

// ---------------------------------------------------------------- interrupted writes

// Each fault at each write of an operation: after it, a program that opens
// the table finds all of the operation or none of it, and python3-dbf reads
// the file as we do.
class DbfInterrupted : public ::testing::TestWithParam<DiskFault> {
protected:
    template <class Op> void Sweep(const Strings& before, const Strings& after, Op op)
    {
        int writes = 0;
        {
            Names n(before);
            TDbfTable t;
            n.Setup(t);
            t.Open();
            DiskFaults count;
            op(t);
            writes = count.Count();
            t.Close();
            ASSERT_EQ(n.OnDisk(), after) << "the operation itself";
        }
        ASSERT_GT(writes, 1);
        for (int at = 1; at <= writes; ++at) {
            SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(writes));
            Names n(before);
            {
                TDbfTable t;
                n.Setup(t);
                t.Open();
                DiskFaults faults(at, GetParam());
                try {
                    op(t);
                } catch (const EDbfError&) {
                }
                EXPECT_TRUE(faults.Struck());
            }
            // A program opening the table now (a stop left it as a killed
            // program leaves it).
            TDbfTable again;
            n.Setup(again);
            again.Open();
            const Strings seen = Names::Shown(again);
            again.Close();
            EXPECT_TRUE(seen == before || seen == after) << seen.size() << " rows";
            EXPECT_EQ(n.OnDisk(), seen);
            if (at == 1 || at == writes / 2 || at == writes)
                n.ExpectPythonReadsTheSame();
        }
    }
};

TEST_P(DbfInterrupted, AnAppendOfManyRowsIsAllOrNothing)
{
    const Strings base = ManyNames("Base", 3);
    Strings all = base;
    for (const std::string& s : ManyNames("New", 40))
        all.push_back(s);
    Sweep(base, all, [](TDbfTable& t) { AppendNames(t, ManyNames("New", 40)); });
}

TEST_P(DbfInterrupted, AChangeOfSeveralRowsIsAllOrNothing)
{
    const Strings base = ManyNames("Row", 60);
    Strings changed = TwoRowsChangedOneDeleted(base);
    EXPECT_EQ(changed[1], "Row101 changed");
    Sweep(base, changed, ChangeTwoRowsDeleteOne);
}

INSTANTIATE_TEST_SUITE_P(Faults, DbfInterrupted,
                         ::testing::Values(DiskFault::FailOne, DiskFault::DiskFull, DiskFault::Stop),
                         [](const auto& info) { return std::string(DiskFaultName(info.param)); });

// ---------------------------------------------------------------- a program killed after its last write

// What the other program did before it was killed, just before letting the
// folder go: all of it is on the disk.
struct KilledChange {
    const char* name;
    std::function<void(TDbfTable&)> run;
    std::function<Strings(Strings)> result;  // the rows afterwards, in file order
};

void PrintTo(const KilledChange& k, std::ostream* os)
{
    *os << k.name;
}

const KilledChange kKilledChanges[] = {
    {"AppendOfManyRows", [](TDbfTable& o) { AppendNames(o, ManyNames("New", 40)); },
     [](Strings rows) {
         for (const std::string& s : ManyNames("New", 40))
             rows.push_back(s);
         return rows;
     }},
    {"RowsChangedAndDeletedInPlace", ChangeTwoRowsDeleteOne, TwoRowsChangedOneDeleted},
};

class DbfKilledAfterItsChange : public ::testing::TestWithParam<KilledChange> {};

TEST_P(DbfKilledAfterItsChange, TheNextProgramWritesAfterItAndShowsIt)
{
    const Strings base = ManyNames("Row", 60);
    Names n(base);
    TDbfTable t;
    n.Setup(t);
    t.Open();  // read before the other program's change
    ASSERT_EQ(Elsewhere(n,
                        [](TDbfTable& o) {
                            StopAtUnlock kill;
                            GetParam().run(o);
                            if (!kill.Struck())
                                throw std::runtime_error("the change never let the folder go");
                        }),
              0);
    // Our change goes where the file ends now, over nothing of theirs.
    Names::Add(t, "Zed");
    Strings expected = GetParam().result(base);
    expected.push_back("Zed");
    EXPECT_EQ(n.OnDisk(), expected);
    EXPECT_EQ(Names::Shown(t), InNameOrder(expected));
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Changes, DbfKilledAfterItsChange, ::testing::ValuesIn(kKilledChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfSharing, TwoProgramsFindingAnEmptyLockFileMendItOnceAndShareIt)
{
    Names n({"Adams"});
    std::ofstream(LockFileOf(n.dir.Path()), std::ios::trunc);  // what a copy by another tool left
    // Both start at once (the child waits for a byte on the pipe), each
    // opening the folder, mending the lock file and adding rows one by one.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto addRows = [&](const char* stem) {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        for (const std::string& name : ManyNames(stem, 40))
            Names::Add(t, name);
    };
    OtherProcess child([&] {
        char c;
        if (::read(go[0], &c, 1) != 1)
            throw std::runtime_error("no start");
        addRows("Child");
    });
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    addRows("Parent");
    EXPECT_EQ(child.Wait(), 0);
    ::close(go[0]);
    ::close(go[1]);
    Strings expected{"Adams"};
    for (const char* stem : {"Child", "Parent"})
        for (const std::string& name : ManyNames(stem, 40))
            expected.push_back(name);
    Strings onDisk = n.OnDisk();
    std::sort(onDisk.begin(), onDisk.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onDisk, expected);
    EXPECT_EQ(ReadBytes(LockFileOf(n.dir.Path())).size(), 4096u);
    n.ExpectPythonReadsTheSame();
}

TEST(DbfSharing, ARowAnotherDbaseProgramAppendedIsNotWrittenOver)
{
    Names n({"Adams", "Brown"});
    TDbfTable t;
    n.Setup(t);
    t.Open();
    // Another program appends as dBASE does, knowing nothing of our lock
    // file: the record where the file ends, then the header's count.
    std::vector<uint8_t> b = ReadBytes(n.dir.File("NAMES.DBF"));
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    b.resize(header + 2 * size);
    std::string row = " " + std::string("Clark") + std::string(195, ' ') + "    3";
    ASSERT_EQ(row.size(), size);
    Put(b, row);
    b.push_back(0x1A);
    b[4] = 3;
    WriteBytes(n.dir.File("NAMES.DBF"), b);

    Names::Add(t, "Davis");
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark", "Davis"}));
    EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown", "Clark", "Davis"}));
    n.ExpectPythonReadsTheSame();
}

TEST(DbfSharing, AChangeStoppedHalfWayIsFinishedByTheNextProgramThatLocksTheFolder)
{
    const Strings base = ManyNames("Row", 60);
    Names n(base);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    // Stopped at its second write to the table: the table's change count,
    // the redo record and the first row are on the disk, the other row is
    // not.
    const int code = ChangeTwoRowsStoppedElsewhere(n, "Changed", 2);
    EXPECT_EQ(code, 1);  // it did not finish
    // It counted the change before writing the table: our next move reads
    // the table again, which finishes the change first. Half of it is never
    // shown.
    Strings expected = base;
    expected[2] = expected[40] = "Changed";
    Strings half = base;
    half[2] = "Changed";
    EXPECT_EQ(n.OnDisk(), half);
    EXPECT_EQ(Names::Shown(t), InNameOrder(expected));
    EXPECT_EQ(n.OnDisk(), expected);
    // Our next change goes after it.
    Names::Add(t, "Zed");
    expected.push_back("Zed");
    EXPECT_EQ(n.OnDisk(), expected);
    EXPECT_EQ(Names::Shown(t), InNameOrder(expected));
}

} // namespace
} // namespace kelro
