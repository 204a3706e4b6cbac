// The version check and the upgrade of a version 1 database, whose tables
// amort_db_v1_fixture.h writes with the fields the upgrade reads.
#include <gtest/gtest.h>

#include <QJsonArray>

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

// The columns of Trans.dbf that the version 1 copy map does not write: what
// the build before this one left blank in every upgraded line.
const char* const kColumnsTheCopyMapLeaves[] = {"NUMYEARS", "PMTNO",    "PENALTYDT", "EXTRAPMT", "ACCRUEDINT",
                                                 "DAYSSINCE", "PERSINCE", "ACCRUALRT", "ACCPERRT", "ACCDLYRT",
                                                 "LATEPENAL", "ESCROWBAL", "PENBAL",   "PMTFREQ",  "CMPFREQ",
                                                 "TRANSTYPE", "TRANSFLAG"};

void BlankAsTheEarlierBuildLeftThem(const std::string& folder)
{
    TDbfTable t(TransTable);
    OpenTable(t, folder);
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        for (const char* column : kColumnsTheCopyMapLeaves)
            t.SetBlank(column);
        t.Post();
    }
}

// Loan 101 of V1Database::WriteWholeSchedules as the database window gets it.
struct GotLoan {
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
};

GotLoan Get(const V1Database& v1, const std::string& loanNo)
{
    GotLoan got;
    auto dm = v1.Module();
    dm->Attach(&got.account, &got.loan, amGet, &got.lines);
    EXPECT_TRUE(dm->tblAccntLoans.Locate(dm->tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})));
    dm->GetAccountAndLoan();
    return got;
}

class AmortDbUpgradedLines : public ::testing::TestWithParam<bool> {};

// A version 1 loan that holds its whole schedule (50,000.00 at 7.25 % over
// 120 months from 01/10/1999, payments of 587.01), upgraded by this build or
// by the build before it (which left the lines' type, frequencies, payment
// numbers and accrual rates blank): got, every line is a payment line of the
// loan's monthly frequency and compounding, numbered as it is, accruing at
// its own rate over one month, in its loan year, due on its date, with the
// figures version 1 stored. By hand: r = 0.0725 / 12; line 1 pays 587.01
// of which 50,000 x r = 302.0833 -> 302.08 is interest; each line's interest
// is its balance above x r in cents, the balance falls by the payment less
// the interest, and line 120 pays the 584.66 left with its 3.53 of interest:
// 586.19, to a balance of 0.00.
TEST_P(AmortDbUpgradedLines, AreGotAsTheScheduleTheyHold)
{
    const bool earlierBuild = GetParam();
    V1Database v1;
    v1.WriteWholeSchedules();
    Dialog d;
    ASSERT_EQ(CheckDatabaseVersion(*v1.Module(), d.Ask(), d.Tell()), TVersionCheck::Upgraded);
    if (earlierBuild)
        BlankAsTheEarlierBuildLeftThem(v1.Folder());

    const GotLoan got = Get(v1, "101");
    EXPECT_EQ(got.loan.PaymentFrequency, 6);
    EXPECT_EQ(got.loan.CompoundingCode, 6);
    ASSERT_EQ(got.lines.size(), 121u);
    int64_t balance = 5000000;  // cents
    for (size_t k = 0; k < got.lines.size(); ++k) {
        const TFlexAmortRow& l = got.lines[k];
        SCOPED_TRACE("line " + std::to_string(k));
        EXPECT_EQ(l.TransNo, int16_t(k));
        EXPECT_EQ(l.PmtNo, int16_t(k));
        EXPECT_EQ(l.TransType, 1);
        EXPECT_EQ(l.PmtFreq, 6);  // Monthly
        EXPECT_EQ(l.CmpFreq, 6);  // Monthly
        EXPECT_DOUBLE_EQ(l.Rate, 7.25);
        EXPECT_DOUBLE_EQ(l.AccrualRt, 7.25);
        EXPECT_DOUBLE_EQ(l.PerSince, k == 0 ? 0.0 : 1.0);
        EXPECT_EQ(l.DaysSince, k == 0 ? 0 : 30);
        // Payment k falls in loan year (k - 1) / 12 + 1 from 02/10/1999.
        EXPECT_EQ(l.NumYears, int16_t(k == 0 ? 1 : (k - 1) / 12 + 1));
        const TStDate date = IncDateTrunc(DMYtoStDate(10, 1, 1999), int(k), 0);
        EXPECT_EQ(l.TransDate, date);
        EXPECT_EQ(l.DueDate, date);
        EXPECT_EQ(l.PenaltyDt, date);
        EXPECT_DOUBLE_EQ(l.ExtraPmt, 0);
        if (k == 0) {
            EXPECT_DOUBLE_EQ(l.PrinBal, 50000.00);
            continue;
        }
        const int64_t interest = (balance * 725 * 2 + 120000) / 240000;  // balance x 7.25 / 1,200, half up
        const int64_t payment = k == 120 ? balance + interest : 58701;
        balance += interest - payment;
        EXPECT_NEAR(l.Interest, double(interest) / 100, 1e-9);
        EXPECT_NEAR(l.Pmt, double(payment) / 100, 1e-9);
        EXPECT_NEAR(l.Principal, double(payment - interest) / 100, 1e-9);
        EXPECT_NEAR(l.PrinBal, double(balance) / 100, 1e-9);
    }
    EXPECT_NEAR(got.lines[1].Interest, 302.08, 1e-9);
    EXPECT_NEAR(got.lines[120].Pmt, 586.19, 1e-9);
    EXPECT_NEAR(got.lines[120].PrinBal, 0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Builds, AmortDbUpgradedLines, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByTheEarlierBuild" : "ByThisBuild"; });

// The upgrade writes the columns version 1 did not have, so that every
// dBASE reader sees the lines as this program gets them; the Part's own
// copies stay (a blank escrow stays blank).
TEST(AmortDbUpgrade, LinesAreWrittenWithTheColumnsTheirValuesImply)
{
    V1Database v1;
    v1.WriteWholeSchedules();
    Dialog d;
    ASSERT_EQ(CheckDatabaseVersion(*v1.Module(), d.Ask(), d.Tell()), TVersionCheck::Upgraded);
    std::string error;
    const QJsonObject dump = dbftest::RunPythonDbf("dump", v1.File(TransTable), error);
    ASSERT_TRUE(error.empty()) << error;
    std::map<std::string, int> at;
    const QJsonArray fields = dump["fields"].toArray();
    for (int i = 0; i < fields.size(); ++i)
        at[fields[i].toArray()[0].toString().toStdString()] = i;
    const QJsonArray records = dump["records"].toArray();
    ASSERT_EQ(records.size(), 121 + 2 + 1);  // loans 101, 102 and 103
    // Line 13 of loan 101: 02/10/2000, the first payment of loan year 2.
    const QJsonArray line13 = records[13].toObject()["values"].toArray();
    auto value = [&](const char* field) { return line13[at.at(field)]; };
    EXPECT_EQ(value("LOANNO").toString(), "101");
    EXPECT_EQ(value("TRANSNO").toInt(), 13);
    EXPECT_EQ(value("PMTNO").toInt(), 13);
    EXPECT_EQ(value("NUMYEARS").toInt(), 2);
    EXPECT_EQ(value("TRANSTYPE").toInt(), 1);
    EXPECT_EQ(value("TRANSFLAG").toInt(), 0);
    EXPECT_EQ(value("PMTFREQ").toInt(), 6);
    EXPECT_EQ(value("CMPFREQ").toInt(), 6);
    EXPECT_DOUBLE_EQ(value("ACCRUALRT").toDouble(), 7.25);
    EXPECT_DOUBLE_EQ(value("PERSINCE").toDouble(), 1.0);
    EXPECT_EQ(value("PENALTYDT").toString(), "20000210");
    EXPECT_DOUBLE_EQ(value("EXTRAPMT").toDouble(), 0);
    EXPECT_TRUE(value("ESCROW").isNull());
    EXPECT_FALSE(value("CALCPMT").toBool());
}

} // namespace
} // namespace kelro
