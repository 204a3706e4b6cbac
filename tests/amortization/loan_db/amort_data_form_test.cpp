// The loan database window, offscreen, over a database in a temporary
// folder: saving a loan under a new account and getting it back, the
// account searches, linking a loan to a second account and deleting it, the
// navigator guards, the loan list search, the account list, errors that
// keep the window open, and the upgrade of a version 1 database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_folder.h"
#include "amort_db_v1_fixture.h"
#include "amortization/loan_db/account_list_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "platform/db_controls.h"
#include "platform/message_box.h"
#include "shell/settings_store.h"
#include "support/other_process.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using namespace dbtest;

// n lines of a monthly loan, the last paying it off: a whole schedule, as a
// Get takes lines (one whose last line leaves a balance before its term is
// no schedule, and comes without its lines).
TFlexAmortRows PaidOffLines(int n)
{
    TFlexAmortRows lines = ScheduleLines(n);
    lines.back().PrinBal = 0;
    return lines;
}

// Message boxes answered from a queue (Yes or OK once it is empty), every
// box recorded.
struct Boxes {
    std::vector<MessageRequest> seen;
    std::deque<MsgResult> answers;
    MessageHandler previous;

    Boxes()
    {
        previous = SetMessageHandler([this](const MessageRequest& r) {
            // Every other copy of the program would wait for this user.
            if (DbfAnyFolderLocked())
                ADD_FAILURE() << "a message shown while the tables are locked: " << r.Text.toStdString();
            seen.push_back(r);
            if (!answers.empty()) {
                const MsgResult a = answers.front();
                answers.pop_front();
                return a;
            }
            return r.Buttons == MsgButtons::Ok || r.Buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Yes;
        });
    }
    ~Boxes() { SetMessageHandler(previous); }
    QStringList Texts() const
    {
        QStringList out;
        for (const MessageRequest& r : seen)
            out << r.Text;
        return out;
    }
};

// What a user's typing does to a data-aware field.
void Type(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    ASSERT_FALSE(field->isReadOnly()) << field->objectName().toStdString();
    field->setText(text);
    emit field->textEdited(text);
}

void Click(TDbNavigator* nav, TNavigateBtn b)
{
    ASSERT_TRUE(nav->Button(b)->isEnabled()) << nav->objectName().toStdString() << " button " << int(b);
    nav->Button(b)->click();
}

class AmortDataForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(settingsDir_.path());
        settings_->Store().SetDatabaseFolder(QString::fromStdString(db_.Folder()));
    }

    std::unique_ptr<TfrmAmortDb> Form(int mode, TAmortAccountRec* account, TAmortLoanRec* loan, TFlexAmortRows* lines)
    {
        auto f = std::make_unique<TfrmAmortDb>(nullptr, db_.Module());
        EXPECT_TRUE(f->Open(account, loan, mode, lines));
        f->show();
        return f;
    }
    std::unique_ptr<TfrmAmortDb> Form(int mode) { return Form(mode, &db_.account, &db_.loan, &db_.lines); }

    // Accounts and loans made through the data module, as an earlier save
    // would have left them.
    void AddAccountWithLoan(const std::string& last, const std::string& first)
    {
        db_.Attach();
        db_.AddAccount(last, first);
        db_.dm->NewLoan();
        db_.dm->SaveAccountAndLoan();
        db_.dm->CloseTables();
    }
    void AddAccount(const std::string& last, const std::string& first, const std::string& number = {})
    {
        db_.Attach();
        db_.AddAccount(last, first, number);
        db_.dm->CloseTables();
    }

    QTemporaryDir settingsDir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    Database db_;
    Boxes boxes_;
};

// A loan as the amortization window packs it: every figure at the precision
// of its column, so it reads back as it was.
TAmortLoanRec SampleLoan()
{
    TAmortLoanRec r;
    r.Amount = 200000;
    r.Periods = 360;
    r.Rate = 6.5f;
    r.Payment = 1264.14;
    r.OriginationDate = DMYtoStDate(1, 1, 2024);
    r.FirstPaymentDate = DMYtoStDate(1, 2, 2024);
    r.PaymentFrequency = 6;
    r.CompoundingCode = 6;
    r.Points = 1.25f;
    r.MethodCode = 0;
    r.RateBasis = 3;
    r.Acceleration = 0;
    r.PointsPaidHow = 1;
    r.TwiceMonthlyRule = 0;
    r.WeekendAdjust = 2;
    r.LastPeriodAdjust = 1;
    r.USRule = 1;
    r.LastDayOfMonth = 1;
    r.OddDaysPaidWhen = 1;
    r.OddDaysCalc = 2;
    r.ShortPeriodPaidHow = 1;
    r.ShortPeriodCalc = 2;
    r.TotalPayments = 455088.98;
    r.OddDaysInterest = 12.34;
    r.OddDays = 3;
    r.InterestOnlyPeriods = 2;
    r.BalloonPeriod = 0;
    r.OneTimeFees = 500;
    r.PointsAmount = 2500;
    r.DaysToFirstPayment = 31;
    r.PeriodsToFirstPayment = 1;
    r.FractionToFirstPayment = 1;
    r.LoanDays = 10958;
    r.ForcePayment = 1;
    r.RecalcAfterZeroPmt = 0;
    r.OptimizePayments = 1;
    r.Collateral = "Boat";
    r.PropertyCity = "Salem";
    return r;
}

TEST_F(AmortDataForm, ASavedLoanComesBackIdentical)
{
    db_.account.FirstName = "John";
    db_.account.LastName = "Smith";
    db_.account.MiddleInitial = "Q";
    db_.account.Business = "Smith & Sons";
    db_.account.City = "Boston";
    db_.account.State = "MA";
    db_.loan = SampleLoan();
    db_.lines = PaidOffLines(361);
    {
        auto f = Form(amSave);
        EXPECT_EQ(f->windowTitle(), "Amort Database  - Save");
        EXPECT_EQ(f->btnClose->text(), "&Save");
        EXPECT_FALSE(f->btnClose->isEnabled());  // saved from the loan page only
        EXPECT_TRUE(f->btnNewAcctLoan->isVisible());
        f->btnNewAcctLoan->click();
        // The new account starts from the window's contact, middle initial
        // and all; its number is made when it is posted.
        EXPECT_EQ(f->Field("dbeLastName")->text(), "Smith");
        EXPECT_EQ(f->Field("dbeBusiness")->text(), "Smith & Sons");
        EXPECT_EQ(f->Field("dbeMI")->text(), "Q");
        EXPECT_FALSE(f->Field("dbeAccountNo")->isEnabled());
        Type(f->Field("dbeSSNumber"), "123-45-6789");
        f->btnLoans->click();
        ASSERT_EQ(f->CurrentPage(), TfrmAmortDb::pgLoan);
        EXPECT_EQ(f->Field("dbeLoanAccountNo")->text(), "SMIJOH001");
        EXPECT_EQ(f->lNoLoans->text(), "There are no loans linked to this account.");
        EXPECT_EQ(f->btnNewAcctLoan->text(), "New Loan");
        f->btnNewAcctLoan->click();
        EXPECT_EQ(f->lNoLoans->text(), "There is one loan linked to this account.");
        // The figures as their pictures show them.
        EXPECT_EQ(f->Field("dbeLoanNo")->text(), "1");
        EXPECT_EQ(f->Field("dbePV")->text(), "$200,000.00");
        EXPECT_EQ(f->Field("dbeNumPmts")->text(), "360");
        EXPECT_EQ(f->Field("dbeRate")->text(), "6.5000%");
        EXPECT_EQ(f->Field("dbePmt")->text(), "$1,264.14");
        EXPECT_EQ(f->Field("dbeOrgDate")->text(), "01/01/2024");
        EXPECT_EQ(f->Field("dbeFirstPmtDate")->text(), "02/01/2024");
        EXPECT_EQ(f->Field("dbePoints")->text(), "1.2500%");
        EXPECT_EQ(f->Field("dbeOneTimeFees")->text(), "$500.00");
        EXPECT_TRUE(f->Field("dbePV")->isReadOnly());
        EXPECT_EQ(f->Field("dbeCollateral")->text(), "Boat");
        Type(f->Field("dbeCollateral"), "House \"Elm\"");
        f->btnClose->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(db_.loan.LoanNumber, "1");
    }
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    EXPECT_EQ(db_.TransRows("1"), 361u);

    // Another window, with records of its own, gets it back.
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines = PaidOffLines(5);
    {
        auto f = Form(amGet, &account, &loan, &lines);
        EXPECT_EQ(f->windowTitle(), "Amort Database  - Get");
        EXPECT_FALSE(f->btnNewAcctLoan->isVisible());
        f->oedSearchStr->setText("smi");
        EXPECT_EQ(f->Field("dbeSSNumber")->text(), "123-45-6789");
        f->btnLoans->click();
        EXPECT_FALSE(f->btnNewAcctLoan->isVisible());
        f->btnClose->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
    TAmortAccountRec expectedAccount = db_.account;
    expectedAccount.AccountNumber = "SMIJOH001";
    EXPECT_EQ(account, expectedAccount);
    TAmortLoanRec expectedLoan = db_.loan;
    expectedLoan.Collateral = "House \"Elm\"";
    EXPECT_EQ(loan, expectedLoan);
    ASSERT_EQ(lines.size(), db_.lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], AsStored(db_.lines[i])) << "line " << i;
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
}

// ---- account searches

struct SearchCase {
    const char* name;
    int key;  // 0 account number, 1 last name, 2 first name
    const char* text;
    const char* account;  // the account shown afterwards
};

class AmortDataFormSearch : public AmortDataForm, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(AmortDataFormSearch, FollowsTheTyping)
{
    AddAccount("Smithers", "Anna");
    AddAccount("Smith", "John");
    AddAccount("O\"Brien", "Pat");
    AddAccount("Adams", "Smitty", "ZED-1");
    auto f = Form(amGet);
    f->cboSearch->setCurrentIndex(GetParam().key);
    f->oedSearchStr->setText("o");  // somewhere else first
    f->oedSearchStr->setText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(f->Field("dbeAccountNo")->text().toStdString(), GetParam().account);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AmortDataFormSearch,
    ::testing::Values(
        // Smith before Smithers in last-name order; the text is a prefix in
        // upper case.
        SearchCase{"LastNamePrefix", 1, "smi", "SMIJOH001"}, SearchCase{"LastNameLonger", 1, "smithe", "SMIANN001"},
        SearchCase{"LastNameWithQuote", 1, "o\"b", "O\"BPAT001"},
        SearchCase{"FirstName", 2, "sm", "ZED-1"}, SearchCase{"FirstNameWhole", 2, "PAT", "O\"BPAT001"},
        SearchCase{"AccountNumber", 0, "smij", "SMIJOH001"},
        // Nothing found: the first account of the key's order stays (the
        // key's choice went to the top).
        SearchCase{"NoMatchStays", 1, "zz", "ZED-1"}, SearchCase{"EmptyTextIsTheTop", 0, "", "O\"BPAT001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortDataForm, ListAllPicksAnAccount)
{
    AddAccount("Smith", "John");
    AddAccount("Adams", "Ann");
    auto f = Form(amGet);
    EXPECT_EQ(f->Field("dbeAccountNo")->text(), "ADAANN001");  // last-name order
    QStringList shown;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* list = qobject_cast<TfrmListAllAccnts*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), "All Accounts");
        TDbfTableModel* m = list->Grid()->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->data(m->index(r, 0)).toString();
        list->Grid()->selectRow(1);
        list->findChild<QPushButton*>("btnOK")->click();
    });
    f->btnListAll->click();
    EXPECT_EQ(shown, (QStringList{"ADAANN001", "SMIJOH001"}));  // account-number order
    EXPECT_EQ(f->Field("dbeAccountNo")->text(), "SMIJOH001");
}

// ---- links

TEST_F(AmortDataForm, ALoanLinkedToTwoAccountsIsDeletedWithAllItsLinks)
{
    db_.lines = PaidOffLines(13);
    AddAccountWithLoan("Adams", "Ann");  // loan 1
    AddAccount("Brown", "Bob");
    auto f = Form(amSave);
    f->oedSearchStr->setText("brown");
    f->btnLoans->click();
    EXPECT_EQ(f->lNoLoans->text(), "There are no loans linked to this account.");

    // Link Additional Loan goes to the hidden loan list, Link Loan back.
    f->btnAddlLink->click();
    ASSERT_EQ(f->CurrentPage(), TfrmAmortDb::pgLoanList);
    EXPECT_EQ(f->PageControl1->count(), 2);  // the list has no tab; the tabs wait
    EXPECT_FALSE(f->PageControl1->tabBar()->isEnabled());
    EXPECT_FALSE(f->btnClose->isEnabled());
    EXPECT_FALSE(f->btnCancel->isEnabled());
    ASSERT_EQ(f->grdLoans->Model()->rowCount(), 1);
    f->grdLoans->selectRow(0);
    f->btnLink->click();
    ASSERT_EQ(f->CurrentPage(), TfrmAmortDb::pgLoan);
    EXPECT_EQ(f->lNoLoans->text(), "There is one loan linked to this account.");
    EXPECT_EQ(f->Field("dbeLoanNo")->text(), "1");
    EXPECT_EQ(db_.Rows(XrefTable), 2u);

    // Removing one of two links is allowed.
    f->btnDelink->click();
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    EXPECT_EQ(f->lNoLoans->text(), "There are no loans linked to this account.");
    EXPECT_EQ(db_.Rows(XrefTable), 1u);
    f->btnAddlLink->click();
    f->btnLink->click();
    EXPECT_EQ(db_.Rows(XrefTable), 2u);

    // Deleting the loan from either account takes it with every link and
    // every schedule row, after saying that other accounts lose it too.
    Click(f->navLoanTable, TNavigateBtn::Delete);
    ASSERT_EQ(boxes_.seen.size(), 1u);
    EXPECT_TRUE(boxes_.seen[0].Text.startsWith("This loan is linked to other Accounts."));
    EXPECT_TRUE(boxes_.seen[0].Text.endsWith("\rDelete this loan?"));
    EXPECT_EQ(boxes_.seen[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(db_.Rows(LoansTable), 0u);
    EXPECT_EQ(db_.Rows(XrefTable), 0u);
    EXPECT_EQ(db_.TransRows("1"), 0u);
    EXPECT_EQ(f->lNoLoans->text(), "There are no loans linked to this account.");
    f->btnAccounts->click();
    f->oedSearchStr->setText("adams");
    f->btnLoans->click();
    EXPECT_EQ(f->lNoLoans->text(), "There are no loans linked to this account.");
    EXPECT_EQ(db_.Rows(AccntsTable), 2u);
}

TEST_F(AmortDataForm, TheOnlyLinkOfALoanStays)
{
    AddAccountWithLoan("Adams", "Ann");
    auto f = Form(amGet);
    f->btnLoans->click();
    f->btnDelink->click();
    EXPECT_EQ(boxes_.Texts(), QStringList{"This is the only link for this loan\rThis link can't be removed."});
    EXPECT_EQ(db_.Rows(XrefTable), 1u);
    EXPECT_EQ(f->lNoLoans->text(), "There is one loan linked to this account.");
}

TEST_F(AmortDataForm, DeletingALoanOfOneAccountAsksPlainly)
{
    AddAccountWithLoan("Adams", "Ann");
    auto f = Form(amSave);
    f->btnLoans->click();
    boxes_.answers = {MsgResult::No};
    Click(f->navLoanTable, TNavigateBtn::Delete);
    EXPECT_EQ(boxes_.Texts(), QStringList{"Delete this loan?"});
    EXPECT_EQ(db_.Rows(LoansTable), 1u);
    Click(f->navLoanTable, TNavigateBtn::Delete);
    EXPECT_EQ(db_.Rows(LoansTable), 0u);
}

// ---- navigator guards

TEST_F(AmortDataForm, AnAccountWithLoansIsNotDeleted)
{
    AddAccountWithLoan("Adams", "Ann");
    AddAccount("Brown", "Bob");
    auto f = Form(amSave);
    Click(f->navAccountsTable, TNavigateBtn::Delete);
    ASSERT_EQ(boxes_.seen.size(), 1u);
    EXPECT_TRUE(boxes_.seen[0].Text.startsWith("There's at least one loan linked to this account."));
    EXPECT_EQ(db_.Rows(AccntsTable), 2u);

    // Without loans it goes after a confirmation.
    Click(f->navAccountsTable, TNavigateBtn::Next);
    EXPECT_EQ(f->Field("dbeLastName")->text(), "Brown");
    boxes_.answers = {MsgResult::Cancel};
    Click(f->navAccountsTable, TNavigateBtn::Delete);
    EXPECT_EQ(db_.Rows(AccntsTable), 2u);
    Click(f->navAccountsTable, TNavigateBtn::Delete);
    EXPECT_EQ(db_.Rows(AccntsTable), 1u);
    EXPECT_EQ(f->Field("dbeLastName")->text(), "Adams");
}

struct GuardCase {
    const char* name;
    MsgResult answer;
    bool moved;
    const char* stored;  // the first account's city afterwards
};

class AmortDataFormGuard : public AmortDataForm, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(AmortDataFormGuard, MovingFromAnEditedAccountAsks)
{
    AddAccount("Adams", "Ann");
    AddAccount("Brown", "Bob");
    auto f = Form(amSave);
    Type(f->Field("dbeCity"), "Quincy");
    EXPECT_TRUE(f->navAccountsTable->Button(TNavigateBtn::Post)->isEnabled());
    boxes_.answers = {GetParam().answer};
    Click(f->navAccountsTable, TNavigateBtn::Next);
    EXPECT_EQ(boxes_.Texts(), QStringList{"Save changes?"});
    EXPECT_EQ(f->Field("dbeLastName")->text(), GetParam().moved ? "Brown" : "Adams");
    f->reject();
    TDbfTable t(AccntsTable);
    t.DatabaseFolder = db_.Folder();
    t.Open();
    EXPECT_EQ(t.GetString("CITY"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Answers, AmortDataFormGuard,
                         ::testing::Values(GuardCase{"YesPosts", MsgResult::Yes, true, "Quincy"},
                                           GuardCase{"NoDrops", MsgResult::No, true, ""},
                                           GuardCase{"CancelStays", MsgResult::Cancel, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortDataForm, EditOnAnAccountWithoutLoansIsRefused)
{
    AddAccount("Adams", "Ann");
    auto f = Form(amSave);
    f->btnLoans->click();
    EXPECT_FALSE(f->navLoanTable->Button(TNavigateBtn::Edit)->isEnabled());
    f->navLoanTable->BtnClick(TNavigateBtn::Edit);
    EXPECT_EQ(boxes_.Texts(),
              QStringList{"There are no loans linked to this account to edit.\r\rIf saving a loan, click on 'New Loan'."});
}

// ---- closing

TEST_F(AmortDataForm, GetWithoutALoanKeepsTheWindowOpen)
{
    AddAccount("Adams", "Ann");
    auto f = Form(amGet);
    f->btnLoans->click();
    f->btnClose->click();
    EXPECT_EQ(boxes_.Texts(), QStringList{"No Loan selected"});
    EXPECT_EQ(boxes_.seen[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(f->isVisible());
    EXPECT_NE(f->result(), QDialog::Accepted);
}

TEST_F(AmortDataForm, AFailedSaveIsShownAndWritesNothing)
{
    db_.lines = PaidOffLines(3);
    AddAccountWithLoan("Adams", "Ann");
    const auto before = ReadBytes(db_.File(TransTable));
    db_.lines[2].DueDate = 0x7FFFFFFF;  // no calendar date
    auto f = Form(amSave);
    f->btnLoans->click();
    f->btnClose->click();
    EXPECT_EQ(boxes_.Texts(), QStringList{"Invalid Due date "});
    EXPECT_TRUE(f->isVisible());
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(ReadBytes(db_.File(TransTable)), before);

    // A new account without names or number cannot be numbered.
    f->btnAccounts->click();
    boxes_.seen.clear();
    db_.account = {};
    f->btnNewAcctLoan->click();
    f->btnLoans->click();
    EXPECT_EQ(boxes_.Texts(), QStringList{"Account No MUST be given "});
    EXPECT_EQ(f->CurrentPage(), TfrmAmortDb::pgAccount);  // stays where the edit is
}

// A letter the accounts table's code page cannot hold is refused where it
// is typed, naming the field by its label and the letter; the field and the
// row keep what they held. The letters it holds are kept as typed. A
// contact whose name has such a letter makes no new account.
struct LetterCase {
    const char* name;
    const char* codec;  // the code page python3-dbf writes the accounts in; none: as made here
    const char* refused;
    const char* codePage;
    const char* kept;
};

void PrintTo(const LetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDataFormLetters : public AmortDataForm, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(AmortDataFormLetters, ALetterTheTableCannotHoldIsRefusedWhereTyped)
{
    const LetterCase& c = GetParam();
    AddAccount("Adams", "Ann");
    if (c.codec) {
        std::string error;
        dbftest::RunPythonDbf("recode", std::vector<std::string>{db_.File(AccntsTable), c.codec}, error);
        ASSERT_TRUE(error.empty()) << error;
    }
    auto f = Form(amSave);
    TDbEdit* last = f->Field("dbeLastName");
    ASSERT_EQ(last->text(), "Adams");
    last->setFocus();
    last->setCursorPosition(2);
    wintest::TypeLetters(last, QString::fromUtf8(c.refused));
    EXPECT_EQ(boxes_.Texts(), QStringList{QString::fromUtf8("Last Name cannot hold \"") + QString::fromUtf8(c.refused) +
                                          "\": Accnts.dbf keeps its text in code page " + c.codePage +
                                          ", which has no such letter."});
    EXPECT_EQ(last->text(), "Adams");
    EXPECT_EQ(last->cursorPosition(), 2);
    EXPECT_EQ(f->DataModule().tblAccnts.State(), TDbfState::Browse) << "nothing to post";
    EXPECT_FALSE(f->navAccountsTable->Button(TNavigateBtn::Post)->isEnabled());

    wintest::TypeLetters(last, QString::fromUtf8(c.kept));
    const QString kept = "Ad" + QString::fromUtf8(c.kept) + "ams";
    EXPECT_EQ(last->text(), kept);
    Click(f->navAccountsTable, TNavigateBtn::Post);
    EXPECT_EQ(boxes_.seen.size(), 1u) << boxes_.Texts().join("|").toStdString();
    TDbfTable accounts(AccntsTable);
    accounts.DatabaseFolder = db_.Folder();
    accounts.Open();
    EXPECT_EQ(QString::fromStdString(Trim(accounts.GetString("LASTNAME"))), kept);

    // The contact of the amortization window holds the letter: New Acct
    // says so and makes no row.
    db_.account.LastName = std::string(c.refused) + "uvre";
    db_.account.FirstName = "Ann";
    f->btnNewAcctLoan->click();
    ASSERT_EQ(boxes_.seen.size(), 2u);
    EXPECT_EQ(boxes_.Texts()[1], QString::fromUtf8("Accnts.dbf: field LASTNAME cannot hold \"") +
                                     QString::fromUtf8(c.refused) + "\": Accnts.dbf keeps its text in code page " +
                                     QString(c.codePage).section(' ', 0, 0) + ", which has no such letter.");
    EXPECT_EQ(f->DataModule().tblAccnts.State(), TDbfState::Browse);
    EXPECT_EQ(accounts.RecordCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, AmortDataFormLetters,
    ::testing::Values(LetterCase{"Windows1252", nullptr, "Ł", "1252 (Windows, Western Europe)", "€–ŒŠ“”ë"},
                      LetterCase{"Dos850", "cp850", "Œ", "850 (DOS, Western Europe)", "ëÆØ"},
                      LetterCase{"Dos437", "cp437", "Ø", "437 (DOS, United States)", "ëÆ"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder whose accounts another tool wrote in code page 437 while its
// links stay in Windows-1252: a letter of a typed account number that the
// accounts hold and the links do not is refused as it is typed, naming
// XREF.DBF; an account made with a number of letters both hold has its
// loan linked.
TEST_F(AmortDataForm, AnAccountNumberTheLinksCannotHoldIsRefusedWhereTyped)
{
    AddAccount("Adams", "Ann");
    std::string error;
    dbftest::RunPythonDbf("recode", std::vector<std::string>{db_.File(AccntsTable), "cp437"}, error);
    ASSERT_TRUE(error.empty()) << error;
    auto f = Form(amSave);
    f->btnNewAcctLoan->click();
    f->rdbUserInput->click();
    TDbEdit* number = f->Field("dbeAccountNo");
    ASSERT_TRUE(number->isEnabled());
    number->setFocus();
    wintest::TypeLetters(number, "AΣ");
    EXPECT_EQ(boxes_.Texts(), QStringList{"Account No cannot hold \"Σ\": XREF.DBF keeps its text in code page 1252 "
                                          "(Windows, Western Europe), which has no such letter."});
    EXPECT_EQ(number->text(), "A");
    wintest::TypeLetters(number, "B1");
    Type(f->Field("dbeLastName"), "Σmith");  // the accounts hold it
    Click(f->navAccountsTable, TNavigateBtn::Post);
    f->btnLoans->click();
    f->btnNewAcctLoan->click();
    EXPECT_EQ(f->lNoLoans->text(), "There is one loan linked to this account.");
    EXPECT_EQ(boxes_.seen.size(), 1u) << boxes_.Texts().join("|").toStdString();
    f.reset();
    const QJsonArray links = dbftest::RunPythonDbf("dump", db_.File(XrefTable), error)["records"].toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].toObject()["values"].toArray()[1].toString(), "AB1");
}

TEST_F(AmortDataForm, EscapeCancelsExceptOnTheLoanList)
{
    AddAccountWithLoan("Adams", "Ann");
    auto f = Form(amSave);
    f->btnLoans->click();
    f->btnAddlLink->click();
    f->reject();
    EXPECT_TRUE(f->isVisible());
    f->btnDontLink->click();
    EXPECT_EQ(f->CurrentPage(), TfrmAmortDb::pgLoan);
    f->reject();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);
}

// ---- loan list search

struct LoanMatchCase {
    const char* loanNo;
    const char* op;
    const char* text;
    bool matches;
};

class LoanNumberCompare : public ::testing::TestWithParam<LoanMatchCase> {};

TEST_P(LoanNumberCompare, WholeNumbersCompareAsNumbers)
{
    const LoanMatchCase& c = GetParam();
    EXPECT_EQ(LoanNumberMatches(c.loanNo, c.op, c.text), c.matches) << c.loanNo << " " << c.op << " " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoanNumberCompare,
                         ::testing::Values(LoanMatchCase{"123", "=", "123", true}, LoanMatchCase{"1234", "=", "123", false},
                                           LoanMatchCase{"12", "=", "123", false}, LoanMatchCase{"10", ">", "9", true},
                                           LoanMatchCase{"9", ">", "10", false}, LoanMatchCase{"9", "<", "10", true},
                                           LoanMatchCase{"10", "<", "10", false}, LoanMatchCase{"A7", ">", "A10", true},
                                           LoanMatchCase{"7", "=", "\"7\"", false}, LoanMatchCase{"7 ", "=", " 7", true}));

TEST_F(AmortDataForm, LoanListSearchAndContinue)
{
    for (const char* name : {"Adams", "Brown", "Clark", "Dunn", "Evans", "Ford", "Grey", "Hill", "Irwin", "Jones"})
        AddAccountWithLoan(name, "X");  // loans 1 .. 10
    auto f = Form(amSave);
    f->btnLoans->click();
    f->btnAddlLink->click();
    EXPECT_EQ(f->cboEquality->currentText(), "=");
    EXPECT_EQ(f->cboLoanSearch->currentText(), "Loan No");
    EXPECT_EQ(f->cboLoanSearch->count(), 1);
    TDbfTable& list = f->DataModule().tblLoanList;
    auto current = [&] { return list.GetString("LOANNO"); };

    f->oedLoanSearch->setText("7");
    EXPECT_FALSE(f->btnContSearchLoan->isEnabled());
    f->btnSearchLoan->click();
    EXPECT_EQ(current(), "7");
    EXPECT_TRUE(f->btnContSearchLoan->isEnabled());
    EXPECT_EQ(f->grdLoans->currentIndex().row(), 6);

    f->cboEquality->setCurrentIndex(1);  // ">"
    EXPECT_EQ(f->oedLoanSearch->text(), "");
    EXPECT_FALSE(f->btnContSearchLoan->isEnabled());
    f->oedLoanSearch->setText("8");
    f->btnSearchLoan->click();
    EXPECT_EQ(current(), "9");
    f->btnContSearchLoan->click();
    EXPECT_EQ(current(), "10");  // as a number, 10 comes after 9
    f->btnContSearchLoan->click();
    EXPECT_EQ(current(), "10");  // no further match: it stays

    f->cboEquality->setCurrentIndex(2);  // "<"
    f->oedLoanSearch->setText("3");
    f->btnSearchLoan->click();
    EXPECT_EQ(current(), "1");
    f->btnContSearchLoan->click();
    EXPECT_EQ(current(), "2");
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
}

// ---- another copy of the program at work on the same folder

// What another copy does, in a process of its own, through its own data
// module as its database window would: it finds the account, then the loan
// through its link.
struct ElsewhereCase {
    const char* name;
    std::function<void(TdmAmort& dm)> act;
};

int Elsewhere(const std::string& folder, const std::string& loanNo, const std::function<void(TdmAmort&)>& act)
{
    return testsupport::RunInOtherProcess([&] {
        TdmAmort dm(folder);
        dm.TimeOfDay = [] { return std::string("10:11:13"); };
        TAmortAccountRec account;
        TAmortLoanRec loan = SampleLoan();
        TFlexAmortRows lines = PaidOffLines(3);
        dm.Attach(&account, &loan, amSave, &lines);
        if (!dm.tblAccnts.Locate(dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("SMIJOH001")})))
            throw std::runtime_error("no account SMIJOH001");
        if (!loanNo.empty() &&
            !dm.tblAccntLoans.Locate(dm.tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})))
            throw std::runtime_error("no link of loan " + loanNo);
        act(dm);
    });
}

// The loan saved again at 9.5 %, with the payment the standard formula gives
// for 200,000.00 over 360 months: 200000 x r / (1 - (1 + r)^-360) with
// r = 0.095 / 12 is 1,681.71 (LibreOffice Calc: PMT(0.095/12; 360; -200000)
// = 1681.7053).
void SaveAt95(TdmAmort& dm)
{
    dm.Loan->Rate = 9.5f;
    dm.Loan->Payment = 1681.71;
    dm.SaveAccountAndLoan();
}

// Lets the timers of the open database windows look for other copies'
// changes until done() holds, each look right after the one before (what
// their intervals would bring, without waiting for them). False when it
// never holds.
bool Within(const std::function<bool()>& done)
{
    std::vector<std::pair<QTimer*, int>> timers;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<TfrmAmortDb*>(w)) {
            timers.emplace_back(form->tmrFollow, form->tmrFollow->interval());
            form->tmrFollow->setInterval(0);
        }
    // A guard against a test that would hang, not a measure.
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const auto& [timer, interval] : timers)
        timer->setInterval(interval);
    return done();
}

// Lets the window's timer look for other copies' changes `looks` times, each
// look right after the one before (what as many of its intervals bring).
// False when the timer does not run.
bool TimerLooks(TfrmAmortDb& f, int looks)
{
    int looked = 0;
    const QMetaObject::Connection counting = QObject::connect(f.tmrFollow, &QTimer::timeout, [&] { ++looked; });
    const int interval = f.tmrFollow->interval();
    f.tmrFollow->setInterval(0);
    // A guard against a test that would hang, not a measure.
    QElapsedTimer guard;
    guard.start();
    while (looked < looks && f.tmrFollow->isActive() && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    f.tmrFollow->setInterval(interval);
    QObject::disconnect(counting);
    return looked >= looks;
}

class AmortDataFormElsewhere : public AmortDataForm {
protected:
    // Smith John's loan 1: 200,000.00 at 6.5 % (1,264.14), the window open
    // on it in get mode.
    std::unique_ptr<TfrmAmortDb> OpenOnTheLoan()
    {
        db_.loan = SampleLoan();
        db_.lines = PaidOffLines(13);
        AddAccountWithLoan("Smith", "John");
        auto f = Form(amGet, &account_, &loan_, &lines_);
        f->btnLoans->click();
        EXPECT_EQ(f->Field("dbeLoanNo")->text(), "1");
        EXPECT_EQ(f->Field("dbeRate")->text(), "6.5000%");
        EXPECT_EQ(f->Field("dbePmt")->text(), "$1,264.14");
        return f;
    }
    std::string Folder() const { return db_.Folder(); }

    TAmortAccountRec account_;
    TAmortLoanRec loan_;
    TFlexAmortRows lines_;
};

TEST_F(AmortDataFormElsewhere, TheWindowFollowsASaveAndGetLoadsWhatItShows)
{
    auto f = OpenOnTheLoan();
    ASSERT_EQ(Elsewhere(Folder(), "1", SaveAt95), 0);
    EXPECT_TRUE(Within([&] { return f->Field("dbeRate")->text() == "9.5000%"; }));
    EXPECT_EQ(f->Field("dbePmt")->text(), "$1,681.71");
    EXPECT_EQ(f->Field("dbePV")->text(), "$200,000.00");
    f->btnClose->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    // The figures the window showed, and the other copy's schedule.
    EXPECT_EQ(loan_.Rate, 9.5f);
    EXPECT_EQ(loan_.Payment, 1681.71);
    EXPECT_EQ(loan_.Amount, 200000.0);
    EXPECT_EQ(lines_.size(), 3u);
}

TEST_F(AmortDataFormElsewhere, ALoanDeletedElsewhereLeavesTheWindow)
{
    auto f = OpenOnTheLoan();
    ASSERT_EQ(Elsewhere(Folder(), "1", [](TdmAmort& dm) { dm.DeleteLoan(); }), 0);
    EXPECT_TRUE(Within([&] { return f->Field("dbeLoanNo")->text().isEmpty(); }));
    EXPECT_EQ(f->lNoLoans->text(), "There are no loans linked to this account.");
    EXPECT_EQ(f->Field("dbePV")->text(), "");
    f->btnClose->click();
    EXPECT_EQ(boxes_.Texts(), QStringList{"No Loan selected"});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(loan_, TAmortLoanRec{});
}

// Get between another copy's change and the moment the window would have
// shown it: nothing is loaded, the window shows the tables as they are, and
// says why.
struct UnseenCase {
    const char* name;
    std::function<void(TdmAmort&)> act;
    const char* said;       // the start of what the window says
    const char* rateAfter;  // the rate it shows afterwards
    const char* secondGet;  // what a second Get says (nothing: it loads)
    float rate = 0;         // the rate a second Get loads
    const char* city = "";  // the account's city it loads
};

class AmortDataFormUnseen : public AmortDataFormElsewhere, public ::testing::WithParamInterface<UnseenCase> {};

TEST_P(AmortDataFormUnseen, GetLoadsNothingItDidNotShow)
{
    auto f = OpenOnTheLoan();
    f->tmrFollow->stop();
    ASSERT_EQ(Elsewhere(Folder(), "1", GetParam().act), 0);
    EXPECT_EQ(f->Field("dbeRate")->text(), "6.5000%");  // not yet followed
    f->btnClose->click();
    ASSERT_EQ(boxes_.seen.size(), 1u);
    EXPECT_TRUE(boxes_.seen[0].Text.startsWith(GetParam().said)) << boxes_.seen[0].Text.toStdString();
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(loan_, TAmortLoanRec{});
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(f->Field("dbeRate")->text(), GetParam().rateAfter);

    boxes_.seen.clear();
    f->btnClose->click();
    if (*GetParam().secondGet) {
        EXPECT_EQ(boxes_.Texts(), QStringList{GetParam().secondGet});
        EXPECT_EQ(loan_, TAmortLoanRec{});
        return;
    }
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    EXPECT_EQ(loan_.Rate, GetParam().rate);
    EXPECT_EQ(account_.City, GetParam().city);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AmortDataFormUnseen,
    ::testing::Values(UnseenCase{"SavedAgain", SaveAt95, "Another user of the database has changed this loan",
                                 "9.5000%", "", 9.5f},
                      UnseenCase{"Deleted", [](TdmAmort& dm) { dm.DeleteLoan(); },
                                 "Another user of the database has deleted this loan", "", "No Loan selected"},
                      // The account's details go with the loan: a change of
                      // them is shown before anything is loaded.
                      UnseenCase{"AccountChanged",
                                 [](TdmAmort& dm) {
                                     dm.tblAccnts.Edit();
                                     dm.tblAccnts.SetString("CITY", "Worcester");
                                     dm.tblAccnts.Post();
                                 },
                                 "Another user of the database has changed this account", "6.5000%", "", 6.5f,
                                 "Worcester"}),
    [](const auto& info) { return std::string(info.param.name); });

// After another copy deleted the account's only loan and linked a new one
// to it, the window shows the new loan, by its Refresh button or by itself.
class AmortDataFormNewLink : public AmortDataFormElsewhere, public ::testing::WithParamInterface<bool> {};

TEST_P(AmortDataFormNewLink, ShowsTheLoanLinkedElsewhere)
{
    const bool byRefresh = GetParam();
    auto f = OpenOnTheLoan();
    if (byRefresh)
        f->tmrFollow->stop();
    auto follow = [&](const std::function<bool()>& done) {
        if (!byRefresh)
            return Within(done);
        Click(f->navLoanTable, TNavigateBtn::Refresh);
        return done();
    };
    ASSERT_EQ(Elsewhere(Folder(), "1", [](TdmAmort& dm) { dm.DeleteLoan(); }), 0);
    EXPECT_TRUE(follow([&] { return f->lNoLoans->text() == "There are no loans linked to this account."; }));
    EXPECT_EQ(f->Field("dbeLoanNo")->text(), "");
    ASSERT_EQ(Elsewhere(Folder(), "",
                        [](TdmAmort& dm) {
                            dm.Loan->Amount = 150000;
                            dm.NewLoan();
                            dm.SaveAccountAndLoan();
                        }),
              0);
    EXPECT_TRUE(follow([&] { return f->lNoLoans->text() == "There is one loan linked to this account."; }));
    EXPECT_EQ(f->Field("dbeLoanNo")->text(), "2");
    EXPECT_EQ(f->Field("dbePV")->text(), "$150,000.00");
    EXPECT_EQ(f->Field("dbeRate")->text(), "6.5000%");
    f->btnClose->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    EXPECT_EQ(loan_.LoanNumber, "2");
    EXPECT_EQ(loan_.Amount, 150000.0);
}

INSTANTIATE_TEST_SUITE_P(How, AmortDataFormNewLink, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Refresh" : "ByItself"); });

// The user types the collateral while another copy saves the loan: the
// typing is never thrown away, and the other copy's figures are not written
// back over by the figures the edit began with.
// Another copy's save of loan 1 is killed with the loan row written and its
// lines not, and its record then removed, while this window is open on
// another account. The window's next save keeps the half change for the
// telling and tells it, once the tables are let go; the next window to open
// does not tell it again.
TEST_F(AmortDataFormElsewhere, AHalfSaveElsewhereIsToldAfterTheNextSave)
{
    db_.loan = SampleLoan();
    db_.lines = PaidOffLines(13);
    AddAccountWithLoan("Smith", "John");
    AddAccountWithLoan("Jones", "Mary");
    loan_ = SampleLoan();
    lines_ = PaidOffLines(5);
    // As the program makes it: its data module tells its user.
    auto f = std::make_unique<TfrmAmortDb>(nullptr);
    ASSERT_TRUE(f->Open(&account_, &loan_, amSave, &lines_));
    f->show();
    ASSERT_EQ(Elsewhere(Folder(), "1",
                        [](TdmAmort& dm) {
                            bool recorded = false;
                            int rows = 0;
                            SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                                TDbfDiskFault out;
                                if (e.Op != TDbfDiskOp::Write)
                                    return out;
                                if (e.Path.find(DbfJournalFileName) != std::string::npos)
                                    recorded = e.Size > 4;
                                // After the record: the new lines (their
                                // end mark aside), the count that shows
                                // them, then a row in place.
                                else if (recorded && e.Offset != DbfChangeMarkAt && !e.Appends && ++rows == 3)
                                    out.What = TDbfDiskFault::Action::Stop;
                                return out;
                            });
                            try {
                                SaveAt95(dm);
                            } catch (const EDbfStopped&) {
                                ::_exit(0);
                            }
                            throw std::runtime_error("the save was not stopped");
                        }),
              0);
    std::filesystem::remove(Folder() + "/" + DbfJournalFileName);
    f->oedSearchStr->setText("jon");
    f->btnLoans->click();
    ASSERT_EQ(f->Field("dbeLoanNo")->text(), "2");
    f->btnClose->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(boxes_.Texts(),
              QStringList{QString::fromStdString(
                  "A change to the loan database in " + Folder() +
                  " was cut short (the copy of the program making it stopped), and the record that would have "
                  "finished it is gone: it was removed, cut short or replaced by another program. Loan 1 may be half "
                  "saved. Get it, check its figures and its schedule lines, and save it again (or delete it).")});
    f.reset();
    boxes_.seen.clear();
    auto again = std::make_unique<TfrmAmortDb>(nullptr);
    ASSERT_TRUE(again->Open(&account_, &loan_, amGet, &lines_));
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
}

TEST_F(AmortDataFormElsewhere, AnEditInProgressIsKeptAndSoIsTheOtherCopysSave)
{
    auto f = OpenOnTheLoan();
    TDbEdit* collateral = f->Field("dbeCollateral");
    Type(collateral, "Barn");
    collateral->setCursorPosition(2);
    ASSERT_EQ(Elsewhere(Folder(), "1", SaveAt95), 0);
    // Several looks of the timer later the edit is as the user left it.
    EXPECT_TRUE(TimerLooks(*f, 4));
    EXPECT_EQ(collateral->text(), "Barn");
    EXPECT_EQ(collateral->cursorPosition(), 2);
    EXPECT_EQ(f->DataModule().tblLoans.State(), TDbfState::Edit);

    // Get posts the collateral onto the loan as the other copy saved it,
    // shows that loan and loads nothing yet.
    f->btnClose->click();
    ASSERT_EQ(boxes_.seen.size(), 1u);
    EXPECT_TRUE(boxes_.seen[0].Text.startsWith("Another user of the database has changed this loan"));
    EXPECT_EQ(loan_, TAmortLoanRec{});
    EXPECT_EQ(f->Field("dbeRate")->text(), "9.5000%");
    EXPECT_EQ(f->Field("dbePmt")->text(), "$1,681.71");
    EXPECT_EQ(collateral->text(), "Barn");
    {
        TDbfTable loans(LoansTable);
        loans.DatabaseFolder = Folder();
        loans.Open();
        ASSERT_EQ(loans.RecordCount(), 1u);
        EXPECT_DOUBLE_EQ(loans.GetNumber("RATE"), 9.5);
        EXPECT_DOUBLE_EQ(loans.GetNumber("PMT"), 1681.71);
        EXPECT_EQ(loans.GetString("COLLATERIA"), "Barn");
        EXPECT_EQ(loans.GetString("RECORDTIME"), "10:11:13");  // the other copy's save
    }
    boxes_.seen.clear();
    f->btnClose->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    EXPECT_EQ(loan_.Rate, 9.5f);
    EXPECT_EQ(loan_.Collateral, "Barn");
    EXPECT_EQ(lines_.size(), 3u);
}

// ---- what following draws again

// The source of the window's controls over a view, by the view.
TDataSource* SourceOf(TfrmAmortDb& f, const TDbfTable& view)
{
    for (TDataSource* s : f.findChildren<TDataSource*>())
        if (&s->DataSet() == &view)
            return s;
    return nullptr;
}

void SetCity(const std::string& folder, const std::string& accountNo, const std::string& city)
{
    TDbfTable t(AccntsTable);
    t.DatabaseFolder = folder;
    t.Open();
    ASSERT_TRUE(t.Locate(t.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8(accountNo)})));
    t.Edit();
    t.SetString("CITY", city);
    t.Post();
}

// What another copy writes while the user has "fi" of Springfield selected
// in Smith's City field, nothing typed yet.
struct SelectionCase {
    const char* name;
    std::function<void(TdmAmort&)> act;        // on Smith's account and loan 1
    std::function<bool(TfrmAmortDb&)> followed;  // shown once followed; none: nothing shows
    bool accountDrawn;                           // the account's controls read again
};

class AmortDataFormSelection : public AmortDataFormElsewhere, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(AmortDataFormSelection, AFieldWhoseTextStaysKeepsItsCaretAndSelection)
{
    AddAccount("Adams", "Ann");
    db_.loan = SampleLoan();
    AddAccountWithLoan("Smith", "John");
    SetCity(Folder(), "SMIJOH001", "Springfield");
    auto f = Form(amGet, &account_, &loan_, &lines_);
    f->oedSearchStr->setText("Smith");
    TDbEdit* city = f->Field("dbeCity");
    ASSERT_EQ(city->text(), "Springfield");
    city->setFocus();
    city->setSelection(6, 2);
    ASSERT_EQ(city->selectedText(), "fi");
    int drawn = 0;
    QObject::connect(SourceOf(*f, f->DataModule().tblAccnts), &TDataSource::DataChanged, [&] { ++drawn; });

    ASSERT_EQ(Elsewhere(Folder(), "1", GetParam().act), 0);
    if (GetParam().followed) {
        EXPECT_TRUE(Within([&] { return GetParam().followed(*f); }));
    } else {
        // A few looks of the timer: nothing shown changed.
        EXPECT_TRUE(TimerLooks(*f, 4));
    }
    EXPECT_EQ(drawn > 0, GetParam().accountDrawn) << drawn;
    EXPECT_EQ(city->text(), "Springfield");
    EXPECT_EQ(city->selectedText(), "fi");
    EXPECT_EQ(city->selectionStart(), 6);
    EXPECT_EQ(city->cursorPosition(), 8);
    // The next key takes the place of what is selected.
    QTest::keyClicks(city, "Q");
    EXPECT_EQ(city->text(), "SpringQeld");
    EXPECT_EQ(f->DataModule().tblAccnts.State(), TDbfState::Edit);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Writes, AmortDataFormSelection,
    ::testing::Values(
        // Zimmer comes after Smith: Next comes alive; the fields read again.
        SelectionCase{"AnAccountAdded",
                      [](TdmAmort& dm) {
                          dm.NewAccount();
                          dm.tblAccnts.SetString("LASTNAME", "Zimmer");
                          dm.tblAccnts.SetString("FIRSTNAME", "Zoe");
                          dm.tblAccnts.Post();
                      },
                      [](TfrmAmortDb& f) { return f.navAccountsTable->Button(TNavigateBtn::Next)->isEnabled(); },
                      true},
        SelectionCase{"AnotherAccountChanged",
                      [](TdmAmort& dm) {
                          if (!dm.tblAccnts.Locate(
                                  dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("ADAANN001")})))
                              throw std::runtime_error("no account ADAANN001");
                          dm.tblAccnts.Edit();
                          dm.tblAccnts.SetString("CITY", "Boston");
                          dm.tblAccnts.Post();
                      },
                      {}, false},
        SelectionCase{"ThisAccountsPhoneChanged",
                      [](TdmAmort& dm) {
                          dm.tblAccnts.Edit();
                          dm.tblAccnts.SetString("PHONE1", "555-0100");
                          dm.tblAccnts.Post();
                      },
                      [](TfrmAmortDb& f) { return f.Field("dbePhone1")->text() == "555-0100"; }, true},
        SelectionCase{"ItsLoanSavedAgain", SaveAt95,
                      [](TfrmAmortDb& f) { return f.Field("dbeRate")->text() == "9.5000%"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a loan following put in the place of the one shown

struct ReplacedCase {
    const char* name;
    int mode;
    std::function<void(TdmAmort&)> act;  // on Smith's loan 2
};

class AmortDataFormReplaced : public AmortDataFormElsewhere, public ::testing::WithParamInterface<ReplacedCase> {};

// Smith's loans 1 and 2 (2 linked to Adams too), the window on loan 2.
// Another copy deletes it, or unlinks it from Smith: the window follows to
// loan 1 and says so in its status bar. The next Get (or Save) tells it and
// does nothing else; the one after acts on loan 1, which the user has seen.
TEST_P(AmortDataFormReplaced, TheNextGetOrSaveTellsItAndTheOneAfterActsOnWhatIsShown)
{
    const bool get = GetParam().mode == amGet;
    db_.loan = SampleLoan();
    db_.lines = PaidOffLines(13);
    db_.Attach();
    db_.AddAccount("Smith", "John");
    db_.dm->NewLoan();
    db_.dm->SaveAccountAndLoan();
    db_.loan.Amount = 150000;
    db_.dm->NewLoan();
    db_.dm->SaveAccountAndLoan();
    db_.AddAccount("Adams", "Ann");
    db_.dm->LinkLoan("ADAANN001", "2");
    db_.dm->CloseTables();
    loan_ = SampleLoan();
    loan_.Amount = 99000;
    lines_ = PaidOffLines(5);
    auto f = Form(GetParam().mode, &account_, &loan_, &lines_);
    f->oedSearchStr->setText("Smith");
    f->btnLoans->click();
    Click(f->navLoanTable, TNavigateBtn::Last);
    ASSERT_EQ(f->Field("dbeLoanNo")->text(), "2");

    ASSERT_EQ(Elsewhere(Folder(), "2", GetParam().act), 0);
    EXPECT_TRUE(Within([&] { return f->Field("dbeLoanNo")->text() == "1"; }));
    EXPECT_TRUE(f->ShownLoanReplaced());
    EXPECT_EQ(f->StatusBar1->currentMessage(),
              "Another user deleted or unlinked the loan shown before: this is another loan.")
        << f->StatusBar1->currentMessage().toStdString();
    auto loan1Amount = [&] {
        TDbfTable loans(LoansTable);
        loans.DatabaseFolder = Folder();
        loans.Open();
        EXPECT_TRUE(loans.Locate(loans.Compile("LOANNO = '1'")));
        return loans.GetNumber("PV");
    };

    f->btnClose->click();
    ASSERT_EQ(boxes_.seen.size(), 1u);
    EXPECT_TRUE(boxes_.seen[0].Text.startsWith("Another user of the database has deleted the loan the window showed"))
        << boxes_.seen[0].Text.toStdString();
    EXPECT_TRUE(boxes_.seen[0].Text.endsWith(get ? "press Get again to load the loan shown."
                                                 : "press Save again to save to the loan shown."));
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->ShownLoanReplaced());
    EXPECT_TRUE(f->StatusBar1->currentMessage().isEmpty());
    if (get) {
        EXPECT_EQ(loan_.LoanNumber, "");
    }
    EXPECT_DOUBLE_EQ(loan1Amount(), 200000);

    boxes_.seen.clear();
    f->btnClose->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.seen.empty()) << boxes_.Texts().join("|").toStdString();
    EXPECT_EQ(loan_.LoanNumber, "1");
    EXPECT_DOUBLE_EQ(loan1Amount(), get ? 200000 : 99000);
    if (get) {
        EXPECT_EQ(lines_.size(), 13u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AmortDataFormReplaced,
    ::testing::Values(ReplacedCase{"DeletedThenGet", amGet, [](TdmAmort& dm) { dm.DeleteLoan(); }},
                      ReplacedCase{"UnlinkedThenGet", amGet,
                                   [](TdmAmort& dm) {
                                       if (!dm.UnlinkLoan("SMIJOH001", "2"))
                                           throw std::runtime_error("loan 2 was not unlinked");
                                   }},
                      ReplacedCase{"DeletedThenSave", amSave, [](TdmAmort& dm) { dm.DeleteLoan(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- upgrade

TEST(AmortDataFormUpgrade, DeclinedLeavesTheTablesAndOpensNothing)
{
    QTemporaryDir settingsDir;
    ScopedSettingsStore settings(settingsDir.path());
    V1Database v1;
    v1.Write();
    const auto before = v1.Snapshot();
    Boxes boxes;
    boxes.answers = {MsgResult::No};
    TfrmAmortDb f(nullptr, v1.Module());
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    EXPECT_FALSE(f.Open(&account, &loan, amGet, &lines));
    EXPECT_EQ(boxes.Texts(), (QStringList{UpgradeQuestionText, NotUpgradedText}));
    EXPECT_EQ(boxes.seen[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(v1.Snapshot(), before);
}

TEST(AmortDataFormUpgrade, AcceptedUpgradesThenTheNextOpenGetsTheOldLoans)
{
    QTemporaryDir settingsDir;
    ScopedSettingsStore settings(settingsDir.path());
    V1Database v1;
    v1.Write();
    settings.Store().SetDatabaseFolder(QString::fromStdString(v1.Folder()));
    Boxes boxes;
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    {
        TfrmAmortDb f(nullptr, v1.Module());
        EXPECT_FALSE(f.Open(&account, &loan, amGet, &lines));  // the user restarts first
    }
    EXPECT_EQ(boxes.Texts(), (QStringList{UpgradeQuestionText, UpgradedText}));
    for (const char* backup : {"ACCNTS1.dbf", "LOANS1.dbf", "XREF1.dbf", "TRANS1.dbf", "SYSINFO1.dbf"})
        EXPECT_TRUE(FileExistsNoCase(v1.Folder(), backup)) << backup;

    boxes.seen.clear();
    TfrmAmortDb f(nullptr, v1.Module());
    ASSERT_TRUE(f.Open(&account, &loan, amGet, &lines));
    f.show();
    f.oedSearchStr->setText("Smith");
    f.btnLoans->click();
    EXPECT_EQ(f.lNoLoans->text(), "There are 2 loans linked to this account.");
    f.btnClose->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The old tables' third line of loan 1 has no date: the loan comes
    // without its lines, and the user is told why and what to do.
    EXPECT_EQ(boxes.Texts(), QStringList{"Loan 1's schedule line 3 has no date. The loan was got without its lines: "
                                         "press Calc to build its schedule from the loan's figures, and save the "
                                         "loan again, which replaces all of its lines."});
    // Loan 1 of the old tables: a payment code outside 0-6 becomes monthly,
    // compounding 3 monthly, method 5 Normal with the US rule, paid in
    // advance since its first payment is on its origination date.
    EXPECT_EQ(loan.LoanNumber, "1");
    EXPECT_EQ(loan.Amount, 100000.0);
    EXPECT_EQ(loan.PaymentFrequency, 6);
    EXPECT_EQ(loan.CompoundingCode, 6);
    EXPECT_EQ(loan.MethodCode, 0);
    EXPECT_EQ(loan.USRule, 1);
    EXPECT_EQ(loan.Advance, 1);
    EXPECT_EQ(account.AccountNumber, "SMIJOH001");
    EXPECT_TRUE(lines.empty());
}

// A version 1 loan whose POINTS was blank is upgraded with POINTS blank
// (as python3-dbf reads it): the loan page shows 0.0000%, the points the
// loan has once it is got.
TEST(AmortDataFormUpgrade, ALoanWithoutPointsShowsTheZeroItIsGotWith)
{
    QTemporaryDir settingsDir;
    ScopedSettingsStore settings(settingsDir.path());
    V1Database v1;
    v1.Write();
    auto dm = v1.Module();
    ASSERT_EQ(CheckDatabaseVersion(
                  *dm, [](const std::string&) { return true; }, [](const std::string&) {}),
              TVersionCheck::Upgraded);
    dm.reset();
    std::string error;
    const QJsonObject loans = dbftest::RunPythonDbf("dump", v1.File(LoansTable), error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(loans["records"].toArray()[0].toObject()["values"].toArray()[18].isNull()) << "POINTS of loan 1";

    Boxes boxes;
    TAmortAccountRec account;
    TAmortLoanRec loan;
    loan.Points = 9;
    TFlexAmortRows lines;
    TfrmAmortDb f(nullptr, v1.Module());
    ASSERT_TRUE(f.Open(&account, &loan, amGet, &lines));
    f.show();
    f.oedSearchStr->setText("Smith");
    f.btnLoans->click();
    ASSERT_EQ(f.Field("dbeLoanNo")->text(), "1");
    EXPECT_EQ(f.Field("dbePoints")->text(), "0.0000%");
    EXPECT_EQ(f.Field("dbePV")->text(), "$100,000.00");
    f.btnClose->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(loan.LoanNumber, "1");
    EXPECT_EQ(loan.Points, 0.0f);
}

} // namespace
} // namespace kelro
