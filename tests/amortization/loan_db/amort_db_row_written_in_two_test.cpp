// Another program appending accounts writes a row that crosses a 4 KB
// block of Accnts.dbf in two writes, split at the block (as GDAL writes
// about one row in seven), and New Account writes its row in the same
// place at that moment. Its change is refused; the row the file then
// holds is what the two writes left: where this program's row holds the
// block before the boundary (its number) and the other's the rest, it
// belongs to neither and is flagged deleted, and the refusal says so;
// where the other program's row is whole, or holds its own start, it is
// that program's and is kept. Once the other program counts its rows, no
// row shows the refused account's number, every reader reads the table,
// and New Account made again makes it once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_table_end.h"

namespace kelro {
namespace {

using namespace dbtest;

constexpr uint64_t kBlock = 4096;

void WriteAt(const std::string& path, uint64_t at, const uint8_t* bytes, size_t n)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes, n, off_t(at)), ssize_t(n));
    ::close(fd);
}

// Another program appending three accounts after the count it read: its
// first row crosses a block boundary and is written in two writes, split
// there; the others whole, then the end mark; the count last.
class SplitWriter {
public:
    SplitWriter(std::string path, const std::string& folder) : path_(std::move(path))
    {
        const std::vector<uint8_t> b = ReadBytes(path_);
        const TTableHead head = HeadOf(b);
        count_ = head.Count;
        header_ = head.HeaderSize;
        size_ = head.RecordSize;
        TDbfTable t(AccntsTable);
        t.DatabaseFolder = folder;
        t.Open();
        for (int i = 1; i <= 3; ++i) {
            TDbfRecord r = t.NewRecord();
            r.SetString("ACCOUNTNO", "TOOL00" + std::to_string(i));
            r.SetString("LASTNAME", "Tool");
            r.SetString("COMMENT", "imported");
            // Fields at the row's end, which lie past the block boundary.
            r.SetString("BUSINESS", "Tool Works " + std::to_string(i));
            r.SetString("SSNUMBER", "000-00-000" + std::to_string(i));
            bytes_.insert(bytes_.end(), r.Bytes().begin(), r.Bytes().end());
        }
        bytes_.push_back(0x1A);
    }
    uint64_t At() const { return header_ + uint64_t(count_) * size_; }
    // Where its first row is split: the block boundary within it (or, where
    // the row begins on one, the next).
    uint64_t Boundary() const { return (At() / kBlock + 1) * kBlock; }
    bool Crosses() const { return Boundary() < At() + size_; }
    void FirstPart() { WriteAt(path_, At(), bytes_.data(), size_t(Boundary() - At())); }
    void Rest()
    {
        const size_t from = size_t(Boundary() - At());
        WriteAt(path_, Boundary(), bytes_.data() + from, bytes_.size() - from);
    }
    void Count()
    {
        const uint32_t n = count_ + 3;
        const uint8_t c[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        WriteAt(path_, 4, c, 4);
    }

private:
    std::string path_;
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
    size_t header_ = 0, size_ = 0;
};

// When the other program's two writes land, beside New Account's row
// (written at its last look's moment, or before it).
struct Interleaving {
    const char* name;
    bool firstBeforeOurs;  // its first part before New Account writes its row; else at the look after
    bool restAtTheLook;    // the rest at the look after New Account's row; else once it was refused
    bool neither;          // the row left holds New Account's start and the other's rest
};

void PrintTo(const Interleaving& i, std::ostream* os)
{
    *os << i.name;
}

const Interleaving kInterleavings[] = {
    {"OursBetweenItsTwoWrites", true, true, true},
    {"ItsFirstPartOverOurs", false, false, false},
    {"ItsWholeRowOverOurs", false, true, false},
};

// The accounts as python3-dbf and dbfread read them agree with this
// program's count of them, and Clark, Cy's refused account, made again,
// is there once.
void ExpectReadAlikeAndClarkMadeOnce(const std::string& folder, const std::string& accounts, size_t rows)
{
    EXPECT_TRUE(PythonDifferences(folder).empty());
    std::string error;
    const auto dbfread = dbftest::RowsAsDbfreadReadsThem({accounts}, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(dbfread.at(0).size(), rows);
    {
        Copy copy(folder);
        EXPECT_FALSE(Refusal([&] { AddAccount(copy, "Clark", "Cy"); }));
    }
    size_t clark = 0;
    const TableRows again = VisibleRows(folder);
    for (const std::string& r : again.at(AccntsTable))
        clark += r.find("CLACY") != std::string::npos;
    EXPECT_EQ(clark, 1u);
}

class AmortDbRowWrittenInTwo : public ::testing::TestWithParam<Interleaving> {};

TEST_P(AmortDbRowWrittenInTwo, BelongsToNeitherOnlyWhereItHoldsOurStartAndTheirRest)
{
    const Interleaving& c = GetParam();
    TestFolder db;
    StartIn(db.Path());
    const std::string accounts = db.Path() + "/" + AccntsTable;
    {
        // Accounts enough that the next row crosses a block boundary.
        Copy copy(db.Path());
        for (int i = 0; !SplitWriter(accounts, db.Path()).Crosses(); ++i) {
            ASSERT_LT(i, 10);
            AddAccount(copy, "Filler" + std::string(1, char('A' + i)), "Fay");
        }
    }
    const size_t before = VisibleRows(db.Path()).at(AccntsTable).size();
    static SplitWriter* other;
    static std::string table;
    static uint64_t at;
    static bool first, rest;
    static Interleaving now;
    SplitWriter tool(accounts, db.Path());
    other = &tool;
    table = accounts;
    at = tool.At();
    first = rest = false;
    now = c;
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        if (!first && now.firstBeforeOurs && e.Op == TDbfDiskOp::Write && e.Path == table && e.Offset == at &&
            !e.Appends) {
            first = true;
            other->FirstPart();
        }
        return TDbfDiskFault{};
    });
    SetDbfLookHook([](const std::string& path) {
        if (path != table || rest)
            return;
        // The first look after New Account's row is on the disk.
        const std::vector<uint8_t> b = ReadBytes(table);
        if (b.size() <= at + 1)
            return;
        if (!first) {
            first = true;
            other->FirstPart();
        }
        if (now.restAtTheLook) {
            rest = true;
            other->Rest();
        }
    });
    std::vector<std::string> told;
    const std::optional<std::string> refused = Refusal([&] {
        Copy copy(db.Path());
        AddAccount(copy, "Clark", "Cy");
    });
    SetDbfDiskHook({});
    SetDbfLookHook({});
    ASSERT_TRUE(first);
    ASSERT_TRUE(refused);
    if (!rest)
        tool.Rest();
    tool.Count();
    const std::string flagged = "holds the start of a row of this change and the rest of a row that the other program "
                                "wrote in the same place at the same moment: it belongs to neither, and was flagged "
                                "deleted";
    EXPECT_EQ(refused->find(flagged) != std::string::npos, c.neither) << *refused;
    if (c.neither) {
        EXPECT_NE(refused->find("Row " + std::to_string(before + 1) + " of " + accounts), std::string::npos)
            << *refused;
    }
    // The other program's rows (its first one only where it is whole), and
    // never the refused account's number.
    const std::vector<std::string> rows = VisibleRows(db.Path()).at(AccntsTable);
    EXPECT_EQ(rows.size(), before + (c.neither ? 2 : 3));
    for (const std::string& r : rows)
        EXPECT_EQ(r.find("CLACY"), std::string::npos) << "the refused account shows: " << r.substr(0, 60);
    ExpectReadAlikeAndClarkMadeOnce(db.Path(), accounts, rows.size());
}

INSTANTIATE_TEST_SUITE_P(Interleavings, AmortDbRowWrittenInTwo, ::testing::ValuesIn(kInterleavings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- split within the first field

// Accounts appended to Accnts.dbf at once, as another program imported
// them before: its next row then begins `into` bytes before a 4 KB block
// boundary of the file.
void FillUntilSplit(const std::string& folder, size_t into)
{
    TDbfTable t(AccntsTable);
    t.DatabaseFolder = folder;
    t.Open();
    const TDbfFile& f = t.File();
    uint32_t count = f.RecordCount();
    std::vector<TDbfRecord> rows;
    while ((f.OffsetOf(count) + into) % kBlock != 0) {
        rows.push_back(t.NewRecord());
        rows.back().SetString("ACCOUNTNO", "FILL" + std::to_string(10000 + count));
        rows.back().SetString("LASTNAME", "Filler");
        ++count;
    }
    t.AppendRecords(rows);
}

class AmortDbRowSplitInItsFirstField : public ::testing::TestWithParam<size_t> {};

// GDAL's row split at a 4 KB block within the row's first 21 bytes (its
// deletion flag and ACCOUNTNO), New Account written between its two
// writes: the row left holds the start of the refused account's number
// and the other program's rest. Where any of the number is New Account's
// (split after the flag), it is flagged deleted and the refusal names it;
// split right after the flag, the row is the other program's whole, and
// kept. Once the other program counts its rows, no row shows the refused
// account's number or a number neither wrote, and the account made again
// is there once.
TEST_P(AmortDbRowSplitInItsFirstField, IsFlaggedAndTold)
{
    const size_t into = GetParam();
    TestFolder db;
    StartIn(db.Path());
    FillUntilSplit(db.Path(), into);
    const std::string accounts = db.Path() + "/" + AccntsTable;
    const size_t before = VisibleRows(db.Path()).at(AccntsTable).size();
    static SplitWriter* other;
    static std::string table;
    static uint64_t at;
    static bool first, rest;
    SplitWriter tool(accounts, db.Path());
    ASSERT_EQ(tool.Boundary(), tool.At() + into);
    other = &tool;
    table = accounts;
    at = tool.At();
    first = rest = false;
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        if (!first && e.Op == TDbfDiskOp::Write && e.Path == table && e.Offset == at && !e.Appends) {
            first = true;
            other->FirstPart();
        }
        return TDbfDiskFault{};
    });
    SetDbfLookHook([](const std::string& path) {
        if (path != table || rest || !first)
            return;
        rest = true;
        other->Rest();
    });
    const std::optional<std::string> refused = Refusal([&] {
        Copy copy(db.Path());
        AddAccount(copy, "Clark", "Cy");
    });
    SetDbfDiskHook({});
    SetDbfLookHook({});
    ASSERT_TRUE(first && rest);
    ASSERT_TRUE(refused);
    tool.Count();
    const bool neither = into >= 2;
    const std::string row =
        "Row " + std::to_string(before + 1) + " of " + accounts + " holds the start of a row of this change";
    EXPECT_EQ(refused->find(row) != std::string::npos, neither) << *refused;
    if (neither) {
        EXPECT_NE(refused->find(into <= 20 ? "part of its first field" : "it belongs to neither"), std::string::npos)
            << *refused;
    }
    // Only numbers someone wrote whole: the fillers', the start's and the
    // other program's (its first only where its row is whole).
    std::multiset<std::string> numbers;
    const TableRows counted = VisibleRows(db.Path());
    for (const std::string& r : counted.at(AccntsTable))
        numbers.insert(Trim(r.substr(1, 20)));
    EXPECT_EQ(numbers.size(), before + (neither ? 2 : 3));
    for (const std::string& n : numbers) {
        EXPECT_EQ(numbers.count(n), 1u) << n;
        EXPECT_TRUE(n.rfind("FILL", 0) == 0 || n == "ADAANN001" || n == "BROBOB001" || n == "TOOL002" ||
                    n == "TOOL003" || (!neither && n == "TOOL001"))
            << "a number no program wrote whole: " << n;
    }
    ExpectReadAlikeAndClarkMadeOnce(db.Path(), accounts, numbers.size());
}

// Bytes of the row before the boundary: its deletion flag alone, then 1 to
// 20 bytes of ACCOUNTNO besides.
INSTANTIATE_TEST_SUITE_P(Offsets, AmortDbRowSplitInItsFirstField, ::testing::Range<size_t>(1, 22),
                         [](const auto& info) { return "Byte" + std::to_string(info.param); });

} // namespace
} // namespace kelro
