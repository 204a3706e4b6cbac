// Nothing a file holds makes an opening read outside what it read or end
// the program. Changes cut short leave their record in the journal (one
// that rewrites rows, one that deletes a row and appends one, one that
// only appends a row its record holds); then bytes of the record (its
// check made again, so that it reads whole and is weighed, or left, so
// that it is refused), of the table's header, and the table's length are
// set to values drawn from a seeded generator: counts of none and of all,
// counts just past and short of the file, random bytes. Each state is
// opened as a program opens the folder, and its rows read: the opening
// succeeds or refuses with a message, never anything else. (Run under
// AddressSanitizer and UndefinedBehaviorSanitizer as well, where a read
// out of range is a failure of its own.) And states at the edge of what a
// file may claim, made by hand.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <random>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/redo_record.h"

namespace kelro {
namespace {

using namespace dbftest;
using namespace testsupport;

// A change cut short, by how it was made.
struct CutShort {
    const char* name;
    // Stopped at one write after its record or another (from 1).
    std::function<void(const Names& n, int stop)> make;
    std::vector<int> stops;
};

void PrintTo(const CutShort& c, std::ostream* os)
{
    *os << c.name;
}

// Stopped (as a kill stops it) at the nth write to the table after its
// record was written; nth -1: at the record's clearing, every write to the
// table made.
int StoppedAfterTheRecord(const Names& n, int nth, const std::function<void(TDbfTable&)>& change)
{
    return RunInOtherProcess([&] {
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
            const bool journal = e.Path == JournalOf(n.dir.Path());
            if ((recorded && e.Path == table && ++writes == nth) || (recorded && journal && nth < 0))
                out.What = TDbfDiskFault::Action::Stop;
            recorded = recorded || journal;
            return out;
        });
        change(t);
    });
}

const CutShort kCutShort[] = {
    {"RowsRenamed", [](const Names& n, int stop) { ChangeTwoRowsStoppedElsewhere(n, "Renamed", stop); }, {1, 2}},
    {"RowDeletedAndRowAppended",
     [](const Names& n, int stop) {
         // The row, its end mark, the count with the mark, the deletion.
         StoppedAfterTheRecord(n, stop, [](TDbfTable& t) {
             TDbfTransaction lock(t.File().Folder());
             TDbfChange change;
             change.SetDeleted(t.File(), 7, true);
             TDbfRecord row = t.NewRecord();
             row.SetString("NAME", "Appended");
             change.Append(t.File(), std::vector<TDbfRecord>{row});
             change.Commit();
         });
     },
     {2, 3, 4, 5, -1}},
    {"RowAppendedInItsRecord",
     [](const Names& n, int stop) {
         // The row, its end mark, the count; the record's clearing.
         StoppedAfterTheRecord(n, stop, [](TDbfTable& t) {
             TDbfTransaction lock(t.File().Folder());
             TDbfChange change;
             TDbfRecord row = t.NewRecord();
             row.SetString("NAME", "Held");
             change.Append(t.File(), std::vector<TDbfRecord>{row});
             change.Commit();
         });
     },
     {2, 3, -1}},
};

// Values a count or a length is set to: none, all, round the file's own.
uint64_t Drawn(std::mt19937_64& g, uint64_t near, uint64_t most)
{
    switch (g() % 7) {
    case 0: return 0;
    case 1: return most;
    case 2: return near + g() % 3;
    case 3: return near > 2 ? near - 1 - g() % 2 : 0;
    case 4: return g() % (near + 2);
    case 5: return uint64_t(1) << (g() % 32);
    default: return g() & most;
    }
}

void SetLE(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes && at + size_t(i) < b.size(); ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The record's check made again over its header's first 24 bytes and its
// payload (as far as the file holds it).
void CheckAgain(std::vector<uint8_t>& journal)
{
    if (journal.size() < 32)
        return;
    const uint64_t length = GetLE(journal, 16, 8);
    if (length > journal.size() - 32)
        return;
    SetLE(journal, 24, JournalCheck(journal.data() + 32, size_t(length), JournalCheck(journal.data(), 24)), 8);
}

void Mutate(std::mt19937_64& g, std::vector<uint8_t>& journal, std::vector<uint8_t>& table)
{
    const uint64_t length = journal.size() >= 32 ? GetLE(journal, 16, 8) : 0;
    const size_t recordEnd = size_t(std::min<uint64_t>(journal.size(), 32 + length));
    // The record: words of its header and payload (counts, lengths,
    // offsets all lie on them), bytes anywhere.
    for (int k = int(g() % 4); k-- > 0;) {
        if (recordEnd < 8)
            break;
        const int width = int(1u << (g() % 4));
        const size_t at = size_t(g() % (recordEnd - size_t(width) + 1));
        SetLE(journal, at, Drawn(g, GetLE(journal, at, width), width == 8 ? ~0ull : (1ull << (8 * width)) - 1),
              width);
    }
    if (g() % 4 != 0)
        CheckAgain(journal);
    if (g() % 8 == 0)
        journal.resize(size_t(g() % (journal.size() + 1)));
    // The table: its count, its header's and record's sizes, the mark's
    // bytes, its length.
    if (table.size() < 32)
        return;
    const uint64_t header = GetLE(table, 8, 2), size = GetLE(table, 10, 2), count = GetLE(table, 4, 4);
    switch (g() % 6) {
    case 0: SetLE(table, 4, Drawn(g, count, 0xFFFFFFFFull), 4); break;
    case 1: SetLE(table, 8 + 2 * (g() % 2), Drawn(g, g() % 2 ? header : size, 0xFFFF), 2); break;
    case 2: SetLE(table, 14 + g() % 18, g(), 1); break;
    case 3: table.resize(size_t(Drawn(g, header + count * size, table.size() + size))); break;
    case 4:
        SetLE(table, 4, Drawn(g, count, 0xFFFFFFFFull), 4);
        table.resize(size_t(std::max<uint64_t>(32, g() % (table.size() + 1))));
        break;
    default: break;
    }
}

class DbfJournalFuzz : public ::testing::TestWithParam<CutShort> {};

TEST_P(DbfJournalFuzz, NoStateOfTheFilesEndsTheOpening)
{
    std::vector<FileBytes> starts;
    for (const int stop : GetParam().stops) {
        Names n(ManyNames("Row", 50));
        GetParam().make(n, stop);
        ASSERT_TRUE(JournalHoldsARecord(n.dir.Path())) << "no record was left at stop " << stop;
        starts.push_back(FilesOf(n.dir.Path()));
    }
    FixedToday today;
    std::mt19937_64 g(0x6B656C726F3535ull ^ std::hash<std::string>()(GetParam().name));
    int opened = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        FileBytes state = starts[size_t(i) % starts.size()];
        Mutate(g, state[DbfJournalFileName], state["NAMES.DBF"]);
        TempFolder f;
        for (const auto& [name, bytes] : state)
            WriteBytes(f.File(name), bytes);
        try {
            TDbfTable t;
            Names::SetupIn(t, f.Path());
            t.Open();
            (void)Names::Shown(t);
            ++opened;
        } catch (const EDbfError& e) {
            EXPECT_NE(std::string(e.what()), "") << "state " << i;
            ++refused;
        }
    }
    // Both ways were taken: the states reach past the first checks.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, DbfJournalFuzz, ::testing::ValuesIn(kCutShort),
                         [](const auto& info) { return std::string(info.param.name); });

// States the generator seldom reaches, each at the edge of what a file may
// claim, made by hand: the table of five names (Adams to Evans) and the
// journal as the case leaves them. Each opens (the names as they were, or
// a refusal with a message): never a read or a room made beyond what the
// files hold.
struct Forged {
    const char* name;
    void (*forge)(std::vector<uint8_t>& table, std::vector<uint8_t>& journal);
};

void PrintTo(const Forged& f, std::ostream* os)
{
    *os << f.name;
}

uint64_t StampOf(const std::vector<uint8_t>& table)
{
    return GetLE(table, 16, 8);
}

const Forged kForged[] = {
    // A record of the form before ("RED3", no check of each row) naming
    // a run of four thousand million rows of a table it says counts as
    // many: read and made room for only as far as the file goes.
    {"ARunAsLongAsACountGoes",
     [](std::vector<uint8_t>& table, std::vector<uint8_t>& journal) {
         const uint64_t header = GetLE(table, 8, 2), size = GetLE(table, 10, 2);
         journal = Record3({{"NAMES.DBF", 0xFFFFFFFFu, StampOf(table)}},
                           {{0, header + size, 0xFFFFFFF0u, {' '}, {'*'}}});
     }},
    // No record, and a length in the cleared header whose note would lie
    // past the end of every file: adding the header to it wraps round.
    {"ANoteFurtherThanAnyFile",
     [](std::vector<uint8_t>&, std::vector<uint8_t>& journal) {
         journal.assign(32, 0);
         SetLE(journal, 16, ~0ull - 39, 8);
     }},
    // A record renaming the first row (the one it names first), the
    // table's first field then said to be wider than its rows.
    {"AFirstFieldWiderThanTheRow",
     [](std::vector<uint8_t>& table, std::vector<uint8_t>& journal) {
         const uint64_t header = GetLE(table, 8, 2);
         const std::vector<uint8_t> before(table.begin() + long(header + 1), table.begin() + long(header + 6));
         journal = Record3({{"NAMES.DBF", uint32_t(GetLE(table, 4, 4)), StampOf(table)}},
                           {{0, header + 1, 1, before, {'Z', 'o', 'r', 'r', 'o'}}});
         table[32 + 16] = 255;
     }},
};

class DbfJournalForgedAtTheEdge : public ::testing::TestWithParam<Forged> {};

TEST_P(DbfJournalForgedAtTheEdge, OpensOrRefusesWithinWhatTheFilesHold)
{
    Names n({"Adams", "Brown", "Clark", "Dixon", "Evans"});
    std::vector<uint8_t> table = ReadBytes(n.dir.File("NAMES.DBF")), journal;
    GetParam().forge(table, journal);
    WriteBytes(n.dir.File("NAMES.DBF"), table);
    WriteBytes(JournalOf(n.dir.Path()), journal);
    try {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        EXPECT_EQ(Names::Shown(t), (Strings{"Adams", "Brown", "Clark", "Dixon", "Evans"}));
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(States, DbfJournalForgedAtTheEdge, ::testing::ValuesIn(kForged),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
