// The data-aware text fields over a table of accounts in Windows-1252, as
// the loan database window shows them: a control character typed, composed
// or pasted into a field is refused with the field's name and the
// character's code, and the row keeps what it held; a row that holds one
// already (Windows-1252's unassigned 0x81, written by another program) is
// edited round it and saved back with its byte as it was, as dbfread reads
// the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db_controls.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbf_table.h"
#include "platform/dbf/dbf_test_support.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using dbftest::ReadBytes;

// The text fields of a table's rows as dbfread reads them, byte for byte
// (raw, not decoded: Python's Windows-1252 has no letter for 0x81), each
// field's bytes in hexadecimal.
std::vector<std::string> RawRowsByDbfread(const std::string& path, std::string& error)
{
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c", "import sys, dbfread\n"
                   "for r in dbfread.DBF(sys.argv[1], raw=True):\n"
                   "    print(' '.join(v.hex() for v in r.values()))\n",
             QString::fromStdString(path)});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = "dbfread failed (scripts/setup installs python3-dbfread): " + p.readAllStandardError().toStdString();
        return {};
    }
    std::vector<std::string> rows;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            rows.push_back(line.toStdString());
    return rows;
}

std::string Hex(const std::string& bytes, size_t width)
{
    std::string padded = bytes;
    padded.resize(width, ' ');
    return QByteArray::fromStdString(padded).toHex().toStdString();
}

// ACCOUNTNO C(10), LASTNAME C(25), one row: "ADA001", "Ad" 0x81 "ams".
class DbEditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dbftest::FixedToday today;
        TDbfStructure s({CharField("ACCOUNTNO", 10), CharField("LASTNAME", 25)});
        s.SetCodePageMark(0x03);
        TDbfFile::Create(dir_.File("ACCNTS.DBF"), s);
        table_.TableName = "ACCNTS.DBF";
        table_.DatabaseFolder = dir_.Path();
        table_.Open();
        TDbfRecord row = table_.NewRecord();
        row.SetString("ACCOUNTNO", "ADA001");
        row.SetString("LASTNAME", "Ad\xC2\x81" "ams");  // U+0081, byte 0x81 in the file
        table_.AppendRecords(std::vector<TDbfRecord>{row});
        table_.First();

        source_ = std::make_unique<TDataSource>(table_);
        source_->ErrorHandler = [this](const std::exception& e) { told_ << QString::fromUtf8(e.what()); };
        auto* grid = new QGridLayout(&window_);
        const auto field = [&](int row, const char* caption, const char* name, const char* column) {
            auto* label = new QLabel(caption, &window_);
            auto* edit = new TDbEdit(name, &window_);
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row, 1);
            edit->SetDataField(source_.get(), column);
            return edit;
        };
        number_ = field(0, "Account &No:", "dbeAccountNo", "ACCOUNTNO");
        name_ = field(1, "&Last Name:", "dbeLastName", "LASTNAME");
        navigator_ = new TDbNavigator("navAccounts", &window_);
        navigator_->SetDataSource(source_.get());
        grid->addWidget(navigator_, 2, 0, 1, 2);
        window_.show();
        clipboard_ = QApplication::clipboard()->text();
    }
    void TearDown() override { QApplication::clipboard()->setText(clipboard_); }

    TDbEdit* Field(const std::string& column) const { return column == "ACCOUNTNO" ? number_ : name_; }
    std::string File() const { return dir_.File("ACCNTS.DBF"); }

    dbftest::TempFolder dir_;
    TDbfTable table_;
    std::unique_ptr<TDataSource> source_;
    QWidget window_;
    TDbEdit* number_ = nullptr;
    TDbEdit* name_ = nullptr;
    TDbNavigator* navigator_ = nullptr;
    QStringList told_;
    QString clipboard_;
};

enum class How { Key, Composed, Pasted };

struct DbField {
    const char* column;
    const char* caption;
};

void PrintTo(const DbField& c, std::ostream* os) { *os << c.column; }

struct Letter {
    char32_t letter;
    const char* code;
};

void PrintTo(const Letter& c, std::ostream* os) { *os << c.code; }

class DbEditControlLetters : public DbEditFixture,
                             public ::testing::WithParamInterface<std::tuple<DbField, Letter, How>> {};

TEST_P(DbEditControlLetters, AreRefusedAndTheRowKeepsWhatItHeld)
{
    const auto& [column, letter, how] = GetParam();
    TDbEdit* f = Field(column.column);
    const QString held = f->text();
    const std::vector<uint8_t> file = ReadBytes(File());
    f->setFocus();
    f->setCursorPosition(2);
    const QString text = "7" + QString::fromUcs4(&letter.letter, 1);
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
    const QString c = QString::fromUcs4(&letter.letter, 1);
    EXPECT_EQ(f->text().count(c), held.count(c)) << "the row's own stay, no more come in";
    if (how == How::Key) {
        // The key's "7" is taken; the character after it never comes in.
        EXPECT_EQ(f->text(), held.left(2) + "7" + held.mid(2));
        EXPECT_TRUE(told_.isEmpty()) << told_.join('|').toStdString();
        return;
    }
    EXPECT_EQ(told_, QStringList{QString(column.caption) + " cannot hold the control character " + letter.code +
                                 ", which other programs refuse in the tables."});
    EXPECT_EQ(f->text(), held);
    EXPECT_EQ(f->cursorPosition(), 2);
    EXPECT_EQ(table_.State(), TDbfState::Browse) << "nothing to post";
    EXPECT_FALSE(navigator_->Button(TNavigateBtn::Post)->isEnabled());
    EXPECT_EQ(ReadBytes(File()), file);
}

std::string LetterCaseName(const ::testing::TestParamInfo<std::tuple<DbField, Letter, How>>& info)
{
    static const char* const how[] = {"Key", "Composed", "Pasted"};
    return std::string(std::get<0>(info.param).column) + "_" + (std::get<1>(info.param).code + 2) + "_" +
           how[int(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    FieldsAndLetters, DbEditControlLetters,
    ::testing::Combine(::testing::Values(DbField{"ACCOUNTNO", "Account No"}, DbField{"LASTNAME", "Last Name"}),
                       ::testing::Values(Letter{0x00, "U+0000"}, Letter{0x0A, "U+000A"}, Letter{0x1F, "U+001F"},
                                         Letter{0x7F, "U+007F"}, Letter{0x81, "U+0081"}, Letter{0x8D, "U+008D"},
                                         Letter{0x8F, "U+008F"}, Letter{0x90, "U+0090"}, Letter{0x9D, "U+009D"}),
                       ::testing::Values(How::Key, How::Composed, How::Pasted)),
    LetterCaseName);

// The row holds 0x81 in its last name: the field shows it, the user adds
// letters after it and posts, and the file holds the byte where it was,
// as dbfread reads it; a second 0x81 pasted is refused.
TEST_F(DbEditFixture, AControlCharacterTheRowHeldIsSavedBackAsItWas)
{
    ASSERT_EQ(name_->text(), QString::fromUtf8("Ad\xC2\x81" "ams"));
    name_->setFocus();
    name_->setCursorPosition(int(name_->text().size()));
    QTest::keyClicks(name_, "on");
    QApplication::clipboard()->setText(QString(QChar(0x81)));
    QTest::keyClick(name_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(told_, QStringList{"Last Name cannot hold the control character U+0081, which other programs refuse "
                                 "in the tables."});
    EXPECT_EQ(name_->text(), QString::fromUtf8("Ad\xC2\x81" "amson"));
    navigator_->Button(TNavigateBtn::Post)->click();
    EXPECT_EQ(told_.size(), 1);
    std::string error;
    const std::vector<std::string> rows = RawRowsByDbfread(File(), error);
    ASSERT_TRUE(error.empty()) << error;
    // "Adamson" with the byte 0x81 after "Ad", every other byte a blank.
    EXPECT_EQ(rows, std::vector<std::string>{Hex("ADA001", 10) + " " + Hex("Ad\x81" "amson", 25)});
}

} // namespace
} // namespace kelro
