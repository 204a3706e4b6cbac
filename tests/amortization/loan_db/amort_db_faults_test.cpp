// The loan database under faults: every write of a save, a delete, a new
// loan, a new account, a link made or removed and a pack failed or stopped
// in turn; missing tables,
// temporary files and rows a crash left; a loan another copy of the program
// changed meanwhile, or was killed after its last write and before letting
// the tables go, or stopped while it holds them; a lock file that is not
// ours. (A first run on a full disk: loan_db_hooks_test.cpp.)
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "amort_db_test_support.h"
#include "platform/atomic_file.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_folder.h"
#include "support/dbf_python.h"
#include "support/disk_faults.h"
#include "support/lock_file_tampering.h"
#include "support/other_process.h"
#include "support/test_clock.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// Makes the loan the current one as the window does: the account, then the
// link.
void ShowLoan(TdmAmort& dm, const std::string& accountNo, const std::string& loanNo)
{
    ASSERT_TRUE(dm.tblAccnts.Locate(dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8(accountNo)})));
    ASSERT_TRUE(dm.tblAccntLoans.Locate(dm.tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})));
    ASSERT_EQ(Trim(dm.tblLoans.GetString("LOANNO")), loanNo);
}

// Adams (ADAANN001) with loan 1, 12 lines, also linked to Brown (BROBOB001),
// who has loan 2 with 5 lines; loan 3 was deleted (rows for a pack to remove).
void BuildStart(Database& db)
{
    db.Attach();
    db.AddAccount("Adams", "Ann");
    db.lines = ScheduleLines(12);
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.AddAccount("Brown", "Bob");
    db.lines = ScheduleLines(5, 431.5);
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->LinkLoan("BROBOB001", "1");
    db.lines = ScheduleLines(4, 99);
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->DeleteLoan();
    db.dm->CloseTables();
}

struct Operation {
    const char* name;
    std::function<void(Database&)> run;
};

const Operation kOperations[] = {
    {"SaveLongerSchedule",
     [](Database& db) {
         ShowLoan(*db.dm, "ADAANN001", "1");
         db.lines = ScheduleLines(14, 999.99);
         db.dm->SaveAccountAndLoan();
     }},
    {"SaveShorterSchedule",
     [](Database& db) {
         ShowLoan(*db.dm, "ADAANN001", "1");
         db.lines = ScheduleLines(3, 777.77);
         db.dm->SaveAccountAndLoan();
     }},
    {"SaveWithoutSchedule",
     [](Database& db) {
         ShowLoan(*db.dm, "ADAANN001", "1");
         db.lines.clear();
         db.dm->SaveAccountAndLoan();
     }},
    {"DeleteSharedLoan",
     [](Database& db) {
         ShowLoan(*db.dm, "ADAANN001", "1");
         db.dm->DeleteLoan();
     }},
    {"NewLoan",
     [](Database& db) {
         ShowLoan(*db.dm, "BROBOB001", "2");
         db.dm->NewLoan();
     }},
    {"RemoveLink", [](Database& db) { EXPECT_TRUE(db.dm->UnlinkLoan("BROBOB001", "1")); }},
    // Changes that only append a row, which their record holds.
    {"NewAccount", [](Database& db) { db.AddAccount("Clark", "Cy"); }},
    {"LinkLoan", [](Database& db) { db.dm->LinkLoan("ADAANN001", "2"); }},
    {"Pack", [](Database& db) { db.dm->PackTables(); }},
};

void PrintTo(const Operation& op, std::ostream* os)
{
    *os << op.name;
}

class AmortDbInterrupted : public ::testing::TestWithParam<std::tuple<Operation, DiskFault>> {};

TEST_P(AmortDbInterrupted, EveryWriteLeavesTheOldStateOrTheNewOneWhole)
{
    const auto& [op, fault] = GetParam();
    Database start;
    BuildStart(start);
    start.dm.reset();
    const TableRows before = VisibleRows(start.Folder());
    auto run = [&](Database& db, int at, bool& struck) {
        db.dm = db.Module();
        db.Attach();
        DiskFaults faults(at, fault);
        try {
            op.run(db);
        } catch (const EDbfError&) {
        } catch (const EAmortDB&) {
        }
        struck = faults.Struck();
        db.dm.reset();
        return faults.Count();
    };
    auto copyOfStart = [&] {
        auto db = std::make_unique<Database>();
        db->dm.reset();
        for (const auto& e : fs::directory_iterator(db->Folder()))
            fs::remove(e.path());
        CopyFolder(start.Folder(), db->Folder());
        return db;
    };
    // Done once without a fault: the new state, and how many writes it takes.
    auto clean = copyOfStart();
    bool struck = false;
    const int writes = run(*clean, 0, struck);
    const TableRows after = VisibleRows(clean->Folder());
    ASSERT_GT(writes, 1);
    if (std::string(op.name) != "Pack")
        ASSERT_NE(before, after);
    else
        ASSERT_EQ(before, after);  // a pack changes no row anyone sees

    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(writes));
        auto db = copyOfStart();
        run(*db, at, struck);
        EXPECT_TRUE(struck);
        // The next start opens the database: what a stopped change left is
        // finished or undone, and what a crash left is removed.
        db->dm = db->Module();
        db->Attach();
        db->dm.reset();
        const TableRows seen = VisibleRows(db->Folder());
        EXPECT_TRUE(seen == before || seen == after)
            << "Trans rows " << seen.at(TransTable).size() << " (before " << before.at(TransTable).size()
            << ", after " << after.at(TransTable).size() << ")";
        EXPECT_TRUE(OurTemporariesIn(db->Folder()).empty());
        if (fault == DiskFault::Stop && at == writes / 2)
            for (const std::string& difference : PythonDifferences(db->Folder()))
                ADD_FAILURE() << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AmortDbInterrupted,
    ::testing::Combine(::testing::ValuesIn(kOperations),
                       ::testing::Values(DiskFault::FailOne, DiskFault::DiskFull, DiskFault::Stop)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + DiskFaultName(std::get<1>(info.param));
    });

TEST(AmortDbInterrupted, ASaveThatFailsBeforeItsChangeIsWrittenSaysSoAndTheOldLoanReadsBack)
{
    Database db;
    BuildStart(db);
    db.Attach(amSave);
    ShowLoan(*db.dm, "ADAANN001", "1");
    const TFlexAmortRows old = ScheduleLines(12);
    db.lines = ScheduleLines(14, 999.99);
    {
        DiskFaults full(1, DiskFault::DiskFull);
        EXPECT_THROW(db.dm->SaveAccountAndLoan(), EDbfError);
    }
    db.Attach(amGet);
    db.dm->GetAccountAndLoan();
    ASSERT_EQ(db.lines.size(), old.size());
    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(db.lines[i].Pmt, old[i].Pmt) << "line " << i;
}

// ---------------------------------------------------------------- the folder put right on open

TEST(AmortDbOpen, TemporariesACrashLeftGoWhenTheFolderIsOpened)
{
    Database db;
    db.dm->CloseTables();
    for (const char* name : {".Trans.dbf.kelro55-tmp-Left01", ".Accnts.dbf.kelro55-tmp-Left02", "notes.txt",
                             ".Trans.dbf.kelro55-tmp-Lef"})
        std::ofstream(db.File(name)) << "x";
    db.Attach();
    EXPECT_TRUE(OurTemporariesIn(db.Folder()).empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(db.File("notes.txt"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(db.File(".Trans.dbf.kelro55-tmp-Lef"))));
}

// An opening deletes no line or link of a loan it did not see deleted
// itself: a restore of the loan's row brings the loan back whole.
TEST(AmortDbOpen, LinesAndLinksOfALoanThatIsGoneStayAtAnOpening)
{
    Database db;
    BuildStart(db);
    // An older version's delete, stopped after the loan row, or another
    // program's: its lines and links stayed.
    {
        TDbfTable loans(LoansTable);
        loans.DatabaseFolder = db.Folder();
        loans.Open();
        ASSERT_TRUE(loans.Locate(loans.Compile("LOANNO = '1'")));
        loans.Delete();
    }
    ASSERT_EQ(db.TransRows("1"), 12u);
    db.Attach();
    EXPECT_EQ(db.TransRows("1"), 12u);
    EXPECT_EQ(db.TransRows("2"), 5u);
    EXPECT_TRUE(db.dm->tblLoanAccnts.FindKey(TDbfValue::FromUtf8("1")));
    EXPECT_TRUE(db.dm->tblLoanAccnts.FindKey(TDbfValue::FromUtf8("2")));
}

struct Informed {
    std::vector<std::string> texts;
    std::function<void(const std::string&)> Sink()
    {
        return [this](const std::string& t) { texts.push_back(t); };
    }
};

TEST(AmortDbOpen, AMissingTableIsMadeEmptyTheOthersKeptAndTheUserToldOnce)
{
    Database db;
    BuildStart(db);
    db.dm.reset();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(XrefTable))));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(TransTable))));
    Informed told;
    db.dm = db.Module();
    db.dm->Inform = told.Sink();
    db.Attach();
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_NE(told.texts[0].find("was missing Trans.dbf and XREF.DBF"), std::string::npos) << told.texts[0];
    EXPECT_EQ(db.Rows(XrefTable), 0u);
    EXPECT_EQ(db.Rows(TransTable), 0u);
    EXPECT_EQ(db.Rows(AccntsTable), 2u);
    EXPECT_EQ(db.Rows(LoansTable), 2u);
    // Told once: the next open finds every table.
    db.dm = db.Module();
    db.dm->Inform = told.Sink();
    db.Attach();
    EXPECT_EQ(told.texts.size(), 1u);
}

// How Sysinfo.dbf came to hold no row, and what the user is told of it.
struct LostSysinfoRow {
    const char* name;
    std::function<void(const Database&)> lose;
    const char* told;
};

void PrintTo(const LostSysinfoRow& l, std::ostream* os)
{
    *os << l.name;
}

const LostSysinfoRow kLostSysinfoRows[] = {
    {"TableRemoved",
     [](const Database& db) { ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(SysinfoTable)))); },
     "was missing Sysinfo.dbf"},
    // A first run cut off after making it.
    {"TableMadeEmpty",
     [](const Database& db) {
         ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(SysinfoTable))));
         TDbfFile::Create(db.File(SysinfoTable), SysinfoStructure());
     },
     "had no row in Sysinfo.dbf"},
    // Cut off later, when the links table was still to be made.
    {"TableMadeEmptyAndTheLinksMissing",
     [](const Database& db) {
         ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(SysinfoTable))));
         TDbfFile::Create(db.File(SysinfoTable), SysinfoStructure());
         ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(XrefTable))));
     },
     "was missing XREF.DBF. It has been made again, empty; the other tables were kept as they were. Sysinfo.dbf "
     "had no row"},
    {"RowDeleted",
     [](const Database& db) {
         TDbfTable sys(SysinfoTable);
         sys.DatabaseFolder = db.Folder();
         sys.Open();
         sys.Delete();
     },
     "had no row in Sysinfo.dbf"},
};

class AmortDbSysinfoRowLost : public ::testing::TestWithParam<LostSysinfoRow> {};

TEST_P(AmortDbSysinfoRowLost, TheNewRowIsCurrentAndCarriesOnFromTheHighestLoanNumberInUse)
{
    Database db;
    BuildStart(db);  // loans 1, 2 and the deleted 3
    db.dm.reset();
    GetParam().lose(db);
    Informed told;
    db.dm = db.Module();
    db.dm->Inform = told.Sink();
    EXPECT_DOUBLE_EQ(db.dm->DatabaseVersion(), 2.0);
    db.Attach();
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_NE(told.texts[0].find(GetParam().told), std::string::npos) << told.texts[0];
    ASSERT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("ACCOUNTNO = 'ADAANN001'")));
    db.dm->NewLoan();
    // 2 is the highest a live row holds; the deleted loan 3's rows, not yet
    // packed, hold 3 still (a RECALL would bring them back).
    EXPECT_EQ(Trim(db.dm->tblLoans.GetString("LOANNO")), "4");
    EXPECT_EQ(db.dm->NextLoanNumber(), "5");
    EXPECT_EQ(db.Rows(SysinfoTable), 1u);
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbSysinfoRowLost, ::testing::ValuesIn(kLostSysinfoRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- another copy meanwhile

// A copy of the program in a child process, with its own data module.
template <class F> int OtherCopy(const std::string& folder, F body)
{
    return RunInOtherProcess([&] {
        TdmAmort dm(folder);
        dm.TimeOfDay = [] { return std::string("10:11:12"); };
        TAmortAccountRec a;
        TAmortLoanRec l;
        TFlexAmortRows lines;
        dm.Attach(&a, &l, amSave, &lines);
        body(dm);
    });
}

// Loan 2 deleted by the other copy, through its own window's steps.
int DeleteLoan2Elsewhere(const std::string& folder)
{
    return OtherCopy(folder, [](TdmAmort& dm) {
        ShowLoan(dm, "BROBOB001", "2");
        dm.DeleteLoan();
    });
}

// While the user reads what the repair made, the tables are not held: no
// other copy waits for this user's OK, not even to open the database.
TEST(AmortDbOpen, TheRepairIsToldWithTheTablesLetGo)
{
    ShortLockWait wait;
    Database db;
    BuildStart(db);
    db.dm.reset();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(db.File(XrefTable))));
    int told = 0;
    db.dm = db.Module();
    db.dm->Inform = [&](const std::string& text) {
        ++told;
        EXPECT_NE(text.find("was missing XREF.DBF"), std::string::npos) << text;
        EXPECT_FALSE(DbfAnyFolderLocked());
        // Another copy opens the database and adds an account meanwhile.
        EXPECT_EQ(OtherCopy(db.Folder(),
                            [](TdmAmort& dm) {
                                dm.NewAccount();
                                dm.tblAccnts.SetString("LASTNAME", "Clark");
                                dm.tblAccnts.SetString("FIRSTNAME", "Cora");
                                dm.tblAccnts.Post();
                            }),
                  0);
    };
    db.Attach();
    EXPECT_EQ(told, 1);
    db.dm.reset();
    EXPECT_EQ(db.Rows(AccntsTable), 3u);
}

TEST(AmortDbOtherCopy, ASaveOfALoanItDeletedIsRefusedAndWritesNothing)
{
    Database db;
    BuildStart(db);
    db.Attach();
    ShowLoan(*db.dm, "BROBOB001", "2");
    ASSERT_EQ(DeleteLoan2Elsewhere(db.Folder()), 0);
    const TableRows deleted = VisibleRows(db.Folder());
    db.lines = ScheduleLines(7);
    try {
        db.dm->SaveAccountAndLoan();
        ADD_FAILURE() << "a save into a deleted loan was reported saved";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find("Loan 2 was deleted meanwhile"), std::string::npos) << e.what();
    }
    EXPECT_EQ(VisibleRows(db.Folder()), deleted);
    // Neither does another loan take its schedule: loan 1 is as it was.
    EXPECT_EQ(db.TransRows("1"), 12u);
}

TEST(AmortDbOtherCopy, AGetOfALoanItDeletedSaysSoAndChangesNoRecord)
{
    Database db;
    BuildStart(db);
    db.Attach(amGet);
    ShowLoan(*db.dm, "BROBOB001", "2");
    ASSERT_EQ(DeleteLoan2Elsewhere(db.Folder()), 0);
    db.lines = ScheduleLines(1);
    EXPECT_THROW(db.dm->GetAccountAndLoan(), EDbfError);
    EXPECT_EQ(db.lines.size(), 1u);
}

TEST(AmortDbOtherCopy, ItsSaveOfTheLoanShownIsWhatAGetReads)
{
    Database db;
    BuildStart(db);
    db.Attach(amGet);
    ShowLoan(*db.dm, "ADAANN001", "1");
    ASSERT_EQ(OtherCopy(db.Folder(),
                        [](TdmAmort& dm) {
                            ShowLoan(dm, "ADAANN001", "1");
                            TFlexAmortRows lines = ScheduleLines(20, 1500.25);
                            dm.Lines = &lines;
                            dm.SaveAccountAndLoan();
                        }),
              0);
    db.dm->GetAccountAndLoan();
    ASSERT_EQ(db.lines.size(), 20u);
    EXPECT_EQ(db.lines[5].Pmt, 1500.25);
}

TEST(AmortDbOtherCopy, AnAccountItLinkedALoanToIsNotDeleted)
{
    Database db;
    db.Attach();
    db.AddAccount("Adams", "Ann");
    ASSERT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("ACCOUNTNO = 'ADAANN001'")));
    ASSERT_EQ(OtherCopy(db.Folder(),
                        [](TdmAmort& dm) {
                            dm.tblAccnts.Locate(dm.tblAccnts.Compile("ACCOUNTNO = 'ADAANN001'"));
                            dm.NewLoan();
                        }),
              0);
    EXPECT_THROW(db.dm->tblAccnts.Delete(), EDbfError);
    EXPECT_EQ(db.Rows(AccntsTable), 1u);
}

TEST(AmortDbOtherCopy, TheLastLinkOfALoanStaysWhenBothCopiesRemoveOne)
{
    Database db;
    BuildStart(db);  // loan 1 linked to Adams and Brown
    db.Attach();
    ASSERT_EQ(db.dm->CountOtherLinks("ADAANN001", "1"), 1);  // what the window saw
    ASSERT_EQ(OtherCopy(db.Folder(), [](TdmAmort& dm) { EXPECT_TRUE(dm.UnlinkLoan("BROBOB001", "1")); }), 0);
    EXPECT_FALSE(db.dm->UnlinkLoan("ADAANN001", "1"));
    EXPECT_TRUE(db.dm->tblLoanAccnts.FindKey(TDbfValue::FromUtf8("1")));
    EXPECT_EQ(Trim(db.dm->tblLoanAccnts.GetString("ACCOUNTNO")), "ADAANN001");
}


// ---------------------------------------------------------------- another copy killed after its change

// What the killed copy did (all of it on the disk) and what the copy that
// had the window open does afterwards.
struct CopyStep {
    const char* name;
    std::function<void(TdmAmort&, TFlexAmortRows&)> run;
};

void PrintTo(const CopyStep& s, std::ostream* os)
{
    *os << s.name;
}

const CopyStep kKilledSteps[] = {
    {"SavedLoan1With400Lines",
     [](TdmAmort& dm, TFlexAmortRows& lines) {
         ShowLoan(dm, "ADAANN001", "1");
         lines = ScheduleLines(400, 888.88);
         dm.SaveAccountAndLoan();
     }},
    {"MadeANewLoan",
     [](TdmAmort& dm, TFlexAmortRows&) {
         ShowLoan(dm, "ADAANN001", "1");
         dm.NewLoan();
     }},
    {"DeletedLoan1",
     [](TdmAmort& dm, TFlexAmortRows&) {
         ShowLoan(dm, "ADAANN001", "1");
         dm.DeleteLoan();
     }},
};

const CopyStep kStepsAfter[] = {
    {"NewLoanWith7Lines",
     [](TdmAmort& dm, TFlexAmortRows& lines) {
         dm.NewLoan();
         lines = ScheduleLines(7, 321.09);
         dm.SaveAccountAndLoan();
     }},
    {"Loan2SavedWith7Lines",
     [](TdmAmort& dm, TFlexAmortRows& lines) {
         lines = ScheduleLines(7, 321.09);
         dm.SaveAccountAndLoan();
     }},
};

class AmortDbCopyKilledAfterItsChange : public ::testing::TestWithParam<std::tuple<CopyStep, CopyStep>> {};

TEST_P(AmortDbCopyKilledAfterItsChange, TheOtherCopyKeepsItWholeAndWritesAfterIt)
{
    const auto& [killed, after] = GetParam();
    Database start, clean;
    BuildStart(start);
    start.dm.reset();
    // The same two steps one after the other, the second copy current: the
    // tables as they must be.
    clean.dm.reset();
    for (const auto& e : fs::directory_iterator(clean.Folder()))
        fs::remove(e.path());
    CopyFolder(start.Folder(), clean.Folder());
    clean.dm = clean.Module();
    clean.Attach();
    ShowLoan(*clean.dm, "BROBOB001", "2");
    {
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines;
        auto dm = clean.Module();
        dm->Attach(&account, &loan, amSave, &lines);
        killed.run(*dm, lines);
    }
    after.run(*clean.dm, clean.lines);
    clean.dm.reset();
    const TableRows expected = VisibleRows(clean.Folder());

    // The window of this copy is open on Brown's loan 2 when the other copy
    // makes its change and is killed before it lets the tables go.
    start.dm = start.Module();
    start.Attach();
    ShowLoan(*start.dm, "BROBOB001", "2");
    ASSERT_EQ(OtherCopy(start.Folder(),
                        [&](TdmAmort& dm) {
                            TFlexAmortRows lines;
                            dm.Lines = &lines;
                            StopAtUnlock kill;
                            killed.run(dm, lines);
                            if (!kill.Struck())
                                throw std::runtime_error("the change never let the tables go");
                        }),
              0);
    after.run(*start.dm, start.lines);
    start.dm.reset();
    const TableRows seen = VisibleRows(start.Folder());
    EXPECT_EQ(seen.at(TransTable).size(), expected.at(TransTable).size());
    EXPECT_EQ(seen.at(LoansTable).size(), expected.at(LoansTable).size());
    EXPECT_TRUE(seen == expected);
    // Reopened, every loan reads back with its lines.
    start.dm = start.Module();
    start.Attach();
    start.dm.reset();
    EXPECT_TRUE(VisibleRows(start.Folder()) == expected);
    for (const std::string& difference : PythonDifferences(start.Folder()))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Steps, AmortDbCopyKilledAfterItsChange,
                         ::testing::Combine(::testing::ValuesIn(kKilledSteps), ::testing::ValuesIn(kStepsAfter)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });


// ---------------------------------------------------------------- the lock file tampered with while copies run

class AmortDbLockFileTampered : public ::testing::TestWithParam<LockFileTampering> {};

// This copy shows Adams's loan 1 in its window; the lock file is tampered
// with; another copy opens the folder and, holding the tables, adds an
// account and a loan of 7 lines while this one saves loan 1 with 400 lines.
// Both saves are whole afterwards: the other's loan keeps its 7 lines, loan
// 1 has 400, and no loan number is given twice.
TEST_P(AmortDbLockFileTampered, ASaveReportedDoneIsNeverOverwritten)
{
    Database db;
    BuildStart(db);
    db.Attach();
    ShowLoan(*db.dm, "ADAANN001", "1");
    ASSERT_TRUE(GetParam().apply(LockFileOf(db.Folder())));
    Signal holding, waiting;
    OtherProcess other([&] {
        TdmAmort dm(db.Folder());
        dm.TimeOfDay = [] { return std::string("10:11:12"); };
        TAmortAccountRec a;
        TAmortLoanRec l;
        TFlexAmortRows lines;
        dm.Attach(&a, &l, amSave, &lines);
        TDbfTransaction change(db.Folder());
        dm.NewAccount();
        dm.tblAccnts.SetString("LASTNAME", "Clark");
        dm.tblAccnts.SetString("FIRSTNAME", "Cora");
        dm.tblAccnts.Post();
        holding.Send();
        // It holds the tables until this copy waits for them.
        (void)waiting.Received();
        dm.NewLoan();
        lines = ScheduleLines(7, 321.0);
        dm.SaveAccountAndLoan();
    });
    ASSERT_TRUE(holding.Received());
    db.lines = ScheduleLines(400, 888.88);
    {
        AtFirstWait waits([&] { waiting.Send(); });
        EXPECT_NO_THROW(db.dm->SaveAccountAndLoan());
    }
    EXPECT_EQ(other.Wait(), 0);
    db.dm.reset();
    EXPECT_EQ(db.TransRows("1"), 400u);
    EXPECT_EQ(db.TransRows("4"), 7u);  // 3 was given before, and deleted
    EXPECT_EQ(db.Rows(LoansTable), 3u);
    EXPECT_EQ(db.Rows(AccntsTable), 3u);
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbLockFileTampered, ::testing::ValuesIn(kLockFileTamperings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a lock file that is not ours

// What another tool left in the lock file's place (a copy or a restore of
// the folder cut short, or a file of its own).
struct BadLockFile {
    const char* name;
    std::vector<uint8_t> bytes;
};

void PrintTo(const BadLockFile& b, std::ostream* os)
{
    *os << b.name;
}

std::vector<uint8_t> StartOfOurLockFile(size_t size)
{
    std::vector<uint8_t> b(size, 0);
    const std::string mark = "kelro55 tables 1";
    std::copy(mark.begin(), mark.begin() + long(std::min(mark.size(), size)), b.begin());
    return b;
}

std::vector<uint8_t> Garbage(size_t size)
{
    std::vector<uint8_t> b(size);
    uint32_t x = 12345;
    for (uint8_t& c : b)
        c = uint8_t((x = x * 1103515245 + 12345) >> 16);
    return b;
}

const BadLockFile kBadLockFiles[] = {
    {"Empty", {}},
    {"Short100", StartOfOurLockFile(100)},
    {"AllButItsLastByte", StartOfOurLockFile(4095)},
    {"GarbageOfFullLength", Garbage(6000)},
};

bool IsWholeLockFileOfOurs(const std::string& folder)
{
    const std::vector<uint8_t> b = ReadBytes(LockFileOf(folder));
    return b.size() >= 4096 && std::vector<uint8_t>(b.begin(), b.begin() + 16) == StartOfOurLockFile(16);
}

class AmortDbBadLockFile : public ::testing::TestWithParam<BadLockFile> {};

TEST_P(AmortDbBadLockFile, IsReplacedAndTheSaveGoesThrough)
{
    Database db;
    BuildStart(db);
    db.dm.reset();
    {
        std::ofstream out(LockFileOf(db.Folder()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(GetParam().bytes.data()), std::streamsize(GetParam().bytes.size()));
    }
    db.dm = db.Module();
    db.Attach();
    ShowLoan(*db.dm, "ADAANN001", "1");
    db.lines = ScheduleLines(14, 999.99);
    EXPECT_NO_THROW(db.dm->SaveAccountAndLoan());
    EXPECT_TRUE(IsWholeLockFileOfOurs(db.Folder()));
    db.dm.reset();
    EXPECT_EQ(db.TransRows("1"), 14u);
    EXPECT_TRUE(OurTemporariesIn(db.Folder()).empty());
    for (const std::string& difference : PythonDifferences(db.Folder()))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Contents, AmortDbBadLockFile, ::testing::ValuesIn(kBadLockFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// What keeps a lock file that is not ours from being replaced, for the
// length of the test's first save, and its end.
struct LockFileObstacle {
    const char* name;
    std::function<std::function<void()>(const std::string& lockFile)> put;  // returns its removal
    const char* why;
};

void PrintTo(const LockFileObstacle& o, std::ostream* os)
{
    *os << o.name;
}

const LockFileObstacle kLockFileObstacles[] = {
    {"AFolderInItsPlace",
     [](const std::string& lockFile) -> std::function<void()> {
         fs::remove(lockFile);
         fs::create_directory(lockFile);
         return [lockFile] { fs::remove(lockFile); };
     },
     "stands where this program keeps its lock file"},
    {"ItsReplacementRefused",
     [](const std::string& lockFile) -> std::function<void()> {
         std::ofstream(lockFile, std::ios::trunc);
         SetDbfDiskHook([](const TDbfDiskEvent& e) {
             TDbfDiskFault f;
             if (e.Op == TDbfDiskOp::Rename) {
                 f.What = TDbfDiskFault::Action::Fail;
                 f.Error = EACCES;
             }
             return f;
         });
         return [] { SetDbfDiskHook({}); };
     },
     "is damaged and cannot be mended"},
    {"HeldByAnotherProgram",
     [](const std::string& lockFile) -> std::function<void()> {
         std::ofstream(lockFile, std::ios::trunc);
         auto held = std::make_shared<HeldFile>(lockFile);
         EXPECT_TRUE(held->Locked());
         return [held] { held->Release(); };
     },
     "another program is mending the lock file"},
};

class AmortDbLockFileInTheWay : public ::testing::TestWithParam<LockFileObstacle> {};

TEST_P(AmortDbLockFileInTheWay, TheSaveSaysWhatIsInTheWayAndChangesNothingUntilItIsGone)
{
    ShortLockWait wait;
    TestClock clock;
    Database db;
    BuildStart(db);
    db.dm.reset();
    const TableRows before = VisibleRows(db.Folder());
    const std::string lockFile = LockFileOf(db.Folder());
    std::function<void()> remove = GetParam().put(lockFile);
    db.dm = db.Module();
    db.Attach();
    ShowLoan(*db.dm, "ADAANN001", "1");
    db.lines = ScheduleLines(14, 999.99);
    try {
        db.dm->SaveAccountAndLoan();
        ADD_FAILURE() << "saved without a lock file";
    } catch (const EDbfError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(GetParam().why), std::string::npos) << text;
        // The program mends its own files: no user is told to remove one.
        EXPECT_EQ(text.find("Remove"), std::string::npos) << text;
    }
    EXPECT_EQ(VisibleRows(db.Folder()), before);
    remove();
    // Gone (or let go): the same window's next save makes its own.
    EXPECT_NO_THROW(db.dm->SaveAccountAndLoan());
    EXPECT_TRUE(IsWholeLockFileOfOurs(db.Folder()));
    db.dm.reset();
    EXPECT_EQ(db.TransRows("1"), 14u);
    EXPECT_TRUE(OurTemporariesIn(db.Folder()).empty());
}

INSTANTIATE_TEST_SUITE_P(Obstacles, AmortDbLockFileInTheWay, ::testing::ValuesIn(kLockFileObstacles),
                         [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- another copy stopped holding the tables

// What the user does while another copy, stopped (by a debugger, or the
// system), holds the tables; the window shows Adams's loan 1, and another
// copy has changed the tables since it read them.
struct UserAction {
    const char* name;
    std::function<void(Database&)> run;
};

void PrintTo(const UserAction& a, std::ostream* os)
{
    *os << a.name;
}

const UserAction kUserActions[] = {
    {"OpenTheDatabaseWindow",
     [](Database& db) {
         db.dm = db.Module();
         CheckDatabaseVersion(*db.dm, [](const std::string&) { return false; }, [](const std::string&) {});
         db.Attach();
     }},
    {"SaveTheLoan",
     [](Database& db) {
         db.lines = ScheduleLines(14, 999.99);
         db.dm->SaveAccountAndLoan();
     }},
    {"GetTheLoan", [](Database& db) { db.dm->GetAccountAndLoan(); }},
    {"NewLoan", [](Database& db) { db.dm->NewLoan(); }},
    {"DeleteTheLoan", [](Database& db) { db.dm->DeleteLoan(); }},
    {"LinkALoan", [](Database& db) { db.dm->LinkLoan("ADAANN001", "2"); }},
    {"UnlinkALoan", [](Database& db) { db.dm->UnlinkLoan("BROBOB001", "1"); }},
    {"NewAccount", [](Database& db) { db.AddAccount("Clark", "Cora"); }},
    {"PackTheTables",
     [](Database& db) {
         db.dm = db.Module();
         db.dm->PackTables();
     }},
};

class AmortDbHolderStopped : public ::testing::TestWithParam<UserAction> {
protected:
    TestClock clock;
    ShortLockWait wait{std::chrono::milliseconds(300)};
    Database db;

    void SetUp() override
    {
        BuildStart(db);
        db.Attach();
        ShowLoan(*db.dm, "ADAANN001", "1");
        ASSERT_EQ(OtherCopy(db.Folder(),
                            [](TdmAmort& dm) {
                                dm.NewAccount();
                                dm.tblAccnts.SetString("LASTNAME", "Other");
                                dm.tblAccnts.Post();
                            }),
                  0);
        if (std::string(GetParam().name) == "OpenTheDatabaseWindow" || std::string(GetParam().name) == "PackTheTables")
            db.dm.reset();  // a window that has nothing open yet; a pack needs every table closed
    }
};

TEST_P(AmortDbHolderStopped, OneWaitThenTheMessageAndNothingChanged)
{
    const TableRows before = VisibleRows(db.Folder());
    HeldFile other(LockFileOf(db.Folder()));
    ASSERT_TRUE(other.Locked());
    WaitsSeen waits;
    try {
        GetParam().run(db);
        ADD_FAILURE() << "done while another copy held the tables";
    } catch (const EDbfError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("are being changed by another program and could not be"), std::string::npos) << text;
        EXPECT_NE(text.find("try again in a moment"), std::string::npos) << text;
    }
    EXPECT_EQ(waits.Count(), 1);
    EXPECT_EQ(VisibleRows(db.Folder()), before);
}

TEST_P(AmortDbHolderStopped, GoesThroughWhenTheHolderLetsGoWhileItWaits)
{
    auto other = std::make_shared<HeldFile>(LockFileOf(db.Folder()));
    ASSERT_TRUE(other->Locked());
    WaitsSeen waits;
    waits.OnWait = [other] { other->Release(); };
    EXPECT_NO_THROW(GetParam().run(db));
    EXPECT_GE(waits.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, AmortDbHolderStopped, ::testing::ValuesIn(kUserActions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
