// A journal damaged after its record was written whole: one bit of the
// record's first word (its form) or of its header's byte 14 changed, so
// that its check fails, while the change it holds had begun (stopped, as a
// kill stops it, after it wrote its rows past the table's count, or after
// it counted them with its mark). The record is never taken for a later
// version's (the table opens), never applied (nothing it says is written),
// and its change is told as cut short: the folder reports the table marked
// as a change whose record was found damaged. Rows it wrote past the count
// are cut, so that nothing is left after the table's last row for another
// change to stumble on. A record cut short while it was written (nothing of
// its change begun) goes in silence.
#include <gtest/gtest.h>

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

// A change on the names table, run in another program and stopped at the
// nth write to the table after its record (from 1).
struct DamagedCase {
    const char* name;
    bool deletes;     // it deletes row 7 besides appending a row ("RED5"); else it only appends one ("RED6")
    int stopAt;       // the table's writes after the record: the row, its end mark, the count (with the mark), the deletion
    bool counted;     // the count that shows the row was written
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

const DamagedCase kCases[] = {
    {"DeletingAndAppendingAfterItsRow", true, 3, false},
    {"DeletingAndAppendingAfterItsCount", true, 4, true},
    {"AppendingAfterItsRow", false, 3, false},
};

// The folder's files as the stopped change left them.
FileBytes StoppedChange(const DamagedCase& c, Names& n)
{
    const int code = RunInOtherProcess([&] {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        const std::string table = n.dir.File("NAMES.DBF");
        bool recorded = false;
        int writes = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op != TDbfDiskOp::Write)
                return out;
            if (recorded && e.Path == table && ++writes == c.stopAt)
                out.What = TDbfDiskFault::Action::Stop;
            recorded = recorded || e.Path == JournalOf(n.dir.Path());
            return out;
        });
        TDbfTransaction lock(t.File().Folder());
        TDbfChange change;
        if (c.deletes)
            change.SetDeleted(t.File(), 7, true);
        TDbfRecord row = t.NewRecord();
        row.SetString("NAME", "Appended");
        change.Append(t.File(), std::vector<TDbfRecord>{row});
        change.Commit();
    });
    EXPECT_EQ(code, 1) << "the change was not stopped";
    return FilesOf(n.dir.Path());
}

// The bytes of the table past the records its header counts.
std::vector<uint8_t> PastCount(const std::vector<uint8_t>& table)
{
    const uint64_t end = GetLE(table, 8, 2) + GetLE(table, 4, 4) * GetLE(table, 10, 2);
    return {table.begin() + long(std::min<uint64_t>(end, table.size())), table.end()};
}

class DbfJournalDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DbfJournalDamaged, IsNeverTakenForALaterVersionsNorAppliedAndItsChangeIsToldCutShort)
{
    const DamagedCase& c = GetParam();
    const Strings before = ManyNames("Row", 50);
    Names n(before);
    const FileBytes left = StoppedChange(c, n);
    const std::vector<uint8_t>& record = left.at(DbfJournalFileName);
    ASSERT_EQ(FormOfRecord(record), c.deletes ? 5 : 6);
    Strings counted = before;
    if (c.counted)
        counted.push_back("Appended");
    for (const size_t at : {0, 1, 2, 3, 14}) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE("byte " + std::to_string(at) + ", bit " + std::to_string(bit));
            FileBytes state = left;
            state[DbfJournalFileName][at] ^= uint8_t(1u << bit);
            TempFolder f;
            for (const auto& [name, bytes] : state)
                WriteBytes(f.File(name), bytes);
            TDbfTable t;
            Names::SetupIn(t, f.Path());
            try {
                t.Open();
            } catch (const EDbfError& e) {
                ADD_FAILURE() << "refused: " << e.what();
                continue;
            }
            // Nothing of the record was applied: the rows as the change left
            // them counted, row 7 as it was.
            EXPECT_EQ(Names::OnDiskIn(f.Path()), counted);
            EXPECT_FALSE(JournalHoldsARecord(f.Path()));
            // Nothing past the count but the end mark.
            EXPECT_EQ(PastCount(ReadBytes(f.File("NAMES.DBF"))), std::vector<uint8_t>{0x1A});
            // Told: the table marked by a change whose record was damaged,
            // naming the record it rewrote where its own mark did.
            const std::vector<TDbfCutShort> cut = t.File().Folder()->CutShort();
            ASSERT_EQ(cut.size(), 1u);
            EXPECT_EQ(cut[0].Table, "NAMES.DBF");
            EXPECT_TRUE(cut[0].Mark.Carried);
            EXPECT_EQ(cut[0].Mark.Why, TDbfCutShortWhy::RecordDamaged);
            EXPECT_EQ(cut[0].Mark.First, c.counted ? 7u : DbfNoFirstRecord);
            // The next change goes through, and appends after the last row.
            Names::Add(t, "Next");
            counted.push_back("Next");
            EXPECT_EQ(Names::OnDiskIn(f.Path()), counted);
            counted.pop_back();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DbfJournalDamaged, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The record cut short while it was written (half its bytes on the disk,
// the rest of the file as before): its check fails, and nothing of its
// change began. It goes in silence: the table opens as it was, and nothing
// is told.
TEST(DbfJournalCutShortWhileWritten, GoesInSilence)
{
    const Strings before = ManyNames("Row", 50);
    Names n(before);
    const int code = RunInOtherProcess([&] {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && e.Path == JournalOf(n.dir.Path()) && e.Size > 64) {
                out.What = TDbfDiskFault::Action::Stop;
                out.Keep = e.Size / 2;
            }
            return out;
        });
        TDbfTransaction lock(t.File().Folder());
        TDbfChange change;
        change.SetDeleted(t.File(), 7, true);
        TDbfRecord row = t.NewRecord();
        row.SetString("NAME", "Appended");
        change.Append(t.File(), std::vector<TDbfRecord>{row});
        change.Commit();
    });
    ASSERT_EQ(code, 1) << "the change was not stopped";
    ASSERT_TRUE(JournalHoldsARecord(n.dir.Path()));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    EXPECT_EQ(n.OnDisk(), before);
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    EXPECT_TRUE(t.File().Folder()->CutShort().empty());
}

} // namespace
} // namespace kelro
