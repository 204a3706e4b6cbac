// A copy that finds a change cut short and finishes it, while another copy
// whose locks do not meet its own (a second mount of the folder) finds the
// same record and finishes it too, clearing it: the first goes on from each
// of its writes without failing, and the tables hold the change whole, for
// this program and for python3-dbf, with nothing told at the next opening.
#include <gtest/gtest.h>

#include <filesystem>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_journal.h"
#include "support/locks_apart.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

// Loan 1 saved with 20 lines, stopped at its first write to a table's
// header after its record: the journal holds the change, its new lines lie
// past Trans.dbf's count.
void SaveCutShortAfterItsRecord(const std::string& folder)
{
    const Said cut = InChild([&](const Teller& tell) {
        Copy c(folder);
        bool recorded = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, DbfJournalFileName))
                recorded = true;
            else if (recorded && e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, ".dbf") &&
                     e.Offset < DbfHeaderStartBytes)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        if (Refusal([&] { kLoan1With20Lines.In(c); }))
            tell("stopped");
        SetDbfDiskHook({});
    });
    ASSERT_TRUE(cut.Value("stopped").has_value() || !cut.lines.empty()) << cut.All();
}

// The finishing copy's writes (and cuts) when it opens the folder alone.
int WritesOfFinishing(const std::string& start)
{
    TestFolder clean;
    CopyFolder(start, clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        int writes = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            writes += e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate;
            return TDbfDiskFault{};
        });
        { Copy c(clean.Path(), amGet); }
        tell("writes " + std::to_string(writes));
    });
    ExpectWell(counted, "counting");
    return std::stoi(counted.Value("writes").value_or("0"));
}

TEST(AmortDbRecordClearedUnderAFinishingCopy, ItGoesOnAndTheChangeIsWhole)
{
    TestFolder start;
    StartIn(start.Path());
    SaveCutShortAfterItsRecord(start.Path());
    const int writes = WritesOfFinishing(start.Path());
    ASSERT_GT(writes, 2);
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("the finishing copy held at its write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        Signal heldThere, go;
        OtherProcess finishing([&] {
            int seen = 0;
            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                if ((e.Op == TDbfDiskOp::Write || e.Op == TDbfDiskOp::Truncate) && ++seen == at) {
                    heldThere.Send();
                    (void)go.Received();
                }
                return TDbfDiskFault{};
            });
            Copy c(db.Path(), amGet);
            SetDbfDiskHook({});
        });
        ASSERT_TRUE(heldThere.Received());
        // The other copy, through a mount whose locks do not meet, finds the
        // record and finishes it, clearing it.
        const Said other = InChild([&](const Teller&) {
            SetLocksApart(true);
            Copy c(db.Path(), amGet);
        });
        go.Send();
        ExpectWell(other, "the other copy");
        EXPECT_EQ(finishing.Wait(), 0) << "the finishing copy did not end well";
        EXPECT_EQ(Loan1AsGot(db.Path()), kLoan1With20Lines.Text());
        const Said next = InChild([&](const Teller& tell) {
            Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
        });
        ExpectWell(next, "the next copy");
        EXPECT_FALSE(next.Value("told")) << next.All();
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    }
}

}  // namespace
}  // namespace kelro
