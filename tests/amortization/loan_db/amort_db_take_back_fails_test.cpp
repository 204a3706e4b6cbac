// A save refused after it wrote part of its new lines past Trans.dbf's
// count (the disk filled in the middle of them), whose take-back of those
// rows the disk refuses as well: the cut, and the flags that hide them
// where the cut fails. The refusal never says that nothing was saved while
// rows of the change are left in the file: it names the table, says that
// no program that goes by the count shows them and that no change adding
// rows to the table is made until Pack & Reindex removes them. The record
// is gone, the loan as it was, every table read alike by python3-dbf.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_journal.h"
#include "support/disk_faults.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

struct TakeBackFault {
    const char* name;
    bool flagsFail;  // the one-byte flags written where the cut failed fail too
};

void PrintTo(const TakeBackFault& f, std::ostream* os)
{
    *os << f.name;
}

const TakeBackFault kFaults[] = {{"CutFails", false}, {"CutAndFlagsFail", true}};

class AmortDbTakeBackFails : public ::testing::TestWithParam<TakeBackFault> {};

TEST_P(AmortDbTakeBackFails, IsToldNotAsNothingSaved)
{
    const TakeBackFault& f = GetParam();
    TestFolder db;
    StartIn(db.Path());
    const TableRows before = VisibleRows(db.Path());
    const std::string trans = db.Path() + "/" + TransTable;
    const std::vector<uint8_t> start = ReadBytes(trans);
    const size_t end = start.size() - 1;  // where its counted rows end: the end mark
    testsupport::TakeBackRefused disk{trans, end, f.flagsFail};
    SetDbfDiskHook([&disk](const TDbfDiskEvent& e) { return disk(e); });
    const std::optional<std::string> refused = Refusal([&] {
        Copy c(db.Path());
        kLoan1With40Lines.In(c);
    });
    SetDbfDiskHook({});
    ASSERT_TRUE(disk.Full && disk.CutTried);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->find("othing was saved"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("The rows this change had written after the last row of " + trans +
                            " could not be taken away again"),
              std::string::npos)
        << *refused;
    EXPECT_NE(refused->find("no change that adds rows to " + trans +
                            " can be made until Pack & Reindex database... removes them"),
              std::string::npos)
        << *refused;
    // The rows are there, past the count; nothing counts them.
    const std::vector<uint8_t> now = ReadBytes(trans);
    EXPECT_GT(now.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.begin() + long(end), now.begin()));
    const std::vector<uint8_t> journal = ReadBytes(db.Path() + "/" + DbfJournalFileName);
    EXPECT_TRUE(journal.size() < 4 || (journal[0] | journal[1] | journal[2] | journal[3]) == 0);
    EXPECT_EQ(VisibleRows(db.Path()), before);
    EXPECT_EQ(Loan1AsGot(db.Path()), Loan1Before());
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, AmortDbTakeBackFails, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// New Account refused because another program began adding its rows after
// the account's row the moment it was written ("... nothing was saved. Try
// again when it has finished ..."); the row cannot be cut (the other
// program's rows follow it), and the disk refuses the flag that would hide
// it. The refusal says the row was left, not that nothing was saved.
TEST(AmortDbTakeBackFailsUnderAnotherProgramsRows, IsToldNotAsNothingSaved)
{
    TestFolder db;
    StartIn(db.Path());
    const std::string accounts = db.Path() + "/" + AccntsTable;
    const std::vector<uint8_t> start = ReadBytes(accounts);
    static std::string table;
    static size_t end, size;
    static bool added;
    table = accounts;
    end = start.size() - 1;
    size = HeadOf(start).RecordSize;
    added = false;
    SetDbfLookHook([](const std::string& path) {
        if (added || path != table)
            return;
        std::vector<uint8_t> b = ReadBytes(table);
        if (b.size() <= end + 1)
            return;
        // Two rows of the other program's after the account's, and its end
        // mark: whole rows, blank but for their flag.
        added = true;
        b.resize(end + size);
        b.insert(b.end(), 2 * size, ' ');
        b.push_back(0x1A);
        std::ofstream(table, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    });
    SetDbfDiskHook([](const TDbfDiskEvent& e) {
        TDbfDiskFault out;
        if (added && e.Path == table && e.Op == TDbfDiskOp::Write && e.Size == 1 && e.Offset >= end) {
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = EIO;
        }
        return out;
    });
    const std::optional<std::string> refused = Refusal([&] {
        Copy c(db.Path());
        AddAccount(c, "Clark", "Cy");
    });
    SetDbfDiskHook({});
    SetDbfLookHook({});
    ASSERT_TRUE(added);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("it is adding rows to Accnts.dbf"), std::string::npos) << *refused;
    EXPECT_EQ(refused->find("othing was saved"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("the change was not made"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("The rows this change had written after the last row of " + accounts +
                            " could not be taken away again"),
              std::string::npos)
        << *refused;
}

} // namespace
} // namespace kelro
