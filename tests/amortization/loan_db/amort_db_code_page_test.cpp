// A loan database whose tables another dBASE tool wrote in a DOS code page
// (python3-dbf, an implementation independent of ours): its names, account
// numbers and links read as that tool reads them, loans got and saved, new
// accounts numbered in the letters the table holds, the first run's pack
// keeping every table's code page; a version 1 database in code page 850
// upgraded letter for letter; a table of a code page this program cannot
// convert refused by name with nothing changed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "amort_db_test_support.h"
#include "amort_db_v1_fixture.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_path.h"

namespace kelro {
namespace {

using namespace dbtest;

// The tables python3-dbf writes anew in codec (keeping every field and
// record); each is then read by python again and must declare mark.
void Recode(const std::string& folder, std::initializer_list<const char*> tables, const char* codec, int mark)
{
    for (const char* table : tables) {
        std::string error;
        const QJsonObject dump = dbftest::RunPythonDbf("recode", std::vector<std::string>{folder + "/" + table, codec},
                                                       error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(dump["codepage"].toInt(), mark) << table;
    }
}

// The code page each table of folder declares, as python reads it.
std::map<std::string, int> CodePages(const std::string& folder, const std::vector<std::string>& tables)
{
    std::vector<std::string> paths;
    for (const std::string& t : tables)
        paths.push_back(folder + "/" + t);
    std::string error;
    const QJsonArray dumps = dbftest::RunPythonDbf("dumps", paths, error)["tables"].toArray();
    EXPECT_TRUE(error.empty()) << error;
    std::map<std::string, int> out;
    for (size_t i = 0; i < tables.size() && i < size_t(dumps.size()); ++i)
        out[tables[i]] = dumps[int(i)].toObject()["codepage"].toInt();
    return out;
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out[e.path().filename().string()] = ReadBytes(e.path().string());
    return out;
}

struct DosDatabaseCase {
    const char* name;
    const char* codec;
    int mark;
    const char* newAccountNo;  // of "Núñez", "José": upper case as the code page has it
    const char* outside;       // a letter Windows-1252 has and the code page lacks
};

void PrintTo(const DosDatabaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbDosCodePage : public ::testing::TestWithParam<DosDatabaseCase> {};

TEST_P(AmortDbDosCodePage, AccountsLinksLoansAndPackKeepTheirLetters)
{
    const DosDatabaseCase& c = GetParam();
    Database db;
    // Two accounts with loans, saved by this program; then the accounts,
    // loans and schedule lines written anew in the DOS code page by another
    // tool, the links and the version row left in Windows-1252.
    db.Attach();
    db.AddAccount("Müller", "Jürgen");
    ASSERT_EQ(Trim(db.dm->tblAccnts.GetString("ACCOUNTNO")), "MÜLJÜR001");
    db.loan.Collateral = "Château";
    db.loan.PropertyCity = "Köln";
    db.dm->NewLoan();
    db.lines = ScheduleLines(3);
    db.lines[1].Comment = "Zahlung für März";
    db.dm->SaveAccountAndLoan();
    db.AddAccount("Çelik", "Ömer");
    ASSERT_EQ(Trim(db.dm->tblAccnts.GetString("ACCOUNTNO")), "ÇELÖME001");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
    Recode(db.Folder(), {AccntsTable, LoansTable, TransTable}, c.codec, c.mark);

    // Read as the other tool reads them.
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    // The window's way to a loan: the account by its number (typed in any
    // case), then its link, kept in Windows-1252.
    ASSERT_TRUE(dm->tblAccnts.Locate(
        dm->tblAccnts.Compile("UPPER(ACCOUNTNO) = UPPER(?)", {TDbfValue::FromUtf8("müljür001")})));
    EXPECT_EQ(Trim(dm->tblAccnts.GetString("LASTNAME")), "Müller");
    EXPECT_EQ(dm->tblAccntLoans.RecordCount(), 1u);
    ASSERT_FALSE(dm->tblLoans.Eof());
    EXPECT_EQ(Trim(dm->tblLoans.GetString("LOANNO")), "1");
    dm->GetAccountAndLoan();
    EXPECT_EQ(account.AccountNumber, "MÜLJÜR001");
    EXPECT_EQ(account.FirstName, "Jürgen");
    EXPECT_EQ(loan.Collateral, "Château");
    EXPECT_EQ(loan.PropertyCity, "Köln");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].Comment.str(), "Zahlung für März");
    // Saved again with one line more: the loan number is found.
    lines = ScheduleLines(4);
    lines[3].Comment = "Ça coûte";
    dm->SaveAccountAndLoan();
    EXPECT_EQ(db.TransRows("1"), 4u);

    // A new account is numbered in the letters its table holds, and its
    // loan's link (in Windows-1252) finds it.
    dm->NewAccount();
    dm->tblAccnts.SetString("LASTNAME", "Núñez");
    dm->tblAccnts.SetString("FIRSTNAME", "José");
    dm->tblAccnts.Post();
    EXPECT_EQ(Trim(dm->tblAccnts.GetString("ACCOUNTNO")), c.newAccountNo);
    dm->NewLoan();
    EXPECT_EQ(dm->tblAccntLoans.RecordCount(), 1u);
    EXPECT_EQ(Trim(dm->tblLoans.GetString("LOANNO")), "3");

    // A letter the accounts table cannot hold is refused by name; no row
    // is made.
    const size_t accounts = db.Rows(AccntsTable);
    dm->NewAccount();
    try {
        dm->tblAccnts.SetString("LASTNAME", std::string(c.outside) + "uvre");
        FAIL() << "a letter code page " << c.mark << " lacks was taken";
    } catch (const EDbfTextOutsideCodePage& e) {
        EXPECT_EQ(e.Field, "LASTNAME");
        EXPECT_EQ(e.Letter, c.outside);
    }
    dm->tblAccnts.Cancel();
    EXPECT_EQ(db.Rows(AccntsTable), accounts);
    dm->CloseTables();

    // The first run's pack keeps every table's code page and text, for the
    // other tool to read.
    dm->PackTables();
    EXPECT_EQ(CodePages(db.Folder(), {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable}),
              (std::map<std::string, int>{{AccntsTable, c.mark}, {LoansTable, c.mark}, {TransTable, c.mark},
                                          {XrefTable, 0x03}, {SysinfoTable, 0x03}}));
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
    std::string error;
    const QJsonArray rows = dbftest::RunPythonDbf("dump", db.File(AccntsTable), error)["records"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()["values"].toArray()[1].toString(), "Müller");
    EXPECT_EQ(rows[1].toObject()["values"].toArray()[0].toString(), "ÇELÖME001");
    EXPECT_EQ(rows[2].toObject()["values"].toArray()[0].toString(), QString::fromUtf8(c.newAccountNo));
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, AmortDbDosCodePage,
    // Code page 437 has ú and ñ but no Ú: "Núñ" is upper "NúÑ" there.
    ::testing::Values(DosDatabaseCase{"Dos850", "cp850", 0x02, "NÚÑJOS001", "Œ"},
                      DosDatabaseCase{"Dos437", "cp437", 0x01, "NúÑJOS001", "Ø"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture's version 1 database with accented texts and an account
// number, every table then written anew in code page 850 by another tool.
void WriteVersion1In850(V1Database& v1)
{
    v1.Write();
    auto edit = [&](const char* table, const char* keyField, const char* key,
                    const std::map<std::string, std::string>& values) {
        TDbfTable t(table);
        t.DatabaseFolder = v1.Folder();
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            if (Trim(t.GetString(keyField)) == key) {
                t.Edit();
                for (const auto& [field, text] : values)
                    t.SetString(field, text);
                t.Post();
            }
    };
    edit("ACCNTS.DBF", "ACCOUNTNO", "SMIJOH001",
         {{"ACCOUNTNO", "MÜLJOH001"}, {"LASTNAME", "Müller"}, {"CITY", "Asunción"}});
    edit("XREF.DBF", "ACCOUNTNO", "SMIJOH001", {{"ACCOUNTNO", "MÜLJOH001"}});
    edit("LOANS.DBF", "LOANNO", "1", {{"COLLATERIA", "¥and£ Ñandú"}});
    edit("TRANS.DBF", "LOANNO", "1", {{"COMMENT", "señal"}});
    Recode(v1.Folder(), {"ACCNTS.DBF", "LOANS.DBF", "TRANS.DBF", "XREF.DBF", "SYSINFO.DBF"}, "cp850", 0x02);
}

// Every new table declares code page 850 and holds the letters as they
// were, as the other tool reads them and as the database window does: the
// account, its links, its loan, its schedule line.
void ExpectUpgradedIn850(const V1Database& v1)
{
    EXPECT_EQ(CodePages(v1.Folder(), {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable}),
              (std::map<std::string, int>{{AccntsTable, 2}, {LoansTable, 2}, {TransTable, 2}, {XrefTable, 2},
                                          {SysinfoTable, 2}}));
    for (const std::string& difference : PythonDifferences(v1.Folder()))
        ADD_FAILURE() << difference;
    auto dm = v1.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amGet, &lines);
    ASSERT_TRUE(dm->tblAccnts.Locate(
        dm->tblAccnts.Compile("UPPER(ACCOUNTNO) = UPPER(?)", {TDbfValue::FromUtf8("müljoh001")})));
    EXPECT_EQ(Trim(dm->tblAccnts.GetString("CITY")), "Asunción");
    EXPECT_EQ(dm->tblAccntLoans.RecordCount(), 2u);
    dm->GetAccountAndLoan();
    EXPECT_EQ(account.LastName, "Müller");
    EXPECT_EQ(loan.Collateral, "¥and£ Ñandú");
    bool found = false;
    for (const TFlexAmortRow& l : lines)
        found = found || l.Comment.str() == "señal";
    EXPECT_TRUE(found) << "the schedule line's comment";
}

TEST(AmortDbCodePage, Version1DatabaseInCodePage850IsUpgradedLetterForLetter)
{
    V1Database v1;
    WriteVersion1In850(v1);
    const auto before = v1.Snapshot();
    auto dm = v1.Module();
    std::vector<std::string> told;
    EXPECT_EQ(CheckDatabaseVersion(
                  *dm, [](const std::string&) { return true; }, [&](const std::string& t) { told.push_back(t); }),
              TVersionCheck::Upgraded);
    ASSERT_EQ(told, std::vector<std::string>{UpgradedText});
    // The backups are the old tables, byte for byte.
    const auto after = v1.Snapshot();
    EXPECT_EQ(after.at("ACCNTS1.dbf"), before.at("ACCNTS.DBF"));
    EXPECT_EQ(after.at("LOANS1.dbf"), before.at("LOANS.DBF"));
    ExpectUpgradedIn850(v1);
}

TEST(AmortDbCodePage, UpgradeStepByStepMakesTheTablesInTheCodePageOfTheirBackups)
{
    V1Database v1;
    WriteVersion1In850(v1);
    auto dm = v1.Module();
    ASSERT_TRUE(dm->BackUpTables());
    dm->CreateTables();
    EXPECT_TRUE(dm->CopyV1Tables());
    dm->CreateIndexes();
    dm->CloseTables();
    ExpectUpgradedIn850(v1);
}

// Opening the tables removes the schedule lines and links of loans that are
// gone: a loan number kept in other bytes by a table of another code page
// is the same loan, and its lines and links stay.
TEST(AmortDbCodePage, LinesAndLinksOfALoanInAnotherCodePageAreNoOrphans)
{
    Database db;
    db.Attach();
    db.AddAccount("Núñez", "Ana");
    db.dm->NewLoan();
    db.lines = ScheduleLines(3);
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
    // Another tool numbered the loan "Ñ1" in every table.
    for (const char* table : {LoansTable, XrefTable, TransTable}) {
        TDbfTable t(table);
        t.DatabaseFolder = db.Folder();
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.SetString("LOANNO", "Ñ1");
            t.Post();
        }
    }
    Recode(db.Folder(), {TransTable, XrefTable}, "cp850", 0x02);
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amGet, &lines);
    dm->CloseTables();
    EXPECT_EQ(db.TransRows("Ñ1"), 3u);
    EXPECT_EQ(db.Rows(XrefTable), 1u);
    dm->Attach(&account, &loan, amGet, &lines);
    dm->GetAccountAndLoan();
    EXPECT_EQ(loan.LoanNumber, "Ñ1");
    EXPECT_EQ(lines.size(), 3u);
}

// Schedule lines in a table of a DOS code page whose comments hold letters
// that code page has and Windows-1252 lacks (another tool wrote them): got
// and saved again, they keep those letters, as the other tool reads them.
TEST(AmortDbCodePage, ScheduleLineCommentsKeepTheLettersOfTheirCodePage)
{
    Database db;
    db.Attach();
    db.AddAccount("Smith", "Ann");
    db.dm->NewLoan();
    db.lines = ScheduleLines(3);
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
    Recode(db.Folder(), {TransTable}, "cp437", 0x01);
    const std::string comment = "α ≤ Σ ╬ ½";  // 437's 0xE0, 0xF3, 0xE4, 0xCE, 0xAB
    {
        TDbfTable t(TransTable);
        t.DatabaseFolder = db.Folder();
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.SetString("COMMENT", comment);
            t.Post();
        }
    }
    auto got = [&](int mode, TAmortAccountRec& account, TAmortLoanRec& loan, TFlexAmortRows& lines) {
        auto dm = db.Module();
        dm->Attach(&account, &loan, mode, &lines);
        dm->GetAccountAndLoan();
        return dm;
    };
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    {
        auto dm = got(amSave, account, loan, lines);
        ASSERT_EQ(lines.size(), 3u);
        for (const TFlexAmortRow& line : lines)
            EXPECT_EQ(line.Comment.str(), comment);
        dm->SaveAccountAndLoan();
    }
    std::string error;
    const QJsonObject trans = dbftest::RunPythonDbf("dump", std::vector<std::string>{db.Folder() + "/" + TransTable},
                                                    error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(trans["codepage"].toInt(), 0x01);
    int column = -1;
    const QJsonArray fields = trans["fields"].toArray();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].toArray()[0].toString() == "COMMENT")
            column = i;
    ASSERT_GE(column, 0);
    int live = 0;
    for (const QJsonValue& record : trans["records"].toArray()) {
        if (record.toObject()["deleted"].toBool())
            continue;
        ++live;
        EXPECT_EQ(record.toObject()["values"].toArray()[column].toString().toStdString(), comment);
    }
    EXPECT_EQ(live, 3);
    got(amGet, account, loan, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].Comment.str(), comment);

    // Into a folder whose tables keep Windows-1252 such a line is refused,
    // named, before anything of the save is written.
    Database other;
    other.Attach();
    other.AddAccount("Smith", "Ann");
    other.dm->NewLoan();
    other.lines = lines;
    try {
        other.dm->SaveAccountAndLoan();
        ADD_FAILURE() << "a letter Windows-1252 lacks was saved";
    } catch (const EDbfError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Schedule line Init/1 (01/01/2027) cannot be saved"), std::string::npos) << what;
        EXPECT_NE(what.find("α"), std::string::npos) << what;
    }
    EXPECT_EQ(other.Rows(TransTable), 0u);
}

TEST(AmortDbCodePage, ATableOfACodePageNotConvertedIsRefusedAndNothingChanges)
{
    Database db;
    db.Attach();
    db.AddAccount("Nowak", "Anna");
    db.dm->CloseTables();
    db.dm.reset();
    Recode(db.Folder(), {AccntsTable}, "cp852", 0x1F);  // "Czech OEM"
    const auto before = Snapshot(db.Folder());
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    const std::string named = db.File(AccntsTable) + " keeps its text in code page 852";
    auto expectRefused = [&](const char* what, const std::function<void()>& action) {
        try {
            action();
            ADD_FAILURE() << what << " took the folder";
        } catch (const EDbfError& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << what << ": " << e.what();
        }
    };
    expectRefused("the version check", [&] {
        CheckDatabaseVersion(*dm, [](const std::string&) { return true; }, [](const std::string&) {});
    });
    expectRefused("opening the tables", [&] { dm->Attach(&account, &loan, amSave, &lines); });
    expectRefused("the pack", [&] { dm->PackTables(); });
    expectRefused("the re-index", [&] { dm->CreateIndexes(); });
    EXPECT_EQ(Snapshot(db.Folder()), before);
}

// ---- text kept whole through a get and a save, tables made and numbers
// refused in the code page they need

// Where a field stands in the records of a table, read from the header's
// field descriptors byte by byte (not through the table layer): its offset
// in a record and its width.
std::pair<size_t, size_t> FieldPlace(const std::vector<uint8_t>& b, const std::string& name)
{
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8;
    size_t offset = 1;  // the deletion mark
    for (size_t at = 32; at + 32 <= header; at += 32) {
        const char* name11 = reinterpret_cast<const char*>(&b[at]);
        const std::string field(name11, strnlen(name11, 11));
        if (field == name)
            return {offset, b[at + 16]};
        offset += b[at + 16];
    }
    throw std::runtime_error("no field " + name);
}

// The field's bytes in every record not deleted, without trailing blanks.
std::vector<std::string> FieldBytes(const std::string& path, const std::string& field)
{
    const std::vector<uint8_t> b = ReadBytes(path);
    const auto [offset, width] = FieldPlace(b, field);
    std::vector<std::string> out;
    for (const auto& [table, rows] : VisibleRows(FolderOf(path)))
        if (EqualsNoCase(table, FileNameOf(path)))
            for (const std::string& row : rows) {
                std::string value = row.substr(offset, width);
                value.erase(value.find_last_not_of(' ') + 1);
                out.push_back(value);
            }
    return out;
}

// Another tool's bytes put into the field of every record not deleted.
void PutFieldBytes(const std::string& path, const std::string& field, const std::string& bytes)
{
    std::vector<uint8_t> b = ReadBytes(path);
    const auto [offset, width] = FieldPlace(b, field);
    const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    for (uint32_t r = 0; r < count; ++r) {
        const size_t at = header + r * size;
        if (b[at] != ' ')
            continue;
        for (size_t i = 0; i < width; ++i)
            b[at + offset + i] = i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(' ');
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

// The texts python3-dbf reads in a column of the records not deleted, in
// record order.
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

// A database of one account (Smith, Ann) with loan 1 and its lines saved.
void OneLoan(Database& db, int lines)
{
    db.Attach();
    db.AddAccount("Smith", "Ann");
    db.dm->NewLoan();
    db.lines = ScheduleLines(lines);
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
}

// Loan 1 as the database window gets it (its only account and link shown),
// handed to edit, then saved again as the window saves it.
void GetAndSaveAgain(Database& db, const std::function<void(TFlexAmortRows&)>& edit)
{
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    dm->GetAccountAndLoan();
    ASSERT_EQ(loan.LoanNumber, "1");
    edit(lines);
    dm->SaveAccountAndLoan();
}

// Windows-1252 leaves five bytes unassigned; another tool wrote them into
// the schedule lines' comments and client references. Got, they read as the
// C1 controls of their number (the WHATWG index of windows-1252); saved
// again, the rows the save writes hold the same bytes.
TEST(AmortDbCodePage, Windows1252sUnassignedBytesComeBackByteForByte)
{
    Database db;
    OneLoan(db, 3);
    const std::string comment = "\x81 \x8D \x8F \x90 \x9D \x80 caf\xE9";
    const std::string reference = "\x81\x9D";
    PutFieldBytes(db.File(TransTable), "COMMENT", comment);
    PutFieldBytes(db.File(TransTable), "CLIENTREF", reference);
    GetAndSaveAgain(db, [](TFlexAmortRows& lines) {
        ASSERT_EQ(lines.size(), 3u);
        // U+0081 U+008D U+008F U+0090 U+009D, the euro sign and é in UTF-8.
        EXPECT_EQ(lines[0].Comment.str(), "\xC2\x81 \xC2\x8D \xC2\x8F \xC2\x90 \xC2\x9D \xE2\x82\xAC caf\xC3\xA9");
        EXPECT_EQ(lines[2].ClientRef.str(), "\xC2\x81\xC2\x9D");
    });
    EXPECT_EQ(FieldBytes(db.File(TransTable), "COMMENT"), std::vector<std::string>(3, comment));
    EXPECT_EQ(FieldBytes(db.File(TransTable), "CLIENTREF"), std::vector<std::string>(3, reference));
}

// Schedule lines whose comments another tool wrote longer than a line keeps
// (the column holds 127 letters, a line 31): a save of the loan keeps each
// whole, unless the comment was changed, also when lines move.
struct LongCommentCase {
    const char* name;
    std::function<void(TFlexAmortRows&)> edit;
    std::vector<int> kept;  // the record whose comment each saved line holds; 0: "Paid by cheque"
};

void PrintTo(const LongCommentCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbLongComment : public ::testing::TestWithParam<LongCommentCase> {};

TEST_P(AmortDbLongComment, IsKeptWholeBySaves)
{
    const LongCommentCase& c = GetParam();
    Database db;
    OneLoan(db, 4);
    // The 31 letters a line keeps are the same in every row; the rest is not.
    const std::string text = "Paid at the branch in Zürich, counter 2 — receipt number ";
    std::string error;
    dbftest::RunPythonDbf("setall", std::vector<std::string>{db.File(TransTable), "COMMENT", text + "{n}"}, error);
    ASSERT_TRUE(error.empty()) << error;
    GetAndSaveAgain(db, [&](TFlexAmortRows& lines) {
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3].Comment.str(), CutUtf8(text, TFlexAmortRow::CommentCapacity));
        c.edit(lines);
    });
    std::vector<std::string> expected;
    for (int record : c.kept)
        expected.push_back(record == 0 ? "Paid by cheque" : text + std::to_string(record));
    EXPECT_EQ(PythonColumn(db.File(TransTable), "COMMENT"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, AmortDbLongComment,
    ::testing::Values(LongCommentCase{"AsGot", [](TFlexAmortRows&) {}, {1, 2, 3, 4}},
                      LongCommentCase{"OneChanged", [](TFlexAmortRows& l) { l[1].Comment = "Paid by cheque"; },
                                      {1, 0, 3, 4}},
                      LongCommentCase{"FirstLineLeftOut", [](TFlexAmortRows& l) { l.erase(l.begin()); }, {2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A table missing from a folder whose other tables another tool wrote in a
// code page is made anew in the code page of the table it shares the most
// text with, as python3-dbf reads it: the links in that of the accounts,
// the schedule lines in that of the loans. An account numbered in Greek
// letters the accounts hold can then have its loans linked.
struct MissingTableCase {
    const char* name;
    std::vector<const char*> recoded;  // written anew by the other tool in codec
    const char* codec;
    const char* missing;
    int mark;  // byte 29 of codec, which the table made anew declares
    bool greekAccount;
};

void PrintTo(const MissingTableCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbMissingTable : public ::testing::TestWithParam<MissingTableCase> {};

TEST_P(AmortDbMissingTable, IsMadeInTheCodePageItShares)
{
    const MissingTableCase& c = GetParam();
    Database db;
    OneLoan(db, 3);
    db.dm.reset();
    for (const char* table : c.recoded)
        Recode(db.Folder(), {table}, c.codec, c.mark);
    std::filesystem::remove(db.File(c.missing));
    auto dm = db.Module();
    std::vector<std::string> told;
    dm->Inform = [&](const std::string& t) { told.push_back(t); };
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    std::vector<std::string> expected{"The loan database in " + db.Folder() + " was missing " + c.missing +
                                      ". It has been made again, empty; the other tables were kept as they were."};
    // The link whose account went with the table is told as well.
    if (std::string(c.missing) == AccntsTable)
        expected.push_back(std::string(AccntsTable) + " in the loan database in " + db.Folder() +
                           " holds no account, yet the database holds 1 link (in XREF.DBF) of 1 account (SMIANN001): "
                           "Accnts.dbf looks damaged (emptied by another program, or put back from a backup in "
                           "part). The links were left as they are. Put Accnts.dbf back from a backup, and its "
                           "accounts come back with their loans.");
    EXPECT_EQ(told, expected);
    EXPECT_EQ(CodePages(db.Folder(), {c.missing})[c.missing], c.mark);
    if (c.greekAccount) {
        dm->NewAccount();
        dm->tblAccnts.SetString("LASTNAME", "Smith");
        dm->tblAccnts.SetString("ACCOUNTNO", "ΣΩ001");
        dm->tblAccnts.Post();
        dm->NewLoan();
        EXPECT_EQ(dm->tblAccntLoans.RecordCount(), 1u);
    }
    dm->CloseTables();
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
    if (c.greekAccount) {
        EXPECT_EQ(PythonColumn(db.File(XrefTable), "ACCOUNTNO"), std::vector<std::string>{"ΣΩ001"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AmortDbMissingTable,
    ::testing::Values(
        MissingTableCase{"LinksOfAFolderOf437", {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable}, "cp437",
                         XrefTable, 0x01, true},
        MissingTableCase{"AccountsOfAFolderOf850", {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable},
                         "cp850", AccntsTable, 0x02, false},
        MissingTableCase{"LinksBesideAccountsOf437", {AccntsTable}, "cp437", XrefTable, 0x01, true},
        MissingTableCase{"LinesBesideLoansOf850", {LoansTable}, "cp850", TransTable, 0x02, false}),
    [](const auto& info) { return std::string(info.param.name); });
// A folder whose accounts another tool wrote in code page 437 while the
// links stay in Windows-1252: an account number with a letter the links
// cannot hold could never have a loan linked. Typed, it is refused as the
// letter is typed, naming XREF.DBF; made from the names, it is refused when
// the account is posted, saying what to do; one another tool made has no
// loan made or linked for it, and the refusal names XREF.DBF.
TEST(AmortDbCodePage, AnAccountNumberTheLinksCannotHoldIsRefusedNamingThem)
{
    Database db;
    OneLoan(db, 3);
    db.dm.reset();
    Recode(db.Folder(), {AccntsTable}, "cp437", 0x01);
    {
        // Another tool's account, its number in Greek letters.
        TDbfTable accounts(AccntsTable);
        accounts.DatabaseFolder = db.Folder();
        accounts.Open();
        accounts.Append();
        accounts.SetString("ACCOUNTNO", "ΣΩ001");
        accounts.SetString("LASTNAME", "Smith");
        accounts.Post();
    }
    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    const std::string links = "XREF.DBF, where accounts are linked to their loans, keeps its text in code page 1252 "
                              "(Windows, Western Europe), which has no \"Σ\"";

    dm->NewAccount();
    dm->tblAccnts.SetString("LASTNAME", "Σmith");  // the accounts hold it
    try {
        dm->tblAccnts.SetString("ACCOUNTNO", "ΣM1");
        ADD_FAILURE() << "a number the links cannot hold was taken";
    } catch (const EDbfTextOutsideCodePage& e) {
        EXPECT_EQ(e.Table, "XREF.DBF");
        EXPECT_EQ(e.Field, "ACCOUNTNO");
        EXPECT_EQ(e.Letter, "Σ");
        EXPECT_EQ(e.CodePage, 1252);
    }
    EXPECT_EQ(dm->tblAccnts.GetString("ACCOUNTNO"), "");
    dm->tblAccnts.SetString("FIRSTNAME", "Ann");
    try {
        dm->tblAccnts.Post();
        ADD_FAILURE() << "an account was numbered in a letter the links cannot hold";
    } catch (const EDbfError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The account number ΣMIANN001 cannot be given: " + links +
                      ". Choose User Input and type a number of letters it holds.");
    }
    dm->tblAccnts.Cancel();
    EXPECT_EQ(db.Rows(AccntsTable), 2u);

    ASSERT_TRUE(dm->tblAccnts.Locate(dm->tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("ΣΩ001")})));
    try {
        dm->NewLoan();
        ADD_FAILURE() << "a loan was made for an account it cannot be linked to";
    } catch (const EDbfError& e) {
        EXPECT_EQ(std::string(e.what()), "No loan can be linked to account ΣΩ001: " + links + ". No loan was made.");
    }
    try {
        dm->LinkLoan("ΣΩ001", "1");
        ADD_FAILURE() << "a link was made that the links cannot hold";
    } catch (const EDbfError& e) {
        EXPECT_EQ(std::string(e.what()), "Loan 1 cannot be linked to account ΣΩ001: " + links + ".");
    }
    dm->CloseTables();
    EXPECT_EQ(db.Rows(LoansTable), 1u);
    EXPECT_EQ(PythonColumn(db.File(XrefTable), "ACCOUNTNO"), std::vector<std::string>{"SMIANN001"});
    TDbfTable sys(SysinfoTable);
    sys.DatabaseFolder = db.Folder();
    sys.Open();
    EXPECT_EQ(sys.GetInteger("LASTLOANNO"), 1) << "a number given without its loan";
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
}

// A line whose text the tables cannot hold is named as the schedule's grid
// shows it, its label and its date, and the refusal says what to do.
struct RefusedLineCase {
    const char* name;
    void (*put)(TFlexAmortRow&);
    const char* what;
};

void PrintTo(const RefusedLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbRefusedLine : public ::testing::TestWithParam<RefusedLineCase> {};

TEST_P(AmortDbRefusedLine, IsNamedAsTheGridShowsIt)
{
    Database db;
    OneLoan(db, 3);
    const std::vector<std::string> before = FieldBytes(db.File(TransTable), "PMTNOYR");
    db.Attach();
    db.lines = ScheduleLines(8);
    GetParam().put(db.lines[5]);  // "6/1" of 1 June 2027
    try {
        db.dm->SaveAccountAndLoan();
        ADD_FAILURE() << "a letter Windows-1252 lacks was saved";
    } catch (const EDbfError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Schedule line 6/1 (06/01/2027) cannot be saved: its ") + GetParam().what +
                      " holds \"Ω\", which Trans.dbf cannot hold (it keeps its text in code page 1252 (Windows, "
                      "Western Europe)). Save the loan into a database folder whose tables hold that letter, or "
                      "change the " +
                      GetParam().what + " with the program that wrote it.");
    }
    EXPECT_EQ(FieldBytes(db.File(TransTable), "PMTNOYR"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AmortDbRefusedLine,
    ::testing::Values(RefusedLineCase{"Comment", [](TFlexAmortRow& l) { l.Comment = "Ω paid"; }, "comment"},
                      RefusedLineCase{"ClientReference", [](TFlexAmortRow& l) { l.ClientRef = "RefΩ"; },
                                      "client reference"},
                      RefusedLineCase{"UserField", [](TFlexAmortRow& l) { l.UserID = "Ω"; }, "user field"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace kelro
