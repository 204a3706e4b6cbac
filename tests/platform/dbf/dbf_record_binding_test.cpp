// A redo record applies only to the very rows it was made on, whoever wrote
// the table since: python3-dbf (another program, which keeps the header's
// bytes 14 to 27 when it packs, appends or recalls) packing, appending and
// recalling rows, another program rewriting a row in place, and a table
// another program made (stamp 0). The record comes back as an older
// journal put back brings it, or as a power cut that loses its clearing
// does.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_journal.h"
#include "platform/dbf/dbf_table.h"
#include "support/dbf_python.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbftest;
using namespace testsupport;

// The table as python3-dbf leaves it after mode (pack, append, recall) with
// its arguments.
void ByPython(const std::string& mode, const std::string& table, const std::vector<std::string>& arguments = {})
{
    std::vector<std::string> all{table};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string error;
    (void)RunPythonDbf(QString::fromStdString(mode), all, error);
    ASSERT_TRUE(error.empty()) << error;
}

// Deletes row `row` of the names table in folder in a program of its own;
// stopped (as a kill stops it) at the first write to the table after its
// record is written (cutShort), or else whole. Its record as it wrote it.
std::vector<uint8_t> DeleteRowElsewhere(const std::string& folder, uint32_t row, bool cutShort)
{
    const std::string journal = JournalOf(folder), table = folder + "/NAMES.DBF";
    const std::string kept = folder + ".record";
    (void)RunInOtherProcess([&] {
        TDbfTable o;
        Names::SetupIn(o, folder);
        o.Open();
        bool recorded = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op != TDbfDiskOp::Write)
                return out;
            if (e.Path == journal && e.Offset == 0 && e.Size > 4 && !recorded) {
                recorded = true;
                WriteBytes(kept, std::vector<uint8_t>(e.Bytes.begin(), e.Bytes.end()));
            } else if (cutShort && recorded && e.Path == table) {
                out.What = TDbfDiskFault::Action::Stop;
            }
            return out;
        });
        o.File().Delete(row);
    });
    const std::vector<uint8_t> record = ReadBytes(kept);
    std::filesystem::remove(kept);
    return record;
}

// What a program that opens the folder now shows (names in row order, as
// the file holds them) and whether it finds a change cut short to tell.
struct Opening {
    Strings names;
    bool toldCutShort = false;
};

Opening OpenedElsewhere(const Names& n)
{
    Opening o;
    const Said said = InChild([&](const Teller& tell) {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        tell(t.File().Folder()->CutShort().empty() ? "state whole" : "state cut short");
    });
    ExpectWell(said, "the next program");
    o.toldCutShort = said.Value("state") != "whole";
    o.names = n.OnDisk();
    return o;
}

struct LaterWrite {
    const char* name;
    bool cutShort;  // the delete of row 2 was cut short before its mark (else whole)
    // What another program did to the table before the record came back.
    void (*apply)(const std::string& table);
    Strings shown;  // what the table then shows (rows not deleted)
};

void PrintTo(const LaterWrite& w, std::ostream* os)
{
    *os << w.name;
}

// Rows r0 to r5, r0 deleted by this program before: a pack by another
// program moves every later row down one.
const LaterWrite kLaterWrites[] = {
    // Whole: the record that comes back finds its change let go.
    {"DeletedThenPackedAndAppendedByPython", false,
     [](const std::string& table) {
         ByPython("pack", table);
         ByPython("append", table, {R"(["r6", 1])"});
     },
     {"r1", "r3", "r4", "r5", "r6"}},
    {"DeletedThenRecalledByPython", false, [](const std::string& table) { ByPython("recall", table, {"2"}); },
     {"r1", "r2", "r3", "r4", "r5"}},
    // Cut short before its mark: the header is as before the change, the
    // record count as the record has it; r3 now stands where r2 stood,
    // with the same deletion mark as r2 had.
    {"CutShortThenPackedAndAppendedByPython", true,
     [](const std::string& table) {
         ByPython("pack", table);
         ByPython("append", table, {R"(["r6", 1])"});
     },
     {"r1", "r2", "r3", "r4", "r5", "r6"}},
    // Cut short before its mark; another program then deletes and recalls
    // r2 in place, r2 as before: the record finds its very row and deletes it.
    {"CutShortThenRowRewrittenAlike", true,
     [](const std::string& table) {
         std::vector<uint8_t> b = ReadBytes(table);
         const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
         b[header + 2 * size] = '*';
         WriteBytes(table, b);
         ByPython("recall", table, {"2"});
     },
     {"r1", "r3", "r4", "r5"}},
};

class DbfRecordComingBack : public ::testing::TestWithParam<LaterWrite> {};

// This program deletes r2; its record comes back after another program
// wrote the table. It deletes r2 only while r2 is the row it was made on,
// and never a row another program put in its place.
TEST_P(DbfRecordComingBack, AppliesOnlyToTheRowsItWasMadeOn)
{
    Names n({"r0", "r1", "r2", "r3", "r4", "r5"});
    const std::string folder = n.dir.Path(), table = n.dir.File("NAMES.DBF");
    {
        TDbfTable t;
        n.Setup(t);
        t.Open();
        t.File().Delete(0);
    }
    const std::vector<uint8_t> record = DeleteRowElsewhere(folder, 2, GetParam().cutShort);
    ASSERT_GT(record.size(), 32u);
    ASSERT_EQ(JournalHoldsARecord(folder), GetParam().cutShort);
    GetParam().apply(table);
    // Header bytes 14 to 27 as this program left them: the other program
    // kept them.
    WriteBytes(JournalOf(folder), record);
    const Opening o = OpenedElsewhere(n);
    EXPECT_EQ(o.names, GetParam().shown);
    EXPECT_FALSE(o.toldCutShort);
    EXPECT_FALSE(JournalHoldsARecord(folder));
    n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Ways, DbfRecordComingBack, ::testing::ValuesIn(kLaterWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of row 2's name cut short before its mark; another program then
// writes another name into row 2 (keeping the header's bytes 14 to 27). The
// record finds row 2 neither as it was nor as it would leave it: it never
// writes over the other program's name.
TEST(DbfRecordOverALaterRewrite, IsNeverApplied)
{
    Names n({"Adams", "Brown", "Clark", "Dixon"});
    const std::string folder = n.dir.Path(), table = n.dir.File("NAMES.DBF");
    ASSERT_EQ(ChangeTwoRowsStoppedIn(folder, "Zorro", 1, false, {2, 3}), 1);
    ASSERT_TRUE(JournalHoldsARecord(folder));
    std::vector<uint8_t> b = ReadBytes(table);
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    const std::string young = "Young";
    std::copy(young.begin(), young.end(), b.begin() + long(header + 2 * size + 1));
    WriteBytes(table, b);
    const Opening o = OpenedElsewhere(n);
    EXPECT_EQ(o.names, (Strings{"Adams", "Brown", "Young", "Dixon"}));
    // The change had begun (the table bore its mark): it is told, not
    // dropped in silence.
    EXPECT_TRUE(o.toldCutShort);
    EXPECT_FALSE(JournalHoldsARecord(folder));
    n.ExpectPythonReadsTheSame();
}

// A table python3-dbf made (its header's bytes 14 to 27 zero): this
// program deletes a row and is stopped right after its record is on the
// disk. The next program finishes the delete, and has nothing to tell: the
// table was stamped before the record named it, so the record binds the
// state it was made on and no other.
TEST(DbfRecordOnATableAnotherProgramMade, IsFinishedByTheNext)
{
    TempFolder dir;
    FixedToday today;
    const std::string table = dir.File("PY.DBF");
    std::string error;
    const QJsonObject made = RunPythonDbf("write", table, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<uint8_t> fresh = ReadBytes(table);
    ASSERT_TRUE(std::all_of(fresh.begin() + 14, fresh.begin() + 28, [](uint8_t b) { return b == 0; }));
    const std::string journal = JournalOf(dir.Path());
    ASSERT_EQ(RunInOtherProcess([&] {
                  TDbfTable o("PY.DBF");
                  o.DatabaseFolder = dir.Path();
                  o.Open();
                  bool recorded = false;
                  SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                      TDbfDiskFault out;
                      if (e.Op == TDbfDiskOp::Write && e.Path == journal)
                          recorded = true;
                      else if (recorded && e.Op == TDbfDiskOp::Write && e.Path == table)
                          out.What = TDbfDiskFault::Action::Stop;
                      return out;
                  });
                  o.File().Delete(0);
              }),
              1);
    ASSERT_TRUE(JournalHoldsARecord(dir.Path()));
    const Said next = InChild([&](const Teller& tell) {
        TDbfTable t("PY.DBF");
        t.DatabaseFolder = dir.Path();
        t.Open();
        tell(std::string("deleted ") + (t.File().Deleted(0) ? "yes" : "no"));
        tell(t.File().Folder()->CutShort().empty() ? "state whole" : "state cut short");
    });
    ExpectWell(next, "the next program");
    EXPECT_EQ(next.Value("deleted").value_or(next.All()), "yes");
    EXPECT_EQ(next.Value("state").value_or(next.All()), "whole");
    EXPECT_FALSE(JournalHoldsARecord(dir.Path()));
    const QJsonArray records = RunPythonDbf("dump", table, error)["records"].toArray();
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(records.size(), made["records"].toArray().size());
    EXPECT_TRUE(records[0].toObject()["deleted"].toBool());
}

} // namespace
} // namespace kelro
