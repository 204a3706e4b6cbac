// A New Account or a link made, whose record holds its row: the record on
// the disk, the row and its count written, then a power cut on a file
// system that keeps a file's new length and loses its data (ext4 with
// data=writeback, some network shares) before the record was cleared. The
// row reads back as zeros, in whole or from a block boundary on. The next
// copy that opens the folder writes the row again from the record: the
// change whole, every table read alike here and by python3-dbf, nothing
// told. A row another program changed since (deleted it), the record's
// clearing lost all the same, is that program's change: kept.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_journal.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

// What the power cut (or another program after it) did to the row the
// change appended, given the file and where the row lies (at, size).
struct Loss {
    const char* name;
    void (*apply)(std::vector<uint8_t>& file, size_t at, size_t size, const std::string& path);
    bool rowWrittenAgain;  // else the row stays as the other program left it
};

const Loss kLosses[] = {
    // The row and the end mark after it: never reached the disk.
    {"RowZeroed",
     [](std::vector<uint8_t>& file, size_t at, size_t, const std::string&) {
         std::fill(file.begin() + long(at), file.end(), uint8_t(0));
     },
     true},
    // The row from the first block boundary within it on (the block before
    // it reached the disk).
    {"RowZeroedFromABlock",
     [](std::vector<uint8_t>& file, size_t at, size_t size, const std::string&) {
         size_t cut = (at / 512 + 1) * 512;
         if (cut >= at + size)
             cut = at + size / 2;
         std::fill(file.begin() + long(cut), file.end(), uint8_t(0));
     },
     true},
    // The block holding the row's start kept what the file held there
    // before it grew: the end mark, then zeros.
    {"OldEndMarkInItsPlace",
     [](std::vector<uint8_t>& file, size_t at, size_t, const std::string&) {
         std::fill(file.begin() + long(at), file.end(), uint8_t(0));
         file[at] = 0x1A;
     },
     true},
    // Whole on the disk; another program deleted the row since.
    {"DeletedSinceByAnotherProgram",
     [](std::vector<uint8_t>& file, size_t at, size_t, const std::string&) { file[at] = '*'; }, false},
};

// The row a change appends, by its operation: its table.
struct RowInRecordChange {
    Operation op;
    const char* table;
};

const RowInRecordChange kRowInRecordChanges[] = {{kNewAccount, AccntsTable}, {kLinkLoan2ToAdams, XrefTable}};

struct LostCase {
    RowInRecordChange change;
    Loss loss;
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.change.op.name << "_" << c.loss.name;
}

std::vector<LostCase> Cases()
{
    std::vector<LostCase> out;
    for (const RowInRecordChange& c : kRowInRecordChanges)
        for (const Loss& l : kLosses)
            out.push_back({c, l});
    return out;
}

bool IsJournal(const DiskRecording::Step& s)
{
    return s.File == DbfJournalFileName;
}

class AmortDbRowsInRecordLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(AmortDbRowsInRecordLost, AreWrittenAgainFromTheRecord)
{
    const LostCase& c = GetParam();
    TestFolder start;
    StartIn(start.Path());
    const TableRows before = VisibleRows(start.Path());
    TestFolder done;
    CopyFolder(start.Path(), done.Path());
    FileBytes files, state;
    std::vector<DiskRecording::Step> steps;
    {
        Copy copy(done.Path());
        files = FilesOf(done.Path());
        DiskRecording recording;
        c.change.op.run(copy);
        steps = recording.Steps;
    }
    const TableRows after = VisibleRows(done.Path());
    ASSERT_NE(before, after);
    // Every write of the change on the disk but the journal's after its
    // record: the record was flushed, its clearing was not.
    state = files;
    bool recordKept = false;
    for (const DiskRecording::Step& s : steps) {
        if (s.Op != TDbfDiskOp::Write && s.Op != TDbfDiskOp::Truncate)
            continue;
        if (IsJournal(s) && recordKept)
            continue;
        recordKept = recordKept || IsJournal(s);
        std::vector<uint8_t>& b = state[s.File];
        if (s.Op == TDbfDiskOp::Truncate) {
            b.resize(size_t(s.Offset));
            continue;
        }
        const uint64_t at = s.Appends ? b.size() : s.Offset;
        if (b.size() < at + s.Bytes.size())
            b.resize(size_t(at + s.Bytes.size()));
        std::copy(s.Bytes.begin(), s.Bytes.end(), b.begin() + long(at));
    }
    ASSERT_TRUE(recordKept);
    std::vector<uint8_t>& table = state[c.change.table];
    const size_t header = HeadOf(table).HeaderSize, size = HeadOf(table).RecordSize;
    const uint32_t count = uint32_t(table[4]) | uint32_t(table[5]) << 8;
    const size_t at = header + (count - 1) * size;
    ASSERT_EQ(table.size(), at + size + 1) << "the row and its end mark";

    QTemporaryDir folder(MemoryFolderTemplate());
    const std::string path = folder.path().toStdString();
    c.loss.apply(table, at, size, path + "/" + c.change.table);
    for (const auto& [name, bytes] : state)
        std::ofstream(path + "/" + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const Said opened = InChild([&](const Teller& tell) {
        Copy copy(path, amGet, [&](const std::string& text) { tell("told " + text); });
    });
    ExpectWell(opened, "the copy that opens the folder");
    EXPECT_FALSE(opened.Value("told")) << opened.All();
    const std::vector<uint8_t> journal = ReadBytes(path + "/" + DbfJournalFileName);
    EXPECT_TRUE(journal.size() < 4 || (journal[0] | journal[1] | journal[2] | journal[3]) == 0)
        << "the record is still there";
    if (c.loss.rowWrittenAgain) {
        EXPECT_EQ(VisibleRows(path), after);
    } else {
        // The other program's deletion stands: the table shows what it
        // showed before the change.
        EXPECT_EQ(VisibleRows(path).at(c.change.table), before.at(c.change.table));
        EXPECT_EQ(ReadBytes(path + "/" + c.change.table)[at], '*');
    }
    for (const std::string& d : PythonDifferences(path))
        ADD_FAILURE() << d;
    ExpectDbfreadReadsAsMany(path, VisibleRows(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, AmortDbRowsInRecordLost, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.change.op.name) + "_" + info.param.loss.name;
});

} // namespace
} // namespace kelro
