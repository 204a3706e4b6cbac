// A loan database whose tables another dBASE tool wrote in a DOS code page
// (python3-dbf, an implementation independent of ours): its names, account
// numbers and links read as that tool reads them, loans got and saved, new
// accounts numbered in the letters the table holds, the first run's pack
// keeping every table's code page; a version 1 database in code page 850
// upgraded letter for letter; a table of a code page this program cannot
// convert refused by name with nothing changed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <filesystem>

#include "amort_db_test_support.h"
#include "amort_db_v1_fixture.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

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
    const char* unheld;        // a letter Windows-1252 has and the code page lacks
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
        dm->tblAccnts.SetString("LASTNAME", std::string(c.unheld) + "uvre");
        FAIL() << "a letter code page " << c.mark << " lacks was taken";
    } catch (const EDbfUnheldText& e) {
        EXPECT_EQ(e.Field, "LASTNAME");
        EXPECT_EQ(e.Letter, c.unheld);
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
        EXPECT_NE(what.find("Schedule line 1 cannot be saved"), std::string::npos) << what;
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

} // namespace
} // namespace kelro
