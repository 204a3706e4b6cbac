// Loan 2's row marked deleted in Loans.DBF with its 5 schedule lines and
// its link still in the tables, Loans.DBF's header marked as holding a
// change never finished, naming loan 2's row, no journal. Where the mark is
// this program's (a Delete Loan of loan 2 cut short whose journal is gone),
// the lines and link are the rest of that delete: finished, and told as it.
// Where the mark is another program's (its transaction flag, no stamp of
// ours), nothing proves the delete was ours: the lines and link are kept,
// and told as belonging to no loan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_journal.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

struct MarkCase {
    const char* name;
    bool ours;  // the header keeps the stamp of this program's last change to it
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

const MarkCase kMarks[] = {{"OfThisProgram", true}, {"OfAnotherProgram", false}};

size_t LinesOfLoan2(const std::string& folder)
{
    size_t n = 0;
    const TableRows rows = VisibleRows(folder);
    for (const std::string& r : rows.at(TransTable))
        n += Trim(r.substr(1, 9)) == "2";
    return n;
}

class AmortDbDeletedLoanRowUnderAMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(AmortDbDeletedLoanRowUnderAMark, IsFinishedOnlyWhereTheMarkIsThisProgramsOwn)
{
    const MarkCase& c = GetParam();
    TestFolder db;
    StartIn(db.Path());
    ASSERT_EQ(LinesOfLoan2(db.Path()), 5u);
    const std::string loans = db.Path() + "/" + LoansTable;
    std::string error;
    dbftest::RunPythonDbf("delete", std::vector<std::string>{loans, "1"}, error);  // loan 2's row: the second
    ASSERT_TRUE(error.empty()) << error;
    std::vector<uint8_t> b = ReadBytes(loans);
    const size_t header = HeadOf(b).HeaderSize, size = HeadOf(b).RecordSize;
    ASSERT_EQ(Trim(std::string(b.begin() + long(header + size + 1), b.begin() + long(header + size + 10))), "2");
    if (!c.ours)
        std::fill(b.begin() + 15, b.begin() + 28, uint8_t(0));  // no stamp of ours
    b[14] = 1;  // a change under way
    if (c.ours) {
        // Its first record loan 2's row, by its place and the check of its
        // number, as a Delete Loan of loan 2 leaves its mark.
        b[24] = 1;
        b[25] = b[26] = b[27] = 0;
        const std::string two = "2";
        const uint16_t check = DbfNameCheck({reinterpret_cast<const uint8_t*>(two.data()), two.size()});
        b[30] = uint8_t(check);
        b[31] = uint8_t(check >> 8);
    }
    std::ofstream(loans, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    // The row deleted either way; no journal (its record, and its note of
    // the marks let go, gone with it).
    ASSERT_EQ(ReadBytes(loans)[header + size], '*');
    std::filesystem::remove(db.Path() + "/" + DbfJournalFileName);

    const Said opened = InChild([&](const Teller& tell) {
        Copy copy(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
    });
    ExpectWell(opened, "the copy that opens the folder");
    const std::string told = opened.All();
    if (c.ours) {
        EXPECT_EQ(LinesOfLoan2(db.Path()), 0u);
        EXPECT_NE(told.find("Loan 2"), std::string::npos) << told;
    } else {
        EXPECT_EQ(LinesOfLoan2(db.Path()), 5u) << "another program's deleted row taken for this program's delete";
        EXPECT_NE(told.find("holds 5 schedule lines (in Trans.dbf) and 1 link (in XREF.DBF) of loan 2, which "
                            "Loans.DBF does not hold"),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("marked as holding a change that another program began and never finished"),
                  std::string::npos)
            << told;
    }
    for (const std::string& d : PythonDifferences(db.Path()))
        ADD_FAILURE() << d;
}

INSTANTIATE_TEST_SUITE_P(Marks, AmortDbDeletedLoanRowUnderAMark, ::testing::ValuesIn(kMarks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
