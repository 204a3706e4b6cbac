// Accounts, loans, links and schedule lines moved between the records and
// the tables: numbering, linking, counting, deleting, get and save.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <algorithm>
#include <fstream>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_error.h"

namespace kelro {
namespace {

using namespace dbtest;

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EAmortDB& e) {
        return e.Code();
    }
    return 0;
}

std::vector<std::string> AccountNumbers(Database& db)
{
    std::vector<std::string> out;
    TDbfTable t(AccntsTable);
    t.DatabaseFolder = db.Folder();
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.GetString("ACCOUNTNO"));
    return out;
}

TEST(AmortDbAccounts, NewAccountsAreNumberedFromTheirNames)
{
    Database db;
    db.Attach();
    db.AddAccount("Smith", "John");
    db.AddAccount("Smith", "John");
    db.AddAccount("Smith", "John", "JS1");  // typed: kept as typed
    EXPECT_EQ(AccountNumbers(db), (std::vector<std::string>{"SMIJOH001", "SMIJOH002", "JS1"}));
    // Stamped when the number was generated.
    ASSERT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("ACCOUNTNO = 'SMIJOH002'")));
    EXPECT_EQ(db.dm->tblAccnts.GetDate("RECORDDATE"), DMYtoStDate(14, 12, 2026));
    EXPECT_EQ(db.dm->tblAccnts.GetString("RECORDTIME"), "10:11:12");
}

TEST(AmortDbAccounts, NumberFollowsTheHighestSuffixOfExactlyThatPrefix)
{
    Database db;
    db.Attach();
    db.AddAccount("Smith", "John", "SMIJOH001");
    db.AddAccount("Smith", "John", "SMIJOH007");  // typed by hand
    db.AddAccount("Smith", "John", "SMIJOHX");    // no number after the prefix
    db.AddAccount("Smithers", "Johanna", "SMIJOHA010");  // another prefix
    db.AddAccount("Smith", "John");
    // Counting would have given SMIJOH004 and, after a deletion, repeated
    // numbers; the highest suffix never does.
    ASSERT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("ACCOUNTNO = 'SMIJOH008'")));
    ASSERT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("ACCOUNTNO = 'SMIJOH001'")));
    db.dm->tblAccnts.Delete();
    db.AddAccount("Smith", "John");
    EXPECT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("ACCOUNTNO = 'SMIJOH009'")));
}

// The next number after the numbers already given for the prefix SMIJOH,
// worked out by hand: the highest number after exactly that prefix, plus one.
struct NumberingCase {
    const char* name;
    std::vector<std::string> numbers;  // accounts already there
    const char* next;
    std::vector<std::string> links = {};  // links of accounts whose row is gone
};

void PrintTo(const NumberingCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> Numbered(const char* prefix, int from, int to, const char* format)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, format, i);
        out.push_back(prefix + std::string(n));
    }
    return out;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class AmortDbNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(AmortDbNumbering, TakesTheHighestNumberAfterThePrefixPlusOne)
{
    Database db;
    db.Attach();
    std::vector<TDbfRecord> rows;
    for (const std::string& n : GetParam().numbers) {
        rows.push_back(db.dm->tblAccnts.NewRecord());
        rows.back().SetString("ACCOUNTNO", n);
        rows.back().SetString("LASTNAME", "Smith");
    }
    db.dm->tblAccnts.AppendRecords(rows);
    std::vector<TDbfRecord> links;
    for (const std::string& n : GetParam().links) {
        links.push_back(db.dm->tblLoanAccnts.NewRecord());
        links.back().SetString("ACCOUNTNO", n);
        links.back().SetString("LOANNO", "7");
    }
    db.dm->tblLoanAccnts.AppendRecords(links);
    db.AddAccount("Smith", "John");
    EXPECT_EQ(Trim(db.dm->tblAccnts.GetString("ACCOUNTNO")), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, AmortDbNumbering,
    ::testing::Values(
        NumberingCase{"None", {}, "SMIJOH001"},
        NumberingCase{"NinetyNineMade", Numbered("SMIJOH", 1, 99, "%03d"), "SMIJOH100"},
        NumberingCase{"PastAHundred", Numbered("SMIJOH", 1, 150, "%03d"), "SMIJOH151"},
        // "SMIJOH999" sorts after "SMIJOH1001"; the longer number is higher.
        NumberingCase{"PastAThousand", Numbered("SMIJOH", 1, 1001, "%03d"), "SMIJOH1002"},
        NumberingCase{"ALongerNumberWithALeadingZero", {"SMIJOH0150", "SMIJOH099"}, "SMIJOH151"},
        NumberingCase{"OnlyLeadingZeros", {"SMIJOH0005", "SMIJOH00012"}, "SMIJOH013"},
        // The database window finds an account's links by its number in
        // capitals: smijoh500's loans would be listed under SMIJOH500.
        NumberingCase{"TypedInSmallLettersHoldsItsNumberAsWell", {"smijoh500", "SMIJOH010"}, "SMIJOH501"},
        // A link whose account row is gone (put back from an older backup)
        // holds its number: a new account of it would take its loan.
        NumberingCase{"ALinkWhoseAccountIsGone", {"SMIJOH002"}, "SMIJOH005", {"SMIJOH004"}},
        NumberingCase{"ALinkInSmallLetters", {}, "SMIJOH013", {"SmiJoh012", "SMIJOHN020"}},
        NumberingCase{"ShorterNumbersAndTextsAmongThem", {"SMIJOH150X", "SMIJOH15", "SMIJOH149", "SMIJOH1X"},
                      "SMIJOH150"},
        NumberingCase{"OneDigitAfterTwo", {"SMIJOH9", "SMIJOH10"}, "SMIJOH011"},
        NumberingCase{"AnotherPrefixAfterIt", Joined({"SMIJOH004"}, Numbered("SMIJOHN", 1, 30, "%03d")),
                      "SMIJOH005"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AmortDbAccounts, ShortNamesMakeShortPrefixesThatStillCount)
{
    Database db;
    db.Attach();
    db.AddAccount("Li", "Bo");
    db.AddAccount("Li", "Bo");
    db.AddAccount("Li", "Bob");
    EXPECT_EQ(AccountNumbers(db), (std::vector<std::string>{"LIBO001", "LIBO002", "LIBOB001"}));
}

TEST(AmortDbAccounts, NameWithADoubleQuoteIsNumberedAndFound)
{
    Database db;
    db.Attach();
    db.AddAccount("O\"Neil", "John");
    db.AddAccount("O\"Neil", "John");
    EXPECT_EQ(AccountNumbers(db), (std::vector<std::string>{"O\"NJOH001", "O\"NJOH002"}));
    // Links and counts of that account compare its number as a value.
    db.dm->LinkLoan("O\"NJOH001", "7");
    db.dm->LinkLoan("O\"NJOH002", "7");
    db.dm->LinkLoan("O\"NJOH001", "7");
    EXPECT_EQ(db.Rows(XrefTable), 2u);
    EXPECT_EQ(db.dm->CountOtherLinks("O\"NJOH001", "7"), 1);
    db.dm->tblAccnts.SetIndexTag("LASTNAME");
    EXPECT_TRUE(db.dm->tblAccnts.FindKey(TDbfValue::FromUtf8("o\"neil")));
}

TEST(AmortDbAccounts, NoNamesAndNoNumberIsRefusedAndNotPosted)
{
    Database db;
    db.Attach();
    db.dm->NewAccount();
    EXPECT_EQ(CodeOf([&] { db.dm->tblAccnts.Post(); }), 300);
    EXPECT_EQ(AmortDBErrorText(300), "Account No MUST be given ");
    EXPECT_EQ(db.dm->tblAccnts.State(), TDbfState::Insert);
    db.dm->tblAccnts.Cancel();
    EXPECT_EQ(db.Rows(AccntsTable), 0u);
}

TEST(AmortDbAccounts, NewRowIsPrefilledFromTheAccountRecordButNotItsNumber)
{
    Database db;
    db.account.Business = "Acme";
    db.account.MiddleInitial = "Q";
    db.account.AccountNumber = "ACME01";
    db.account.Extension = "123456";
    db.account.City = "Boston";
    db.Attach();
    db.dm->NewAccount();
    TDbfTable& t = db.dm->tblAccnts;
    EXPECT_EQ(t.GetString("BUSINESS"), "Acme");
    EXPECT_EQ(t.GetString("CITY"), "Boston");
    EXPECT_EQ(t.GetString("PHONE2EXT"), "1234");  // the column holds 4
    EXPECT_EQ(t.GetString("MI"), "Q");
    EXPECT_EQ(t.GetString("ACCOUNTNO"), "");
    // Without a name or business nothing is copied.
    t.Cancel();
    db.account.Business.clear();
    db.dm->NewAccount();
    EXPECT_EQ(t.GetString("CITY"), "");
}

TEST(AmortDbLoans, FirstLoanOfAnEmptySystemTableIsOne)
{
    Database db;
    {
        // A Sysinfo table without its row.
        std::filesystem::remove(db.File("Sysinfo.dbf"));
        TDbfFile::Create(db.File("Sysinfo.dbf"), SysinfoStructure());
    }
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    EXPECT_EQ(db.dm->tblLoans.GetString("LOANNO"), "1");
    db.dm->tblSysinfo.First();
    EXPECT_EQ(db.dm->tblSysinfo.GetInteger("LASTLOANNO"), 1);
    EXPECT_EQ(db.dm->NextLoanNumber(), "2");
}

TEST(AmortDbLoans, NewLoanIsFilledLinkedAndCurrent)
{
    Database db;
    db.loan.Amount = 1000;
    db.loan.Periods = 12;
    db.loan.Rate = 12.375f;  // N(7,5) keeps four of its decimals here
    db.loan.Collateral = "Boat";
    db.loan.OriginationDate = DMYtoStDate(1, 2, 2027);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();  // loan 1
    db.loan.Amount = 2000;
    db.dm->NewLoan();  // loan 2 is current now, not loan 1
    EXPECT_EQ(db.dm->tblLoans.GetString("LOANNO"), "2");
    EXPECT_DOUBLE_EQ(db.dm->tblLoans.GetNumber("PV"), 2000);
    EXPECT_DOUBLE_EQ(db.dm->tblLoans.GetNumber("RATE"), 12.375);
    EXPECT_EQ(db.dm->tblLoans.GetString("COLLATERIA"), "Boat");
    EXPECT_EQ(db.dm->tblLoans.GetDate("ORGDATE"), DMYtoStDate(1, 2, 2027));
    EXPECT_TRUE(db.dm->tblLoans.IsBlank("RECORDDATE"));
    EXPECT_EQ(db.dm->tblAccntLoans.RecordCount(), 2u);
    EXPECT_EQ(db.dm->CountOtherLinks("SMIJOH001", "2"), 0);
}

TEST(AmortDbLoans, NewLoanNeedsACurrentAccount)
{
    Database db;
    db.Attach();
    EXPECT_EQ(CodeOf([&] { db.dm->NewLoan(); }), 300);
    EXPECT_EQ(db.Rows(LoansTable), 0u);
    db.dm->tblSysinfo.First();
    EXPECT_EQ(db.dm->tblSysinfo.GetInteger("LASTLOANNO"), 0);  // no number used up
}

TEST(AmortDbLoans, LinkingTwiceLeavesOneLink)
{
    Database db;
    db.Attach();
    db.dm->LinkLoan("A1", "5");
    db.dm->LinkLoan("A1", "5");
    db.dm->LinkLoan("A2", "5");
    db.dm->LinkLoan("A1", "50");  // no prefix match on the loan number
    EXPECT_EQ(db.Rows(XrefTable), 3u);
    EXPECT_EQ(db.dm->CountOtherLinks("A1", "5"), 1);
    EXPECT_EQ(db.dm->CountOtherLinks("A3", "5"), 2);
    EXPECT_EQ(db.dm->CountOtherLinks("A1", "6"), 0);
}

TEST(AmortDbLoans, DeletingASharedLoanRemovesItsLinksAndRowsOnly)
{
    Database db;
    db.lines = ScheduleLines(10);
    db.Attach();
    db.AddAccount("Adams", "Ann");
    db.AddAccount("Brown", "Bob");
    db.dm->tblAccnts.First();  // ADAANN001
    db.dm->NewLoan();          // loan 1
    db.dm->SaveAccountAndLoan();
    db.dm->NewLoan();  // loan 2, kept
    db.dm->SaveAccountAndLoan();
    db.dm->LinkLoan("BROBOB001", "1");
    ASSERT_TRUE(db.dm->tblAccntLoans.Locate(db.dm->tblAccntLoans.Compile("LOANNO = '1'")));
    ASSERT_EQ(db.dm->tblLoans.GetString("LOANNO"), "1");
    EXPECT_EQ(db.dm->CountOtherLinks("ADAANN001", "1"), 1);

    db.dm->DeleteLoan();
    EXPECT_EQ(db.Rows(LoansTable), 1u);
    EXPECT_EQ(db.Rows(XrefTable), 1u);
    EXPECT_EQ(db.TransRows("1"), 0u);
    EXPECT_EQ(db.TransRows("2"), 10u);
    // The account's remaining link and its loan are current.
    EXPECT_EQ(db.dm->tblAccntLoans.GetString("LOANNO"), "2");
    EXPECT_EQ(db.dm->tblLoans.GetString("LOANNO"), "2");
    // Deleted rows are gone at once, also from other modules' views.
    auto other = db.Module();
    TAmortAccountRec a;
    TAmortLoanRec l;
    TFlexAmortRows lines;
    other->Attach(&a, &l, amGet, &lines);
    EXPECT_EQ(other->tblLoanList.RecordCount(), 1u);
}

TEST(AmortDbLines, A360LineLoanComesBackAndA120LineSaveReplacesIt)
{
    Database db;
    db.loan.Amount = 200000;
    db.loan.Periods = 360;
    db.loan.Rate = 6.5f;
    db.loan.Payment = 1264.14;
    db.lines = ScheduleLines(361);  // origination row and 360 payments
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    EXPECT_EQ(db.TransRows("1"), 361u);

    auto reader = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines = ScheduleLines(2);  // replaced by the get
    reader->Attach(&account, &loan, amGet, &lines);
    reader->Execute();
    EXPECT_EQ(account.AccountNumber, "SMIJOH001");
    EXPECT_EQ(account.LastName, "Smith");
    EXPECT_EQ(loan.LoanNumber, "1");
    EXPECT_EQ(loan.Periods, 360);
    EXPECT_FLOAT_EQ(loan.Rate, 6.5f);
    EXPECT_DOUBLE_EQ(loan.Payment, 1264.14);
    ASSERT_EQ(lines.size(), 361u);
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], AsStored(db.lines[i])) << "line " << i;

    db.lines = ScheduleLines(120, 2271.16);
    db.dm->SaveAccountAndLoan();
    reader->GetAccountAndLoan();
    ASSERT_EQ(lines.size(), 120u);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], AsStored(db.lines[i])) << "line " << i;
        EXPECT_EQ(lines[i].TransNo, int16_t(i));
    }
    EXPECT_EQ(db.TransRows("1"), 120u);
}

TEST(AmortDbLines, NegativeYearAndLongUserReadBackAsStored)
{
    Database db;
    TFlexAmortRow line = ScheduleLines(1)[0];
    line.NumYears = -3;
    line.UserID = "ABCDEFGHIJ";
    line.Comment = "a comment of thirty-one letters";
    ASSERT_EQ(line.Comment.size(), 31u);
    db.lines = {line};
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.lines.clear();
    db.dm->GetAccountAndLoan();
    ASSERT_EQ(db.lines.size(), 1u);
    EXPECT_EQ(db.lines[0].NumYears, 3);
    EXPECT_EQ(db.lines[0].UserID, "AB");
    EXPECT_EQ(db.lines[0].Comment, "a comment of thirty-one letters");  // all of it
}

TEST(AmortDbLines, LoanWithoutRowsGivesAnEmptyScheduleAndItsTerms)
{
    Database db;
    db.loan.Amount = 5000;
    db.loan.Periods = 24;
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.loan = {};
    db.lines = ScheduleLines(3);
    db.dm->GetAccountAndLoan();
    EXPECT_TRUE(db.lines.empty());
    EXPECT_DOUBLE_EQ(db.loan.Amount, 5000);
    EXPECT_EQ(db.loan.Periods, 24);
}

TEST(AmortDbLines, GetWithoutACurrentLoanChangesNothing)
{
    Database db;
    db.Attach(amGet);
    db.AddAccount("Smith", "John");  // an account without loans
    db.loan.Amount = 77;
    db.lines = ScheduleLines(2);
    const TFlexAmortRows before = db.lines;
    db.account.City = "Unchanged";
    db.dm->Execute();
    EXPECT_DOUBLE_EQ(db.loan.Amount, 77);
    EXPECT_EQ(db.lines, before);
    EXPECT_EQ(db.account.City, "Unchanged");
}

// A save that cannot store every line writes nothing: the old rows, the
// loan row and its stamp stay as they were.
struct BadLineCase {
    const char* name;
    std::function<void(TFlexAmortRow&)> spoil;
    int code;  // 0: a number too wide (not a coded error)
};

class AmortDbBadLines : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(AmortDbBadLines, LeaveEverythingAsItWas)
{
    Database db;
    db.lines = ScheduleLines(12);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    SetTodayProvider([] { return DMYtoStDate(1, 12, 2026); });
    db.dm->SaveAccountAndLoan();
    SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); });

    TFlexAmortRows changed = ScheduleLines(30);
    GetParam().spoil(changed[29]);
    db.lines = changed;
    db.loan.Amount = 1;
    if (GetParam().code)
        EXPECT_EQ(CodeOf([&] { db.dm->SaveAccountAndLoan(); }), GetParam().code);
    else
        EXPECT_THROW(db.dm->SaveAccountAndLoan(), EDbfError);
    EXPECT_EQ(db.TransRows("1"), 12u);
    TDbfTable loans(LoansTable);
    loans.DatabaseFolder = db.Folder();
    loans.Open();
    EXPECT_EQ(loans.GetDate("RECORDDATE"), DMYtoStDate(1, 12, 2026));
    EXPECT_DOUBLE_EQ(loans.GetNumber("PV"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AmortDbBadLines,
    ::testing::Values(BadLineCase{"DueDateNoCalendarDate", [](TFlexAmortRow& l) { l.DueDate = -5; }, 302},
                      BadLineCase{"PenaltyDateNoCalendarDate", [](TFlexAmortRow& l) { l.PenaltyDt = 900000; }, 303},
                      // PMT is N(15,2): 13 integer digits fit, 16 do not.
                      BadLineCase{"PaymentTooWide", [](TFlexAmortRow& l) { l.Pmt = 1e15; }, 0},
                      // RATE is N(12,8): written with fewer decimals up to 12 integer digits.
                      BadLineCase{"RateTooWide", [](TFlexAmortRow& l) { l.Rate = 1e12; }, 0},
                      BadLineCase{"NotANumber", [](TFlexAmortRow& l) { l.Interest = std::nan(""); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AmortDbLines, WideValuesAreStoredWithFewerDecimals)
{
    Database db;
    TFlexAmortRow line = ScheduleLines(1)[0];
    line.MinPmtDue = 123456.789;  // N(12,8): "123456.78900"
    line.Escrow = 98765432101.0;  // N(12,8): 11 integer digits, no decimals left
    db.lines = {line};
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->GetAccountAndLoan();
    ASSERT_EQ(db.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(db.lines[0].MinPmtDue, 123456.789);
    EXPECT_DOUBLE_EQ(db.lines[0].Escrow, 98765432101.0);
}

TEST(AmortDbLines, SaveNeedsAnAccountAndALoan)
{
    Database db;
    db.Attach();
    EXPECT_EQ(CodeOf([&] { db.dm->SaveAccountAndLoan(); }), 300);
    db.AddAccount("Smith", "John");
    EXPECT_EQ(CodeOf([&] { db.dm->SaveAccountAndLoan(); }), 301);
    EXPECT_EQ(CodeOf([&] { db.dm->Attach(nullptr, &db.loan, amGet, &db.lines); }), 305);
    EXPECT_EQ(AmortDBErrorText(311), "Missing source table for copy operation.\n\rUpdate operation failed.");
    EXPECT_EQ(AmortDBErrorText(999), "Unknown Error ");
}

TEST(AmortDbLines, DamagedRowIsRefusedAndTheRecordsStay)
{
    Database db;
    db.lines = ScheduleLines(3);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
    {
        // Another program stored a line number beyond a 16-bit line field.
        TDbfTable t(TransTable);
        t.DatabaseFolder = db.Folder();
        t.Open();
        t.Last();
        t.Edit();
        t.SetString("TRANSNO", "40000");
        t.Post();
    }
    db.Attach(amGet);
    db.loan.Amount = 42;
    db.lines = {};
    EXPECT_THROW(db.dm->Execute(), EDbfError);
    EXPECT_DOUBLE_EQ(db.loan.Amount, 42);
    EXPECT_TRUE(db.lines.empty());
}

// ---- long comments another tool wrote

// What python3-dbf reads in a column of the rows not deleted.
std::vector<std::string> PythonColumn(const std::string& path, const char* field)
{
    std::string error;
    const QJsonObject table = dbftest::RunPythonDbf("dump", path, error);
    EXPECT_TRUE(error.empty()) << error;
    int column = -1;
    const QJsonArray fields = table["fields"].toArray();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].toArray()[0].toString() == field)
            column = i;
    std::vector<std::string> out;
    for (const QJsonValue& record : table["records"].toArray())
        if (column >= 0 && !record.toObject()["deleted"].toBool())
            out.push_back(record.toObject()["values"].toArray()[column].toString().toStdString());
    return out;
}

// Runs a few lines of Python with python3-dbf imported as dbf and the
// table's path as path.
void RunPython(const std::string& path, const std::string& code)
{
    QProcess p;
    const QString script = QString::fromStdString("import sys, dbf\npath = sys.argv[1]\n" + code);
    p.start(dbftest::DebianPython, {"-c", script, QString::fromStdString(path)});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The comments another tool wrote: 31 letters alike (as many as a line
// keeps), then each row's own reference.
const std::string kTransfer = "Paid by bank transfer, referenc";  // 31 letters
std::string LongComment(const std::string& loanNo, int record)
{
    return kTransfer + "e €-2027/" + loanNo + "0" + std::to_string(record) + " from the current account";
}

// Loans 1 and 2 of account SMIJOH001, six lines each, dated alike (the first
// of each month from 01/01/2027); another tool wrote a long comment into
// each row.
void TwoLoansWithLongComments(Database& db, bool linesThreeAndFourOfOneDate)
{
    db.Attach();
    db.AddAccount("Smith", "John");
    for (int loan = 0; loan < 2; ++loan) {
        db.dm->NewLoan();
        db.lines = ScheduleLines(6);
        if (loan == 0 && linesThreeAndFourOfOneDate)
            db.lines[4].TransDate = db.lines[3].TransDate;
        db.dm->SaveAccountAndLoan();
    }
    db.dm->CloseTables();
    RunPython(db.File(TransTable),
              "t = dbf.Table(path)\nt.open(dbf.READ_WRITE)\n"
              "n = {}\n"
              "for r in t:\n"
              "    loan = r['loanno'].strip()\n"
              "    n[loan] = n.get(loan, 0) + 1\n"
              "    with r: r['comment'] = 'Paid by bank transfer, reference \\u20ac-2027/%s0%d from the current "
              "account' % (loan, n[loan])\n"
              "t.close()\n");
}

// Loan 1's lines renumbered from line `from` on by `by`.
void Renumber(TFlexAmortRows& lines, size_t from, int by)
{
    for (size_t k = from; k < lines.size(); ++k) {
        lines[k].TransNo = int16_t(lines[k].TransNo + by);
        lines[k].PmtNo = int16_t(lines[k].PmtNo + by);
    }
}

struct LongCommentSaveCase {
    const char* name;
    // Done to loan 1's lines as got before they are saved again.
    std::function<void(TFlexAmortRows&)> edit;
    const char* savedAs;  // the loan the lines are saved under
    // Loan savedAs's comments afterwards: the row (from 1) of loan 1 whose
    // whole comment each line holds; 0 the 31 letters a line keeps; -1 none.
    std::vector<int> comments;
    bool linesThreeAndFourOfOneDate = false;
};

void PrintTo(const LongCommentSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbLongComments : public ::testing::TestWithParam<LongCommentSaveCase> {};

// A save gives a long comment back only to the line it was read from: lines
// numbered anew after a line is taken out or put in before them keep their
// own comments (all begin with the same 31 letters), two lines of one date
// that begin alike keep the 31 letters, as do lines saved under another
// loan; python3-dbf reads the table back.
TEST_P(AmortDbLongComments, GoBackOnlyToTheLineTheyWereReadFrom)
{
    const LongCommentSaveCase& c = GetParam();
    Database db;
    TwoLoansWithLongComments(db, c.linesThreeAndFourOfOneDate);
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    ASSERT_TRUE(dm->tblAccntLoans.Locate(dm->tblAccntLoans.Compile("LOANNO = '1'")));
    dm->GetAccountAndLoan();
    ASSERT_EQ(loan.LoanNumber, "1");
    ASSERT_EQ(lines.size(), 6u);
    for (const TFlexAmortRow& l : lines)
        ASSERT_EQ(l.Comment.str(), kTransfer);
    c.edit(lines);
    ASSERT_TRUE(dm->tblAccntLoans.Locate(dm->tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(c.savedAs)})));
    dm->SaveAccountAndLoan();
    dm->CloseTables();

    std::vector<std::string> expected;
    for (int row : c.comments)
        expected.push_back(row > 0 ? LongComment("1", row) : row == 0 ? kTransfer : "");
    const std::string other = std::string(c.savedAs) == "1" ? "2" : "1";
    for (int row = 1; row <= 6; ++row)
        expected.push_back(LongComment(other, row));  // the other loan's rows, untouched
    std::vector<std::string> column = PythonColumn(db.File(TransTable), "COMMENT");
    // The saved loan's new rows come after the other loan's.
    std::rotate(column.begin(), column.begin() + 6, column.end());
    EXPECT_EQ(column, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, AmortDbLongComments,
    ::testing::Values(
        LongCommentSaveCase{"AsGot", [](TFlexAmortRows&) {}, "1", {1, 2, 3, 4, 5, 6}},
        LongCommentSaveCase{"ALineTakenOutBeforeThem",
                            [](TFlexAmortRows& l) {
                                l.erase(l.begin() + 2);
                                Renumber(l, 2, -1);
                            },
                            "1",
                            {1, 2, 4, 5, 6}},
        LongCommentSaveCase{"ALinePutInBeforeThem",
                            [](TFlexAmortRows& l) {
                                TFlexAmortRow added = l[1];
                                added.TransDate += 10;
                                added.Comment = "";
                                l.insert(l.begin() + 2, added);
                                Renumber(l, 2, 1);
                            },
                            "1",
                            {1, 2, -1, 3, 4, 5, 6}},
        // Lines 3 and 4 of one date: each keeps its own by its number while
        // none is renumbered; renumbered, either could be either.
        LongCommentSaveCase{"TwoLinesOfOneDateAsGot", [](TFlexAmortRows&) {}, "1", {1, 2, 3, 4, 5, 6}, true},
        LongCommentSaveCase{"TwoLinesOfOneDateRenumbered",
                            [](TFlexAmortRows& l) {
                                l.erase(l.begin() + 1);
                                Renumber(l, 1, -1);
                            },
                            "1",
                            {1, 3, 0, 0, 6},
                            true},
        LongCommentSaveCase{"UnderAnotherLoan", [](TFlexAmortRows&) {}, "2", {0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Loan 1 got, then saved as a new loan of its account: made for it in the
// database window, or saved anew after another user deleted loan 1 (no row
// of it is left to give its comments back). Each line keeps the whole
// comment it was got with, as python3-dbf reads the new loan's rows.
class AmortDbLongCommentsOfANewLoan : public ::testing::TestWithParam<bool> {};

TEST_P(AmortDbLongCommentsOfANewLoan, AreTheWholeCommentsTheLinesWereGotWith)
{
    const bool deletedMeanwhile = GetParam();
    Database db;
    TwoLoansWithLongComments(db, false);
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    ASSERT_TRUE(dm->tblAccntLoans.Locate(dm->tblAccntLoans.Compile("LOANNO = '1'")));
    dm->GetAccountAndLoan();
    ASSERT_EQ(lines.size(), 6u);
    ASSERT_EQ(lines[5].Comment.str(), kTransfer);
    if (deletedMeanwhile) {
        auto other = db.Module();
        TAmortAccountRec a;
        TAmortLoanRec l;
        TFlexAmortRows ls;
        other->Attach(&a, &l, amGet, &ls);
        ASSERT_TRUE(other->tblAccntLoans.Locate(other->tblAccntLoans.Compile("LOANNO = '1'")));
        other->DeleteLoan();
    }
    ASSERT_TRUE(dm->tblAccnts.Locate(dm->tblAccnts.Compile("ACCOUNTNO = 'SMIJOH001'")));
    dm->NewLoan();
    dm->SaveAccountAndLoan();
    dm->CloseTables();

    const std::vector<std::string> column = PythonColumn(db.File(TransTable), "COMMENT");
    ASSERT_EQ(column.size(), deletedMeanwhile ? 12u : 18u);
    std::vector<std::string> expected;
    for (int row = 1; row <= 6; ++row)
        expected.push_back(LongComment("1", row));
    EXPECT_EQ(std::vector<std::string>(column.end() - 6, column.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Saves, AmortDbLongCommentsOfANewLoan, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AnewAfterLoan1WasDeleted" : "MadeForIt"; });

// ---- lines and links of loans Loans.DBF does not hold

struct LoansGoneCase {
    const char* name;
    const char* python;  // done to Loans.DBF by another tool
    std::string (*told)(const std::string& folder);
};

void PrintTo(const LoansGoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbLoansGone : public ::testing::TestWithParam<LoansGoneCase> {};

// Loans 1, 2 and 3 of account SMIJOH001 with 4 schedule lines each and one
// link each. Another tool empties Loans.DBF or removes loan 2's row; an
// opening (as for a Get) tells what it found and changes nothing, told once
// in a run; the old Loans.DBF put back, every loan comes back with all of
// its lines and its link, and nothing more is told.
TEST_P(AmortDbLoansGone, AnOpeningLeavesTheirLinesAndLinksAndTellsOfThem)
{
    Database db;
    db.Attach();
    db.AddAccount("Smith", "John");
    for (int loan = 0; loan < 3; ++loan) {
        db.dm->NewLoan();
        db.lines = ScheduleLines(4);
        db.dm->SaveAccountAndLoan();
    }
    db.dm->CloseTables();
    const std::vector<uint8_t> loansBefore = ReadBytes(db.File(LoansTable));
    RunPython(db.File(LoansTable), GetParam().python);
    const std::vector<uint8_t> transBefore = ReadBytes(db.File(TransTable));
    const std::vector<uint8_t> xrefBefore = ReadBytes(db.File(XrefTable));

    std::vector<std::string> told;
    for (int opening = 0; opening < 2; ++opening) {
        auto dm = db.Module();
        dm->Inform = [&](const std::string& t) { told.push_back(t); };
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines;
        dm->Attach(&account, &loan, amGet, &lines);
        dm->CloseTables();
    }
    EXPECT_EQ(told, std::vector<std::string>{GetParam().told(db.Folder())});
    EXPECT_EQ(ReadBytes(db.File(TransTable)), transBefore);
    EXPECT_EQ(ReadBytes(db.File(XrefTable)), xrefBefore);

    // The backup put back.
    {
        std::ofstream out(db.File(LoansTable), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(loansBefore.data()), std::streamsize(loansBefore.size()));
    }
    told.clear();
    auto dm = db.Module();
    dm->Inform = [&](const std::string& t) { told.push_back(t); };
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amGet, &lines);
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(dm->tblAccntLoans.RecordCount(), 3u);
    for (const char* number : {"1", "2", "3"}) {
        ASSERT_TRUE(dm->tblAccntLoans.Locate(dm->tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(number)})));
        dm->GetAccountAndLoan();
        EXPECT_EQ(loan.LoanNumber, number);
        EXPECT_EQ(lines.size(), 4u) << "loan " << number;
    }
    dm->CloseTables();
    // As another dBASE reader sees them: no row deleted.
    EXPECT_EQ(PythonColumn(db.File(TransTable), "LOANNO").size(), 12u);
    EXPECT_EQ(PythonColumn(db.File(XrefTable), "LOANNO"), (std::vector<std::string>{"1", "2", "3"}));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, AmortDbLoansGone,
    ::testing::Values(
        LoansGoneCase{"LoansEmptied", "t = dbf.Table(path)\nt.open(dbf.READ_WRITE)\nt.zap()\nt.close()\n",
                      [](const std::string& folder) {
                          return "Loans.DBF in the loan database in " + folder +
                                 " holds no loan, yet the database holds 12 schedule lines (in Trans.dbf) and 3 "
                                 "links (in XREF.DBF) of 3 loans (1, 2 and 3): Loans.DBF looks damaged (emptied by "
                                 "another program, or put back from a backup in part). Nothing was changed. Put "
                                 "Loans.DBF back from a backup, and its loans come back with their schedule lines and "
                                 "links.";
                      }},
        LoansGoneCase{"OneLoanRemoved",
                      "t = dbf.Table(path)\nt.open(dbf.READ_WRITE)\n"
                      "for r in t:\n"
                      "    if r['loanno'].strip() == '2': dbf.delete(r)\n"
                      "t.pack()\nt.close()\n",
                      [](const std::string& folder) {
                          return "The loan database in " + folder +
                                 " holds 4 schedule lines (in Trans.dbf) and 1 link (in XREF.DBF) of loan 2, which "
                                 "Loans.DBF does not hold (another program may have removed its row, or put back an "
                                 "older Loans.DBF). They were left as they are, and no loan uses them: put the loan's "
                                 "row back into Loans.DBF (from a backup), and it comes back whole.";
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
