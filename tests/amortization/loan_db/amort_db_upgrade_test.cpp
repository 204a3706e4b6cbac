// The version check and the upgrade of a version 1 database, whose tables
// amort_db_v1_fixture.h writes with the fields the upgrade reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "amort_db_test_support.h"
#include "amort_db_v1_fixture.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {
namespace {

using namespace dbtest;
namespace fs = std::filesystem;

struct Dialog {
    std::vector<std::string> asked, told;
    bool answer = true;
    std::function<bool(const std::string&)> Ask()
    {
        return [this](const std::string& q) {
            asked.push_back(q);
            return answer;
        };
    }
    std::function<void(const std::string&)> Tell()
    {
        return [this](const std::string& t) { told.push_back(t); };
    }
};

TDbfTable& OpenTable(TDbfTable& t, const std::string& folder)
{
    t.DatabaseFolder = folder;
    t.Open();
    return t;
}

TEST(AmortDbUpgrade, Version1DatabaseIsBackedUpAndCopied)
{
    V1Database v1;
    v1.Write();
    std::ofstream(v1.File("Accnts1.dbf")) << "an earlier attempt";
    const auto before = v1.Snapshot();
    auto dm = v1.Module();
    EXPECT_EQ(dm->DatabaseVersion(), -1);  // the 19th field is not DBVER
    Dialog d;
    EXPECT_EQ(CheckDatabaseVersion(*dm, d.Ask(), d.Tell()), TVersionCheck::Upgraded);
    EXPECT_EQ(d.asked, std::vector<std::string>{UpgradeQuestionText});
    EXPECT_EQ(d.told, std::vector<std::string>{UpgradedText});

    // Backups: the accounts go to Accnts2 since Accnts1 exists; each table's
    // index file goes with it; the old bytes are kept.
    EXPECT_EQ(dm->BackupNames[0], v1.File("ACCNTS2.dbf"));
    EXPECT_EQ(dm->BackupNames[1], v1.File("LOANS1.dbf"));
    EXPECT_EQ(dm->BackupNames[2], v1.File("SYSINFO1.dbf"));
    EXPECT_EQ(dm->BackupNames[3], v1.File("TRANS1.dbf"));
    EXPECT_EQ(dm->BackupNames[4], v1.File("XREF1.dbf"));
    const auto after = v1.Snapshot();
    EXPECT_EQ(after.at("ACCNTS2.dbf"), before.at("ACCNTS.DBF"));
    EXPECT_EQ(after.at("TRANS1.dbf"), before.at("TRANS.DBF"));
    EXPECT_EQ(after.at("ACCNTS2.NSX"), before.at("ACCNTS.NSX"));
    EXPECT_EQ(after.at("LOANS1.NSX"), before.at("LOANS.NSX"));
    EXPECT_EQ(after.at("Accnts1.dbf"), before.at("Accnts1.dbf"));
    EXPECT_FALSE(FileExistsNoCase(v1.Folder(), "accnts.nsx"));

    // The new tables have this version's structures.
    for (const auto& [name, structure] :
         {std::pair{AccntsTable, AccntsStructure()}, std::pair{LoansTable, LoansStructure()},
          std::pair{TransTable, TransStructure()}, std::pair{XrefTable, XrefStructure()},
          std::pair{SysinfoTable, SysinfoStructure()}}) {
        TDbfTable t(name);
        EXPECT_TRUE(OpenTable(t, v1.Folder()).Structure() == structure) << name;
    }

    TDbfTable acc(AccntsTable);
    OpenTable(acc, v1.Folder());
    ASSERT_EQ(acc.RecordCount(), 2u);  // the deleted row is not copied
    EXPECT_EQ(acc.GetString("ACCOUNTNO"), "SMIJOH001");
    EXPECT_EQ(acc.GetString("MI"), "Q");
    EXPECT_EQ(acc.GetDate("RECORDDATE"), DMYtoStDate(2, 1, 1999));
    EXPECT_EQ(acc.GetString("BUSINESS"), "Acme");
    EXPECT_EQ(acc.GetString("SSNUMBER"), "");

    TDbfTable loans(LoansTable);
    OpenTable(loans, v1.Folder());
    ASSERT_EQ(loans.RecordCount(), 2u);
    // Loan 1: paid in advance (first payment on origination), method 5 is a
    // Normal loan under the US rule, frequency 9 is no version 1 code
    // (Monthly), compounding 3 is Monthly (6), rate basis 1 is Actual/360.
    EXPECT_EQ(loans.GetString("COLLATERIA"), "House");
    EXPECT_DOUBLE_EQ(loans.GetNumber("PV"), 100000);
    EXPECT_EQ(loans.GetInteger("NUMPMTS"), 360);
    EXPECT_DOUBLE_EQ(loans.GetNumber("PMT"), 665.30);
    EXPECT_DOUBLE_EQ(loans.GetNumber("RATE"), 7);
    EXPECT_TRUE(loans.IsBlank("POINTS"));
    EXPECT_EQ(loans.GetDate("ORGDATE"), DMYtoStDate(15, 1, 1998));
    EXPECT_EQ(loans.GetInteger("PMTMETHD"), 1);
    EXPECT_EQ(loans.GetInteger("PNTSPDMETH"), 1);
    EXPECT_EQ(loans.GetInteger("PYR"), 6);
    EXPECT_EQ(loans.GetInteger("CMPPYR"), 6);
    EXPECT_EQ(loans.GetInteger("AMORTMETHD"), 0);
    EXPECT_TRUE(loans.GetBool("USRULE"));
    EXPECT_EQ(loans.GetInteger("RATEBASIS"), 3);
    for (const auto& [field, value] : {std::pair{"ACCELMETHD", 0}, std::pair{"ADJLSTMETH", 1},
                                       std::pair{"LSTDAYMONT", 1}, std::pair{"LINTPMTMET", 1},
                                       std::pair{"LINTCLCMET", 2}, std::pair{"SINTPMTMET", 1},
                                       std::pair{"SINTCLCMET", 2}, std::pair{"IPYR", 0}})
        EXPECT_EQ(loans.GetInteger(field), value) << field;
    EXPECT_FALSE(loans.GetBool("FRCEPMTCLC"));
    EXPECT_TRUE(loans.IsBlank("RECORDDATE"));
    // Loan 2: in arrears, method 0 is Canadian (1), frequency 2 is
    // Monthly (6), compounding 8 is Continuous (0), points paid with first
    // (0 + 1), rate basis 2 is Actual/365 (4).
    loans.Next();
    EXPECT_EQ(loans.GetInteger("PMTMETHD"), 0);
    EXPECT_EQ(loans.GetInteger("AMORTMETHD"), 1);
    EXPECT_FALSE(loans.GetBool("USRULE"));
    EXPECT_EQ(loans.GetInteger("PYR"), 6);
    EXPECT_EQ(loans.GetInteger("CMPPYR"), 0);
    EXPECT_EQ(loans.GetInteger("PNTSPDMETH"), 1);
    EXPECT_EQ(loans.GetInteger("RATEBASIS"), 4);
    EXPECT_DOUBLE_EQ(loans.GetNumber("POINTS"), 1.5);

    TDbfTable trans(TransTable);
    OpenTable(trans, v1.Folder());
    ASSERT_EQ(trans.RecordCount(), 3u);
    for (trans.First(); !trans.Eof(); trans.Next()) {
        EXPECT_FALSE(trans.GetBool("ACTUAL"));
        EXPECT_FALSE(trans.IsBlank("ACTUAL"));
        EXPECT_FALSE(trans.GetBool("CALCPMT"));
    }
    trans.First();
    trans.Next();
    EXPECT_EQ(trans.GetDate("DUEDATE"), DMYtoStDate(15, 1, 1998));
    EXPECT_EQ(trans.GetInteger("DAYSLATE"), 3);
    EXPECT_EQ(trans.GetDate("RECDATE"), DMYtoStDate(16, 1, 1998));
    EXPECT_EQ(trans.GetString("RECTIME"), "09:30:00");
    EXPECT_EQ(trans.GetString("CLIENTREF"), "CR1");
    EXPECT_EQ(trans.GetString("USERID"), "JS");
    EXPECT_TRUE(trans.IsBlank("ESCROW"));  // blank stays blank
    trans.Next();
    EXPECT_TRUE(trans.IsBlank("DUEDATE"));
    EXPECT_DOUBLE_EQ(trans.GetNumber("INTEREST"), 579.45);

    TDbfTable sys(SysinfoTable);
    OpenTable(sys, v1.Folder());
    ASSERT_EQ(sys.RecordCount(), 1u);
    EXPECT_EQ(sys.GetInteger("LASTLOANNO"), 2);
    EXPECT_EQ(sys.GetInteger("RUNCNT"), 41);
    EXPECT_EQ(sys.GetDate("INSTALDATE"), DMYtoStDate(31, 12, 1997));
    EXPECT_TRUE(sys.IsBlank("BAKUPCNTS"));
    EXPECT_EQ(sys.GetString("COMPANY"), "Lender Inc");

    TDbfTable xref(XrefTable);
    OpenTable(xref, v1.Folder());
    EXPECT_EQ(xref.RecordCount(), 2u);
    EXPECT_EQ(xref.GetString("PRIMARY"), "Y");

    // The upgraded database is current, and usable: a new loan is number 3.
    Dialog again;
    auto next = v1.Module();
    EXPECT_EQ(CheckDatabaseVersion(*next, again.Ask(), again.Tell()), TVersionCheck::Current);
    EXPECT_TRUE(again.asked.empty());
    TAmortAccountRec a;
    TAmortLoanRec l;
    TFlexAmortRows lines;
    next->Attach(&a, &l, amSave, &lines);
    next->NewLoan();
    EXPECT_EQ(next->tblLoans.GetString("LOANNO"), "3");
}

TEST(AmortDbUpgrade, SystemTableWithoutRowsGetsTheVersionRow)
{
    V1Database v1;
    v1.Write(false);
    auto dm = v1.Module();
    Dialog d;
    ASSERT_EQ(CheckDatabaseVersion(*dm, d.Ask(), d.Tell()), TVersionCheck::Upgraded);
    EXPECT_EQ(v1.Module()->DatabaseVersion(), 2.0);
}

TEST(AmortDbUpgrade, DeclinedUpgradeChangesNothing)
{
    V1Database v1;
    v1.Write();
    const auto before = v1.Snapshot();
    auto dm = v1.Module();
    Dialog d;
    d.answer = false;
    EXPECT_EQ(CheckDatabaseVersion(*dm, d.Ask(), d.Tell()), TVersionCheck::NotUpgraded);
    EXPECT_EQ(d.told, std::vector<std::string>{NotUpgradedText});
    dm.reset();
    EXPECT_EQ(v1.Snapshot(), before);
}

// Every file of a folder with its bytes, but the lock and queue files the
// copies of the program share (reading a table may make them).
std::map<std::string, std::vector<uint8_t>> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".kelro55-tables.", 0) != 0)
            out[e.path().filename().string()] = ReadBytes(e.path().string());
    return out;
}

TEST(AmortDbUpgrade, FailedBackupMoveLeavesEveryFileAsItWas)
{
    V1Database v1;
    v1.Write();
    const auto before = FolderFiles(v1.Folder());
    auto dm = v1.Module();
    // The fourth table (Trans, after Accnts, Loans and XREF) cannot be moved.
    dm->MoveFile = [](const std::string& from, const std::string& to) {
        if (FileNameOf(from) == "TRANS.DBF")
            return std::string("Permission denied");
        return RenameNoReplace(from, to);
    };
    Dialog d;
    try {
        CheckDatabaseVersion(*dm, d.Ask(), d.Tell());
        FAIL() << "the upgrade went on";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("TRANS.DBF"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(d.told.empty());
    for (const std::string& name : dm->BackupNames)
        EXPECT_TRUE(name.empty());
    dm.reset();
    EXPECT_EQ(FolderFiles(v1.Folder()), before);
}

TEST(AmortDbUpgrade, NoFreeBackupNameMovesNothing)
{
    V1Database v1;
    v1.Write();
    for (int n = 1; n <= 10; ++n)
        std::ofstream(v1.File("Xref" + std::to_string(n) + ".DBF")) << n;
    const auto before = v1.Snapshot();
    auto dm = v1.Module();
    EXPECT_FALSE(dm->BackUpTables());
    EXPECT_NE(dm->BackupError.find("XREF.DBF"), std::string::npos) << dm->BackupError;
    EXPECT_EQ(v1.Snapshot(), before);
    for (const std::string& name : dm->BackupNames)
        EXPECT_TRUE(name.empty());
}

TEST(AmortDbUpgrade, CopyNeedsItsVersion1Sources)
{
    V1Database v1;
    v1.Write();
    auto dm = v1.Module();
    ASSERT_TRUE(dm->BackUpTables());
    dm->CreateTables();
    // Creating again would replace files: refused with the first code.
    try {
        dm->CreateTables();
        FAIL();
    } catch (const EAmortDB& e) {
        EXPECT_EQ(e.Code(), 306);
        EXPECT_STREQ(e.what(), "Accounts.dbf not created.");
    }
    auto missing = v1.Module();
    try {
        missing->CopyV1Tables();  // it moved nothing: no backup names
        FAIL();
    } catch (const EAmortDB& e) {
        EXPECT_EQ(e.Code(), 311);
    }
    // A version 2 table given as the accounts backup is no version 1 table.
    missing->BackupNames = dm->BackupNames;
    missing->BackupNames[0] = v1.File("Accnts.dbf");
    try {
        missing->CopyV1Tables();
        FAIL();
    } catch (const EAmortDB& e) {
        EXPECT_EQ(e.Code(), 312);
    }
}

// The version 1 tables of the fixture, copied into folder.
void CopyVersion1Tables(const std::string& folder)
{
    V1Database v1;
    v1.Write();
    for (const auto& e : fs::directory_iterator(v1.Folder()))
        if (e.path().filename().string()[0] != '.')
            fs::copy(e.path(), folder + "/" + e.path().filename().string());
}

// The five tables as python3-dbf reads them beside us, by the names the
// folder gives them.
std::vector<std::string> PythonReadsTheSame(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const char* table : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
        paths.push_back(ResolveTablePath(folder, table));
    return dbftest::DifferencesFromPython(paths);
}

void SetDbver(const std::string& folder, const char* value)
{
    TDbfTable sys(SysinfoTable);
    sys.DatabaseFolder = folder;
    sys.Open();
    sys.Edit();
    sys.SetString("DBVER", value);
    sys.Post();
}

// A database of this version holding one account with one loan of 13
// schedule lines.
void SaveOneLoan(Database& db)
{
    db.Attach();
    db.AddAccount("Smith", "John");
    db.loan.Amount = 200000;
    db.loan.Periods = 360;
    db.loan.Rate = 8.5f;
    db.loan.Payment = 1537.83;
    db.dm->NewLoan();
    db.lines = ScheduleLines(13);
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();
}

// Databases that are not of version 1: whatever is answered to any question,
// none is moved aside, and every table and row stays where it was.
struct NotVersion1Case {
    const char* name;
    // Makes the database in its folder; returns what the refusal names.
    std::function<std::string(const std::string& folder)> make;
    bool damaged = false;  // a value no dBASE reader takes
};

class AmortDbNotVersion1 : public ::testing::TestWithParam<NotVersion1Case> {};

TEST_P(AmortDbNotVersion1, IsRefusedAsItWasFound)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string named = GetParam().make(folder);
    const auto before = FolderFiles(folder);
    auto dm = std::make_unique<TdmAmort>(folder);
    Dialog d;  // Yes to anything asked
    try {
        CheckDatabaseVersion(*dm, d.Ask(), d.Tell());
        ADD_FAILURE() << "the check let the database through";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("left as it is"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(d.asked.empty());
    EXPECT_TRUE(d.told.empty());
    for (const std::string& name : dm->BackupNames)
        EXPECT_TRUE(name.empty());
    dm.reset();
    // Every file byte for byte; and the tables still read as dBASE tables
    // by another implementation.
    EXPECT_EQ(FolderFiles(folder), before);
    if (!GetParam().damaged) {
        const auto differences = PythonReadsTheSame(folder);
        EXPECT_TRUE(differences.empty()) << differences.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Databases, AmortDbNotVersion1,
    ::testing::Values(
        // A newer program's database: named by its version.
        NotVersion1Case{"NewerVersion",
                        [](const std::string& folder) {
                            SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); });
                            {
                                auto dm = std::make_unique<TdmAmort>(folder);
                                dm->CreateEmptyDatabase();
                            }
                            SetDbver(folder, "3.00");
                            SetTodayProvider({});
                            return std::string("version 3.00");
                        }},
        // Version 1 tables beside a loans table of this version (as an
        // upgrade cut short by hand may leave them): neither can be used
        // nor upgraded.
        NotVersion1Case{"MixedVersions",
                        [](const std::string& folder) {
                            CopyVersion1Tables(folder);
                            fs::remove(folder + "/LOANS.DBF");
                            fs::remove(folder + "/LOANS.NSX");
                            TDbfFile::Create(folder + "/Loans.DBF", LoansStructure());
                            return std::string("Loans.DBF");
                        }},
        // A version 1 database with a row the copy cannot read: said before
        // anything is moved.
        NotVersion1Case{"Version1RowThatCannotBeCopied",
                        [](const std::string& folder) {
                            CopyVersion1Tables(folder);
                            std::vector<uint8_t> bytes = ReadBytes(folder + "/LOANS.DBF");
                            const std::string sound = "  5000.00", damaged = "  50x0.00";
                            const auto at = std::search(bytes.begin() + 32, bytes.end(), sound.begin(), sound.end());
                            if (at == bytes.end())
                                throw std::runtime_error("the loan amount is not in the table");
                            std::copy(damaged.begin(), damaged.end(), at);
                            std::ofstream(folder + "/LOANS.DBF", std::ios::binary)
                                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                            return std::string("LOANS.DBF, row 2");
                        },
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// A database of this version whose Sysinfo says 1.00 (a damaged write):
// upgrading it would move its tables aside and copy nothing. Answered Yes to
// anything, its number is mended; every other table and row stays, and the
// loan is there to get.
TEST(AmortDbUpgrade, AVersion2DatabaseMarked1IsMendedNotMovedAside)
{
    Database db;
    SaveOneLoan(db);
    SetDbver(db.Folder(), "1.00");
    auto tables = [&] {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const char* name : {AccntsTable, LoansTable, TransTable, XrefTable})
            out[name] = ReadBytes(db.File(name));
        return out;
    };
    const auto before = tables();
    TDbfTable sysBefore(SysinfoTable);
    OpenTable(sysBefore, db.Folder());
    const TDbfRecord rowBefore = sysBefore.Current();
    sysBefore.Close();

    auto dm = db.Module();
    Dialog d;
    EXPECT_EQ(CheckDatabaseVersion(*dm, d.Ask(), d.Tell()), TVersionCheck::Current);
    EXPECT_TRUE(d.asked.empty());
    ASSERT_EQ(d.told.size(), 1u);
    EXPECT_EQ(d.told[0], "The loan database in " + db.Folder() +
                             " was marked as version 1.00 in Sysinfo.dbf, though all its tables are of version "
                             "2.00. The number has been set to 2.00; nothing else was changed.");
    EXPECT_TRUE(dm->BackupNames[0].empty());
    EXPECT_EQ(tables(), before);
    for (const char* backup : {"Accnts1.dbf", "Loans1.dbf", "Sysinfo1.dbf", "Trans1.dbf", "XREF1.dbf"})
        EXPECT_FALSE(FileExistsNoCase(db.Folder(), backup)) << backup;

    // Sysinfo keeps its row: only DBVER changed.
    TDbfTable sys(SysinfoTable);
    OpenTable(sys, db.Folder());
    ASSERT_EQ(sys.RecordCount(), 1u);
    TDbfRecord row = sys.Current();
    EXPECT_DOUBLE_EQ(row.GetNumber("DBVER"), 2.0);
    row.SetString("DBVER", rowBefore.GetString("DBVER"));
    EXPECT_TRUE(std::equal(row.Bytes().begin(), row.Bytes().end(), rowBefore.Bytes().begin()));
    sys.Close();
    const auto differences = PythonReadsTheSame(db.Folder());
    EXPECT_TRUE(differences.empty()) << differences.front();

    // The next check asks nothing, and the loan comes back as saved.
    Dialog again;
    auto next = db.Module();
    EXPECT_EQ(CheckDatabaseVersion(*next, again.Ask(), again.Tell()), TVersionCheck::Current);
    EXPECT_TRUE(again.asked.empty() && again.told.empty());
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    next->Attach(&account, &loan, amGet, &lines);
    next->GetAccountAndLoan();
    EXPECT_EQ(loan.LoanNumber, "1");
    EXPECT_EQ(loan.Rate, 8.5f);
    EXPECT_EQ(lines.size(), 13u);
}

// DBVER values around 2 and the tables that read as no version at all, in a
// database whose tables are otherwise of this version.
enum class Outcome { Current, Mended, Refused };

struct VersionCase {
    const char* name;
    const char* dbver;  // nullptr: no Sysinfo row
    Outcome outcome;
    double version;     // as read before the check (none when refused)
    bool olderAccounts = false;  // Accnts.dbf of an older layout beside it
};

class AmortDbVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AmortDbVersion, DecidesWhetherToAskOrMend)
{
    Database db;
    db.dm->CloseTables();
    std::filesystem::remove(db.File("Sysinfo.dbf"));
    TDbfFile::Create(db.File("Sysinfo.dbf"), SysinfoStructure());
    if (GetParam().olderAccounts) {
        std::filesystem::remove(db.File("Accnts.dbf"));
        TDbfFile::Create(db.File("Accnts.dbf"), TDbfStructure({CharField("ACCOUNTNO", 20), CharField("LASTNAME", 25)}));
    }
    if (GetParam().dbver) {
        TDbfTable t(SysinfoTable);
        t.DatabaseFolder = db.Folder();
        t.Open();
        t.Append();
        t.SetString("DBVER", GetParam().dbver);
        t.Post();
    }
    const auto tables = [&] {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const char* name : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
            out[name] = ReadBytes(db.File(name));
        return out;
    };
    const auto before = tables();
    auto dm = db.Module();
    Dialog d;  // any question would be answered Yes
    if (GetParam().outcome == Outcome::Refused) {
        EXPECT_THROW(CheckDatabaseVersion(*dm, d.Ask(), d.Tell()), EDbfError);
        EXPECT_TRUE(d.asked.empty());
        dm.reset();
        EXPECT_EQ(tables(), before);
        return;
    }
    EXPECT_DOUBLE_EQ(dm->DatabaseVersion(), GetParam().version);
    EXPECT_EQ(CheckDatabaseVersion(*dm, d.Ask(), d.Tell()), TVersionCheck::Current);
    EXPECT_TRUE(d.asked.empty());
    EXPECT_EQ(d.told.size(), GetParam().outcome == Outcome::Mended ? 1u : 0u);
    dm.reset();
    if (GetParam().outcome == Outcome::Mended) {
        EXPECT_DOUBLE_EQ(db.Module()->DatabaseVersion(), 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, AmortDbVersion,
                         ::testing::Values(VersionCase{"Two", "2.00", Outcome::Current, 2.0},
                                           VersionCase{"JustBelow", "1.99", Outcome::Current, 1.99},
                                           VersionCase{"JustAbove", "2.01", Outcome::Current, 2.01},
                                           // Tables of this version throughout whose number alone
                                           // is wrong: an upgrade would move them aside and copy
                                           // nothing ("Source table is not a v1 table"), so the
                                           // number is mended instead.
                                           VersionCase{"Older", "1.98", Outcome::Mended, 1.98},
                                           VersionCase{"Blank", "", Outcome::Mended, -2},
                                           // A Sysinfo table without a row in a database of this
                                           // layout is what a first run cut off after making it
                                           // leaves: it is given its row (2.00) when the version is
                                           // read.
                                           VersionCase{"NoRowIsGivenIts", nullptr, Outcome::Current, 2.0},
                                           // An accounts table of neither layout: no loan database
                                           // this program can use or upgrade.
                                           VersionCase{"NoRowBesideAnOlderTable", nullptr, Outcome::Refused, 0,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
