// The loan database window, offscreen: a control character pasted into an
// account's number or name (Windows-1252's unassigned 0x81 among them) is
// refused where it is pasted, so the accounts and links tables stay tables
// that python3-dbf reads whole; a name that holds such a byte already
// (another program put it there) is edited and saved back with the byte
// where it was, as dbfread reads the file. The loan's details, which the
// amortization window saves into the loans table, refuse one the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "amort_db_test_support.h"
#include "amortization/amort_details_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "platform/db_controls.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "shell/settings_store.h"
#include "support/dbf_python.h"

namespace kelro {
namespace {

using namespace dbtest;

class AmortDataFormControlLetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(settingsDir_.path());
        settings_->Store().SetDatabaseFolder(QString::fromStdString(db_.Folder()));
        clipboard_ = QApplication::clipboard()->text();
        // Adams, Ann: account ADAANN001 with a loan linked.
        db_.Attach();
        db_.AddAccount("Adams", "Ann");
        db_.dm->NewLoan();
        db_.dm->SaveAccountAndLoan();
        db_.dm->CloseTables();
    }
    void TearDown() override { QApplication::clipboard()->setText(clipboard_); }

    std::unique_ptr<TfrmAmortDb> Form()
    {
        auto f = std::make_unique<TfrmAmortDb>(nullptr, db_.Module());
        EXPECT_TRUE(f->Open(&db_.account, &db_.loan, amSave, &db_.lines));
        f->show();
        return f;
    }
    static void Paste(QWidget* field, const QString& text)
    {
        field->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    QStringList Told() const
    {
        QStringList out;
        for (const MessageRequest& r : boxes_.Messages())
            out << r.Text;
        return out;
    }

    QTemporaryDir settingsDir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    Database db_;
    ScopedMessageRecorder boxes_;
    QString clipboard_;
};

// A new account numbered by hand: 0x81 pasted into its number (alone, and
// among letters) is refused, naming the field and the character, and so
// is 0x9D pasted into the name; the account is posted without them, and
// python3-dbf reads the accounts and the links whole.
TEST_F(AmortDataFormControlLetters, APastedControlCharacterNeverReachesAnAccountNumber)
{
    auto f = Form();
    f->btnNewAcctLoan->click();
    f->rdbUserInput->click();
    TDbEdit* number = f->Field("dbeAccountNo");
    ASSERT_TRUE(number->isEnabled());
    const QString why =
        "Account No cannot hold the control character U+0081, which other programs refuse in the tables.";
    for (const QString& pasted : {QString(QChar(0x81)), "BRO" + QString(QChar(0x81)) + "001"}) {
        Paste(number, pasted);
        EXPECT_EQ(number->text(), "");
    }
    EXPECT_EQ(Told(), QStringList({why, why}));
    Paste(number, "BRO001");
    ASSERT_EQ(number->text(), "BRO001");
    TDbEdit* last = f->Field("dbeLastName");
    last->setFocus();
    QTest::keyClicks(last, "Brown");
    Paste(last, "e" + QString(QChar(0x9D)));
    EXPECT_EQ(last->text(), "Brown");
    EXPECT_EQ(Told().size(), 3);
    f->navAccountsTable->Button(TNavigateBtn::Post)->click();
    EXPECT_EQ(Told().size(), 3);
    f.reset();
    std::string error;
    const QJsonObject dump =
        dbftest::RunPythonDbf("dumps", std::vector<std::string>{db_.File(AccntsTable), db_.File(XrefTable)}, error);
    ASSERT_TRUE(error.empty()) << error;
    const QJsonArray tables = dump["tables"].toArray();
    ASSERT_EQ(tables.size(), 2);
    QStringList numbers;
    for (const QJsonValue& r : tables[0].toObject()["records"].toArray())
        numbers << r.toObject()["values"].toArray()[0].toString();
    EXPECT_TRUE(numbers.contains("BRO001")) << numbers.join(',').toStdString();
}

// Another program left the byte 0x81 in Adams's last name: the window shows
// it, the user adds letters after it and posts, and the file holds the byte
// where it was; a second one pasted is refused.
TEST_F(AmortDataFormControlLetters, AByteTheRowHeldIsSavedBackAsItWas)
{
    {
        TDbfTable accounts(AccntsTable);
        accounts.DatabaseFolder = db_.Folder();
        accounts.Open();
        accounts.First();
        accounts.Edit();
        accounts.SetString("LASTNAME", "Ad\xC2\x81" "ams");  // U+0081, the byte 0x81 in Windows-1252
        accounts.Post();
    }
    auto f = Form();
    TDbEdit* last = f->Field("dbeLastName");
    ASSERT_EQ(last->text(), QString::fromUtf8("Ad\xC2\x81" "ams"));
    last->setFocus();
    last->setCursorPosition(int(last->text().size()));
    QTest::keyClicks(last, "on");
    Paste(last, QString(QChar(0x81)));
    EXPECT_EQ(Told(), QStringList{"Last Name cannot hold the control character U+0081, which other programs refuse "
                                  "in the tables."});
    EXPECT_EQ(last->text(), QString::fromUtf8("Ad\xC2\x81" "amson"));
    f->navAccountsTable->Button(TNavigateBtn::Post)->click();
    EXPECT_EQ(Told().size(), 1);
    f.reset();
    // dbfread, undecoded (Python's Windows-1252 has no letter for 0x81).
    QProcess p;
    p.start(dbftest::DebianPython,
            {"-c", "import sys, dbfread\n"
                   "for r in dbfread.DBF(sys.argv[1], raw=True):\n"
                   "    print(r['LASTNAME'].hex())\n",
             QString::fromStdString(db_.File(AccntsTable))});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::string adamson = "Ad\x81" "amson";
    adamson.resize(25, ' ');
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(), QByteArray::fromStdString(adamson).toHex().toStdString());
}

struct DetailCase {
    const char* field;
    const char* caption;
    char16_t letter;
    const char* code;
};

void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.field << " " << c.code; }

class LoanDetailsControlLetters : public AmortDataFormControlLetters,
                                  public ::testing::WithParamInterface<DetailCase> {};

TEST_P(LoanDetailsControlLetters, ArePastedIntoNoField)
{
    const DetailCase& c = GetParam();
    TAmortLoanRec loan;
    loan.Collateral = "House";
    TfrmAmortDetails d;
    d.SetLoanRecord(&loan);
    d.show();
    TEntryField* f = d.Field(c.field);
    ASSERT_NE(f, nullptr);
    const QString held = f->text();
    QStringList reasons;
    QObject::connect(f, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    f->setFocus();
    f->setCursorPosition(int(held.size()));
    Paste(f, " 12" + QString(QChar(c.letter)));
    EXPECT_EQ(f->text(), held);
    EXPECT_EQ(reasons, QStringList{QString(c.caption) + " cannot hold the control character " + c.code +
                                   ", which other programs refuse in the tables."});
}

INSTANTIATE_TEST_SUITE_P(Fields, LoanDetailsControlLetters,
                         ::testing::Values(DetailCase{"oedCollateral", "Collateral", 0x81, "U+0081"},
                                           DetailCase{"oedPropAddress", "Address", 0x0D, "U+000D"},
                                           DetailCase{"oedComment", "Other Collateral", 0x90, "U+0090"},
                                           DetailCase{"oedBlockNo", "Block No.", 0x7F, "U+007F"}));

} // namespace
} // namespace kelro
