// A loan's stamp, read from the tables: it moves with every save of the
// loan, by another data module of this program or by another program, and
// with nothing else (collateral typed in place, another loan's save, a
// pack); a save checked against the stamp a window got refuses, writing
// nothing, once someone else saved the loan.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "amort_db_test_support.h"
#include "amortization/loan_db/amort_dm_stamp.h"

namespace kelro {
namespace {

using namespace dbtest;

// Adams with loan 1 (13 lines) and loan 2 (5 lines), both saved.
class LoanStampTest : public ::testing::Test {
public:
    void SetUp() override
    {
        db_.lines = ScheduleLines(13);
        db_.Attach();
        db_.AddAccount("Adams", "Ann");
        db_.dm->NewLoan();
        first_ = SaveLoanUnlessChanged(*db_.dm, std::nullopt);
        db_.lines = ScheduleLines(5);
        db_.dm->NewLoan();
        db_.dm->SaveAccountAndLoan();
    }

    // Another data module (another window) on the folder in save mode,
    // standing on loan `loanNo` of Adams.
    std::unique_ptr<TdmAmort> OtherWindow(const std::string& loanNo)
    {
        auto m = db_.Module();
        m->Attach(&account_, &loan_, amSave, &lines_);
        m->tblAccntLoans.Locate(m->tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}));
        EXPECT_EQ(m->tblLoans.GetString("LOANNO"), loanNo);
        return m;
    }

    Database db_;
    TLoanStamp first_;
    TAmortAccountRec account_;
    TAmortLoanRec loan_;
    TFlexAmortRows lines_;
};

TEST_F(LoanStampTest, IsWhatTheTablesHoldOfTheLoanAsSaved)
{
    EXPECT_EQ(first_.LoanNo, "1");
    EXPECT_EQ(first_.Folder, db_.Folder());
    EXPECT_TRUE(first_.Exists);
    EXPECT_EQ(first_.Lines, 13u);
    // Read again by another module: the same.
    auto other = OtherWindow("1");
    EXPECT_EQ(ReadLoanStamp(*other, "1"), first_);
    const TLoanStamp second = ReadLoanStamp(*other, "2");
    EXPECT_EQ(second.Lines, 5u);
    EXPECT_NE(second.Check, first_.Check);
    EXPECT_FALSE(ReadLoanStamp(*other, "3").Exists);
}

// What another user does, and whether loan 1's stamp moves.
struct Meanwhile {
    const char* Name;
    std::function<void(LoanStampTest&, TdmAmort& other)> Do;
    bool Moves;
};

void PrintTo(const Meanwhile& m, std::ostream* os) { *os << m.Name; }

class StampAfter : public LoanStampTest, public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(StampAfter, MovesOnlyWithASaveOfTheLoan)
{
    auto other = OtherWindow("1");
    GetParam().Do(*this, *other);
    const TLoanStamp now = ReadLoanStamp(*db_.dm, "1");
    EXPECT_EQ(now != first_, GetParam().Moves);
}

INSTANTIATE_TEST_SUITE_P(
    Each, StampAfter,
    ::testing::Values(
        Meanwhile{"Nothing", [](LoanStampTest&, TdmAmort&) {}, false},
        // The same lines saved a second later: a save all the same.
        Meanwhile{"SavedTheSameLinesAgain",
                  [](LoanStampTest&, TdmAmort& o) {
                      o.TimeOfDay = [] { return std::string("10:11:13"); };
                      *o.Lines = ScheduleLines(13);
                      o.Execute();
                  },
                  true},
        Meanwhile{"SavedAnExtraPayment",
                  [](LoanStampTest&, TdmAmort& o) {
                      *o.Lines = ScheduleLines(13);
                      (*o.Lines)[10].ExtraPmt = 2000;
                      o.Execute();
                  },
                  true},
        // Typed in the database window and posted: a save keeps it.
        Meanwhile{"CollateralTyped",
                  [](LoanStampTest&, TdmAmort& o) {
                      o.tblLoans.Edit();
                      o.tblLoans.SetString("COLLATERIA", "House");
                      o.tblLoans.Post();
                  },
                  false},
        Meanwhile{"AnotherLoanSaved",
                  [](LoanStampTest& t, TdmAmort&) {
                      auto two = t.OtherWindow("2");
                      *two->Lines = ScheduleLines(7);
                      two->Execute();
                  },
                  false},
        Meanwhile{"AnotherLoanDeleted",
                  [](LoanStampTest& t, TdmAmort&) { t.OtherWindow("2")->DeleteLoan(); },
                  false},
        Meanwhile{"LoanDeleted", [](LoanStampTest&, TdmAmort& o) { o.DeleteLoan(); }, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Loan 1 saved again (its old lines, hidden, stay before loan 2's) and the
// tables packed: loan 1's rows move up in their files, their bytes the
// same, and the stamp with them.
TEST_F(LoanStampTest, StaysThroughAPack)
{
    auto one = OtherWindow("1");
    *one->Lines = ScheduleLines(13);
    one->Execute();
    const TLoanStamp before = ReadLoanStamp(*one, "1");
    auto firstRow = [this] {
        TDbfTable t(TransTable);
        t.DatabaseFolder = db_.Folder();
        t.Open();
        t.SetQuery(t.Compile("LOANNO = '1'"));
        return t.VisibleRecords().front();
    };
    const uint32_t rowBefore = firstRow();
    one->CloseTables();
    db_.dm->CloseTables();
    db_.Module()->PackTables();
    db_.dm->OpenTables();
    EXPECT_LT(firstRow(), rowBefore);
    EXPECT_EQ(ReadLoanStamp(*db_.dm, "1"), before);
}

// Window A got loan 1; window B saved it since with 2,000.00 extra on line
// 10. A's save checked against what it got is refused and writes nothing;
// checked against the loan as B saved it, it is made, and the stamp it
// returns is what the tables hold.
TEST_F(LoanStampTest, ASaveOverAnotherUsersSaveIsRefusedAndWritesNothing)
{
    auto a = OtherWindow("1");
    const TLoanStamp got = ReadLoanStamp(*a, "1");
    {
        auto b = OtherWindow("1");
        *b->Lines = ScheduleLines(13);
        (*b->Lines)[10].ExtraPmt = 2000;
        b->Execute();
    }
    const auto loans = ReadBytes(db_.File(LoansTable));
    const auto trans = ReadBytes(db_.File(TransTable));
    *a->Lines = ScheduleLines(13);
    (*a->Lines)[5].ExtraPmt = 1000;
    std::optional<TLoanStamp> now;
    try {
        SaveLoanUnlessChanged(*a, got);
        ADD_FAILURE() << "saved over the other save";
    } catch (const ELoanSavedMeanwhile& e) {
        now = e.Now;
    }
    EXPECT_EQ(ReadBytes(db_.File(LoansTable)), loans);
    EXPECT_EQ(ReadBytes(db_.File(TransTable)), trans);
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, ReadLoanStamp(*db_.dm, "1"));

    const TLoanStamp saved = SaveLoanUnlessChanged(*a, *now);
    EXPECT_EQ(saved, ReadLoanStamp(*db_.dm, "1"));
    EXPECT_NE(saved, *now);
    // A's lines are the loan's now.
    auto reader = db_.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    reader->Attach(&account, &loan, amGet, &lines);
    reader->Execute();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[5].ExtraPmt, 1000);
    EXPECT_EQ(lines[10].ExtraPmt, 0);
}

// The same with B another program on the folder: what A checks is what
// the tables hold, not what this program remembers.
TEST_F(LoanStampTest, AnotherProgramsSaveIsSeen)
{
    auto a = OtherWindow("1");
    const TLoanStamp got = ReadLoanStamp(*a, "1");
    TFlexAmortRows theirs = ScheduleLines(13);
    theirs[10].ExtraPmt = 2000;
    const std::string folder = db_.Folder();
    const int code = testsupport::RunInOtherProcess([folder, theirs] {
        TdmAmort b(folder);
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines = theirs;
        b.Attach(&account, &loan, amSave, &lines);
        b.Execute();
    });
    ASSERT_EQ(code, 0);
    EXPECT_NE(ReadLoanStamp(*a, "1"), got);
    *a->Lines = ScheduleLines(13);
    EXPECT_THROW(SaveLoanUnlessChanged(*a, got), ELoanSavedMeanwhile);
}

} // namespace
} // namespace kelro
