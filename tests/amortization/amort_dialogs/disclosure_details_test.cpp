// The disclosure information dialog (late-charge kind, the premium check,
// the creditor kept for the next use only after OK) and the loan details
// dialog (filled from the loan, written only on OK).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "amortization/amort_details_form.h"
#include "amortization/apr_disclosure_form.h"
#include "platform/entry_fields.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

// As typed: the field marks itself modified, so the transfer takes it.
void Type(TfrmAccountInfo& d, const char* field, const QString& text)
{
    // Looks the field up first; ASSERT_NE returns from this helper on a missing field, so the
    // caller goes on, but the failure names that field.
    TEntryField* f = d.Field(field);
    ASSERT_NE(f, nullptr) << field;
    f->setText(text);
    f->setModified(true);
}

// Each test starts from an empty default account and "First Savings" as the stored creditor, so
// the creditor field and Store().Creditor() have a known value to compare against.
class AmortDisclosure : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        DefaultAccount() = TAmortAccountRec{};
        Store().SetCreditor("First Savings");
    }
    // Supplies the loan record given to each dialog through SetLoanRecord; a fresh one for each
    // test.
    TbufFlexAmort b_;
};

TEST_F(AmortDisclosure, PercentOfPaymentShowsThePercentSignAndGivesKindOne)
{
    TfrmAprInfo d;
    d.SetLoanRecord(&b_.LoanRecord());
    d.show();
    EXPECT_EQ(d.windowTitle(), "APR Disclosure Information");
    EXPECT_EQ(d.Field("oedCreditor")->text(), "First Savings");
    EXPECT_EQ(d.lSymbol->text(), "$");
    // The symbol beside the late charge follows the choice: "$" before, "%" after rbPercent.
    d.rbPercent->click();
    EXPECT_EQ(d.lSymbol->text(), "%");
    // A first name is typed before OK in every test here that expects the dialog to be accepted.
    Type(d, "oedFName", "Ann");
    d.btnOKClick();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.GetLateChargeKind(), 1);
}

TEST_F(AmortDisclosure, APremiumWithoutAnInsuranceKindKeepsTheDialogOpen)
{
    TfrmAprInfo d;
    d.SetLoanRecord(&b_.LoanRecord());
    d.show();
    Type(d, "oedFName", "Ann");
    Type(d, "oedInsurance", "120");
    // Credit Life is the starting choice; a dialog with none of the three
    // (the buttons let go of their exclusivity to get there).
    for (const char* name : {"rbCreditlife", "rbCreditDisability", "rbBoth"}) {
        auto* rb = d.findChild<QRadioButton*>(name);
        ASSERT_NE(rb, nullptr) << name;
        // With auto-exclusivity on, Qt will not uncheck the last checked button of a group, so
        // each button is freed first to reach a state with none ticked.
        rb->setAutoExclusive(false);
        rb->setChecked(false);
    }
    // The first OK is refused with one error box and the dialog stays unaccepted; after rbBoth is
    // ticked, the second OK is accepted and the info records rbBoth.
    d.btnOKClick();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Premium should be checked ");
    EXPECT_EQ(boxes_.Messages()[0].Icon, MsgIcon::Error);
    EXPECT_NE(d.result(), QDialog::Accepted);
    // The buttons are no longer exclusive, so this ticks rbBoth alone.
    d.findChild<QRadioButton*>("rbBoth")->setChecked(true);
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.GetInfo().Apr.rbBoth);
}

// Each dialog lives in its own block, so it is destroyed before the store is checked; a write on
// close would already have happened.
TEST_F(AmortDisclosure, OnlyOkKeepsTheCreditorForTheNextUse)
{
    {
        TfrmAprInfo d;
        d.SetLoanRecord(&b_.LoanRecord());
        d.show();
        Type(d, "oedFName", "Ann");
        Type(d, "oedCreditor", "Second Bank");
        // Closed without OK: the creditor typed must not reach the store.
        d.reject();
    }
    EXPECT_EQ(Store().Creditor(), "First Savings");
    {
        TfrmAprInfo d;
        d.SetLoanRecord(&b_.LoanRecord());
        d.show();
        Type(d, "oedFName", "Ann");
        Type(d, "oedCreditor", "Second Bank");
        Type(d, "oedLoanOfficer", "B. Teller");
        d.btnOKClick();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.GetInfo().Apr.oedCreditor, "Second Bank");
    }
    EXPECT_EQ(Store().Creditor(), "Second Bank");
    EXPECT_EQ(Store().CreditorLoanOfficer(), "B. Teller");
    // OK also carries the first name into the default account.
    EXPECT_EQ(DefaultAccount().FirstName, "Ann");
}

// The store holds a last-entered collateral and city, and the default account a first name, for
// the dialog to fall back on.
class AmortLoanDetails : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        DefaultAccount() = TAmortAccountRec{};
        DefaultAccount().FirstName = "Ann";
        Store().SetLoanCollateral("Last boat");
        Store().SetLoanCity("Lastville");
    }
    TbufFlexAmort b_;
};

TEST_F(AmortLoanDetails, ALoanWithDetailsOfItsOwnShowsThem)
{
    // The loan's own values are shown in place of the store's last-entered ones.
    b_.LoanRecord().Collateral = "House";
    b_.LoanRecord().PropertyCity = "Springfield";
    TfrmAmortDetails d;
    d.SetLoanRecord(&b_.LoanRecord());
    d.show();
    EXPECT_EQ(d.windowTitle(), "Non Financial Account and Loan Details");
    EXPECT_EQ(d.Field("oedCollateral")->text(), "House");
    EXPECT_EQ(d.Field("oedPropertyCity")->text(), "Springfield");
    d.reject();
}

// A loan with no collateral shows the store's; OK writes what was typed, and also what was only
// shown, into both the loan and the store.
TEST_F(AmortLoanDetails, ANewLoanStartsFromTheLastEnteredAndOkWritesIt)
{
    {
        TfrmAmortDetails d;
        d.SetLoanRecord(&b_.LoanRecord());
        d.show();
        EXPECT_EQ(d.Field("oedCollateral")->text(), "Last boat");
        // Showing writes nothing into the loan.
        EXPECT_EQ(b_.LoanRecord().Collateral, "");
        Type(d, "oedCollateral", "Car");
        Type(d, "oedPropertyState", "IL");
        d.btnOKClick();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(b_.LoanRecord().Collateral, "Car");
    // The city was never typed, yet OK writes the store's value that was shown.
    EXPECT_EQ(b_.LoanRecord().PropertyCity, "Lastville");
    EXPECT_EQ(b_.LoanRecord().PropertyState, "IL");
    EXPECT_EQ(Store().LoanCollateral(), "Car");
}

TEST_F(AmortLoanDetails, ClearThenSkipChangesNothing)
{
    b_.LoanRecord().Collateral = "House";
    // A copy taken before the dialog, to show afterwards that Clear and Skip left the account
    // alone.
    const TAmortAccountRec account = DefaultAccount();
    {
        TfrmAmortDetails d;
        d.SetLoanRecord(&b_.LoanRecord());
        d.show();
        // Clear empties the account fields as well as the loan fields.
        d.btnClearClick();
        EXPECT_EQ(d.Field("oedFName")->text(), "");
        EXPECT_EQ(d.Field("oedCollateral")->text(), "");
        d.SkipButton()->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(b_.LoanRecord().Collateral, "House");
    EXPECT_EQ(DefaultAccount().FirstName, account.FirstName);
    EXPECT_EQ(Store().LoanCollateral(), "Last boat");
}

// The loan's details reach the loan database as the account's do: a letter
// Windows-1252 lacks is refused where it is typed, named with the field.
TEST_F(AmortLoanDetails, ALetterWindows1252LacksIsRefusedWhereTyped)
{
    TfrmAmortDetails d;
    d.SetLoanRecord(&b_.LoanRecord());
    d.show();
    TEntryField* f = d.Field("oedCollateral");
    // Emptied and focused so that the typed letters go into this field alone.
    f->clear();
    f->setFocus();
    QStringList reasons;
    QObject::connect(f, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    // Each refused letter emits invalidEntry once and is dropped; the letters around it are kept,
    // giving "Dom ód" and two reasons.
    wintest::TypeLetters(f, "Dom Łódź");
    EXPECT_EQ(f->text(), "Dom ód");
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_EQ(reasons[0], "Collateral cannot hold \"Ł\": the account and loan details are kept in Windows-1252 "
                          "(Western Europe), which has no such letter.");
    EXPECT_EQ(reasons[1], "Collateral cannot hold \"ź\": the account and loan details are kept in Windows-1252 "
                          "(Western Europe), which has no such letter.");
    d.btnOKClick();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // The text left after the refusals is what OK writes.
    EXPECT_EQ(b_.LoanRecord().Collateral, "Dom ód");
}

TEST_F(AmortLoanDetails, WithoutALoanRecordTheDialogSaysSoAndCloses)
{
    // No loan record is given, so showing it reports kNotInitialized.
    TfrmAmortDetails d;
    d.show();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(), TfrmAmortDetails::kNotInitialized);
    // Pending events are run before the close is checked.
    Settle();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

} // namespace
} // namespace kelro::amort_dialogs_test
