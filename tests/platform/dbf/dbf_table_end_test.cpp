// Where a table's records end, against the writers a shared folder has:
// another program that writes its rows past the count first and counts them
// last (as GDAL's ogr2ogr -append does) while this one opens and changes
// the folder, which leaves its rows where they are; an append whose count
// write stops part way (a network client failing it with EIO) or whose
// flush fails, which puts back the count that was there, also where the
// count carries (255 -> 256); and a writer whose rows past the count were
// taken away before it counts them, which refuses. Each read back by
// reopening, by python3-dbf and by python3-dbfread (which reads to the end
// mark, whatever the count says).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_rows_still.h"
#include "platform/dbf/dbf_table.h"
#include "platform/dbf/dbf_table_end.h"
#include "support/dbf_python.h"
#include "support/other_process.h"
#include "support/test_clock.h"

namespace kelro {
namespace {

using namespace dbftest;
using namespace testsupport;

struct Layout {
    uint32_t count;
    size_t header, size;
};

Layout LayoutOf(const std::vector<uint8_t>& b)
{
    return {uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24,
            size_t(b[8]) | size_t(b[9]) << 8, size_t(b[10]) | size_t(b[11]) << 8};
}

// A row of the names table as another program writes it.
std::vector<uint8_t> NameRow(const std::string& name, size_t size)
{
    std::vector<uint8_t> row(size, ' ');
    std::copy(name.begin(), name.end(), row.begin() + 1);
    row[size - 1] = '1';
    return row;
}

// Another dBASE program appending names: first its rows where the header
// says the records end (the end mark after them), then, later, its count.
struct RowsFirstCountLast {
    std::string file;
    Strings names;
    void WriteRows() const
    {
        std::vector<uint8_t> b = ReadBytes(file);
        const Layout l = LayoutOf(b);
        b.resize(l.header + l.count * l.size);
        for (const std::string& n : names) {
            const std::vector<uint8_t> row = NameRow(n, l.size);
            b.insert(b.end(), row.begin(), row.end());
        }
        b.push_back(DbfEndOfFile);
        WriteBytes(file, b);
    }
    void WriteCount() const
    {
        std::vector<uint8_t> b = ReadBytes(file);
        const uint32_t count = LayoutOf(b).count + uint32_t(names.size());
        for (int i = 0; i < 4; ++i)
            b[4 + size_t(i)] = uint8_t(count >> (8 * i));
        WriteBytes(file, b);
    }
};

// The names python3-dbfread reads (to the end mark), in file order.
Strings NamesAsDbfreadReadsThem(const std::string& file)
{
    std::string error;
    const auto tables = RowsAsDbfreadReadsThem({file}, error);
    EXPECT_TRUE(error.empty()) << error;
    Strings out;
    if (!tables.empty())
        for (const std::string& row : tables.front())
            out.push_back(row.substr(0, row.find('|')));
    return out;
}

// What this program does while the other program's rows lie past the count.
struct Meanwhile {
    const char* name;
    void (*run)(const std::string& folder);
};

void PrintTo(const Meanwhile& m, std::ostream* os)
{
    *os << m.name;
}

const Meanwhile kMeanwhile[] = {
    {"OpensTheTable",
     [](const std::string& folder) {
         TDbfTable t;
         Names::SetupIn(t, folder);
         t.Open();
     }},
    // Takes the folder's lock for a change, which finishes or drops any
    // record of ours first.
    {"ChangesARow",
     [](const std::string& folder) {
         TDbfTable t;
         Names::SetupIn(t, folder);
         t.Open();
         t.First();
         t.Edit();
         t.SetInteger("N", 7);
         t.Post();
     }},
};

struct RowsWritten {
    const char* name;
    int rows;
};

void PrintTo(const RowsWritten& r, std::ostream* os)
{
    *os << r.name;
}

class DbfRowsAnotherProgramCountsLast : public ::testing::TestWithParam<std::tuple<Meanwhile, RowsWritten>> {};

// The other program's rows are all there once it counts them, as this
// program, python3-dbf and python3-dbfread read the table.
TEST_P(DbfRowsAnotherProgramCountsLast, AreLeftWhereTheyAre)
{
    const auto& [meanwhile, written] = GetParam();
    Names n(ManyNames("Row", 31));
    RowsFirstCountLast other{n.dir.File("NAMES.DBF"), ManyNames("Gis", written.rows)};
    other.WriteRows();
    EXPECT_EQ(RunInOtherProcess([&] { meanwhile.run(n.dir.Path()); }), 0) << meanwhile.name;
    other.WriteCount();
    Strings expected = ManyNames("Row", 31);
    expected.insert(expected.end(), other.names.begin(), other.names.end());
    EXPECT_EQ(n.OnDisk(), expected);
    EXPECT_EQ(NamesAsDbfreadReadsThem(n.dir.File("NAMES.DBF")), expected);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    EXPECT_EQ(t.RecordCount(), expected.size());
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfRowsAnotherProgramCountsLast,
                         ::testing::Combine(::testing::ValuesIn(kMeanwhile),
                                            ::testing::Values(RowsWritten{"OneRow", 1}, RowsWritten{"ManyRows", 60})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------- a count write that fails

// The header's date and count, bytes 1 to 7, as one write.
bool IsCountWrite(const TDbfDiskEvent& e)
{
    return e.Op == TDbfDiskOp::Write && e.Offset == 1 && e.Size == 7;
}

struct CountFault {
    const char* name;
    int keep;  // bytes of the count write kept before it fails; -1: the write whole, its flush fails
};

void PrintTo(const CountFault& f, std::ostream* os)
{
    *os << f.name;
}

class DbfAppendCountFails : public ::testing::TestWithParam<CountFault> {};

// 255 rows, one more appended: the count goes from FF 00 00 00 to 00 01 00
// 00, so a write of the date and count that keeps 4 bytes leaves a count
// of 0 and one that keeps 5 a count of 256 (bytes 1-3 the date, 4-7 the
// count, low byte first). Whatever it kept, the append is refused and the
// table holds its 255 rows, and nothing past them, for every reader.
TEST_P(DbfAppendCountFails, LeavesTheTableAsItWas)
{
    Names n(ManyNames("Row", 255));
    const std::vector<uint8_t> before = ReadBytes(n.dir.File("NAMES.DBF"));
    ASSERT_EQ(LayoutOf(before).count, 255u);
    TDbfTable t;
    n.Setup(t);
    t.Open();
    bool struck = false, written = false;
    SetDbfDiskHook([&](const TDbfDiskEvent& e) {
        TDbfDiskFault out;
        if (IsCountWrite(e)) {
            written = true;
            if (GetParam().keep >= 0) {
                struck = true;
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = EIO;
                out.Keep = size_t(GetParam().keep);
            }
        } else if (written && !struck && e.Op == TDbfDiskOp::Flush) {
            struck = true;
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = ENOSPC;
        }
        return out;
    });
    EXPECT_THROW(Names::Add(t, "Refused"), EDbfError);
    SetDbfDiskHook({});
    ASSERT_TRUE(struck);
    t.Close();
    // The header's bytes as they were but the date, and the row taken back.
    std::vector<uint8_t> after = ReadBytes(n.dir.File("NAMES.DBF"));
    EXPECT_EQ(LayoutOf(after).count, 255u);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back(), DbfEndOfFile);
    EXPECT_EQ(n.OnDisk(), ManyNames("Row", 255));
    EXPECT_EQ(NamesAsDbfreadReadsThem(n.dir.File("NAMES.DBF")), ManyNames("Row", 255));
    n.ExpectPythonReadsTheSame();
    TDbfTable again;
    n.Setup(again);
    again.Open();
    EXPECT_EQ(again.RecordCount(), 255u);
    Names::Add(again, "Typed again");
    EXPECT_EQ(again.RecordCount(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Kept, DbfAppendCountFails,
                         ::testing::Values(CountFault{"NothingKept", 0}, CountFault{"DateKept", 3},
                                           CountFault{"LowByteKept", 4}, CountFault{"TwoBytesKept", 5},
                                           CountFault{"SixBytesKept", 6}, CountFault{"WholeButItsFlushFails", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- rows gone before they are counted

// Between the rows and the count (at the look that guards the count's
// write) another copy (through a mount whose locks do not meet) took them
// away, as dropping a record that names them does: the writer refuses, and
// never counts rows the file no longer holds.
TEST(DbfRowsGoneBeforeTheCount, AreNeverCounted)
{
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a change's rows" : "an append's rows");
        Names n(ManyNames("Row", 31));
        const std::string file = n.dir.File("NAMES.DBF");
        const uint64_t end = ReadBytes(file).size() - 1;
        TDbfTable t;
        n.Setup(t);
        t.Open();
        static bool rowsWritten, cut;
        static std::string cutFile;
        static uint64_t cutAt;
        rowsWritten = cut = false;
        cutFile = file;
        cutAt = end;
        SetDbfDiskHook([](const TDbfDiskEvent& e) {
            rowsWritten = rowsWritten || (e.Op == TDbfDiskOp::Write && e.Offset == cutAt && !e.Appends &&
                                          e.Path.size() >= 9 && e.Path.substr(e.Path.size() - 9) == "NAMES.DBF");
            return TDbfDiskFault{};
        });
        SetDbfLookHook([](const std::string&) {
            if (!rowsWritten || cut)
                return;
            cut = true;
            const int fd = ::open(cutFile.c_str(), O_WRONLY);
            const uint8_t mark = DbfEndOfFile;
            if (fd < 0 || ::ftruncate(fd, off_t(cutAt + 1)) != 0 || ::pwrite(fd, &mark, 1, off_t(cutAt)) != 1)
                ADD_FAILURE() << "cannot cut the rows";
            ::close(fd);
        });
        std::optional<std::string> refused;
        try {
            if (change) {
                TDbfTransaction lock(t.File().Folder());
                TDbfRecord row = t.NewRecord();
                row.SetString("NAME", "Counted never");
                TDbfChange c;
                c.Append(t.File(), std::span<const TDbfRecord>(&row, 1));
                c.Commit();
            } else {
                Names::Add(t, "Counted never");
            }
        } catch (const EDbfError& e) {
            refused = e.what();
        }
        SetDbfDiskHook({});
        SetDbfLookHook({});
        ASSERT_TRUE(cut);
        ASSERT_TRUE(refused.has_value());
        EXPECT_NE(refused->find("nothing was saved"), std::string::npos) << *refused;
        EXPECT_EQ(LayoutOf(ReadBytes(file)).count, 31u);
        EXPECT_FALSE(JournalHoldsARecord(n.dir.Path()));
        t.Close();
        EXPECT_EQ(n.OnDisk(), ManyNames("Row", 31));
        n.ExpectPythonReadsTheSame();
    }
}

// ---------------------------------------------------------------- what is cut past a count

// What lies after the last counted row of a table of 3 names when rows of 2
// are named past it, and whether DbfCutNamedRows cuts it: only rows the
// name bears out, whole or (named before they were written) begun from
// their first byte, with nothing after them but the end mark, where the
// header still ends its records where they begin.
struct PastCase {
    const char* name;
    // The bytes past the count, from the named rows' bytes (2 rows).
    std::vector<uint8_t> (*past)(const std::vector<uint8_t>& named, size_t rowSize);
    bool byBytes;             // named by their bytes (the writer's own), else by a record's check
    bool namedBeforeWritten;  // the record was on the disk before them
    bool countMoved;          // the header counts another row since
    bool cut;
    // What DbfTakeBackOwnRows (the writer's own rows, named by their bytes)
    // leaves: cut; where they cannot be, each row still as written flagged
    // deleted (both, or the second alone); or the bytes as they were.
    enum class Back { Cut, FlaggedBoth, FlaggedSecond, Left } back;
};

void PrintTo(const PastCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<uint8_t> WithEnd(std::vector<uint8_t> b)
{
    b.push_back(DbfEndOfFile);
    return b;
}

const PastCase kPastCases[] = {
    {"WholeByCheck", [](const auto& r, size_t) { return WithEnd(r); }, false, false, false, true, PastCase::Back::Cut},
    {"WholeByBytes", [](const auto& r, size_t) { return WithEnd(r); }, true, false, false, true, PastCase::Back::Cut},
    {"WholeWithoutTheEndMark", [](const auto& r, size_t) { return r; }, false, false, false, true,
     PastCase::Back::Cut},
    {"AnotherByteWhereTheEndMarkGoes",
     [](const auto& r, size_t) {
         std::vector<uint8_t> b = r;
         b.push_back('x');
         return b;
     },
     false, false, false, false, PastCase::Back::FlaggedBoth},
    {"ARowAfterThem",
     [](const auto& r, size_t size) {
         std::vector<uint8_t> b = r;
         const std::vector<uint8_t> more = NameRow("Theirs", size);
         b.insert(b.end(), more.begin(), more.end());
         return WithEnd(b);
     },
     false, false, false, false, PastCase::Back::FlaggedBoth},
    {"OneByteChanged",
     [](const auto& r, size_t) {
         std::vector<uint8_t> b = r;
         b[3] ^= 0x20;
         return WithEnd(b);
     },
     false, false, false, false, PastCase::Back::FlaggedSecond},
    {"BegunNamedBeforeWritten",
     [](const auto& r, size_t size) { return std::vector<uint8_t>(r.begin(), r.begin() + long(size + 5)); }, false,
     true, false, true, PastCase::Back::Cut},
    {"BegunByBytes", [](const auto& r, size_t size) { return std::vector<uint8_t>(r.begin(), r.begin() + long(size)); },
     true, false, false, true, PastCase::Back::Cut},
    {"BegunNamedAfterWritten",
     [](const auto& r, size_t size) { return std::vector<uint8_t>(r.begin(), r.begin() + long(size + 5)); }, false,
     false, false, false, PastCase::Back::Cut},
    {"OthersBytesBegunByBytes",
     [](const auto&, size_t size) { return NameRow("Theirs", size); }, true, false, false, false, PastCase::Back::Left},
    {"CountedSince", [](const auto& r, size_t) { return WithEnd(r); }, false, true, true, false,
     PastCase::Back::FlaggedBoth},
};

// A table of 3 names with the case's bytes past its count: the rows of 2
// named past it (named, with its end mark), where they begin (end) and the
// file's bytes as written (bytes).
class DbfRowsNamedPastTheCount : public ::testing::TestWithParam<PastCase> {
protected:
    void SetUp() override
    {
        const PastCase& c = GetParam();
        bytes = ReadBytes(file);
        layout = LayoutOf(bytes);
        end = layout.header + layout.count * layout.size;
        std::vector<uint8_t> rows = NameRow("Ours1", layout.size);
        const std::vector<uint8_t> second = NameRow("Ours2", layout.size);
        rows.insert(rows.end(), second.begin(), second.end());
        bytes.resize(end);
        const std::vector<uint8_t> past = c.past(rows, layout.size);
        bytes.insert(bytes.end(), past.begin(), past.end());
        if (c.countMoved)
            bytes[4] = uint8_t(layout.count + 1);
        WriteBytes(file, bytes);
        named = WithEnd(rows);
    }
    // The rows named, as the case names them.
    TDbfNamedRows Rows(bool byBytes) const
    {
        return {end,
                named.size() - 1,
                byBytes ? std::span<const uint8_t>(named) : std::span<const uint8_t>(),
                byBytes ? 0 : DbfBytesCheck({named.data(), named.size() - 1}),
                false,
                GetParam().namedBeforeWritten};
    }
    template <class F> bool OnFile(F&& f) const
    {
        const int fd = ::open(file.c_str(), O_RDWR);
        EXPECT_GE(fd, 0);
        const bool done = f(fd);
        ::close(fd);
        return done;
    }

    Names n{ManyNames("Row", 3)};
    const std::string file = n.dir.File("NAMES.DBF");
    std::vector<uint8_t> bytes, named;
    Layout layout{};
    size_t end = 0;
};

TEST_P(DbfRowsNamedPastTheCount, AreCutOnlyAsTheirNameBearsThemOut)
{
    const PastCase& c = GetParam();
    const bool cut = OnFile([&](int fd) { return DbfCutNamedRows(fd, file, Rows(c.byBytes), false); });
    EXPECT_EQ(cut, c.cut);
    const std::vector<uint8_t> after = ReadBytes(file);
    if (c.cut) {
        EXPECT_EQ(after.size(), end + 1);
        EXPECT_EQ(after.back(), DbfEndOfFile);
    } else {
        EXPECT_EQ(after, bytes) << "bytes past the count that were not named were changed";
    }
}

// The writer's own rows, refused: where they cannot be cut (another
// program's rows, or a byte of one, after them; one of them written over;
// or counted since), each still as written is flagged deleted and nothing
// else is touched, so no reader shows them whoever counts them.
TEST_P(DbfRowsNamedPastTheCount, OwnRowsThatCannotBeCutAreFlaggedDeleted)
{
    const PastCase& c = GetParam();
    const bool taken = OnFile([&](int fd) { return DbfTakeBackOwnRows(fd, file, Rows(true), false); });
    EXPECT_EQ(taken, c.back != PastCase::Back::Left);
    std::vector<uint8_t> expected = bytes;
    switch (c.back) {
    case PastCase::Back::Cut:
        expected.resize(end);
        expected.push_back(DbfEndOfFile);
        break;
    case PastCase::Back::FlaggedBoth:
        expected[end] = '*';
        [[fallthrough]];
    case PastCase::Back::FlaggedSecond:
        expected[end + layout.size] = '*';
        break;
    case PastCase::Back::Left:
        break;
    }
    EXPECT_EQ(ReadBytes(file), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DbfRowsNamedPastTheCount, ::testing::ValuesIn(kPastCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a pack of rows no program counted

// Rows of 2 names another program wrote after the count and never counted,
// first found by a pack (which leaves them: they may be growing); what
// stands beside the table until the pack chosen next; and what that pack
// does: it removes them only where they have stayed as they are for a
// minute and no other program is seen with the table open, and keeps them,
// whole, in a table of their own beside it.
struct StillPack {
    const char* name;
    std::chrono::seconds apart;
    enum class Beside { Nothing, ProgramWithItOpen, ProgramWithALock } beside;
    const char* refusal;  // empty: the pack removes them
};

void PrintTo(const StillPack& c, std::ostream* os)
{
    *os << c.name;
}

const StillPack kStillPacks[] = {
    {"StillForAMinute", std::chrono::seconds(60), StillPack::Beside::Nothing, ""},
    {"StillForLessThanAMinute", std::chrono::seconds(59), StillPack::Beside::Nothing,
     "they have not stayed as they are for a minute yet. It was not packed; nothing was changed."},
    {"StillForAMinuteBesideAProgramWithTheTableOpen", std::chrono::seconds(60),
     StillPack::Beside::ProgramWithItOpen, " open and may still be adding rows to it"},
    {"StillForAMinuteBesideAProgramWithALockOnIt", std::chrono::seconds(60), StillPack::Beside::ProgramWithALock,
     " and may still be adding rows to it"},
};

class DbfPackOfRowsNoProgramCounted : public ::testing::TestWithParam<StillPack> {};

TEST_P(DbfPackOfRowsNoProgramCounted, RemovesThemOnlyStillForAMinuteAndNoProgramWithTheTable)
{
    const StillPack& c = GetParam();
    TestClock clock;
    CountingWait wait(std::chrono::milliseconds(100));
    Names n(ManyNames("Row", 31));
    const std::string file = n.dir.File("NAMES.DBF");
    RowsFirstCountLast other{file, {"Gis100", "Gis101"}};
    other.WriteRows();
    const std::vector<uint8_t> written = ReadBytes(file);
    const size_t end = LayoutOf(written).header + 31 * LayoutOf(written).size;
    std::unique_ptr<ProgramWithFileOpen> beside;
    if (c.beside != StillPack::Beside::Nothing)
        beside = std::make_unique<ProgramWithFileOpen>(file, c.beside == StillPack::Beside::ProgramWithALock);
    // The user asks for each pack.
    auto pack = [&]() -> std::optional<std::string> {
        TDbfTable t;
        n.Setup(t);
        t.Exclusive = true;
        t.Open();
        std::string keptIn;
        try {
            EXPECT_EQ(t.Pack({}, true, &keptIn), 2u);
            EXPECT_EQ(keptIn, "NAMES-uncounted.dbf");
        } catch (const EDbfRowsUncounted& e) {
            return e.what();
        }
        return std::nullopt;
    };
    ASSERT_TRUE(pack()) << "rows found just now were removed";
    clock.Pass(c.apart);
    std::optional<std::string> refused = pack();
    if (beside) {
        // However often the user asks, while the other program is there.
        ASSERT_TRUE(refused);
        clock.Pass(std::chrono::seconds(60));
        refused = pack();
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find("test_platform (process " + std::to_string(beside->Pid()) + ")" +
                                (c.beside == StillPack::Beside::ProgramWithALock ? " holds a lock on " : " has ") +
                                file + c.refusal),
                  std::string::npos)
            << *refused;
    }
    if (*c.refusal) {
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find(c.refusal), std::string::npos) << *refused;
        EXPECT_NE(refused->find("the file holds 2 rows after the 31 its header counts"), std::string::npos) << *refused;
        EXPECT_EQ(ReadBytes(file), written);
        EXPECT_FALSE(std::filesystem::exists(n.dir.File("NAMES-uncounted.dbf")));
        if (!beside)
            return;
        // Ended, or closed the table: its rows have stayed as they are.
        beside->End();
        refused = pack();
    }
    ASSERT_FALSE(refused) << *refused;
    // The table without them, and the rows whole beside it.
    const std::vector<uint8_t> packed = ReadBytes(file);
    EXPECT_EQ(packed.size(), end + 1);
    EXPECT_EQ(packed.back(), DbfEndOfFile);
    EXPECT_EQ(n.OnDisk(), ManyNames("Row", 31));
    n.ExpectPythonReadsTheSame();
    const std::string aside = n.dir.File("NAMES-uncounted.dbf");
    const std::vector<uint8_t> kept = ReadBytes(aside);
    ASSERT_GE(kept.size(), 32u) << "no table of the rows beside it";
    EXPECT_TRUE(DifferencesFromPython({aside}).empty());
    const Layout k = LayoutOf(kept);
    ASSERT_EQ(k.count, 2u);
    EXPECT_TRUE(std::equal(written.begin() + long(end), written.end(), kept.begin() + long(k.header)));
    EXPECT_EQ(kept.size(), k.header + written.size() - end);
}

INSTANTIATE_TEST_SUITE_P(Cases, DbfPackOfRowsNoProgramCounted, ::testing::ValuesIn(kStillPacks),
                         [](const auto& info) { return std::string(info.param.name); });

// The two looks for another program with the table, apart: by a lock it
// holds (seen whoever it runs as), and by a descriptor it has open; none
// where only a file of the same name elsewhere is open.
TEST(DbfTableUsedElsewhere, IsSeenByItsLockOrItsDescriptor)
{
    Names n(ManyNames("Row", 3));
    const std::string file = n.dir.File("NAMES.DBF");
    TempFolder elsewhere;
    std::filesystem::copy_file(file, elsewhere.File("NAMES.DBF"));
    // The table opened here once the other program runs: it does not share
    // this process's descriptor.
    auto look = [&](auto how) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const std::optional<TDbfFileUser> user = how(fd);
        ::close(fd);
        return user;
    };
    const auto used = [](int fd) { return DbfFileUsedElsewhere(fd, "NAMES.DBF"); };
    EXPECT_FALSE(look(used)) << "this process itself";
    {
        ProgramWithFileOpen other(elsewhere.File("NAMES.DBF"), true);
        EXPECT_FALSE(look(used)) << "another file of that name";
    }
    {
        ProgramWithFileOpen other(file, false);
        EXPECT_FALSE(look([](int fd) { return DbfFileLockedElsewhere(fd); }));
        const std::optional<TDbfFileUser> open = look([](int fd) { return DbfFileOpenElsewhere(fd, "NAMES.DBF"); });
        ASSERT_TRUE(open);
        EXPECT_EQ(open->Pid, other.Pid());
        EXPECT_EQ(open->Command, "test_platform");
        EXPECT_FALSE(open->Locks);
    }
    {
        ProgramWithFileOpen other(file, true);
        const std::optional<TDbfFileUser> locked = look([](int fd) { return DbfFileLockedElsewhere(fd); });
        ASSERT_TRUE(locked);
        EXPECT_EQ(locked->Pid, other.Pid());
        EXPECT_TRUE(locked->Locks);
    }
    EXPECT_FALSE(look(used)) << "the other program ended";
}

// ---------------------------------------------------------------- a row written over in part

// A table of accounts whose rows are 257 bytes (a name of 20, the rest
// 236): an odd size, so some count of rows puts a 512-byte block boundary
// at any offset of the next row. This program's row lies past the count,
// named by its bytes; another program that read the same count wrote its
// first row in the same place in two writes split at the boundary, this
// program's row landing between them, and its second row after it (so the
// rows cannot be cut). Split is the bytes from the row's start that its
// first write holds, the flag included: the row then holds this program's
// bytes before the split and the other's after it.
struct Split {
    std::string name;
    size_t at;  // bytes of the row before the boundary
    // What the take-back leaves of the row: the other program's whole (no
    // byte of this program's in it), flagged deleted as this program's
    // whole, or flagged as neither's (told, the boundary within the name or
    // past it).
    enum class Left { Theirs, Ours, NeitherInName, NeitherPastName } left;
};

void PrintTo(const Split& s, std::ostream* os)
{
    *os << s.name;
}

std::vector<Split> Splits()
{
    std::vector<Split> out = {{"AtTheRowsStart", 0, Split::Left::Theirs}, {"AfterTheFlag", 1, Split::Left::Theirs}};
    // Every offset within the first field: its first 1 to 19 bytes this
    // program's.
    for (size_t at = 2; at <= 20; ++at)
        out.push_back({"AfterNameByte" + std::to_string(at - 1), at, Split::Left::NeitherInName});
    out.push_back({"RightAfterTheName", 21, Split::Left::NeitherPastName});
    out.push_back({"InTheRest", 128, Split::Left::NeitherPastName});
    out.push_back({"AtTheRowsLastByte", 256, Split::Left::NeitherPastName});
    out.push_back({"NoneOfItsRowLeft", 257, Split::Left::Ours});
    return out;
}

class DbfRowWrittenOverInPart : public ::testing::TestWithParam<Split> {};

TEST_P(DbfRowWrittenOverInPart, IsFlaggedAsNeithersWhereverTheWriteSplitsIt)
{
    const Split& c = GetParam();
    TempFolder dir;
    const std::string file = dir.File("ACCOUNTS.DBF");
    TDbfFile::Create(file, TDbfStructure({CharField("NAME", 20), CharField("REST", 236)}));
    std::vector<uint8_t> b = ReadBytes(file);
    const Layout l = LayoutOf(b);
    ASSERT_EQ(l.size, 257u);
    b.resize(l.header);
    // A name, and the rest filled with one letter: no two rows alike in any
    // byte but the flag, wherever one is split.
    auto row = [&](const std::string& name, char rest) {
        std::vector<uint8_t> r(l.size, uint8_t(rest));
        r[0] = ' ';
        std::fill(r.begin() + 1, r.begin() + 21, ' ');
        std::copy(name.begin(), name.end(), r.begin() + 1);
        return r;
    };
    // Rows enough that the boundary lies c.at bytes into the next one.
    uint32_t count = 0;
    while ((l.header + uint64_t(count) * l.size + c.at) % 512 != 0)
        ++count;
    for (uint32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t> r = row("FILL" + std::to_string(1000 + i), 'f');
        b.insert(b.end(), r.begin(), r.end());
    }
    for (int i = 0; i < 4; ++i)
        b[4 + size_t(i)] = uint8_t(count >> (8 * i));
    const size_t at = b.size();
    // Names of the field's whole width, alike in no byte.
    const std::vector<uint8_t> ours = row("PROANN001XXXXXXXXXXX", 'o');
    const std::vector<uint8_t> theirs = row("GDALIMPORTEDROWFIRST", 't');
    const std::vector<uint8_t> next = row("GDALIMPORTEDROWSECND", 's');
    std::vector<uint8_t> left(ours.begin(), ours.begin() + long(c.at));
    left.insert(left.end(), theirs.begin() + long(c.at), theirs.end());
    b.insert(b.end(), left.begin(), left.end());
    b.insert(b.end(), next.begin(), next.end());
    b.push_back(DbfEndOfFile);
    WriteBytes(file, b);
    std::vector<uint8_t> named = ours;
    named.push_back(DbfEndOfFile);

    TDbfTakenBack outcome;
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const bool taken = DbfTakeBackOwnRows(fd, file, {at, l.size, named, 0, false, false}, false, &outcome);
    ::close(fd);

    // Only the row's deletion flag, where it is flagged; nothing else.
    std::vector<uint8_t> expected = b;
    const bool flagged = c.left != Split::Left::Theirs;
    if (flagged)
        expected[at] = '*';
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(taken, flagged);
    EXPECT_FALSE(outcome.Cut);
    const bool neither = c.left == Split::Left::NeitherInName || c.left == Split::Left::NeitherPastName;
    ASSERT_EQ(outcome.Mixed.size(), neither ? 1u : 0u);
    if (neither) {
        EXPECT_EQ(outcome.Mixed[0].Row, count);
        EXPECT_EQ(outcome.Mixed[0].SplitInName, c.left == Split::Left::NeitherInName);
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, DbfRowWrittenOverInPart, ::testing::ValuesIn(Splits()),
                         [](const auto& info) { return info.param.name; });

// How many rows lie past a count, by the file's size alone: whole rows with
// or without the end mark after them, a row begun counting as one (hand
// counts for rows of 10 bytes after records ending at 100).
TEST(DbfRowsPastACount, AreCountedWholeOrBegun)
{
    EXPECT_EQ(DbfRowsPast(100, 100, 10), 0u);
    EXPECT_EQ(DbfRowsPast(101, 100, 10), 0u);   // the end mark alone
    EXPECT_EQ(DbfRowsPast(120, 100, 10), 2u);   // two rows, no end mark
    EXPECT_EQ(DbfRowsPast(121, 100, 10), 2u);   // two rows and the end mark
    EXPECT_EQ(DbfRowsPast(125, 100, 10), 3u);   // two rows and one begun
}

} // namespace
} // namespace kelro
