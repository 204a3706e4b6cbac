// The loan's collateral and property texts at a save over a loan the
// database holds: what was typed at Print goes with the loan, what was
// typed on the database window's loan page at this save is the latest, and
// a loan saved over another leaves that loan's texts the window had none of.
#include <gtest/gtest.h>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

struct Texts {
    std::string collateral, city, other;
};

bool operator==(const Texts& a, const Texts& b)
{
    return a.collateral == b.collateral && a.city == b.city && a.other == b.other;
}

void PrintTo(const Texts& t, std::ostream* os)
{
    *os << "{" << t.collateral << ", " << t.city << ", " << t.other << "}";
}

Texts StoredTexts(const std::string& folder)
{
    Copy c(folder, amGet);
    ShowLoan(c.dm, "ADAANN001", "1");
    return {Trim(c.dm.tblLoans.GetString("COLLATERIA")), Trim(c.dm.tblLoans.GetString("PROPCITY")),
            Trim(c.dm.tblLoans.GetString("OTHERCOLLA"))};
}

struct TextsCase {
    const char* name;
    // The window's loan is loan 1 as got (else a loan of its own saved over
    // loan 1).
    bool got;
    Texts atPrint;          // the window's loan record when it is saved
    const char* onLoanPage;  // Collateral typed on the loan page at the save, if any
    Texts expected;         // loan 1's texts after the save, and the window's
};

void PrintTo(const TextsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Loan 1 holds Car / Springfield / Boat before each save.
const TextsCase kCases[] = {
    // Typed at Print over what was got, the city cleared there.
    {"GotThenTypedAtPrint", true, {"House", "", "Boat"}, nullptr, {"House", "", "Boat"}},
    {"GotUnchanged", true, {"Car", "Springfield", "Boat"}, nullptr, {"Car", "Springfield", "Boat"}},
    // A loan of the window's own saved over loan 1: only what it has.
    {"SavedOverAnotherLoan", false, {"House", "", ""}, nullptr, {"House", "Springfield", "Boat"}},
    {"SavedOverAnotherLoanWithNone", false, {"", "", ""}, nullptr, {"Car", "Springfield", "Boat"}},
    // The loan page, edited at the save, is the latest word on its field.
    {"TypedOnTheLoanPageToo", true, {"House", "Shelbyville", "Boat"}, "Truck", {"Truck", "Shelbyville", "Boat"}},
};

class AmortDbLoanTexts : public ::testing::TestWithParam<TextsCase> {};

TEST_P(AmortDbLoanTexts, SavedOverTheLoanTheyBelongTo)
{
    const TextsCase& k = GetParam();
    TestFolder db;
    StartIn(db.Path());
    {
        Copy c(db.Path());
        ShowLoan(c.dm, "ADAANN001", "1");
        c.dm.tblLoans.Edit();
        c.dm.tblLoans.SetString("COLLATERIA", "Car");
        c.dm.tblLoans.SetString("PROPCITY", "Springfield");
        c.dm.tblLoans.SetString("OTHERCOLLA", "Boat");
        c.dm.tblLoans.Post();
    }
    ASSERT_EQ(StoredTexts(db.Path()), (Texts{"Car", "Springfield", "Boat"}));

    Copy c(db.Path());
    ShowLoan(c.dm, "ADAANN001", "1");
    if (k.got) {
        c.dm.GetAccountAndLoan();
        ASSERT_EQ(Trim(c.loan.LoanNumber), "1");
        ASSERT_EQ(c.loan.Collateral, "Car");
        c.dm.Mode = amSave;
    } else {
        c.loan.Amount = 30000;
        c.lines = ScheduleLines(3, 1000.25);
    }
    c.loan.Collateral = k.atPrint.collateral;
    c.loan.PropertyCity = k.atPrint.city;
    c.loan.OtherCollateral = k.atPrint.other;
    if (k.onLoanPage) {
        c.dm.tblLoans.Edit();
        c.dm.tblLoans.SetString("COLLATERIA", k.onLoanPage);
    }
    c.dm.Execute();
    EXPECT_EQ(StoredTexts(db.Path()), k.expected);
    EXPECT_EQ((Texts{c.loan.Collateral, c.loan.PropertyCity, c.loan.OtherCollateral}), k.expected)
        << "the window shows other texts than the loan has";
}

INSTANTIATE_TEST_SUITE_P(Saves, AmortDbLoanTexts, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Loan 1 got, its collateral typed at Print and saved with 20 lines, the
// save stopped at each of its writes: the next opening finds loan 1 as it
// was, Car with its 12 lines, or as saved, House with its 20; never one
// with the other.
TEST(AmortDbLoanTextsSaveStopped, AreSavedWithTheLinesOrNotAtAll)
{
    TestFolder start;
    StartIn(start.Path());
    {
        Copy c(start.Path());
        ShowLoan(c.dm, "ADAANN001", "1");
        c.dm.tblLoans.Edit();
        c.dm.tblLoans.SetString("COLLATERIA", "Car");
        c.dm.tblLoans.Post();
    }
    const auto save = [](Copy& c) {
        ShowLoan(c.dm, "ADAANN001", "1");
        c.dm.GetAccountAndLoan();
        c.dm.Mode = amSave;
        c.loan.Collateral = "House";
        kLoan1With20Lines.In(c);
    };
    int writes = 0;
    {
        TestFolder clean;
        CopyFolder(start.Path(), clean.Path());
        const Said counted = InChild([&](const Teller& tell) {
            Copy c(clean.Path());
            DiskFaults faults;
            save(c);
            tell("writes " + std::to_string(faults.Count()));
        });
        ExpectWell(counted, "counting");
        writes = std::stoi(counted.Value("writes").value_or("0"));
        ASSERT_EQ(StoredTexts(clean.Path()).collateral, "House");
    }
    ASSERT_GT(writes, 3);
    int saved = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("the save stopped at its write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        InChild([&](const Teller& tell) {
            Copy c(db.Path());
            DiskFaults stop(at, DiskFault::Stop);
            try {
                save(c);
            } catch (const EDbfStopped&) {
                tell("stopped");
            }
        });
        const std::string lines = Loan1AsGot(db.Path());
        const std::string collateral = StoredTexts(db.Path()).collateral;
        if (lines == kLoan1With20Lines.Text()) {
            ++saved;
            EXPECT_EQ(collateral, "House");
        } else {
            EXPECT_EQ(lines, Loan1Before());
            EXPECT_EQ(collateral, "Car");
        }
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    }
    EXPECT_GT(saved, 0);
}

} // namespace
} // namespace kelro
