// The journal between changes as each build leaves it, and a record longer
// than the first look at the journal reads.
//
// A change done whose letting go of its table's mark a power cut lost, then
// another program recalled the row the change deleted: the note of finished
// marks, wherever the journal keeps it, tells the next opening that the
// change was whole, so the row stays recalled and nothing is told. A change
// of many rows, whose record runs past the look, killed at each of its
// writes: the next opening finds the record and finishes the change, or
// finds none of it.
#include <gtest/gtest.h>

#include <functional>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/other_process.h"
#include "support/redo_record.h"

namespace kelro {
namespace {

using namespace dbftest;
using namespace testsupport;

bool IsLetGo(const DiskRecording::Step& s)
{
    return s.File == "NAMES.DBF" && s.Offset == DbfChangeMarkAt && s.Bytes == std::vector<uint8_t>{0};
}

bool IsFirstWordZeroed(const DiskRecording::Step& s)
{
    return s.File == DbfJournalFileName && s.Offset == 0 && s.Bytes == std::vector<uint8_t>(4, 0);
}

// The note of finished marks as the file format has it, written by hand:
// "FIN4", their number, a zero, the payload's length and its check
// (JournalCheck: the header's first 24 bytes, then the payload); each mark its stamp,
// its name's length and its name.
std::vector<uint8_t> NoteByHand(const std::string& table, uint64_t stamp)
{
    std::vector<uint8_t> payload;
    PutLE(payload, stamp, 8);
    PutLE(payload, table.size(), 2);
    payload.insert(payload.end(), table.begin(), table.end());
    std::vector<uint8_t> note;
    PutLE(note, 0x344E4946, 4);  // "FIN4"
    PutLE(note, 1, 4);
    PutLE(note, 0, 4);
    PutLE(note, 0, 4);
    PutLE(note, payload.size(), 8);
    PutLE(note, JournalCheck(payload.data(), payload.size(), JournalCheck(note.data(), 24)), 8);
    note.insert(note.end(), payload.begin(), payload.end());
    return note;
}

// What the journal holds after the change: the record the change kept (its
// first write to the journal), and every write the change made to it.
struct JournalCase {
    const char* name;
    std::function<void(std::vector<uint8_t>& journal, const std::vector<uint8_t>& record,
                       const std::vector<DiskRecording::Step>& writes)>
        make;
};

void Apply(std::vector<uint8_t>& b, const DiskRecording::Step& s)
{
    if (b.size() < s.Offset + s.Bytes.size())
        b.resize(size_t(s.Offset + s.Bytes.size()));
    std::copy(s.Bytes.begin(), s.Bytes.end(), b.begin() + long(s.Offset));
}

const JournalCase kJournals[] = {
    // Cleared by this build: the note behind the cleared header.
    {"ClearedByThisBuild",
     [](std::vector<uint8_t>& j, const std::vector<uint8_t>&, const std::vector<DiskRecording::Step>& writes) {
         for (const DiskRecording::Step& s : writes)
             Apply(j, s);
     }},
    // Cleared but for its first word, which the power cut lost: the record
    // no longer reads whole.
    {"FirstWordNotZeroed",
     [](std::vector<uint8_t>& j, const std::vector<uint8_t>&, const std::vector<DiskRecording::Step>& writes) {
         for (const DiskRecording::Step& s : writes)
             if (!IsFirstWordZeroed(s))
                 Apply(j, s);
     }},
    // Cleared by the build before: the record whole but its first word, the
    // note right after it.
    {"ClearedByTheBuildBefore",
     [](std::vector<uint8_t>& j, const std::vector<uint8_t>& record, const std::vector<DiskRecording::Step>&) {
         // The record's stamp: the first eight bytes of its payload.
         uint64_t stamp = 0;
         for (int i = 7; i >= 0; --i)
             stamp = stamp << 8 | record[32 + size_t(i)];
         j = record;
         std::fill(j.begin(), j.begin() + 4, uint8_t(0));
         const std::vector<uint8_t> note = NoteByHand("NAMES.DBF", stamp);
         j.insert(j.end(), note.begin(), note.end());
     }},
};

// The folder's files after a change that deleted row 5 of 10, every write
// of it but the letting go of its mark, the journal as the case has it; and
// the files before it.
struct AfterTheChange {
    FileBytes start, state;
    explicit AfterTheChange(const JournalCase& c)
    {
        Names n(ManyNames("Row", 10));
        {
            // A change before, so the journal holds the note of its own.
            TDbfTable t;
            n.Setup(t);
            t.Open();
            t.First();
            t.Edit();
            t.SetInteger("N", 2);
            t.Post();
        }
        start = FilesOf(n.dir.Path());
        std::vector<DiskRecording::Step> steps;
        {
            TDbfTable t;
            n.Setup(t);
            t.Open();
            DiskRecording recording;
            TDbfChange change;
            change.SetDeleted(t.File(), 5, true);
            change.Commit();
            steps = recording.Steps;
        }
        state = start;
        std::vector<uint8_t> record;
        std::vector<DiskRecording::Step> journalWrites;
        for (const DiskRecording::Step& s : steps) {
            if (s.Op != TDbfDiskOp::Write || IsLetGo(s))
                continue;
            if (s.File == DbfJournalFileName) {
                if (record.empty())
                    record = s.Bytes;
                else
                    journalWrites.push_back(s);
                continue;
            }
            Apply(state[s.File], s);
        }
        std::vector<uint8_t>& journal = state[DbfJournalFileName];
        Apply(journal, {TDbfDiskOp::Write, DbfJournalFileName, 0, record});
        c.make(journal, record, journalWrites);
    }
};

size_t RowAt(const std::vector<uint8_t>& table, size_t row)
{
    const size_t header = size_t(table[8]) | size_t(table[9]) << 8, size = size_t(table[10]) | size_t(table[11]) << 8;
    return header + row * size;
}

class DbfJournalBetweenChanges : public ::testing::TestWithParam<JournalCase> {};

TEST_P(DbfJournalBetweenChanges, TellsAChangeWholeWhoseMarkWasNotLetGo)
{
    FileBytes state = AfterTheChange(GetParam()).state;
    // Another program recalls the row the change deleted.
    std::vector<uint8_t>& names = state["NAMES.DBF"];
    ASSERT_EQ(names[RowAt(names, 5)], '*');
    ASSERT_EQ(names[14], 1) << "the change's mark is still set";
    names[RowAt(names, 5)] = ' ';

    TempFolder f;
    for (const auto& [name, bytes] : state)
        WriteBytes(f.File(name), bytes);
    TDbfTable t;
    Names::SetupIn(t, f.Path());
    t.Open();
    EXPECT_EQ(Names::OnDiskIn(f.Path()), ManyNames("Row", 10));
    EXPECT_EQ(Names::Shown(t), ManyNames("Row", 10));
    EXPECT_TRUE(t.File().Folder()->CutShort().empty());
    // A change made now is made and cleared as any other.
    t.First();
    t.Edit();
    t.SetString("NAME", "Row099");
    t.Post();
    EXPECT_FALSE(JournalHoldsARecord(f.Path()));
    EXPECT_EQ(Names::OnDiskIn(f.Path())[0], "Row099");
}

// A program has the table open when the journal comes to hold a record
// cleared but for its first word (another copy's clearing cut short): its
// next change finds the note there, lets go of the whole change's mark and
// carries nothing to be told.
TEST(DbfJournalClearedButItsFirstWord, IsReadByTheNextChangeOfAProgramAlreadyOpen)
{
    const AfterTheChange files(kJournals[1]);
    TempFolder f;
    for (const auto& [name, bytes] : files.state)
        WriteBytes(f.File(name), name == DbfJournalFileName ? files.start.at(name) : bytes);
    TDbfTable t;
    Names::SetupIn(t, f.Path());
    t.Open();
    WriteBytes(f.File(DbfJournalFileName), files.state.at(DbfJournalFileName));
    t.First();
    t.Edit();
    t.SetString("NAME", "Row099");
    t.Post();
    Strings expected = ManyNames("Row", 10);
    expected[0] = "Row099";
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(Names::OnDiskIn(f.Path()), expected);
    EXPECT_FALSE(JournalHoldsARecord(f.Path()));
    EXPECT_EQ(ReadBytes(f.File("NAMES.DBF"))[14], 0);
    EXPECT_TRUE(t.File().Folder()->CutShort().empty());
}

INSTANTIATE_TEST_SUITE_P(Journals, DbfJournalBetweenChanges, ::testing::ValuesIn(kJournals),
                         [](const auto& info) { return std::string(info.param.name); });

// 120 rows of 150 deleted in one change: its record holds a check of each
// (960 bytes of them), past what a look at the journal reads first.
class DbfJournalLongRecord : public ::testing::TestWithParam<DiskFault> {};

TEST_P(DbfJournalLongRecord, IsFinishedOrLeavesNoneOfTheChange)
{
    const Strings base = ManyNames("Row", 150);
    Strings whole;  // rows 0-14 and 135-149 (indices) stay
    for (size_t i = 0; i < base.size(); ++i)
        if (i < 15 || i >= 135)
            whole.push_back(base[i]);
    auto deleteRows = [](TDbfTable& t) {
        TDbfChange change;
        for (uint32_t r = 15; r < 135; ++r)
            change.SetDeleted(t.File(), r, true);
        change.Commit();
    };
    int writes = 0;
    {
        Names counted(base);
        TDbfTable t;
        counted.Setup(t);
        t.Open();
        DiskFaults count;
        deleteRows(t);
        writes = count.Count();
        ASSERT_EQ(counted.OnDisk(), whole);
    }
    ASSERT_GT(writes, 4);
    int finished = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(writes));
        Names n(base);
        const int code = RunInOtherProcess([&] {
            DiskFaults fault(at, GetParam());
            TDbfTable t;
            n.Setup(t);
            t.Open();
            try {
                deleteRows(t);
            } catch (const EDbfStopped&) {
                ::_exit(3);
            } catch (const EDbfError&) {
                ::_exit(4);  // refused, or told it will be completed
            }
        });
        ASSERT_TRUE(code == 0 || code == 3 || code == 4) << code;
        TDbfTable t;
        n.Setup(t);
        t.Open();
        const Strings onDisk = n.OnDisk();
        EXPECT_TRUE(onDisk == base || onDisk == whole) << onDisk.size() << " rows";
        EXPECT_EQ(Names::Shown(t), onDisk);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
        EXPECT_TRUE(t.File().Folder()->CutShort().empty());
        finished += code != 0 && onDisk == whole;
    }
    // Cut short after its record, the change was finished by the next
    // opening, at more than one write.
    EXPECT_GT(finished, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, DbfJournalLongRecord, ::testing::Values(DiskFault::Stop, DiskFault::FailOne),
                         [](const auto& info) { return std::string(DiskFaultName(info.param)); });

} // namespace
} // namespace kelro
