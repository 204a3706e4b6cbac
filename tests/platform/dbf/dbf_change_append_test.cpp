// A change that rewrites rows in place and appends rows to two tables, the
// rows appended shown with it: cut off by a power cut at any moment, or
// stopped or failed at any of its writes, it leaves both tables as before
// or whole, and what it said of itself holds. Rows appended are counted by
// the next program only while they lie past the table's end as the change
// wrote them; the program that finishes a change cut short writes as often
// for a few rows as for many; a record of this form that writes where no
// change of ours writes is cleared, never applied.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <functional>
#include <set>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_journal_format.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/locks_apart.h"
#include "support/other_process.h"
#include "support/redo_record.h"

namespace kelro {
namespace {

namespace fs = std::filesystem;
using namespace dbftest;
using namespace testsupport;

bool EndsWithNoCase(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && AsciiUpper(s.substr(s.size() - end.size())) == AsciiUpper(end);
}

// A second table of the names' layout beside them, without a tag.
void SetupMore(TDbfTable& t, const std::string& folder)
{
    t.TableName = "MORE.DBF";
    t.DatabaseFolder = folder;
}

// The undeleted names of a table of that layout, read byte by byte here;
// "cannot be read" when its count runs past its end.
Strings NamesIn(const std::string& file)
{
    const std::vector<uint8_t> b = ReadBytes(file);
    const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    Strings out;
    for (uint32_t r = 0; r < count; ++r) {
        const size_t at = header + r * size;
        if (at + size > b.size())
            return {"cannot be read"};
        if (b[at] != '*') {
            std::string name(b.begin() + long(at + 1), b.begin() + long(at + 201));
            name.erase(name.find_last_not_of(' ') + 1);
            out.push_back(name);
        }
    }
    return out;
}

struct Tables {
    Strings names, more;
    bool operator==(const Tables&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tables& t)
{
    os << t.names.size() << " names (";
    for (const std::string& s : t.names)
        os << s << " ";
    os << "), " << t.more.size() << " more (";
    for (const std::string& s : t.more)
        os << s << " ";
    return os << ")";
}

const Strings& Base()
{
    static const Strings base = ManyNames("Row", 60);
    return base;
}

const Strings kMoreBase = {"Alpha", "Beta"};
const Strings kMoreNew = {"Gamma", "Delta", "Epsilon"};

Tables Before()
{
    return {Base(), kMoreBase};
}

// Rows 2 and 40 renamed, 20 names appended, 3 more appended to MORE.
Tables Whole()
{
    Tables t = Before();
    t.names[2] = t.names[40] = "Changed";
    for (const std::string& s : ManyNames("New", 20))
        t.names.push_back(s);
    t.more.insert(t.more.end(), kMoreNew.begin(), kMoreNew.end());
    return t;
}

// The names table with Base() and MORE.DBF beside it, one change made
// (the folder's journal is there).
struct TwoTables {
    Names n{Base()};
    std::string folder = n.dir.Path();
    TwoTables()
    {
        TDbfFile::Create(folder + "/MORE.DBF", TDbfStructure({CharField("NAME", 200), NumField("N", 5)}));
        TDbfTable t;
        SetupMore(t, folder);
        t.Open();
        AppendNames(t, kMoreBase);
        t.First();
        t.Edit();
        t.SetInteger("N", 2);
        t.Post();
    }
};

std::vector<TDbfRecord> Rows(const TDbfTable& t, const Strings& names)
{
    std::vector<TDbfRecord> rows;
    for (const std::string& s : names) {
        rows.push_back(t.NewRecord());
        rows.back().SetString("NAME", s);
        rows.back().SetInteger("N", 1);
    }
    return rows;
}

// The change of Whole(), one change.
void TheChange(const std::string& folder)
{
    TDbfTable names, more;
    Names::SetupIn(names, folder);
    SetupMore(more, folder);
    names.Open();
    more.Open();
    TDbfTransaction lock(names.File().Folder());
    TDbfFile& f = names.File();
    TDbfChange change;
    for (uint32_t r : {2u, 40u}) {
        TDbfRecord row(f.Structure(), f.Record(r));
        row.SetString("NAME", "Changed");
        change.Put(f, r, row.Bytes());
    }
    change.Append(f, Rows(names, ManyNames("New", 20)));
    change.Append(more.File(), Rows(more, kMoreNew));
    change.Commit();
}

// What a program that opens both tables now finds (having finished what it
// finds cut short): the tables as their files hold them, which its views
// show; it says no change was cut short, and leaves no record.
Tables Opened(const std::string& folder)
{
    TDbfTable names, more;
    Names::SetupIn(names, folder);
    SetupMore(more, folder);
    names.Open();
    more.Open();
    const Tables found{NamesIn(folder + "/NAMES.DBF"), NamesIn(folder + "/MORE.DBF")};
    EXPECT_EQ(Names::Shown(names), InNameOrder(found.names));
    EXPECT_EQ(Names::Shown(more), found.more);
    EXPECT_TRUE(names.File().Folder()->CutShort().empty()) << "a change cut short told";
    EXPECT_FALSE(JournalHoldsARecord(folder));
    return found;
}

// Three names appended to MORE, nothing else: a change that only appends a
// few rows, which its record holds, sharing one flush with their count.
void OnlyAppended(const std::string& folder)
{
    TDbfTable more;
    SetupMore(more, folder);
    more.Open();
    TDbfTransaction lock(more.File().Folder());
    TDbfChange change;
    change.Append(more.File(), Rows(more, kMoreNew));
    change.Commit();
}

Tables OnlyAppendedWhole()
{
    Tables t = Before();
    t.more.insert(t.more.end(), kMoreNew.begin(), kMoreNew.end());
    return t;
}

// ---------------------------------------------------------------- a power cut at any moment

struct AppendingChange {
    const char* name;
    void (*make)(const std::string& folder);
    Tables (*whole)();
};

void PrintTo(const AppendingChange& c, std::ostream* os)
{
    *os << c.name;
}

class DbfChangeThatAppends : public ::testing::TestWithParam<AppendingChange> {};

TEST_P(DbfChangeThatAppends, EveryStateAPowerCutLeavesOpensAsBeforeOrWhole)
{
    TwoTables db;
    const FileBytes start = FilesOf(db.folder);
    std::vector<DiskRecording::Step> steps;
    {
        DiskRecording recording;
        GetParam().make(db.folder);
        steps = recording.Steps;
    }
    const auto Whole = GetParam().whole;
    ASSERT_EQ(Opened(db.folder), Whole());
    std::set<size_t> seen;
    size_t whole = 0, before = 0;
    ForEachCrashState(start, steps, {}, 512, [&](const FileBytes& state, size_t cut) {
        if (!seen.insert(HashOf(state)).second)
            return;
        TempFolder f;
        for (const auto& [name, bytes] : state)
            WriteBytes(f.File(name), bytes);
        SCOPED_TRACE("cut after step " + std::to_string(cut) + " of " + std::to_string(steps.size()));
        const Tables t = Opened(f.Path());
        whole += t == Whole();
        before += t == Before();
        EXPECT_TRUE(t == Before() || t == Whole()) << t;
    });
    EXPECT_GT(whole, 0u);
    EXPECT_GT(before, 0u);
    EXPECT_GT(seen.size(), 40u) << "too few states to tell anything";
    RecordProperty("states", int(seen.size()));
}

INSTANTIATE_TEST_SUITE_P(Changes, DbfChangeThatAppends,
                         ::testing::Values(AppendingChange{"RewritesAndAppends", TheChange, Whole},
                                           AppendingChange{"OnlyAppends", OnlyAppended, OnlyAppendedWhole}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a write that fails or is the last

class DbfChangeThatAppendsInterrupted : public ::testing::TestWithParam<DiskFault> {};

// What the change says holds: refused without "completed", it left both
// tables as they were; refused with it, the next program shows it whole.
TEST_P(DbfChangeThatAppendsInterrupted, LeavesBothTablesAsBeforeOrWholeAsItSaid)
{
    int writes = 0;
    {
        TwoTables db;
        DiskFaults count;
        TheChange(db.folder);
        writes = count.Count();
    }
    ASSERT_GT(writes, 8);
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(writes));
        TwoTables db;
        std::string said = "done";
        {
            DiskFaults faults(at, GetParam());
            try {
                TheChange(db.folder);
            } catch (const EDbfStopped&) {
                said = "stopped";
            } catch (const EDbfError& e) {
                said = e.what();
            }
            EXPECT_TRUE(faults.Struck());
        }
        const Tables t = Opened(db.folder);
        if (said == "done" || said.find("will be completed") != std::string::npos)
            EXPECT_EQ(t, Whole()) << said;
        else if (said != "stopped")
            EXPECT_EQ(t, Before()) << said;
        else
            EXPECT_TRUE(t == Before() || t == Whole()) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DbfChangeThatAppendsInterrupted,
                         ::testing::Values(DiskFault::FailOne, DiskFault::DiskFull, DiskFault::Stop),
                         [](const auto& info) { return std::string(DiskFaultName(info.param)); });

// ---------------------------------------------------------------- rows appended, not counted yet

// The change stopped at its first write to a table's header after its
// record (the header that counts the names appended): its rows lie past
// both tables' ends, flushed after the record, and nothing else of it is
// written. Then something happens to them.
struct PastTheEnd {
    const char* name;
    void (*apply)(const std::string& folder);
    // The tables the next program finds: Whole() or Before(), MORE with
    // the names another program appended.
    bool whole;
    Strings moreAppended;
};

void PrintTo(const PastTheEnd& p, std::ostream* os)
{
    *os << p.name;
}

// Another dBASE program (which knows no lock of ours) appends names to
// MORE where its header says the records end, and counts them.
void AppendedByAnotherProgram(const std::string& folder, const Strings& names)
{
    const std::string file = folder + "/MORE.DBF";
    std::vector<uint8_t> b = ReadBytes(file);
    uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8;
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    b.resize(header + count * size);
    for (const std::string& name : names) {
        std::vector<uint8_t> row(size, ' ');
        std::copy(name.begin(), name.end(), row.begin() + 1);
        row[size - 1] = '1';
        b.insert(b.end(), row.begin(), row.end());
        ++count;
    }
    b.push_back(DbfEndOfFile);
    b[4] = uint8_t(count);
    b[5] = uint8_t(count >> 8);
    WriteBytes(file, b);
}

const PastTheEnd kPastTheEnd[] = {
    {"LeftAsWritten", [](const std::string&) {}, true, {}},
    {"ANameChanged",
     [](const std::string& folder) {
         std::vector<uint8_t> b = ReadBytes(folder + "/NAMES.DBF");
         const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
         b[header + 60 * size + 3] ^= 1;  // in the first name appended
         WriteBytes(folder + "/NAMES.DBF", b);
     },
     false, {}},
    {"CutAtTheTablesEnd",
     [](const std::string& folder) {
         const std::vector<uint8_t> b = ReadBytes(folder + "/NAMES.DBF");
         const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
         fs::resize_file(folder + "/NAMES.DBF", header + 60 * size);
     },
     false, {}},
    {"AnotherProgramAppendedTwo", [](const std::string& folder) { AppendedByAnotherProgram(folder, {"Zeta", "Eta"}); },
     false, {"Zeta", "Eta"}},
    // As many as the change appends: the count the record gives, but not
    // in a header the change wrote.
    {"AnotherProgramAppendedAsMany",
     [](const std::string& folder) { AppendedByAnotherProgram(folder, {"Zeta", "Eta", "Theta"}); }, false,
     {"Zeta", "Eta", "Theta"}},
};

class DbfRowsAppendedNotCounted : public ::testing::TestWithParam<PastTheEnd> {};

TEST_P(DbfRowsAppendedNotCounted, AreCountedOnlyAsTheChangeWroteThem)
{
    TwoTables db;
    {
        // Stopped at its first write to a table's header: the record, then
        // the rows, are on the disk.
        bool recorded = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, DbfJournalFileName))
                recorded = true;
            else if (recorded && e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, ".DBF") &&
                     e.Offset < DbfHeaderStartBytes)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        EXPECT_THROW(TheChange(db.folder), EDbfStopped);
        SetDbfDiskHook({});
    }
    ASSERT_TRUE(JournalHoldsARecord(db.folder));
    ASSERT_EQ((Tables{NamesIn(db.folder + "/NAMES.DBF"), NamesIn(db.folder + "/MORE.DBF")}), Before());
    GetParam().apply(db.folder);
    Tables expected = GetParam().whole ? Whole() : Before();
    expected.more.insert(expected.more.end(), GetParam().moreAppended.begin(), GetParam().moreAppended.end());
    EXPECT_EQ(Opened(db.folder), expected);
    db.n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfRowsAppendedNotCounted, ::testing::ValuesIn(kPastTheEnd),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- finishing a change cut short

// A change marking rows 1 to n deleted, stopped as it writes them (after
// its record and mark), is finished by the next program in as many writes
// for 4 rows as for 200: one a run of rows, not one a row (each a trip to
// the server on a share).
TEST(DbfChangeCutShort, IsFinishedInAsManyWritesForFewRowsAsForMany)
{
    std::vector<int> writes;
    for (const uint32_t rows : {4u, 200u}) {
        Names n(ManyNames("Row", 210));
        {
            TDbfTable t;
            n.Setup(t);
            t.Open();
            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                TDbfDiskFault out;
                if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, "NAMES.DBF") && e.Offset != DbfChangeMarkAt)
                    out.What = TDbfDiskFault::Action::Stop;
                return out;
            });
            TDbfChange change;
            for (uint32_t r = 1; r <= rows; ++r)
                change.SetDeleted(t.File(), r, true);
            EXPECT_THROW(change.Commit(), EDbfStopped);
            SetDbfDiskHook({});
        }
        ASSERT_TRUE(JournalHoldsARecord(n.dir.Path()));
        ASSERT_EQ(n.OnDisk().size(), 210u);
        DiskFaults count;
        TDbfTable t;
        n.Setup(t);
        t.Open();
        EXPECT_EQ(n.OnDisk().size(), 210u - rows);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
        writes.push_back(count.Count());
    }
    EXPECT_EQ(writes[0], writes[1]);
}

// ---------------------------------------------------------------- records written by hand

// The names table's record count, header and record sizes and stamp.
struct Layout3 {
    uint32_t records = 0;
    size_t header = 0, size = 0;
    uint64_t stamp = 0;
    uint64_t OffsetOf(uint32_t recNo) const { return header + uint64_t(recNo) * size; }
};

Layout3 LayoutOf(const std::vector<uint8_t>& b)
{
    Layout3 l;
    l.records = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    l.header = size_t(b[8]) | size_t(b[9]) << 8;
    l.size = size_t(b[10]) | size_t(b[11]) << 8;
    for (int i = 7; i >= 0; --i)
        l.stamp = (l.stamp << 8) | b[16 + size_t(i)];
    return l;
}

struct Forged3 {
    const char* name;
    // The record, for the names table of layout l; applied: what the next
    // program shows then (else the table is left as it is).
    std::vector<uint8_t> (*record)(const Layout3& l, const std::vector<uint8_t>& file);
    Strings applied;
};

void PrintTo(const Forged3& f, std::ostream* os)
{
    *os << f.name;
}

std::vector<uint8_t> RowBytes(const Layout3& l, const std::vector<uint8_t>& file, uint32_t r, size_t from, size_t n)
{
    return {file.begin() + long(l.OffsetOf(r) + from), file.begin() + long(l.OffsetOf(r) + from + n)};
}

std::vector<uint8_t> Text(const std::string& s)
{
    return {s.begin(), s.end()};
}

const Forged3 kForged3[] = {
    // Records the table bears out, of the form a change of ours writes:
    // applied.
    {"ARunOfRowsMarkedDeleted",
     [](const Layout3& l, const std::vector<uint8_t>&) {
         return Record3({{"NAMES.DBF", l.records, l.stamp}}, {{0, l.OffsetOf(1), 3, {' '}, {'*'}}});
     },
     {"Adams", "Evans"}},
    {"ARowRenamed",
     [](const Layout3& l, const std::vector<uint8_t>& file) {
         return Record3({{"NAMES.DBF", l.records, l.stamp}},
                        {{0, l.OffsetOf(0) + 1, 1, RowBytes(l, file, 0, 1, 5), Text("Zorro")}});
     },
     {"Brown", "Clark", "Dixon", "Evans", "Zorro"}},
    // Records that write where no change of ours writes: cleared.
    {"TwoPatchesOverOneAnother",
     [](const Layout3& l, const std::vector<uint8_t>& file) {
         return Record3({{"NAMES.DBF", l.records, l.stamp}},
                        {{0, l.OffsetOf(0) + 1, 1, RowBytes(l, file, 0, 1, 5), Text("Zorro")},
                         {0, l.OffsetOf(0) + 3, 1, RowBytes(l, file, 0, 3, 3), Text("XYZ")}});
     },
     {}},
    {"ARunPastTheLastRow",
     [](const Layout3& l, const std::vector<uint8_t>&) {
         return Record3({{"NAMES.DBF", l.records, l.stamp}}, {{0, l.OffsetOf(3), 3, {' '}, {'*'}}});
     },
     {}},
    {"ARunOfNoRows",
     [](const Layout3& l, const std::vector<uint8_t>&) {
         return Record3({{"NAMES.DBF", l.records, l.stamp}}, {{0, l.OffsetOf(1), 0, {' '}, {'*'}}});
     },
     {}},
    {"MoreRowsAppendedThanCounted",
     [](const Layout3& l, const std::vector<uint8_t>&) {
         return Record3({{"NAMES.DBF", l.records, l.stamp, l.records + 1, 0}}, {{0, l.OffsetOf(1), 1, {' '}, {'*'}}});
     },
     {}},
    {"RowsAppendedThatAreNotThere",
     [](const Layout3& l, const std::vector<uint8_t>& file) {
         return Record3({{"NAMES.DBF", l.records + 2, l.stamp, 2, DbfAppendedCheck({file.data(), 2 * l.size})}},
                        {{0, l.OffsetOf(1), 1, {' '}, {'*'}}});
     },
     {}},
};

class DbfForgedRecordOfTheNewForm : public ::testing::TestWithParam<Forged3> {};

TEST_P(DbfForgedRecordOfTheNewForm, IsAppliedOnlyWhereAChangeOfOursWrites)
{
    Names n({"Adams", "Brown", "Clark", "Dixon", "Evans"});
    const std::string table = n.dir.File("NAMES.DBF");
    const std::vector<uint8_t> before = ReadBytes(table);
    WriteBytes(JournalOf(n.dir.Path()), GetParam().record(LayoutOf(before), before));
    TDbfTable t;
    n.Setup(t);
    t.Open();
    if (GetParam().applied.empty()) {
        EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown", "Clark", "Dixon", "Evans"}));
        EXPECT_EQ(ReadBytes(table), before);
    } else {
        EXPECT_EQ(Names::Shown(t), GetParam().applied);
    }
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    EXPECT_TRUE(t.File().Folder()->CutShort().empty());
}

INSTANTIATE_TEST_SUITE_P(Records, DbfForgedRecordOfTheNewForm, ::testing::ValuesIn(kForged3),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- rows in a record

// A change that only appends (the fifth name) whose count reached the disk
// and its row did not (a power cut, the two sharing one flush): the table
// counts five rows, its file holds four. The journal holds the change's
// record, which holds the row, or a record forged after it.
struct RowsInRecordCase {
    const char* name;
    void (*forge)(TDbfRedo& redo, uint64_t recordSize);
    bool applied;  // else the record is cleared and the table left as it is
};

void PrintTo(const RowsInRecordCase& h, std::ostream* os)
{
    *os << h.name;
}

const RowsInRecordCase kRowsInRecordCases[] = {
    {"AsTheChangeWroteThem", [](TDbfRedo&, uint64_t) {}, true},
    {"OtherBytesThanTheirCheck", [](TDbfRedo& r, uint64_t) { r.Tables[0].Rows[3] ^= 1; }, false},
    {"ARowWithoutItsDeletionFlag",
     [](TDbfRedo& r, uint64_t) {
         r.Tables[0].Rows[0] = 'X';
         r.Tables[0].AppendedCheck = DbfBytesCheck(r.Tables[0].Rows);
     },
     false},
    {"MoreBytesThanTheRowsAppended",
     [](TDbfRedo& r, uint64_t size) {
         std::vector<uint8_t>& rows = r.Tables[0].Rows;
         rows.insert(rows.end(), rows.begin(), rows.begin() + long(size));
         r.Tables[0].AppendedCheck = DbfBytesCheck(rows);
     },
     false},
    {"InRecordForATableItAppendsNothingTo",
     [](TDbfRedo& r, uint64_t) {
         r.Tables[0].Appended = 0;
         r.Tables[0].AppendedCheck = 0;
     },
     false},
};

// The record of the change that appended the fifth name of the table whose
// bytes are whole (l: its layout), as that change wrote it: its row in it.
TDbfRedo RecordOfTheFifthName(const std::vector<uint8_t>& whole, const Layout3& l)
{
    TDbfRedo redo;
    redo.Stamp = l.stamp;
    TDbfRedoTable t;
    t.Name = "NAMES.DBF";
    t.Records = 5;
    t.StampBefore = l.stamp + 1;
    // The first record as the header's mark names it: the mark is the
    // change's, and nothing of it is left to write but the row.
    t.First = uint32_t(whole[24]) | uint32_t(whole[25]) << 8 | uint32_t(whole[26]) << 16 | uint32_t(whole[27]) << 24;
    t.Appended = 1;
    t.Rows = RowBytes(l, whole, 4, 0, l.size);
    t.AppendedCheck = DbfBytesCheck(t.Rows);
    t.RowsInRecord = true;
    redo.Tables.push_back(t);
    return redo;
}

class DbfRowsInRecord : public ::testing::TestWithParam<RowsInRecordCase> {};

TEST_P(DbfRowsInRecord, WritesThemOnlyAsTheChangeWroteThem)
{
    Names n({"Adams", "Brown", "Clark", "Dixon", "Evans"});
    const std::string table = n.dir.File("NAMES.DBF");
    const std::vector<uint8_t> whole = ReadBytes(table);
    const Layout3 l = LayoutOf(whole);
    ASSERT_EQ(l.records, 5u);
    ASSERT_EQ(whole[14], 0) << "the last change's mark let go";
    std::vector<uint8_t> lost(whole.begin(), whole.begin() + long(l.OffsetOf(4)));
    lost.push_back(DbfEndOfFile);
    WriteBytes(table, lost);
    TDbfRedo redo = RecordOfTheFifthName(whole, l);
    GetParam().forge(redo, l.size);
    WriteBytes(JournalOf(n.dir.Path()), dbfjournal::Encode(redo));
    TDbfTable opened;
    n.Setup(opened);
    std::string refused;
    try {
        opened.Open();
    } catch (const EDbfError& e) {
        refused = e.what();
    }
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    if (GetParam().applied) {
        EXPECT_EQ(refused, "");
        EXPECT_EQ(ReadBytes(table), whole);
        EXPECT_EQ(Names::Shown(opened), (Strings{"Adams", "Brown", "Clark", "Dixon", "Evans"}));
        n.ExpectPythonReadsTheSame();
    } else {
        // Never written from a record that is not one of ours: the table
        // still counts the row it lacks, and says so.
        EXPECT_EQ(ReadBytes(table), lost);
        EXPECT_NE(refused.find("ends before its last record"), std::string::npos) << refused;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, DbfRowsInRecord, ::testing::ValuesIn(kRowsInRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same change, its count and the file's length on the disk but not the
// row's bytes (a power cut on a file system that keeps a file's new length
// and loses its data, ext4 with data=writeback): the file is as long as
// the table counts, and the row's bytes are compared with the record's. A
// row the disk never got (zeros, in whole or from a block on, or the end
// mark the file had there before it grew) is written again from the
// record; a row another program wrote whole in its place since (flagged
// deleted) is that program's, and kept.
struct InPlaceLoss {
    const char* name;
    void (*apply)(std::vector<uint8_t>& row);
    bool writtenAgain;
};

void PrintTo(const InPlaceLoss& c, std::ostream* os)
{
    *os << c.name;
}

const InPlaceLoss kInPlaceLosses[] = {
    {"RowZeroed", [](std::vector<uint8_t>& row) { std::fill(row.begin(), row.end(), uint8_t(0)); }, true},
    {"RowZeroedAfterItsName",
     [](std::vector<uint8_t>& row) { std::fill(row.begin() + 6, row.end(), uint8_t(0)); }, true},
    {"OldEndMarkThenZeros",
     [](std::vector<uint8_t>& row) {
         std::fill(row.begin(), row.end(), uint8_t(0));
         row[0] = DbfEndOfFile;
     },
     true},
    {"FlaggedDeletedByAnotherProgram", [](std::vector<uint8_t>& row) { row[0] = '*'; }, false},
    {"RenamedByAnotherProgram", [](std::vector<uint8_t>& row) { row[1] = 'Q'; }, false},
};

class DbfRowsInRecordLostInPlace : public ::testing::TestWithParam<InPlaceLoss> {};

TEST_P(DbfRowsInRecordLostInPlace, AreComparedByteForByte)
{
    const InPlaceLoss& c = GetParam();
    Names n({"Adams", "Brown", "Clark", "Dixon", "Evans"});
    const std::string table = n.dir.File("NAMES.DBF");
    const std::vector<uint8_t> whole = ReadBytes(table);
    const Layout3 l = LayoutOf(whole);
    ASSERT_EQ(l.records, 5u);
    std::vector<uint8_t> row = RowBytes(l, whole, 4, 0, l.size);
    c.apply(row);
    std::vector<uint8_t> found = whole;
    std::copy(row.begin(), row.end(), found.begin() + long(l.OffsetOf(4)));
    WriteBytes(table, found);
    WriteBytes(JournalOf(n.dir.Path()), dbfjournal::Encode(RecordOfTheFifthName(whole, l)));
    TDbfTable opened;
    n.Setup(opened);
    EXPECT_NO_THROW(opened.Open());
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    EXPECT_EQ(ReadBytes(table), c.writtenAgain ? whole : found);
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Losses, DbfRowsInRecordLostInPlace, ::testing::ValuesIn(kInPlaceLosses),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- each defence, and the state it decides

// Every table's file ends where its header says its records end, with the
// end mark after them: no rows past a count.
std::string RowsPastACount(const std::string& folder)
{
    std::string out;
    for (const char* table : {"NAMES.DBF", "MORE.DBF"}) {
        const std::vector<uint8_t> b = ReadBytes(folder + "/" + table);
        const Layout3 l = LayoutOf(b);
        if (b.size() != l.OffsetOf(l.records) + 1)
            out += std::string(table) + " holds " + std::to_string(b.size()) + " bytes, its records end at " +
                   std::to_string(l.OffsetOf(l.records)) + "; ";
    }
    return out;
}

// The change of Whole() made with the disk hook given, for its life.
std::optional<std::string> TheChangeWith(const std::string& folder, TDbfDiskHook hook)
{
    SetDbfDiskHook(std::move(hook));
    std::optional<std::string> refused;
    try {
        TheChange(folder);
    } catch (const EDbfError& e) {
        refused = e.what();
    }
    SetDbfDiskHook({});
    return refused;
}

// Where the note that names a change done lies: in the record's place,
// behind its cleared header (this build), or right after the record (an
// earlier build, whose journal a copy stopped in between may leave).
enum class NotePlace { InTheRecordsPlace, AfterTheRecord };

void PrintTo(NotePlace p, std::ostream* os)
{
    *os << (p == NotePlace::InTheRecordsPlace ? "InTheRecordsPlace" : "AfterTheRecord");
}

class DbfDoneNote : public ::testing::TestWithParam<NotePlace> {};

// A change whole on the disk whose marks' letting go and record's clearing
// a power cut lost, the note that names it done kept (it is flushed before
// the clearing); then another program recalls the row the change deleted,
// keeping the header's bytes 14 to 27. The note alone says that the record
// is done: the row stays as that program left it.
TEST_P(DbfDoneNote, KeepsAWholeChangeFromBeingMadeAgain)
{
    Names n(ManyNames("Row", 10));
    const std::string table = n.dir.File("NAMES.DBF");
    {
        // The journal made by a change before, so the one recorded writes
        // no new file.
        TDbfTable t;
        n.Setup(t);
        t.Open();
        t.First();
        t.Edit();
        t.SetInteger("N", 2);
        t.Post();
    }
    const FileBytes start = FilesOf(n.dir.Path());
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
    FileBytes state = start;
    int lost = 0;
    std::vector<uint8_t> record;
    for (const DiskRecording::Step& s : steps) {
        if (s.Op != TDbfDiskOp::Write)
            continue;
        const bool letGo = s.File == "NAMES.DBF" && s.Offset == DbfChangeMarkAt && s.Bytes == std::vector<uint8_t>{0};
        const bool cleared = s.File == DbfJournalFileName && s.Offset == 0 && s.Bytes == std::vector<uint8_t>(4, 0);
        const bool noteInItsPlace = s.File == DbfJournalFileName && s.Offset == dbfjournal::kClearedAt;
        if (s.File == DbfJournalFileName && s.Offset == 0 && !cleared)
            record = s.Bytes;
        if (letGo || cleared) {
            ++lost;
            continue;
        }
        // An earlier build wrote the note after the record, and cleared the
        // record's first word alone.
        if (noteInItsPlace && GetParam() == NotePlace::AfterTheRecord)
            continue;
        std::vector<uint8_t>& b = state[s.File];
        if (b.size() < s.Offset + s.Bytes.size())
            b.resize(size_t(s.Offset + s.Bytes.size()));
        std::copy(s.Bytes.begin(), s.Bytes.end(), b.begin() + long(s.Offset));
    }
    ASSERT_EQ(lost, 2);
    ASSERT_GT(record.size(), dbfjournal::kHeader + 8);
    if (GetParam() == NotePlace::AfterTheRecord) {
        uint64_t stamp = 0;
        for (int i = 7; i >= 0; --i)
            stamp = stamp << 8 | record[dbfjournal::kHeader + size_t(i)];
        const std::vector<uint8_t> note = dbfjournal::EncodeNote({{"NAMES.DBF", stamp}});
        std::vector<uint8_t>& journal = state[DbfJournalFileName];
        journal.resize(record.size());
        journal.insert(journal.end(), note.begin(), note.end());
        ASSERT_EQ(std::vector<uint8_t>(journal.begin(), journal.begin() + long(record.size())), record);
    }
    std::vector<uint8_t>& names = state["NAMES.DBF"];
    const Layout3 l = LayoutOf(names);
    ASSERT_EQ(names[l.OffsetOf(5)], '*');
    names[l.OffsetOf(5)] = ' ';  // recalled
    TempFolder f;
    for (const auto& [name, bytes] : state)
        WriteBytes(f.File(name), bytes);
    TDbfTable t;
    Names::SetupIn(t, f.Path());
    t.Open();
    EXPECT_EQ(Names::OnDiskIn(f.Path()), ManyNames("Row", 10));
    EXPECT_FALSE(JournalHoldsARecord(f.Path()));
    EXPECT_TRUE(t.File().Folder()->CutShort().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, DbfDoneNote, ::testing::Values(NotePlace::InTheRecordsPlace, NotePlace::AfterTheRecord),
                         [](const auto& info) {
                             return info.param == NotePlace::InTheRecordsPlace ? "InTheRecordsPlace"
                                                                               : "AfterTheRecord";
                         });

// The change stopped at its first write to a table's header after its
// record: its rows lie past both tables' counts, flushed, named by the
// record, which was on the disk before them. Another program then renames
// a row the change rewrites: the record no longer binds the tables
// (nothing of it was shown), and the program that drops it cuts the rows
// it named.
TEST(DbfDefences, RowsARecordNamesAreCutWhenItIsDropped)
{
    TwoTables db;
    bool recorded = false;
    const std::optional<std::string> said = TheChangeWith(db.folder, [&](const TDbfDiskEvent& e) {
        TDbfDiskFault out;
        if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, DbfJournalFileName))
            recorded = true;
        else if (recorded && e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, ".DBF") &&
                 e.Offset < DbfHeaderStartBytes)
            out.What = TDbfDiskFault::Action::Stop;
        return out;
    });
    ASSERT_TRUE(said.has_value());
    ASSERT_TRUE(JournalHoldsARecord(db.folder));
    ASSERT_NE(RowsPastACount(db.folder), "");
    std::vector<uint8_t> b = ReadBytes(db.folder + "/NAMES.DBF");
    const Layout3 l = LayoutOf(b);
    b[l.OffsetOf(2) + 1] = 'Q';
    WriteBytes(db.folder + "/NAMES.DBF", b);
    Tables expected = Before();
    expected.names[2][0] = 'Q';
    EXPECT_EQ(Opened(db.folder), expected);
    EXPECT_EQ(RowsPastACount(db.folder), "");
    db.n.ExpectPythonReadsTheSame();
}

// The journal's flush fails (EIO): the record, whole in the file where
// every program of the machine reads it, is taken back before the change
// is refused, and no program makes the change later.
TEST(DbfDefences, ARecordWhoseFlushFailedIsTakenBack)
{
    Names n(ManyNames("Row", 10));
    auto rename = [&] {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        TDbfTransaction lock(t.File().Folder());
        TDbfChange change;
        for (uint32_t r : {2u, 7u}) {
            TDbfRecord row(t.File().Structure(), t.File().Record(r));
            row.SetString("NAME", "Changed");
            change.Put(t.File(), r, row.Bytes());
        }
        change.Commit();
    };
    bool failed = false;
    SetDbfDiskHook([&](const TDbfDiskEvent& e) {
        TDbfDiskFault out;
        if (e.Op == TDbfDiskOp::Flush && EndsWithNoCase(e.Path, DbfJournalFileName) && !failed) {
            failed = true;
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = EIO;
        }
        return out;
    });
    try {
        rename();
        ADD_FAILURE() << "the change was not refused";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("were not changed"), std::string::npos) << e.what();
    }
    SetDbfDiskHook({});
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    EXPECT_EQ(RunInOtherProcess([&] {
                  TDbfTable t;
                  n.Setup(t);
                  t.Open();
              }),
              0);
    EXPECT_EQ(n.OnDisk(), ManyNames("Row", 10));
}

// Between the record's flush and the first write it guards, another
// program that knows no lock of ours appends a name to MORE where its
// header says the records end (over the change's rows there), and counts
// it: the change looks at the tables again after its record, and refuses.
TEST(DbfDefences, TheTablesAreLookedAtAgainAfterTheRecord)
{
    TwoTables db;
    bool appended = false;
    const std::optional<std::string> said = TheChangeWith(db.folder, [&](const TDbfDiskEvent& e) {
        if (e.Op == TDbfDiskOp::Flush && EndsWithNoCase(e.Path, DbfJournalFileName) && !appended) {
            appended = true;
            AppendedByAnotherProgram(db.folder, {"Zeta"});
        }
        return TDbfDiskFault{};
    });
    ASSERT_TRUE(appended);
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("nothing was saved"), std::string::npos) << *said;
    Tables expected = Before();
    expected.more.push_back("Zeta");
    EXPECT_EQ(Opened(db.folder), expected);
    db.n.ExpectPythonReadsTheSame();
}

// Between the flush of the rows it appends (after its record) and the look
// after them, another copy of the program whose lock does not meet this
// one's opens the folder, finds the record and finishes the change: the
// change is made, and said to be (never "nothing was saved"), and that
// copy's note is not written over.
TEST(DbfDefences, AChangeAnotherCopyFinishedIsSaidToBeMade)
{
    TwoTables db;
    bool opened = false;
    int tableFlushes = 0;
    const std::optional<std::string> said = TheChangeWith(db.folder, [&](const TDbfDiskEvent& e) {
        if (e.Op == TDbfDiskOp::Flush && EndsWithNoCase(e.Path, "MORE.DBF") && ++tableFlushes == 1 && !opened) {
            opened = true;
            EXPECT_EQ(RunInOtherProcess([&] {
                          SetLocksApart(true);
                          TDbfTable names;
                          Names::SetupIn(names, db.folder);
                          names.Open();
                      }),
                      0);
        }
        return TDbfDiskFault{};
    });
    ASSERT_TRUE(opened);
    EXPECT_FALSE(said.has_value()) << *said;
    EXPECT_EQ(Opened(db.folder), Whole());
    EXPECT_EQ(RowsPastACount(db.folder), "");
    db.n.ExpectPythonReadsTheSame();
}

// The change whole on the disk (its last table flushed), another copy
// whose lock does not meet this one's opens the folder, lets the change's
// marks go and clears its record, then makes a change of its own and is
// stopped after its record. This copy then writes neither its note over
// that copy's record nor lets its marks go: the next copy finishes or drops
// that change by its record.
TEST(DbfDefences, AChangeAnotherCopyFinishedLeavesThatCopysLaterRecord)
{
    TwoTables db;
    bool other = false;
    int tableFlushes = 0;
    const std::optional<std::string> said = TheChangeWith(db.folder, [&](const TDbfDiskEvent& e) {
        // The rows' two flushes, then the change's two: the last is the end
        // of FlushTables.
        if (e.Op == TDbfDiskOp::Flush && EndsWithNoCase(e.Path, ".DBF") && ++tableFlushes == 4 && !other) {
            other = true;
            EXPECT_EQ(RunInOtherProcess([&] {
                          SetLocksApart(true);
                          TDbfTable names;
                          Names::SetupIn(names, db.folder);
                          names.Open();
                          bool recorded = false;
                          SetDbfDiskHook([&](const TDbfDiskEvent& w) {
                              TDbfDiskFault out;
                              if (w.Op == TDbfDiskOp::Write && EndsWithNoCase(w.Path, DbfJournalFileName))
                                  recorded = true;
                              else if (recorded && w.Op == TDbfDiskOp::Write && EndsWithNoCase(w.Path, ".DBF"))
                                  out.What = TDbfDiskFault::Action::Stop;
                              return out;
                          });
                          try {
                              names.GoToRecord(4);
                              names.Edit();
                              names.SetString("NAME", "Theirs");
                              names.Post();
                          } catch (const EDbfStopped&) {
                          }
                          SetDbfDiskHook({});
                      }),
                      0);
        }
        return TDbfDiskFault{};
    });
    ASSERT_TRUE(other);
    EXPECT_FALSE(said.has_value()) << *said;
    EXPECT_TRUE(JournalHoldsARecord(db.folder)) << "the other copy's record was written over";
    Tables expected = Whole();
    expected.names[3] = "Theirs";
    EXPECT_EQ(Opened(db.folder), expected);
    db.n.ExpectPythonReadsTheSame();
}

// Right before the count of the second table the change appends to is
// written (the first one's written), another program that dropped the
// change's record cuts that table's rows away: the count is not written
// over rows the file no longer holds, and every reader reads the table.
TEST(DbfDefences, TheSecondTablesCountIsNotWrittenOverRowsGone)
{
    TwoTables db;
    bool firstCounted = false, cut = false;
    SetDbfLookHook([&](const std::string& path) {
        if (firstCounted && !cut && EndsWithNoCase(path, "MORE.DBF")) {
            cut = true;
            std::vector<uint8_t> b = ReadBytes(db.folder + "/MORE.DBF");
            const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8;
            const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
            b.resize(header + count * size);
            b.push_back(DbfEndOfFile);
            WriteBytes(db.folder + "/MORE.DBF", b);
        }
    });
    const std::optional<std::string> said = TheChangeWith(db.folder, [&](const TDbfDiskEvent& e) {
        if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, "NAMES.DBF") && e.Offset == 1)
            firstCounted = true;
        return TDbfDiskFault{};
    });
    SetDbfLookHook({});
    ASSERT_TRUE(cut);
    ASSERT_TRUE(said.has_value());
    const std::vector<uint8_t> b = ReadBytes(db.folder + "/MORE.DBF");
    const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8;
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    EXPECT_LE(header + count * size, b.size()) << "MORE.DBF counts rows its file does not hold";
    TDbfTable more;
    SetupMore(more, db.folder);
    EXPECT_NO_THROW(more.Open());
}

// After the record and the rows, the table the change writes first (its
// count) is looked at last: another program that writes its header while
// the change looks at the other table is seen, and the change is refused
// rather than written over it.
TEST(DbfDefences, TheTableWrittenFirstIsLookedAtLast)
{
    TwoTables db;
    int moreLooks = 0;
    bool written = false;
    SetDbfLookHook([&](const std::string& path) {
        // MORE.DBF's looks: before the record, before its rows, and the one
        // after them (with NAMES.DBF's).
        if (EndsWithNoCase(path, "MORE.DBF") && ++moreLooks == 3) {
            written = true;
            // Another program's change to NAMES.DBF, its stamp in the header.
            std::vector<uint8_t> b = ReadBytes(db.folder + "/NAMES.DBF");
            for (size_t i = 16; i < 24; ++i)
                b[i] = uint8_t(0xA0 + i);
            const int fd = ::open((db.folder + "/NAMES.DBF").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, b.data() + 16, 8, 16), 8);
            ::close(fd);
        }
    });
    const std::optional<std::string> said = TheChangeWith(db.folder, {});
    SetDbfLookHook({});
    ASSERT_TRUE(written);
    ASSERT_TRUE(said.has_value()) << "written over another program's change";
    EXPECT_NE(said->find("nothing was saved"), std::string::npos) << *said;
    const std::vector<uint8_t> b = ReadBytes(db.folder + "/NAMES.DBF");
    EXPECT_EQ(b[16], 0xA0 + 16) << "the other program's stamp was written over";
}

// A change that appends 40 names, refused when the disk fills part way
// through their write, whose take-back of the rows it wrote the disk refuses
// too (the cut, and where flagsFail the flags that hide them where the cut
// fails): the refusal never says that nothing was saved while rows of the
// change lie in the file past the count, names the table and says that
// they keep rows from being added to it until a pack removes them. The
// table counts its 10 names as before, for every reader.
class DbfTakeBackTheDiskRefuses : public ::testing::TestWithParam<bool> {};

TEST_P(DbfTakeBackTheDiskRefuses, IsToldNotAsNothingSaved)
{
    const bool flagsFail = GetParam();
    Names n(ManyNames("Row", 10));
    const std::string table = n.dir.File("NAMES.DBF");
    const std::vector<uint8_t> start = ReadBytes(table);
    const uint64_t rowsAt = start.size() - 1;
    testsupport::TakeBackRefused disk{table, rowsAt, flagsFail};
    SetDbfDiskHook([&disk](const TDbfDiskEvent& e) { return disk(e); });
    std::optional<std::string> refused;
    try {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        TDbfTransaction lock(t.File().Folder());
        std::vector<TDbfRecord> rows;
        for (const std::string& name : ManyNames("New", 40)) {
            rows.push_back(t.NewRecord());
            rows.back().SetString("NAME", name);
        }
        TDbfChange change;
        change.Append(t.File(), rows);
        change.Commit();
    } catch (const EDbfError& e) {
        refused = e.what();
    }
    SetDbfDiskHook({});
    ASSERT_TRUE(disk.Full && disk.CutTried);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->find("othing was saved"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("The rows this change had written after the last row of " + table +
                            " could not be taken away again"),
              std::string::npos)
        << *refused;
    EXPECT_NE(refused->find("no change that adds rows to " + table + " can be made until Pack removes them"),
              std::string::npos)
        << *refused;
    const std::vector<uint8_t> now = ReadBytes(table);
    EXPECT_GT(now.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.begin() + long(rowsAt), now.begin()));
    EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
    EXPECT_EQ(n.OnDisk(), ManyNames("Row", 10));
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Faults, DbfTakeBackTheDiskRefuses, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "CutAndFlagsFail" : "CutFails"); });

} // namespace
} // namespace kelro
