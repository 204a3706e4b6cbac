// The folder's own files as input: everyone who shares the folder, and the
// sync, backup and clean-up tools that run over it, can write or replace the
// journal, the lock file and the tables. Nothing read from them may make a
// program write outside the folder, bring back a change that later ones
// passed, or believe a catch-up the tables do not bear out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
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


// ---------------------------------------------------------------- a redo record written by hand

// The journal's record as the file format has it: "RED2", the number of
// tables and of patches, a zero, the payload's length and its check
// (over the header's first 24 bytes, then the payload: FNV-1a's step from
// the offset basis 1469598103934665603, not FNV-1a's own), then the payload:
// the change's stamp, each table (record count, first record rewritten,
// the stamp its header bore before, name length, name) and each patch
// (table, length, offset, the bytes before, the bytes after). Anyone who
// can write the folder can write one; the check is no secret.
struct ForgedTable {
    std::string name;
    uint32_t records = 0;
    uint64_t stampBefore = 0;
};
struct ForgedPatch {
    uint32_t table = 0;
    uint64_t offset = 0;
    std::vector<uint8_t> before, after;
};

void PutLE(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

uint64_t JournalCheck(const std::vector<uint8_t>& bytes, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<uint8_t> RedoRecord(const std::vector<ForgedTable>& tables, const std::vector<ForgedPatch>& patches,
                                uint64_t stamp = 0x5EED)
{
    std::vector<uint8_t> payload;
    PutLE(payload, stamp, 8);
    for (const ForgedTable& t : tables) {
        PutLE(payload, t.records, 4);
        PutLE(payload, 0, 4);
        PutLE(payload, t.stampBefore, 8);
        PutLE(payload, t.name.size(), 2);
        payload.insert(payload.end(), t.name.begin(), t.name.end());
    }
    for (const ForgedPatch& p : patches) {
        PutLE(payload, p.table, 4);
        PutLE(payload, p.after.size(), 4);
        PutLE(payload, p.offset, 8);
        payload.insert(payload.end(), p.before.begin(), p.before.end());
        payload.insert(payload.end(), p.after.begin(), p.after.end());
    }
    std::vector<uint8_t> record;
    PutLE(record, 0x32444552, 4);
    PutLE(record, tables.size(), 4);
    PutLE(record, patches.size(), 4);
    PutLE(record, 0, 4);
    PutLE(record, payload.size(), 8);
    PutLE(record, JournalCheck(payload, payload.size(), JournalCheck(record, 24)), 8);
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

// The stamp of the last change in place a table's header bears.
uint64_t StampOf(const std::string& table)
{
    const std::vector<uint8_t> b = ReadBytes(table);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[16 + size_t(i)];
    return v;
}

// A table's header: record count, header size, record size.
struct Layout {
    uint32_t records = 0;
    size_t header = 0, size = 0;
    uint64_t OffsetOf(uint32_t recNo) const { return header + uint64_t(recNo) * size; }
};

Layout LayoutOf(const std::string& table)
{
    const std::vector<uint8_t> b = ReadBytes(table);
    return {uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24,
            size_t(b[8]) | size_t(b[9]) << 8, size_t(b[10]) | size_t(b[11]) << 8};
}

std::vector<uint8_t> RecordOf(const std::string& table, uint32_t recNo)
{
    const Layout l = LayoutOf(table);
    const std::vector<uint8_t> b = ReadBytes(table);
    return {b.begin() + long(l.OffsetOf(recNo)), b.begin() + long(l.OffsetOf(recNo) + l.size)};
}

// A record of the names table with another name.
std::vector<uint8_t> Renamed(std::vector<uint8_t> record, const std::string& name)
{
    std::fill(record.begin() + 1, record.begin() + 201, uint8_t(' '));
    std::copy(name.begin(), name.end(), record.begin() + 1);
    return record;
}


// Another user's table outside the folder, which a forged record aims at:
// a real table, so that every check of its bytes would pass.
struct TheirTable {
    Names theirs{{"Their first row", "Their second row"}};
    std::string Path() const { return theirs.dir.File("NAMES.DBF"); }
};

// What the record names, and how the folder is made to lead there.
struct Forgery {
    const char* name;
    // Puts what is needed in the folder; returns the name the record gives.
    std::string (*prepare)(const std::string& folder, const std::string& theirs);
};

void PrintTo(const Forgery& f, std::ostream* os)
{
    *os << f.name;
}

const Forgery kForgeries[] = {
    {"AnAbsolutePath", [](const std::string&, const std::string& theirs) { return theirs; }},
    {"AWayUpTheFolder",
     [](const std::string& folder, const std::string& theirs) {
         return fs::relative(theirs, folder).string();  // "../.../NAMES.DBF"
     }},
    {"ASymbolicLinkInTheFolder",
     [](const std::string& folder, const std::string& theirs) {
         fs::create_symlink(theirs, folder + "/LINKED.DBF");
         return std::string("LINKED.DBF");
     }},
    {"AHardLinkInTheFolder",
     [](const std::string& folder, const std::string& theirs) {
         fs::create_hard_link(theirs, folder + "/SECOND.DBF");
         return std::string("SECOND.DBF");
     }},
};

class DbfForgedRedoRecord : public ::testing::TestWithParam<Forgery> {};

// A whole, checked record that would rename another user's first row, its
// stamps those that user's table bears: the next program to open the
// folder, to read or to change it, never applies it and never lets it keep
// the tables unused (only a table the change itself marked unfinished, moved
// out behind a link, does). It is cleared.
TEST_P(DbfForgedRedoRecord, IsNeverAppliedAndIsCleared)
{
    TheirTable their;
    Names n({"Adams", "Brown"});
    const std::string name = GetParam().prepare(n.dir.Path(), their.Path());
    const Layout l = LayoutOf(their.Path());
    const std::vector<uint8_t> row = RecordOf(their.Path(), 0);
    const std::vector<uint8_t> theirsBefore = ReadBytes(their.Path());
    const std::vector<uint8_t> oursBefore = ReadBytes(n.dir.File("NAMES.DBF"));
    const uint64_t stamp = StampOf(their.Path());
    WriteBytes(JournalOf(n.dir.Path()), RedoRecord({{name, l.records, stamp}},
                                                   {{0, l.OffsetOf(0), row, Renamed(row, "WRITTEN BY A FORGED RECORD")}},
                                                   stamp));
    // A program that only reads, then one that changes the table.
    TDbfTable t;
    n.Setup(t);
    t.Open();
    EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown"}));
    EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), oursBefore);
    Names::Add(t, "Clark");
    EXPECT_EQ(n.OnDisk(), (Strings{"Adams", "Brown", "Clark"}));
    EXPECT_EQ(ReadBytes(their.Path()), theirsBefore);
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Names, DbfForgedRedoRecord, ::testing::ValuesIn(kForgeries),
                         [](const auto& info) { return std::string(info.param.name); });

// A record of the folder's own table that writes where no record of it is:
// past its last record, or over its header.
TEST(DbfForgedRedoRecordOfOurTable, OutsideItsRecordsIsNeverApplied)
{
    Names n({"Adams", "Brown"});
    const std::string table = n.dir.File("NAMES.DBF");
    const Layout l = LayoutOf(table);
    const std::vector<uint8_t> before = ReadBytes(table);
    const std::vector<uint8_t> header(before.begin(), before.begin() + 32);
    std::vector<uint8_t> forgedHeader = header;
    forgedHeader[4] = 99;  // a record count the table does not have
    const std::vector<ForgedPatch> ways[] = {
        {{0, l.OffsetOf(2), std::vector<uint8_t>(8, 0x1A), std::vector<uint8_t>(8, 'X')}},
        {{0, 0, header, forgedHeader}},
        {{0, l.OffsetOf(1) + l.size - 4, std::vector<uint8_t>(8, ' '), std::vector<uint8_t>(8, 'X')}},
    };
    for (const std::vector<ForgedPatch>& patches : ways) {
        WriteBytes(JournalOf(n.dir.Path()), RedoRecord({{"NAMES.DBF", l.records, StampOf(table)}}, patches));
        TDbfTable t;
        n.Setup(t);
        t.Open();
        EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown"}));
        { TDbfTransaction change(t.File().Folder()); }
        EXPECT_EQ(ReadBytes(table), before);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    }
}

// A record, whole and borne out by the table it names, of a table of the
// folder that is not one of the database's own: applied only where the
// program has not said which tables are its own.
TEST(DbfRedoRecordOfAnotherTable, IsClearedWhereTheTablesAreDeclared)
{
    for (const bool declared : {false, true}) {
        Names n({"Adams", "Brown"});
        const std::string other = n.dir.File("OTHER.DBF");
        fs::copy_file(n.dir.File("NAMES.DBF"), other);
        const Layout l = LayoutOf(other);
        const std::vector<uint8_t> row = RecordOf(other, 0);
        WriteBytes(JournalOf(n.dir.Path()), RedoRecord({{"OTHER.DBF", l.records, StampOf(other)}},
                                                       {{0, l.OffsetOf(0), row, Renamed(row, "Applied")}}));
        if (declared)
            TDbfFolder::DeclareTables(n.dir.Path(), {"Names.dbf"});
        TDbfTable t;
        n.Setup(t);
        t.Open();
        EXPECT_EQ(RecordOf(other, 0) == row, declared);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    }
}

// ---------------------------------------------------------------- a record of a change that later ones passed

// A change of two rows stopped after its record is on the disk and before
// any row is (a program killed there): the hidden files are copied then, as
// a backup or a sync copies them. The next program finishes the change; a
// later one changes the same rows again. Then the copies are put back.
struct PutBack {
    const char* name;
    bool byRename;
    bool laterAppends;  // the later change appends a row besides
};

void PrintTo(const PutBack& p, std::ostream* os)
{
    *os << p.name;
}

const PutBack kPutBacks[] = {
    {"ByRenameAfterAChangeThatAppended", true, true},
    {"InPlaceAfterAChangeThatAppended", false, true},
    {"ByRenameAfterAChangeInPlaceOnly", true, false},
    {"InPlaceAfterAChangeInPlaceOnly", false, false},
};

class DbfOldRedoRecordPutBack : public ::testing::TestWithParam<PutBack> {};

TEST_P(DbfOldRedoRecordPutBack, IsNeverReplayedOverTheLaterChange)
{
    Strings base = ManyNames("Row", 60);
    Names n(base);
    const std::string folder = n.dir.Path();
    TempFolder copies;
    const int stopped = ChangeTwoRowsStoppedElsewhere(n, "First", 1);
    ASSERT_EQ(stopped, 1);
    ASSERT_TRUE(JournalHoldsARecord(folder));
    for (const char* file : {DbfJournalFileName, DbfLockFileName})
        fs::copy_file(folder + "/" + file, copies.File(file));

    // The next program finishes the first change, then makes the later one.
    TDbfTable t;
    n.Setup(t);
    t.Open();
    base[2] = base[40] = "First";
    EXPECT_EQ(n.OnDisk(), base);
    {
        TDbfFile& f = t.File();
        TDbfChange change;
        TDbfRecord row(f.Structure(), f.Record(2));
        row.SetString("NAME", "Later2");
        change.Put(f, 2, row.Bytes());
        if (GetParam().laterAppends) {
            change.SetDeleted(f, 40, true);
        } else {
            row.Assign(f.Record(40));
            row.SetString("NAME", "Later40");
            change.Put(f, 40, row.Bytes());
        }
        change.Commit();
        if (GetParam().laterAppends)
            Names::Add(t, "Later61");
    }
    Strings later = base;
    later[2] = "Later2";
    if (GetParam().laterAppends) {
        later.erase(later.begin() + 40);
        later.push_back("Later61");
    } else {
        later[40] = "Later40";
    }
    ASSERT_EQ(n.OnDisk(), later);

    for (const char* file : {DbfJournalFileName, DbfLockFileName}) {
        if (GetParam().byRename) {
            fs::copy_file(copies.File(file), folder + "/" + file + ".sync");
            fs::rename(folder + "/" + file + ".sync", folder + "/" + file);
        } else {
            WriteBytes(folder + "/" + file, ReadBytes(copies.File(file)));
        }
    }
    // A program that opens the folder now, one that reads and one that
    // changes it, and ours: the later change stands.
    ASSERT_EQ(Elsewhere(n, [&](TDbfTable& o) {
                  if (Names::Shown(o) != InNameOrder(later))
                      throw std::runtime_error("another program reads something else");
              }),
              0);
    EXPECT_EQ(n.OnDisk(), later);
    ASSERT_EQ(Elsewhere(n, [](TDbfTable& o) { Names::Add(o, "Zed"); }), 0);
    later.push_back("Zed");
    EXPECT_EQ(n.OnDisk(), later);
    // Ours, open all along, writes after it all (a change looks at the
    // lock file under the lock; a mere look follows within a moment).
    Names::Add(t, "Ours");
    later.push_back("Ours");
    EXPECT_EQ(n.OnDisk(), later);
    EXPECT_EQ(Names::Shown(t), InNameOrder(later));
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfOldRedoRecordPutBack, ::testing::ValuesIn(kPutBacks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the record outlives the lock file

class DbfChangeCutShortThenLockFileTampered : public ::testing::TestWithParam<LockFileTampering> {};

// A change of two rows stopped between them, then the lock file removed,
// cut or put back by another tool, as a clean-up after a crash does: the
// next program still finishes the change.
TEST_P(DbfChangeCutShortThenLockFileTampered, IsFinishedByTheNextProgram)
{
    Strings base = ManyNames("Row", 60);
    Names n(base);
    const int code = ChangeTwoRowsStoppedElsewhere(n, "Changed", 2);
    ASSERT_EQ(code, 1);
    Strings half = base;
    half[2] = "Changed";
    ASSERT_EQ(n.OnDisk(), half);
    ASSERT_TRUE(GetParam().apply(LockFileOf(n.dir.Path())));

    TDbfTable t;
    n.Setup(t);
    t.Open();
    Strings whole = half;
    whole[40] = "Changed";
    EXPECT_EQ(Names::Shown(t), InNameOrder(whole));
    EXPECT_EQ(n.OnDisk(), whole);
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfChangeCutShortThenLockFileTampered, ::testing::ValuesIn(kLockFileTamperings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the change log at odds with the tables

// The log is a hint. We have the table open and have read it; another
// program changes it (a row rewritten, rows appended); then what it left in
// the lock file is undone by another tool, and a third program changes the
// table once more. Our next look must show what the file holds.
struct LogUndone {
    const char* name;
    // Runs after the change we must not miss; before is the lock file as it
    // was before that change.
    void (*undo)(const std::string& lockFile, const std::vector<uint8_t>& before);
    bool changeAppends;  // the change we must not miss appends rows besides
};

void PrintTo(const LogUndone& u, std::ostream* os)
{
    *os << u.name;
}

// The entry the last change wrote, found by its count (the highest).
void EmptyTheNewestEntry(const std::string& lockFile, const std::vector<uint8_t>&)
{
    std::vector<uint8_t> b = ReadBytes(lockFile);
    size_t newest = 0;
    uint64_t highest = 0;
    for (size_t i = 0; i < TDbfChangeLog::Entries; ++i) {
        const auto e = TDbfChangeLog::Decode(&b[1024 + i * TDbfChangeLog::EntryBytes]);
        if (e && e->Count > highest) {
            highest = e->Count;
            newest = i;
        }
    }
    ASSERT_GT(highest, 0u);
    auto e = *TDbfChangeLog::Decode(&b[1024 + newest * TDbfChangeLog::EntryBytes]);
    e.Ranges.clear();  // "this change wrote no record", with a valid check
    const std::vector<uint8_t> bytes = TDbfChangeLog::Encode(e);
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(1024 + newest * TDbfChangeLog::EntryBytes));
    WriteBytes(lockFile, b);
}

const LogUndone kLogsUndone[] = {
    {"PutBackInPlaceThenWrittenAgain",
     [](const std::string& lockFile, const std::vector<uint8_t>& before) { WriteBytes(lockFile, before); }, true},
    {"ItsEntryRewrittenToListNoRecord", EmptyTheNewestEntry, true},
};

class DbfChangeLogUndone : public ::testing::TestWithParam<LogUndone> {};

TEST_P(DbfChangeLogUndone, OurNextLookShowsWhatTheFileHolds)
{
    Names n(ManyNames("Row", 60));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    ASSERT_EQ(Names::Shown(t).size(), 60u);
    const std::vector<uint8_t> before = ReadBytes(LockFileOf(n.dir.Path()));
    const bool appends = GetParam().changeAppends;
    ASSERT_EQ(Elsewhere(n,
                        [appends](TDbfTable& o) {
                            TDbfFile& f = o.File();
                            TDbfChange change;
                            TDbfRecord row(f.Structure(), f.Record(5));
                            row.SetString("NAME", "Missed");
                            change.Put(f, 5, row.Bytes());
                            change.Commit();
                            if (appends)
                                AppendNames(o, ManyNames("Missed", 3));
                        }),
              0);
    GetParam().undo(LockFileOf(n.dir.Path()), before);
    ASSERT_EQ(Elsewhere(n, [](TDbfTable& o) { Names::Add(o, "Third"); }), 0);

    const Strings onDisk = n.OnDisk();
    ASSERT_EQ(onDisk[5], "Missed");
    EXPECT_EQ(Names::Shown(t), InNameOrder(onDisk));
    // And what we write goes after it all.
    Names::Add(t, "Ours");
    EXPECT_EQ(n.OnDisk().back(), "Ours");
    EXPECT_EQ(n.OnDisk().size(), onDisk.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfChangeLogUndone, ::testing::ValuesIn(kLogsUndone),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- files with a second name

// A file of another user given a second name in the folder, in the place of
// one of the folder's own files: never written, and replaced by a file of
// ours. The change waits in line (another program holds the tables when it
// starts) and rewrites a row in place, so the queue, the lock file and the
// journal are all written.
class DbfFolderFileAHardLink : public ::testing::TestWithParam<const char*> {};

TEST_P(DbfFolderFileAHardLink, IsReplacedNeverWrittenThrough)
{
    TheirTable their;
    const std::vector<uint8_t> theirs = ReadBytes(their.Path());
    Names n({"Adams", "Brown"});
    const std::string at = n.dir.File(GetParam());
    fs::remove(at);
    fs::create_hard_link(their.Path(), at);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    {
        auto other = std::make_shared<HeldFile>(LockFileOf(n.dir.Path()));
        WaitsSeen waits;
        waits.OnWait = [other] { other->Release(); };
        t.First();
        t.Edit();
        t.SetString("NAME", "Abbott");
        t.Post();
    }
    Names::Add(t, "Clark");
    EXPECT_EQ(n.OnDisk(), (Strings{"Abbott", "Brown", "Clark"}));
    EXPECT_EQ(ReadBytes(their.Path()), theirs);
    struct stat st {};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, DbfFolderFileAHardLink,
                         ::testing::Values(DbfLockFileName, DbfQueueFileName, DbfJournalFileName),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase_if(name, [](char c) { return !std::isalnum(uint8_t(c)); });
                             return name;
                         });

TEST(DbfFolderFiles, ATableWithASecondNameElsewhereIsReadButNotWritten)
{
    TheirTable their;
    const std::vector<uint8_t> theirs = ReadBytes(their.Path());
    TempFolder folder;
    fs::create_hard_link(their.Path(), folder.File("NAMES.DBF"));
    TDbfTable t;
    t.TableName = "NAMES.DBF";
    t.DatabaseFolder = folder.Path();
    t.Open();
    EXPECT_EQ(Names::Shown(t), (Strings{"Their first row", "Their second row"}));
    t.Append();
    t.SetString("NAME", "Clark");
    try {
        t.Post();
        ADD_FAILURE() << "a row was written into a file of two names";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("second name"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(their.Path()), theirs);
}

// The table we have open moved out of the folder by another tool and a link
// to it put in its place (or another file): our next change is refused
// whole, and writes neither file.
TEST(DbfFolderFiles, ATableMovedOutAndReplacedWhileOpenIsNotWritten)
{
    TempFolder elsewhere;
    for (bool byLink : {true, false}) {
        Names n({"Adams", "Brown"});
        TDbfTable t;
        n.Setup(t);
        t.Open();
        const std::string moved = elsewhere.File(byLink ? "moved-linked.dbf" : "moved-replaced.dbf");
        fs::rename(n.dir.File("NAMES.DBF"), moved);
        if (byLink)
            fs::create_symlink(moved, n.dir.File("NAMES.DBF"));
        else
            fs::copy_file(moved, n.dir.File("NAMES.DBF"));
        const std::vector<uint8_t> movedBefore = ReadBytes(moved), inPlaceBefore = ReadBytes(n.dir.File("NAMES.DBF"));
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0) {
                    Names::Add(t, "Clark");
                } else {
                    TDbfChange change;
                    change.SetDeleted(t.File(), 0, true);
                    change.Commit();
                }
                ADD_FAILURE() << "a table moved out of the folder was written";
            } catch (const EDbfError& e) {
                EXPECT_NE(std::string(e.what()).find("moved or replaced"), std::string::npos) << e.what();
            }
            t.Cancel();
        }
        EXPECT_EQ(ReadBytes(moved), movedBefore);
        EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), inPlaceBefore);
        EXPECT_FALSE(fs::exists(JournalOf(n.dir.Path())) && JournalHoldsARecord(n.dir.Path()));
    }
}

// ---------------------------------------------------------------- the journal not to be had

// A change in place refused because of the journal itself names the
// journal and what to do, not the lock file, and changes nothing.
std::string EditRefused(const Names& n)
{
    TDbfTable t;
    n.Setup(t);
    t.Open();
    t.First();
    t.Edit();
    t.SetString("NAME", "Abbott");
    try {
        t.Post();
    } catch (const EDbfError& e) {
        return e.what();
    }
    return "saved";
}

TEST(DbfJournalNotToBeHad, AFolderInItsPlaceIsNamedWithWhatToDo)
{
    Names n({"Adams", "Brown"});
    fs::create_directory(JournalOf(n.dir.Path()));
    const std::vector<uint8_t> before = ReadBytes(n.dir.File("NAMES.DBF"));
    const std::string text = EditRefused(n);
    EXPECT_NE(text.find("a folder named " + std::string(DbfJournalFileName) + " stands where"), std::string::npos)
        << text;
    EXPECT_NE(text.find("given another name"), std::string::npos) << text;
    EXPECT_EQ(text.find("lock file"), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), before);
}

// A disk with no room at all for the lock file (or the journal): the
// message says so as a nearly full disk's does, names the file, and no
// temporary name of ours.
TEST(DbfFolderFileNotToBeHad, NoRoomOnTheDiskSaysToMakeRoom)
{
    for (const char* file : {DbfLockFileName, DbfJournalFileName}) {
        SCOPED_TRACE(file);
        Names n({"Adams", "Brown"});
        TDbfTable t;
        n.Setup(t);
        t.Open();
        t.Close();
        fs::remove(n.dir.File(file));
        const std::vector<uint8_t> before = ReadBytes(n.dir.File("NAMES.DBF"));
        // The disk full: what needs new room fails (a file made, the
        // journal's record); writing over what a file holds does not.
        const std::string journal = n.dir.File(DbfJournalFileName);
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && (e.Path.find("kelro55-tmp") != std::string::npos || e.Path == journal)) {
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = ENOSPC;
            }
            return out;
        });
        const std::string text = EditRefused(n);
        SetDbfDiskHook({});
        EXPECT_NE(text.find("there is no room on the disk for the " +
                            std::string(file == DbfLockFileName ? "lock file " : "journal ") + n.dir.File(file)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("make room on the disk and try again"), std::string::npos) << text;
        EXPECT_EQ(text.find("kelro55-tmp"), std::string::npos) << text;
        EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), before);
    }
}

TEST(DbfJournalNotToBeHad, AnotherUsersJournalIsNamedNotTheLockFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root, to run a part of the test as another user";
    Names n({"Adams", "Brown"});
    { TDbfTable t; n.Setup(t); t.Open(); t.First(); t.Edit(); t.SetString("NAME", "Allen"); t.Post(); }
    // Everyone may write the folder, its tables and its lock file; the
    // journal is root's alone.
    ::chmod(n.dir.Path().c_str(), 0777);
    for (const auto& e : fs::directory_iterator(n.dir.Path()))
        ::chmod(e.path().c_str(), 0666);
    ::chmod(JournalOf(n.dir.Path()).c_str(), 0644);
    const std::vector<uint8_t> before = ReadBytes(n.dir.File("NAMES.DBF"));
    EXPECT_EQ(RunInOtherProcess([&] {
                  if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                      throw std::runtime_error("cannot become another user");
                  const std::string text = EditRefused(n);
                  if (text.find(JournalOf(n.dir.Path()) + " belongs to root") == std::string::npos ||
                      text.find("Nothing was saved or changed") == std::string::npos ||
                      text.find("the lock file") != std::string::npos)
                      throw std::runtime_error("not the message: " + text);
              }),
              0);
    EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), before);
}

// ---------------------------------------------------------------- a user who may not write the folder

// Runs body as a user who may read the folder but not write it or its files
// (root, which every permission lets through, becomes nobody in a process of
// its own): its exit code.
int AsUserWhoMayNotWrite(const std::string& folder, const std::function<void()>& body)
{
    ::chmod(folder.c_str(), 0755);
    for (const auto& e : fs::directory_iterator(folder))
        ::chmod(e.path().c_str(), 0644);
    return RunInOtherProcess([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            throw std::runtime_error("cannot become another user");
        body();
    });
}

// A change cut short between its two rows: the next program that may not
// write the folder cannot finish it. Reading the half of it is refused with
// what to do; the whole of it or none of it is read as it is.
struct CutShortFor {
    const char* name;
    int tableWritesDone;  // of the change's two rows, before it stopped
    bool readable;
};

void PrintTo(const CutShortFor& c, std::ostream* os)
{
    *os << c.name;
}

const CutShortFor kCutsShort[] = {
    {"BeforeItsFirstRow", 0, true},
    {"BetweenItsRows", 1, false},
    {"AfterItsLastRow", 2, true},
};

class DbfChangeCutShortForAReader : public ::testing::TestWithParam<CutShortFor> {};

TEST_P(DbfChangeCutShortForAReader, IsReadOnlyWhereItIsWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root, to run a part of the test as a user who may not write the folder";
    Strings base = ManyNames("Row", 60);
    Names n(base);
    const int writes = GetParam().tableWritesDone;
    const int code = ChangeTwoRowsStoppedElsewhere(n, "Changed", writes + 1, true);
    ASSERT_EQ(code, 1);
    ASSERT_TRUE(JournalHoldsARecord(n.dir.Path()));
    const Strings onDisk = n.OnDisk();
    const bool readable = GetParam().readable;
    EXPECT_EQ(AsUserWhoMayNotWrite(n.dir.Path(),
                                   [&] {
                                       TDbfTable r;
                                       n.Setup(r);
                                       try {
                                           r.Open();
                                           if (!readable)
                                               throw std::runtime_error("a half-made change was read");
                                           if (Names::Shown(r) != InNameOrder(onDisk))
                                               throw std::runtime_error("the rows read are not the file's");
                                       } catch (const EDbfError& e) {
                                           const std::string text = e.what();
                                           if (readable)
                                               throw;
                                           if (text.find("stopped in the middle of a change") == std::string::npos ||
                                               text.find("as soon as a user who may write the folder opens") ==
                                                   std::string::npos ||
                                               text.find("Remove") != std::string::npos)
                                               throw std::runtime_error("not the message: " + text);
                                       }
                                   }),
              0);
    // A user who may write finishes it.
    TDbfTable t;
    n.Setup(t);
    t.Open();
    base[2] = base[40] = "Changed";
    EXPECT_EQ(n.OnDisk(), base);
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Moments, DbfChangeCutShortForAReader, ::testing::ValuesIn(kCutsShort),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user's lock file that others may not write: a change says whose
// it is and what to do, and changes nothing; reading goes on.
TEST(DbfLockFileOfAnotherUser, AChangeSaysWhoseItIsAndReadingGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root, to run a part of the test as another user";
    Names n({"Adams", "Brown"});
    const std::vector<uint8_t> before = ReadBytes(n.dir.File("NAMES.DBF"));
    EXPECT_EQ(AsUserWhoMayNotWrite(n.dir.Path(),
                                   [&] {
                                       TDbfTable t;
                                       n.Setup(t);
                                       t.Open();
                                       if (Names::Shown(t) != Strings{"Adams", "Brown"})
                                           throw std::runtime_error("not read");
                                       try {
                                           Names::Add(t, "Clark");
                                       } catch (const EDbfError& e) {
                                           const std::string text = e.what();
                                           if (text.find("may not change files in the folder") ==
                                                   std::string::npos ||
                                               text.find("Nothing was saved or changed") == std::string::npos ||
                                               text.find("Remove") != std::string::npos)
                                               throw std::runtime_error("not the message: " + text);
                                           return;
                                       }
                                       throw std::runtime_error("a change was made");
                                   }),
              0);
    // The folder open to every user, the lock file still not: its owner is
    // named.
    ::chmod(n.dir.Path().c_str(), 0777);
    EXPECT_EQ(RunInOtherProcess([&] {
                  if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                      throw std::runtime_error("cannot become another user");
                  TDbfTable t;
                  n.Setup(t);
                  t.Open();
                  try {
                      Names::Add(t, "Clark");
                  } catch (const EDbfError& e) {
                      const std::string text = e.what();
                      if (text.find("belongs to root, who has not let other users write it") == std::string::npos ||
                          text.find("Remove") != std::string::npos)
                          throw std::runtime_error("not the message: " + text);
                      return;
                  }
                  throw std::runtime_error("a change was made");
              }),
              0);
    EXPECT_EQ(ReadBytes(n.dir.File("NAMES.DBF")), before);
}

// ---------------------------------------------------------------- a row edited while another program changes it

// We edit a row's name while another program changes its number (and the
// next row's name): our post writes the field we changed onto the row as the
// table holds it then, and its number stays; the next row, edited after,
// starts from the other program's name.
TEST(DbfEditMeanwhile, AnotherProgramsChangeOfOtherFieldsStays)
{
    Names n({"Adams", "Brown"});
    TDbfTable t;
    n.Setup(t);
    t.Open();
    t.First();
    t.Edit();
    t.SetString("NAME", "Abbott");
    ASSERT_EQ(Elsewhere(n,
                        [](TDbfTable& o) {
                            o.First();
                            o.Edit();
                            o.SetInteger("N", 7);
                            o.Post();
                            o.Next();
                            o.Edit();
                            o.SetString("NAME", "Baker");
                            o.Post();
                        }),
              0);
    t.Post();
    t.Next();
    t.Edit();
    t.SetString("NAME", "Bishop");
    t.Post();
    TDbfTable fresh;
    n.Setup(fresh);
    fresh.IndexTag.clear();
    fresh.Open();
    fresh.First();
    EXPECT_EQ(fresh.GetString("NAME"), "Abbott");
    EXPECT_EQ(fresh.GetInteger("N"), 7);
    fresh.Next();
    EXPECT_EQ(fresh.GetString("NAME"), "Bishop");
    n.ExpectPythonReadsTheSame();
}

// ---------------------------------------------------------------- a program stopped in line

// A holder keeps the tables while W joins the line; W is stopped there, and
// the holder lets go. W's place in line stays taken while it is stopped.
struct StoppedInLine {
    Names& n;
    Signal opened, holding, letGo, go, waits;
    std::unique_ptr<OtherProcess> w, holder;

    explicit StoppedInLine(Names& names) : n(names)
    {
        w = std::make_unique<OtherProcess>([this] {
            TDbfTable o;
            n.Setup(o);
            o.Open();
            opened.Send();
            if (!go.Received())
                throw std::runtime_error("never told to go");
            WaitsSeen seen;
            seen.OnWait = [this] { waits.Send(); };
            Names::Add(o, "Stopped");
        });
        EXPECT_TRUE(opened.Received());
        holder = std::make_unique<OtherProcess>([this] {
            TDbfTable o;
            n.Setup(o);
            o.Open();
            TDbfTransaction hold(o.File().Folder());
            holding.Send();
            if (!letGo.Received())
                throw std::runtime_error("never told to let go");
        });
        EXPECT_TRUE(holding.Received());
        go.Send();
        EXPECT_TRUE(waits.Received());
        EXPECT_EQ(::kill(w->Pid(), SIGSTOP), 0);
        letGo.Send();
        EXPECT_EQ(holder->Wait(), 0);
    }
    ~StoppedInLine()
    {
        ::kill(w->Pid(), SIGCONT);
        w->Wait();
    }
};

// One action of ours of several changes waits for the stopped program once,
// not at every change.
TEST(DbfLineStalled, AnActionWaitsOutAStoppedProgramOnce)
{
    Names n({"Start"});
    TDbfTable t;
    n.Setup(t);
    t.Open();
    StoppedInLine stopped(n);
    WaitsSeen waits;
    {
        TDbfWaitBudget action;
        for (const std::string& name : ManyNames("Ours", 5))
            Names::Add(t, name);
    }
    EXPECT_EQ(waits.Count(), 1);
    // The next action of the user waits for it once more.
    {
        TDbfWaitBudget action;
        Names::Add(t, "Next1");
        Names::Add(t, "Next2");
    }
    EXPECT_EQ(waits.Count(), 2);
    Strings expected = ManyNames("Ours", 5);
    expected.insert(expected.begin(), "Start");
    expected.push_back("Next1");
    expected.push_back("Next2");
    EXPECT_EQ(n.OnDisk(), expected);
}

// What a window shows follows another program's change while a stopped
// program is in line: a refresh, which waits for no one, reads whenever the
// tables are free.
TEST(DbfLineStalled, ARefreshStillReadsAnotherProgramsChange)
{
    Names n({"Start"});
    TDbfTable t;
    n.Setup(t);
    t.Open();
    ASSERT_EQ(Names::Shown(t), (Strings{"Start"}));
    StoppedInLine stopped(n);
    ASSERT_EQ(Elsewhere(n, [](TDbfTable& o) { Names::Add(o, "Theirs"); }), 0);
    EXPECT_EQ(Names::Shown(t), (Strings{"Start", "Theirs"}));
}

} // namespace
} // namespace kelro
