// Each flush is a wait for the disk (on a share, a trip to the server): a
// change takes no more of them than the build before this one did, as its
// benchmark (bench/amort_db.cpp) measured them through the table layer's
// disk hook: a save 5 (the lines past the end, the record, Loans and Trans,
// the note that the change is done), New Loan 9, Delete Loan 5, and the
// finishing of a save killed at its middle write by the next copy that
// opens the folder 3. Counted here through the same hook, each operation
// made by a copy of its own on the folder the loan database tests start
// from.
#include <gtest/gtest.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

struct Flushed {
    Operation op;
    int most;  // the flushes of the build before
};

void PrintTo(const Flushed& f, std::ostream* os)
{
    *os << f.op.name;
}

const Flushed kChanges[] = {{kSaveLoan1, 5}, {kNewLoan, 9}, {kDeleteLoan1, 5}};

// The flushes op makes in folder, counted by a copy of its own (the
// folder opened first, uncounted); with stopAt, the copy is stopped (as a
// kill stops it) at that write of the change and the count is its own.
int FlushesOf(const Operation& op, const std::string& folder, int stopAt = 0)
{
    const Said said = InChild([&](const Teller& tell) {
        Copy c(folder);
        int flushes = 0, writes = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            flushes += e.Op == TDbfDiskOp::Flush;
            if (stopAt > 0 && e.Op == TDbfDiskOp::Write && ++writes == stopAt)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        (void)Refusal([&] { op.run(c); });
        const bool stopped = DbfDiskStopped();
        SetDbfDiskHook({});
        tell("flushes " + std::to_string(flushes));
        tell("writes " + std::to_string(writes));
        tell(stopped ? "stopped yes" : "stopped no");
        ::_exit(0);
    });
    return std::stoi(said.Value("flushes").value_or("-1"));
}

class AmortDbFlushes : public ::testing::TestWithParam<Flushed> {};

TEST_P(AmortDbFlushes, NoMoreThanTheBuildBefore)
{
    TestFolder db;
    StartIn(db.Path());
    const int flushes = FlushesOf(GetParam().op, db.Path());
    EXPECT_GT(flushes, 0);
    EXPECT_LE(flushes, GetParam().most);
}

INSTANTIATE_TEST_SUITE_P(Changes, AmortDbFlushes, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.op.name); });

// A save of loan 1 killed at its middle write: the next copy that opens the
// folder finishes it with no more flushes than the build before (3).
TEST(AmortDbFlushesFinishing, AKilledSaveIsFinishedWithNoMoreThanTheBuildBefore)
{
    TestFolder counted;
    StartIn(counted.Path());
    int writes = 0;
    {
        const Said said = InChild([&](const Teller& tell) {
            Copy c(counted.Path());
            int n = 0;
            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                n += e.Op == TDbfDiskOp::Write;
                return TDbfDiskFault{};
            });
            kSaveLoan1.run(c);
            SetDbfDiskHook({});
            tell("writes " + std::to_string(n));
        });
        ExpectWell(said, "the save counted");
        writes = std::stoi(said.Value("writes").value_or("0"));
    }
    ASSERT_GT(writes, 2);
    TestFolder db;
    StartIn(db.Path());
    (void)FlushesOf(kSaveLoan1, db.Path(), writes / 2);
    const Said opened = InChild([&](const Teller& tell) {
        int flushes = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            flushes += e.Op == TDbfDiskOp::Flush;
            return TDbfDiskFault{};
        });
        Copy c(db.Path(), amGet);
        SetDbfDiskHook({});
        tell("flushes " + std::to_string(flushes));
    });
    ExpectWell(opened, "the copy that finishes it");
    const int flushes = std::stoi(opened.Value("flushes").value_or("-1"));
    EXPECT_GT(flushes, 0) << "nothing was finished";
    EXPECT_LE(flushes, 3);
    EXPECT_EQ(Loan1AsGot(db.Path()), kLoan1With20Lines.Text());
}

} // namespace
} // namespace kelro
