/*
 * Tests the account-information dialog against a scratch settings store. OK checks the entries
 * before anything is copied; only a passing OK copies the fields into the shared default account
 * and writes them to the registry, while Cancel, the close box and refused input leave both as
 * they were. Each test gets an empty default account and a temporary store, records message boxes
 * instead of showing them, and gets the original account back afterward. Further cases cover a
 * descendant dialog that adds its own field, check and stored value through the base's overrides;
 * refusal of letters Windows-1252 lacks and of control characters; and the text pictures that
 * shape phone, zip and state entries.
 */
#include "engine/core/masks.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "platform/refusal_note.h"
#include "shell/account_dialog.h"
#include "shell/settings_store.h"
#include "shell/text_picture.h"
#include "support/window_test.h"
#include "support/test_scope.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <tuple>

namespace kelro {
namespace {

// Registry path under which the store keeps the account values; tests read the written values back
// through it.
const QString kProduct = "Software\\Wendmoor Software\\Kelvaro! v5.5";

// Members are built in declaration order and destroyed in reverse, so the store goes before the
// temporary directory it lives in, and the message recorder covers the whole test.
class AccountDialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<ScopedSettingsStore> store;
    // Takes every message box shown while the fixture lives, so a test can check the box's text
    // and icon instead of a user having to answer it.
    ScopedMessageRecorder messages;
    TAmortAccountRec saved;

    // The global account is saved before anything touches it and cleared only after the store
    // exists, so each test starts from an empty record on a fresh store.
    void SetUp() override
    {
        saved = DefaultAccount();
        store = std::make_unique<ScopedSettingsStore>(dir.path());
        DefaultAccount() = TAmortAccountRec{};
    }
    // Puts the saved account back so later tests and suites see what was there before this one.
    void TearDown() override { DefaultAccount() = saved; }
    // Registry writes so far; a test takes it before acting and compares afterward to prove
    // nothing was written.
    int Writes() { return store->Registry().WriteCount(); }
    // Sets the text and marks the field modified, as typing would. The ASSERT_NE inside a void
    // helper ends only this helper, not the calling test.
    static void Type(TfrmAccountInfo& d, const char* field, const QString& text)
    {
        TEntryField* f = d.Field(field);
        ASSERT_NE(f, nullptr) << field;
        f->setText(text);
        f->setModified(true);
    }
};

// Last name alone is not enough: the first name is the required field.
TEST_F(AccountDialogTest, OkWithoutFirstNameKeepsDialogOpenAndChangesNothing)
{
    DefaultAccount().LastName = "Doe";
    const TAmortAccountRec before = DefaultAccount();
    const int writes = Writes();
    TfrmAccountInfo d;
    d.FormShow();
    Type(d, "oedCity", "Springfield");
    d.btnOKClick();

    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, "First Name is Required");
    EXPECT_EQ(messages.Messages()[0].Icon, MsgIcon::Error);
    // A result of 0 means the dialog has been neither accepted nor rejected, so it is still up.
    EXPECT_EQ(d.result(), 0) << "still open";
    // Checked before anything is copied: the account and the registry stay.
    EXPECT_EQ(DefaultAccount(), before);
    EXPECT_EQ(Writes(), writes);

    // Cancel after a refused OK still writes nothing and leaves the account as it was.
    d.btnCancelClick();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(DefaultAccount(), before);
    EXPECT_EQ(Writes(), writes);
}

// Starts from the empty account the fixture set, so only typed fields can reach the store.
TEST_F(AccountDialogTest, OkCopiesIntoDefaultAccountAndStoresTheContact)
{
    TfrmAccountInfo d;
    d.FormShow();
    Type(d, "oedFName", "Pat");
    Type(d, "oedLName", "Doe");
    Type(d, "oedState", "IL");
    Type(d, "oedPhone1", "555-123-4567");
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(DefaultAccount().FirstName, "Pat");
    EXPECT_EQ(DefaultAccount().State, "IL");
    EXPECT_EQ(store->Registry().Read(kProduct, "Account First Name")->Text, "Pat");
    EXPECT_EQ(store->Registry().Read(kProduct, "Account Phone 1")->Text, "555-123-4567");
    // Values left empty were empty before: not written.
    EXPECT_FALSE(store->Registry().Read(kProduct, "Account Business"));
}

// SaveFlag stays false after Cancel, even though the buffer saw an edited first name.
TEST_F(AccountDialogTest, SkipAfterEditsChangesNothing)
{
    DefaultAccount().FirstName = "Pat";
    const TAmortAccountRec before = DefaultAccount();
    const int writes = Writes();
    TfrmAccountInfo d;
    d.FormShow();
    Type(d, "oedFName", "Lee");
    d.btnCancelClick();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.Buffer().SaveFlag);
    EXPECT_EQ(DefaultAccount(), before);
    EXPECT_EQ(Writes(), writes);
}

// The account is empty, so OK is refused for the missing first name; the close box afterward
// rejects the dialog without a write.
TEST_F(AccountDialogTest, CloseBoxAfterRefusedOkWritesNothing)
{
    const int writes = Writes();
    TfrmAccountInfo d;
    d.show();
    d.btnOKClick();
    d.close();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Writes(), writes);
}

// Seeding copies all ten stored characters into the account; the field holds four, so "1234567890"
// shows as "1234", and OK writes that cut value into both the account and the store.
TEST_F(AccountDialogTest, StoredTenCharacterExtensionIsShownAndStoredCutToFour)
{
    store->Store().SetAccountFirstName("Pat");
    store->Store().SetAccountExtn("1234567890");
    SeedDefaultAccount(store->Store());
    EXPECT_EQ(DefaultAccount().Extension, "1234567890");
    TfrmAccountInfo d;
    d.FormShow();
    EXPECT_EQ(d.Field("oedExtn")->text(), "1234");
    d.btnOKClick();
    EXPECT_EQ(DefaultAccount().Extension, "1234");
    EXPECT_EQ(store->Store().AccountExtn(), "1234");
}

// The other fields are filled from the account even though the required first name is empty; the
// title comes from the buffer.
TEST_F(AccountDialogTest, WithoutFirstNameTheOtherFieldsStillShow)
{
    DefaultAccount().City = "Springfield";
    DefaultAccount().Zip = "62701";
    TfrmAccountInfo d;
    d.FormShow();
    EXPECT_EQ(d.Field("oedCity")->text(), "Springfield");
    EXPECT_EQ(d.Field("oedZip")->text(), "62701");
    EXPECT_EQ(d.Field("oedFName")->text(), "");
    EXPECT_EQ(d.windowTitle(), "Account Information");
    EXPECT_EQ(d.Buffer().Title(), "Account Information");
}

// Seeding cuts each stored value to its field's length: 30 F's become 25, "QX" becomes "Q", "ILL"
// becomes "IL" and the 15-character phone becomes its first 12. The account number is not among
// the stored values, so it keeps "ACCT-1".
TEST_F(AccountDialogTest, SeedingCutsEachFieldAndLeavesTheAccountNumber)
{
    DefaultAccount().AccountNumber = "ACCT-1";
    TStRegIniEx& s = store->Store();
    s.SetAccountFirstName(QString(30, 'F'));
    s.SetAccountInitial("QX");
    s.SetAccountState("ILL");
    s.SetAccountPhone2("555-123-4567-99");
    SeedDefaultAccount(s);
    EXPECT_EQ(DefaultAccount().FirstName, std::string(25, 'F'));
    EXPECT_EQ(DefaultAccount().MiddleInitial, "Q");
    EXPECT_EQ(DefaultAccount().State, "IL");
    EXPECT_EQ(DefaultAccount().Phone2, "555-123-4567");
    EXPECT_EQ(DefaultAccount().AccountNumber, "ACCT-1");
}

// A descendant as the disclosure, loan and budget dialogs will be: one more
// field in the record, its own check and its own stored value.
class TbufWithCollateral : public TbufAccountInfo {
public:
    // Label text and field value; their names match the widgets' object names, so the transfer
    // list binds them.
    std::string lCollateral, oedCollateral;
    // Caller-owned string that SaveToStore fills instead of the registry; it must outlive the
    // buffer.
    QString* storedCollateral;
    // The qualified call runs this class's Init, which first runs the base's Init and then sets
    // the extra label.
    explicit TbufWithCollateral(QString* stored) : storedCollateral(stored) { TbufWithCollateral::Init(); }
    void Init() override
    {
        TbufAccountInfo::Init();
        lCollateral = "C&ollateral:";
    }
    // Appends the label and a 20-character string entry after the base's entries, so the base's
    // transfer moves the extra field too.
    TTransferList List() override
    {
        TTransferList l = TbufAccountInfo::List();
        l.Label("lCollateral", lCollateral).String("oedCollateral", oedCollateral, 20);
        return l;
    }
    // The base writes the contact first; the extra value then goes to the caller's string.
    void SaveToStore(TStRegIniEx& s) const override
    {
        TbufAccountInfo::SaveToStore(s);
        *storedCollateral = QString::fromStdString(oedCollateral);
    }
};

class TfrmWithCollateral : public TfrmAccountInfo {
public:
    // The buffer is handed to the base, which holds it by unique_ptr; the extra widgets are
    // created afterward in the base's extra area.
    explicit TfrmWithCollateral(QString* stored)
        : TfrmAccountInfo(nullptr, std::make_unique<TbufWithCollateral>(stored))
    {
        // Object names "lCollateral" and "oedCollateral" must match the buffer's list entries, or
        // the transfer finds no widget.
        auto* label = new QLabel(this);
        label->setObjectName("lCollateral");
        auto* field = new TSimpleField("oedCollateral", 20, this);
        ExtraArea()->addWidget(label);
        ExtraArea()->addWidget(field);
    }

protected:
    // The base's check runs first, so a missing first name is reported before the collateral; a
    // refusal fills in both the message and the widget to focus.
    bool Validate(QString& message, QWidget*& focus) override
    {
        if (!TfrmAccountInfo::Validate(message, focus))
            return false;
        // Buffer() holds the TbufWithCollateral given in the constructor, so the static_cast
        // reaches the extra field.
        if (static_cast<TbufWithCollateral&>(Buffer()).oedCollateral.empty()) {
            message = "Collateral is Required";
            focus = findChild<QWidget*>("oedCollateral");
            return false;
        }
        return true;
    }
};

// First OK: the first name is typed but the collateral is empty, so only the collateral message
// shows and nothing is copied. Second OK passes and stores through both SaveToStore overrides.
TEST_F(AccountDialogTest, DescendantAddsFieldsChecksAndStoresThroughTheBase)
{
    QString stored;
    TfrmWithCollateral d(&stored);
    d.FormShow();
    EXPECT_EQ(d.findChild<QLabel*>("lCollateral")->text(), "C&ollateral:");
    Type(d, "oedFName", "Pat");
    d.btnOKClick();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, "Collateral is Required");
    EXPECT_TRUE(DefaultAccount().FirstName.empty()) << "refused: nothing copied";
    auto* collateral = d.findChild<TEntryField*>("oedCollateral");
    collateral->setText("House");
    collateral->setModified(true);
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(DefaultAccount().FirstName, "Pat");
    EXPECT_EQ(stored, "House");
    EXPECT_EQ(store->Store().AccountFirstName(), "Pat");
}

// EditAccountInfo runs the dialog modally. The zero-delay timer fires once the modal loop is
// running, finds the dialog as the active modal widget and cancels it; tying it to the test's
// scope keeps it from firing in a later test.
TEST_F(AccountDialogTest, EditAccountInfoIsFalseAfterSkip)
{
    QTimer::singleShot(0, testsupport::TestScope(), [] {
        auto* d = qobject_cast<TfrmAccountInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->btnCancelClick();
    });
    EXPECT_FALSE(EditAccountInfo());
}

// Typed key by key, as a user does: each field keeps all it may hold, the
// account and the registry get it, and the dialog shows it when it opens
// again.
TEST_F(AccountDialogTest, EveryCharacterTypedReachesTheAccountTheRegistryAndTheNextDialog)
{
    // typed is what the keys send, kept what the field and the registry end up with (state
    // upper-cased, phone given dashes by its picture, extension cut to four), value the registry
    // name.
    const struct {
        const char* field;
        const char* typed;
        const char* kept;
        const char* value;
    } typed[] = {
        {"oedFName", "Pat", "Pat", "Account First Name"},
        {"oedInitial", "q", "q", "Account Initial"},
        {"oedState", "ca", "CA", "Account State"},
        {"oedZip", "90210", "90210", "Account Zip"},
        {"oedPhone1", "5551234567", "555-123-4567", "Account Phone 1"},
        {"oedExtn", "12345", "1234", "Account Extn"},
    };
    {
        // The dialog is destroyed before the registry is read back, so the second dialog can show
        // only what was stored.
        TfrmAccountInfo d;
        d.show();
        for (const auto& t : typed) {
            // Focus first, so the keys reach the field as a user's would.
            d.Field(t.field)->setFocus();
            QTest::keyClicks(d.Field(t.field), t.typed);
        }
        d.btnOKClick();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    for (const auto& t : typed) {
        const auto stored = store->Registry().Read(kProduct, t.value);
        ASSERT_TRUE(stored.has_value()) << t.value;
        EXPECT_EQ(stored->Text, t.kept) << t.value;
    }
    EXPECT_EQ(DefaultAccount().State, "CA");
    // The second dialog fills from the default account that OK updated.
    TfrmAccountInfo again;
    again.show();
    for (const auto& t : typed)
        EXPECT_EQ(again.Field(t.field)->text(), t.kept) << t.field;
}

// The account record keeps its text in Windows-1252: a letter it lacks is
// refused as it is typed, beside the field, naming the field and the
// letter; the rest of what is typed is taken, Windows-1252's own letters
// too.
TEST_F(AccountDialogTest, ALetterWindows1252LacksIsRefusedWhereTyped)
{
    // Each tuple holds the field, the text typed, what stays, the caption and the first refused
    // letter. "Łódź" keeps only "ód", since Ł and ź are refused while ó and d are Windows-1252
    // letters; "ł" alone leaves State empty.
    TfrmAccountInfo d;
    d.show();
    for (const auto& [field, typed, kept, caption, letter] :
         {std::tuple{"oedLName", "Łukasz Œ–ë€", "ukasz Œ–ë€", "Last Name", "Ł"},
          std::tuple{"oedCity", "Łódź", "ód", "City", "Ł"}, std::tuple{"oedState", "ł", "", "State", "ł"}}) {
        TEntryField* f = d.Field(field);
        f->setFocus();
        QStringList reasons;
        // The connection is dropped after each field, so each field's reasons come only from its
        // own typing.
        const auto c = QObject::connect(f, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
        wintest::TypeLetters(f, QString::fromUtf8(typed));
        QObject::disconnect(c);
        EXPECT_EQ(f->text(), QString::fromUtf8(kept)) << field;
        ASSERT_FALSE(reasons.isEmpty()) << field;
        EXPECT_EQ(reasons[0], QString(caption) + " cannot hold \"" + QString::fromUtf8(letter) +
                                  "\": the account and loan details are kept in Windows-1252 (Western Europe), "
                                  "which has no such letter.");
    }
    // A first name is needed for OK to pass; ë is a Windows-1252 letter and is taken.
    wintest::TypeLetters(d.Field("oedFName"), "Zoë");
    d.btnOKClick();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(DefaultAccount().LastName, "ukasz Œ–ë€");
    EXPECT_EQ(DefaultAccount().City, "ód");
}

// A contact stored before (or by another program) with such a letter is
// refused by OK, naming the field, and nothing is taken.
TEST_F(AccountDialogTest, OkRefusesAStoredLetterWindows1252Lacks)
{
    // The stored last name reaches the field when the dialog shows, not through typing, so it is
    // checked only when OK is pressed.
    DefaultAccount().FirstName = "Anna";
    DefaultAccount().LastName = "Łukasz";
    const TAmortAccountRec before = DefaultAccount();
    const int writes = Writes();
    TfrmAccountInfo d;
    d.show();
    d.btnOKClick();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, "Last Name cannot hold \"Ł\": the account and loan details are kept in "
                                           "Windows-1252 (Western Europe), which has no such letter.");
    EXPECT_EQ(d.result(), 0) << "still open";
    EXPECT_EQ(DefaultAccount(), before);
    EXPECT_EQ(Writes(), writes);
}

// A control character (C0, DEL, or C1 as Windows-1252's unassigned bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D read) that reaches a field of the record
// is refused with the field's name and the character's code: composed (an
// input method's text) or pasted, the field keeps what it held. A key that
// carries one (no letter key does) puts nothing in.
enum class How { Key, Composed, Pasted };

// Field object name and the caption the refusal text uses.
struct ControlField {
    const char* field;
    const char* caption;
};

void PrintTo(const ControlField& c, std::ostream* os) { *os << c.field; }

// Code point and its "U+" text; the case name skips the first two characters of the text.
struct ControlLetter {
    char32_t letter;
    const char* code;
};

void PrintTo(const ControlLetter& c, std::ostream* os) { *os << c.code; }

// Pasted cases overwrite the clipboard, so it is saved before each test and put back after.
class AccountControlLetters : public AccountDialogTest,
                              public ::testing::WithParamInterface<std::tuple<ControlField, ControlLetter, How>> {
protected:
    void SetUp() override
    {
        AccountDialogTest::SetUp();
        clipboard_ = QApplication::clipboard()->text();
    }
    void TearDown() override
    {
        QApplication::clipboard()->setText(clipboard_);
        AccountDialogTest::TearDown();
    }
    QString clipboard_;
};

// What the user does to put text into the focused field.
void PutIn(TEntryField* f, const QString& text, How how)
{
    // Key goes through letter-by-letter typing; Composed sends an input-method event whose commit
    // string is the text, as when an input method finishes; Pasted puts the text on the clipboard
    // and presses Ctrl+V.
    switch (how) {
    case How::Key: wintest::TypeLetters(f, text); break;
    case How::Composed: {
        QInputMethodEvent composed;
        composed.setCommitString(text);
        QApplication::sendEvent(f, &composed);
        break;
    }
    case How::Pasted:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        break;
    }
}

// Six fields, nine characters and three ways give 162 cases.
TEST_P(AccountControlLetters, AreRefusedWhereTheyComeIn)
{
    const auto& [field, letter, how] = GetParam();
    TfrmAccountInfo d;
    d.show();
    TEntryField* f = d.Field(field.field);
    ASSERT_NE(f, nullptr);
    f->setFocus();
    const QString before = f->text();
    QStringList reasons;
    QObject::connect(f, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    // Alone, and inside letters and digits the field would take.
    for (const QString& text : {QString::fromUcs4(&letter.letter, 1), "12" + QString::fromUcs4(&letter.letter, 1) + "3"}) {
        PutIn(f, text, how);
        // A key carrying the character inserts nothing, but the digits around it may go in, so
        // only the character's absence is checked; composed or pasted text is refused whole.
        if (how == How::Key) {
            EXPECT_FALSE(f->text().contains(QString::fromUcs4(&letter.letter, 1)));
        } else {
            EXPECT_EQ(f->text(), before);
        }
    }
    // Keys put nothing in and give no reason, so no note is expected.
    if (how == How::Key) {
        EXPECT_TRUE(reasons.isEmpty()) << reasons.join('|').toStdString();
        return;
    }
    const QString why = QString(field.caption) + " cannot hold the control character " + letter.code +
                        ", which other programs refuse in the tables.";
    // One reason for each of the two texts.
    EXPECT_EQ(reasons, QStringList({why, why}));
    // The note shown beside the field carries the same text as the signal.
    const QLabel* note = ShownRefusal(&d);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), why);
}

// Gives names such as "oedZip_007F_Pasted". The how table follows the enum's order Key, Composed,
// Pasted and must change with it.
std::string ControlCaseName(const ::testing::TestParamInfo<std::tuple<ControlField, ControlLetter, How>>& info)
{
    static const char* const how[] = {"Key", "Composed", "Pasted"};
    return std::string(std::get<0>(info.param).field) + "_" + (std::get<1>(info.param).code + 2) + "_" +
           how[int(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    FieldsAndLetters, AccountControlLetters,
    ::testing::Combine(::testing::Values(ControlField{"oedFName", "First Name"}, ControlField{"oedLName", "Last Name"},
                                         ControlField{"oedAdrs1", "Address1"}, ControlField{"oedCity", "City"},
                                         ControlField{"oedZip", "Zip"}, ControlField{"oedCountry", "Country"}),
                       ::testing::Values(ControlLetter{0x00, "U+0000"}, ControlLetter{0x09, "U+0009"},
                                         ControlLetter{0x1B, "U+001B"}, ControlLetter{0x7F, "U+007F"},
                                         ControlLetter{0x81, "U+0081"}, ControlLetter{0x8D, "U+008D"},
                                         ControlLetter{0x8F, "U+008F"}, ControlLetter{0x90, "U+0090"},
                                         ControlLetter{0x9D, "U+009D"}),
                       ::testing::Values(How::Key, How::Composed, How::Pasted)),
    ControlCaseName);

// A contact that holds such a character already (got from a table that
// holds it) keeps it: the user edits round it and OK takes it as it is; a
// second one pasted is refused.
TEST_F(AccountDialogTest, AControlCharacterTheContactHeldStays)
{
    // Pasting replaces the clipboard; the old text is put back before OK.
    const QString clipboard = QApplication::clipboard()->text();
    DefaultAccount().FirstName = "Ann";
    DefaultAccount().LastName = "Ad\xC2\x81" "ams";  // U+0081 in UTF-8
    TfrmAccountInfo d;
    d.show();
    TEntryField* f = d.Field("oedLName");
    ASSERT_EQ(f->text(), QString::fromUtf8("Ad\xC2\x81" "ams"));
    f->setFocus();
    // The cursor goes to the end so "on" is appended after the character already held.
    f->setCursorPosition(int(f->text().size()));
    QTest::keyClicks(f, "on");
    EXPECT_EQ(f->text(), QString::fromUtf8("Ad\xC2\x81" "amson"));
    // A second U+0081, pasted, is refused and the field keeps its text.
    QApplication::clipboard()->setText(QString(QChar(0x81)));
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QString::fromUtf8("Ad\xC2\x81" "amson"));
    QApplication::clipboard()->setText(clipboard);
    d.btnOKClick();
    // On failure the first recorded message is printed, showing why OK was refused.
    ASSERT_EQ(d.result(), QDialog::Accepted) << (messages.Messages().empty() ? "" : messages.Messages()[0].Text.toStdString());
    EXPECT_EQ(DefaultAccount().LastName, "Ad\xC2\x81" "amson");
}

// Text pictures: digits, upper case, any character, literals put in place.
struct PictureCase {
    const char* name;
    const char* picture;
    int maxLength;
    const char* typed;
    bool ok;
    const char* shaped;
};

class TextPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(TextPicture, ShapesOrRefusesTheTypedText)
{
    const PictureCase& c = GetParam();
    const TPictureResult r = ApplyTextPicture(c.picture, c.maxLength, c.typed, 0);
    EXPECT_EQ(r.Ok, c.ok);
    // The shaped text is compared only when the input is taken.
    if (c.ok) {
        EXPECT_EQ(r.Text, c.shaped);
    }
}

// "999-999-9999" fills digits and puts in the dashes ("5551234567" becomes "555-123-4567"); eleven
// digits are too long. The single-character pictures "9", "!" and "X" apply to each character up
// to the length: digits only, upper-casing ("il" becomes "IL", "ILL" is over 2), anything.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TextPicture,
    ::testing::Values(PictureCase{"PhoneDashesPutIn", "999-999-9999", 12, "5551234567", true, "555-123-4567"},
                      PictureCase{"PhoneDashesTyped", "999-999-9999", 12, "555-123-4567", true, "555-123-4567"},
                      PictureCase{"PhoneLetterRefused", "999-999-9999", 12, "555a", false, ""},
                      PictureCase{"PhoneTooLong", "999-999-9999", 12, "55512345678", false, ""},
                      PictureCase{"ZipDigitsOnly", "9", 10, "62701", true, "62701"},
                      PictureCase{"ZipLetterRefused", "9", 10, "6270A", false, ""},
                      PictureCase{"StateUpperCase", "!", 2, "il", true, "IL"},
                      PictureCase{"StateThreeRefused", "!", 2, "ILL", false, ""},
                      PictureCase{"AbroadZipAnything", "X", 10, "SW1A 1AA", true, "SW1A 1AA"},
                      PictureCase{"AbroadPhoneUpper", "!!!!!!!!!!!!", 12, "+44 20 7946", true, "+44 20 7946"},
                      PictureCase{"EmptyIsFine", "999-999-9999", 12, "", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The phone picture follows the global country code: 1 gets the dashed pattern, any other code
// twelve '!' characters.
TEST_F(AccountDialogTest, PhoneFieldTakesItsPictureFromTheCountry)
{
    TfrmAccountInfo d;
    auto* v = qobject_cast<const TTextPictureValidator*>(d.Field("oedPhone1")->validator());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Picture(), GlobalMasks().CountryCode == 1 ? "999-999-9999" : "!!!!!!!!!!!!");
    EXPECT_EQ(d.Field("oedExtn")->maxLength(), 4);
    EXPECT_EQ(d.Field("oedState")->maxLength(), 2);
}

} // namespace
} // namespace kelro
