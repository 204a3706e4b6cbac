// The loan database in the shell: the first run creates an empty database
// and maintains it behind the progress window, and the progress window's
// steps pack and re-index the tables with OK and the close box disabled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "amort_db_test_support.h"
#include "amort_db_v1_fixture.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/message_box.h"
#include "shell/folder_browser.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/disk_faults.h"
#include "support/memory_folder.h"

#include <filesystem>
#include <sys/stat.h>

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

const char* const kAllTables[] = {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable};

class LoanDbShell : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<ScopedSettingsStore> settings;
    ScopedMessageRecorder boxes;
    MessageHandler recorder;  // the recorder's own
    TShellDialogHooks savedHooks;

    void SetUp() override
    {
        // Every other copy of the program would wait for this user.
        recorder = SetMessageHandler([this](const MessageRequest& r) {
            if (DbfAnyFolderLocked())
                ADD_FAILURE() << "a message shown while the tables are locked: " << r.Text.toStdString();
            return recorder(r);
        });
        savedHooks = ShellDialogHooks();
        settings = std::make_unique<ScopedSettingsStore>(dir.path());
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); });
    }
    void TearDown() override
    {
        SetMessageHandler(recorder);
        SetDbfDiskHook({});
        ShellDialogHooks() = savedHooks;
        SetDatabaseMaintenanceProvider({});
        SetTodayProvider({});
    }
    std::string Folder() { return settings->Store().DatabaseFolder().toStdString(); }
    std::vector<std::string> TablesThere()
    {
        std::vector<std::string> out;
        for (const char* t : kAllTables)
            if (QFile::exists(QString::fromStdString(Folder() + "/" + t)))
                out.push_back(t);
        return out;
    }
    // A first run on a disk that is full by the time the third table is made.
    void FailingFirstRun()
    {
        RegisterLoanDatabaseHooks();
        SetDbfDiskHook([](const TDbfDiskEvent& e) {
            TDbfDiskFault f;
            if (e.Path.find("Sysinfo.dbf") != std::string::npos) {
                f.What = TDbfDiskFault::Action::Fail;
                f.Error = ENOSPC;
            }
            return f;
        });
        settings->Store().SetRunTimes(0);
        { TfrmKelroMain w; }
        SetDbfDiskHook({});
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].Text.toStdString(), "SysInfo.dbf not created.");
        EXPECT_EQ(TablesThere(), (std::vector<std::string>{AccntsTable, LoansTable}));
    }
};

TEST_F(LoanDbShell, FirstRunCreatesAnEmptyCurrentDatabase)
{
    settings->Store().SetDatabaseFolder(dir.path() + "/not/yet/Database");
    FirstRunLoanDatabaseMaintenance(nullptr);
    for (const char* table : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(Folder() + "/" + table))) << table;
    TdmAmort dm(Folder());
    EXPECT_DOUBLE_EQ(dm.DatabaseVersion(), 2.0);
}

TEST_F(LoanDbShell, FirstRunKeepsAnExistingDatabaseAndPacksIt)
{
    QDir().mkpath(settings->Store().DatabaseFolder());
    {
        TdmAmort dm(Folder());
        dm.CreateEmptyDatabase();
        TAmortAccountRec a;
        TAmortLoanRec l;
        TFlexAmortRows lines;
        dm.Attach(&a, &l, amSave, &lines);
        for (const char* last : {"Adams", "Brown"}) {
            dm.NewAccount();
            dm.tblAccnts.SetString("LASTNAME", last);
            dm.tblAccnts.Post();
        }
        dm.tblAccnts.First();
        dm.tblAccnts.Delete();
    }
    FirstRunLoanDatabaseMaintenance(nullptr);
    TDbfTable t(AccntsTable);
    t.DatabaseFolder = Folder();
    t.Open();
    EXPECT_EQ(t.File().RecordCount(), 1u);  // the deleted row is packed away
    EXPECT_EQ(t.GetString("LASTNAME"), "Brown");
}

TEST_F(LoanDbShell, ProgressWindowRunsPackAndReindexWithOkDisabled)
{
    QDir().mkpath(settings->Store().DatabaseFolder());
    Database db;  // a database with rows enough to report progress
    db.lines = ScheduleLines(60);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->SaveAccountAndLoan();
    db.dm->CloseTables();

    TfrmProgress w(LoanDatabaseMaintenance(QString::fromStdString(db.Folder())));
    std::vector<int> bar;
    bool okWhileRunning = false;
    int seenRunning = 0;
    QObject::connect(w.Bar(), &QProgressBar::valueChanged, [&](int v) {
        bar.push_back(v);
        if (w.Running()) {
            ++seenRunning;
            okWhileRunning = okWhileRunning || w.OkButton()->isEnabled();
        }
    });
    w.show();
    w.PackTables();
    EXPECT_EQ(w.Label()->text(), "Finished");
    EXPECT_EQ(db.TransRows("1"), 60u);
    EXPECT_EQ(TDbfFile::Open(db.File(TransTable), TDbfShare::Shared)->RecordCount(), 60u);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), 84 + 100 / 6);  // Trans packed last, from 84
    bar.clear();
    w.CreateIndexes();
    EXPECT_EQ(w.Label()->text(), "Finished");
    EXPECT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), 100);
    EXPECT_GT(seenRunning, 10);
    EXPECT_FALSE(okWhileRunning);
    EXPECT_TRUE(w.OkButton()->isEnabled());
}

TEST_F(LoanDbShell, RegistrationReplacesThePlainFirstRunAndOffersTheSteps)
{
    RegisterLoanDatabaseHooks();
    EXPECT_TRUE(HasDatabaseMaintenanceProvider());
    ASSERT_TRUE(ShellDialogHooks().FirstRunDatabaseMaintenance);
    // The main window of a first run leaves a current database behind.
    settings->Store().SetRunTimes(0);
    { TfrmKelroMain w; }
    EXPECT_TRUE(boxes.Messages().empty());
    TdmAmort dm(Folder());
    EXPECT_DOUBLE_EQ(dm.DatabaseVersion(), 2.0);
}

TEST_F(LoanDbShell, AFailingFirstRunIsReportedByTheMainWindow)
{
    RegisterLoanDatabaseHooks();
    // A table that is not a table: maintenance stops with its name.
    QDir().mkpath(settings->Store().DatabaseFolder());
    QFile f(settings->Store().DatabaseFolder() + "/ACCNTS.DBF");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a table");
    f.close();
    settings->Store().SetRunTimes(0);
    { TfrmKelroMain w; }
    // Nothing is made beside a file that is no table (no other table, no
    // lock file): the folder is no loan database.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].Text.indexOf("ACCNTS.DBF is not a dBASE table"), -1)
        << boxes.Messages()[0].Text.toStdString();
    EXPECT_EQ(QDir(settings->Store().DatabaseFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ACCNTS.DBF"});
}

TEST_F(LoanDbShell, ThirdTableNotMadeThenANormalStartOpensAllFive)
{
    FailingFirstRun();
    // A normal start leaves the database alone until it is used ...
    settings->Store().SetRunTimes(1);
    { TfrmKelroMain w; }
    EXPECT_EQ(boxes.Messages().size(), 1u);
    // ... and the database window's module makes the missing tables when it
    // opens it, telling the user once.
    for (int open = 0; open < 2; ++open) {
        auto dm = CreateAmortDataModule();
        EXPECT_DOUBLE_EQ(dm->DatabaseVersion(), 2.0);
        TAmortAccountRec a;
        TAmortLoanRec l;
        TFlexAmortRows lines;
        dm->Attach(&a, &l, amSave, &lines);
    }
    EXPECT_EQ(TablesThere(), (std::vector<std::string>(std::begin(kAllTables), std::end(kAllTables))));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_NE(boxes.Messages()[1].Text.indexOf("was missing Sysinfo.dbf, Trans.dbf and XREF.DBF"), -1)
        << boxes.Messages()[1].Text.toStdString();
}

TEST_F(LoanDbShell, AFirstRunAgainAfterOneThatFailedMakesTheRest)
{
    FailingFirstRun();
    settings->Store().SetRunTimes(0);  // the failed run never ended
    { TfrmKelroMain w; }
    EXPECT_EQ(TablesThere(), (std::vector<std::string>(std::begin(kAllTables), std::end(kAllTables))));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_NE(boxes.Messages()[1].Text.indexOf("was missing"), -1) << boxes.Messages()[1].Text.toStdString();
    EXPECT_DOUBLE_EQ(TdmAmort(Folder()).DatabaseVersion(), 2.0);
}

// A first run cut off at each of its writes in turn (a full disk from
// there on, one write refused, or the program killed there), then the next
// start with room: the first run again when the cut-off one never ended,
// else the database window opening it. Either way the folder then holds a
// current, empty database: the five tables in their layout, Sysinfo's one
// row with the version and the last loan number, no upgrade question.
enum class NextStart { FirstRunAgain, DatabaseWindow };

void PrintTo(NextStart n, std::ostream* os)
{
    *os << (n == NextStart::FirstRunAgain ? "FirstRunAgain" : "DatabaseWindow");
}

class LoanDbFirstRunCutOff : public LoanDbShell,
                             public ::testing::WithParamInterface<std::tuple<DiskFault, NextStart>> {
protected:
    QTemporaryDir memory{MemoryFolderTemplate()};

    void UseFolder(const std::string& name)
    {
        settings->Store().SetDatabaseFolder(memory.path() + "/" + QString::fromStdString(name));
    }
    void ExpectCurrentEmptyDatabase(bool readByPython)
    {
        const struct {
            const char* name;
            TDbfStructure (*structure)();
        } tables[] = {{AccntsTable, AccntsStructure},
                      {LoansTable, LoansStructure},
                      {TransTable, TransStructure},
                      {XrefTable, XrefStructure},
                      {SysinfoTable, SysinfoStructure}};
        for (const auto& t : tables) {
            const std::string path = Folder() + "/" + t.name;
            ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << t.name;
            const auto file = TDbfFile::Open(path, TDbfShare::Shared);
            EXPECT_TRUE(*file->Structure() == t.structure()) << t.name;
            uint32_t live = 0;
            for (uint32_t r = 0; r < file->RecordCount(); ++r)
                live += file->Deleted(r) ? 0 : 1;
            EXPECT_EQ(live, t.name == std::string(SysinfoTable) ? 1u : 0u) << t.name;
        }
        if (readByPython)
            for (const std::string& difference : PythonDifferences(Folder()))
                ADD_FAILURE() << difference;
        TDbfTable sys(SysinfoTable);
        sys.DatabaseFolder = Folder();
        sys.Open();
        ASSERT_FALSE(sys.Eof());
        EXPECT_EQ(sys.GetInteger("LASTLOANNO"), 0);  // no loan in use
        EXPECT_EQ(sys.GetString("DBVER"), "2.00");
        EXPECT_TRUE(OurTemporariesIn(Folder()).empty());
        // Nothing was moved aside for an upgrade.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder() + "/Accnts1.dbf")));
    }
};

TEST_P(LoanDbFirstRunCutOff, AtEveryWriteTheNextStartWithRoomLeavesACurrentDatabase)
{
    const auto [fault, next] = GetParam();
    UseFolder("whole");
    int writes = 0;
    {
        DiskFaults count;
        FirstRunLoanDatabaseMaintenance(nullptr);
        writes = count.Count();
    }
    ASSERT_GE(writes, 13);  // 5 tables made and named, the lock file, Sysinfo's row and its count
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(writes));
        UseFolder("cut" + std::to_string(at));
        {
            DiskFaults faults(at, fault);
            // (A lock file refused once is made again when the row is
            // written: that first run ends well.)
            try {
                FirstRunLoanDatabaseMaintenance(nullptr);
            } catch (const std::exception&) {
            }
            EXPECT_TRUE(faults.Struck());
        }
        if (next == NextStart::FirstRunAgain) {
            EXPECT_NO_THROW(FirstRunLoanDatabaseMaintenance(nullptr));
        }
        auto dm = CreateAmortDataModule();
        bool asked = false;
        EXPECT_EQ(CheckDatabaseVersion(
                      *dm, [&](const std::string&) { return asked = true, false; }, [](const std::string&) {}),
                  TVersionCheck::Current);
        EXPECT_FALSE(asked) << "the upgrade question was asked";
        TAmortAccountRec a;
        TAmortLoanRec l;
        TFlexAmortRows lines;
        EXPECT_NO_THROW(dm->Attach(&a, &l, amSave, &lines));
        dm.reset();
        ExpectCurrentEmptyDatabase(fault == DiskFault::Stop);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoanDbFirstRunCutOff,
    ::testing::Combine(::testing::Values(DiskFault::FailOne, DiskFault::DiskFull, DiskFault::Stop),
                       ::testing::Values(NextStart::FirstRunAgain, NextStart::DatabaseWindow)),
    [](const auto& info) {
        return std::string(DiskFaultName(std::get<0>(info.param))) + "_" +
               ::testing::PrintToString(std::get<1>(info.param));
    });

// Counts the progress windows shown.
class ShownCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == "frmProgress")
            ++shown;
        return false;
    }
};

TEST_F(LoanDbShell, TablesJustMadeAreNeitherPackedNorIndexedBehindAProgressWindow)
{
    RegisterLoanDatabaseHooks();
    ShownCounter counter;
    qApp->installEventFilter(&counter);
    settings->Store().SetRunTimes(0);
    {
        DiskFaults writes;
        { TfrmKelroMain w; }
        for (const TDbfDiskEvent& e : writes.Operations)
            EXPECT_NE(e.Op, TDbfDiskOp::Rename) << "a pack renamed " << e.Path;
    }
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.shown, 0);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(TablesThere(), (std::vector<std::string>(std::begin(kAllTables), std::end(kAllTables))));
    EXPECT_DOUBLE_EQ(TdmAmort(Folder()).DatabaseVersion(), 2.0);
}

// ---- a start on a database of an earlier version, and beside another copy

// Every file of the folder with its bytes.
std::map<std::string, std::vector<uint8_t>> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out[e.path().filename().string()] = ReadBytes(e.path().string());
    return out;
}

// A first start whose settings name a folder with a version 1 database:
// nothing calls it no loan database; a note says it is of an earlier
// version and when the upgrade comes, the folder is left as it was, and
// the first use offers the upgrade.
TEST_F(LoanDbShell, AFirstStartOnAVersion1DatabaseLeavesItForTheUpgradeAtItsUse)
{
    V1Database v1;
    v1.Write();
    settings->Store().SetDatabaseFolder(QString::fromStdString(v1.Folder()));
    const auto before = FolderBytes(v1.Folder());
    RegisterLoanDatabaseHooks();
    settings->Store().SetRunTimes(0);
    { TfrmKelroMain w; }
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Information);
    EXPECT_EQ(boxes.Messages()[0].Text.toStdString(),
              "The loan database in " + v1.Folder() +
                  " is of an earlier version. It was left as it is. Its upgrade is offered when "
                  "it is first used: when a loan is saved to it or got from it in the amortization schedule.");
    EXPECT_EQ(FolderBytes(v1.Folder()), before);

    // Pack & Reindex database... says the same of it, and changes nothing.
    for (const auto& step : {LoanDatabaseMaintenance(QString::fromStdString(v1.Folder())).PackTables,
                             LoanDatabaseMaintenance(QString::fromStdString(v1.Folder())).CreateIndexes}) {
        try {
            step([](int) {});
            ADD_FAILURE() << "a database of version 1 was packed or re-indexed";
        } catch (const EDbfError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("The loan database in " + v1.Folder() +
                                                      " is of an earlier version. It was not ",
                                                  0),
                      0u)
                << e.what();
        }
    }
    EXPECT_EQ(FolderBytes(v1.Folder()), before);

    std::vector<std::string> asked;
    auto dm = CreateAmortDataModule();
    EXPECT_EQ(CheckDatabaseVersion(
                  *dm, [&](const std::string& q) { return asked.push_back(q), false; }, [](const std::string&) {}),
              TVersionCheck::NotUpgraded);
    EXPECT_EQ(asked, std::vector<std::string>{UpgradeQuestionText});
}

// Another copy of the program has the database window open (its tables
// open) while this copy makes its first start: the pack cannot have the
// tables alone. The start goes on after a note, not an error box: a
// colleague at work in the database is no fault; every table is as it was.
// Once the other copy has closed its window, the pack goes through.
TEST_F(LoanDbShell, AFirstStartBesideAnotherCopysOpenWindowIsANoteAndChangesNothing)
{
    QDir().mkpath(settings->Store().DatabaseFolder());
    TdmAmort(Folder()).CreateEmptyDatabase();
    AccountsWithOneDeleted(Folder());
    std::map<std::string, std::vector<uint8_t>> before;
    for (const char* t : kAllTables)
        before[t] = ReadBytes(Folder() + "/" + t);
    RegisterLoanDatabaseHooks();
    {
        OtherCopysWindow other(Folder());
        ASSERT_TRUE(other.Opened());
        settings->Store().SetRunTimes(0);
        { TfrmKelroMain w; }
        EXPECT_EQ(other.Close(), 0);
    }
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Information);
    EXPECT_EQ(boxes.Messages()[0].Text.toStdString(),
              "The loan database in " + Folder() +
                  " was not packed and re-indexed at this start: another user of it has it open. Nothing was "
                  "changed. It is used as it is. Pack & Reindex database... in the amortization schedule's File menu "
                  "does it when no one else has the database open; it is needed only when the database has "
                  "problems.");
    for (const char* t : kAllTables)
        EXPECT_EQ(ReadBytes(Folder() + "/" + t), before[t]) << t;

    settings->Store().SetRunTimes(0);
    { TfrmKelroMain w; }
    EXPECT_EQ(boxes.Messages().size(), 1u);
    TDbfTable accounts(AccntsTable);
    accounts.DatabaseFolder = Folder();
    accounts.Open();
    EXPECT_EQ(accounts.File().RecordCount(), 1u);  // packed now
}

// ---- the path dialog on a folder whose upgrade was stopped in its switch

struct SwitchStop {
    const char* name;
    bool withoutRename;
    TDbfDiskOp op;       // the operation the upgrade is stopped in
    const char* file;    // ... on this file of the folder
};

void PrintTo(const SwitchStop& s, std::ostream* os)
{
    *os << s.name;
}

class LoanDbPathDialog : public LoanDbShell, public ::testing::WithParamInterface<SwitchStop> {};

// An upgrade stopped inside its switch (the version 1 accounts table moved
// to its backup name, the new tables not yet all in place; on a share
// without the rename that refuses to replace, a file under its old and its
// new name at once). Another copy types the folder into the path dialog:
// the switch is finished as an opening finishes it, the user is told so
// with the backups named, and the folder is taken. The tables are then
// those of a whole upgrade, no file bears two names, and the database is
// used without a question.
TEST_P(LoanDbPathDialog, FinishesAnUpgradeStoppedInItsSwitchAndTakesTheFolder)
{
    const SwitchStop stop = GetParam();
    const WithoutNoReplaceRename rename(stop.withoutRename);
    auto upgrade = [](const std::string& folder) {
        TdmAmort dm(folder);
        dm.TimeOfDay = [] { return std::string("10:11:12"); };
        CheckDatabaseVersion(dm, [](const std::string&) { return true; }, [](const std::string&) {});
    };
    TableRows whole;
    int at = 0;
    {
        V1Database clean;
        clean.Write();
        DiskFaults count;
        upgrade(clean.Folder());
        for (size_t i = 0; i < count.Operations.size() && at == 0; ++i)
            if (count.Operations[i].Op == stop.op && FileNameOf(count.Operations[i].Path) == stop.file)
                at = int(i) + 1;
        whole = VisibleRows(clean.Folder());
    }
    ASSERT_GT(at, 0) << "no such operation";
    V1Database v1;
    v1.Write();
    const std::string folder = v1.Folder();
    {
        DiskFaults faults(at, DiskFault::Stop);
        EXPECT_THROW(upgrade(folder), EDbfStopped);
        EXPECT_TRUE(faults.Struck());
    }
    ASSERT_TRUE(TdmAmort::UpgradePending(folder));

    RegisterLoanDatabaseHooks();
    TfrmPathBrowser b;
    b.PathField()->setText(QString::fromStdString(folder));
    b.accept();
    EXPECT_EQ(b.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Icon, MsgIcon::Information);
    EXPECT_EQ(boxes.Messages()[0].Text.toStdString(),
              "An upgrade of the loan database in " + folder +
                  " to version 2.00 was cut short (the program was stopped, or the computer went down, while it "
                  "switched the tables); it has been finished now, and every account, loan, schedule line and link "
                  "is in the tables of version 2.00. The tables of version 1 were kept as ACCNTS1.dbf, LOANS1.dbf, "
                  "XREF1.dbf, TRANS1.dbf and SYSINFO1.dbf.");
    EXPECT_FALSE(TdmAmort::UpgradePending(folder));
    EXPECT_TRUE(TdmAmort::ExamineFolder(folder).Current());
    EXPECT_TRUE(VisibleRows(folder) == whole);
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << e.path().filename().string() << " bears two names";
    }
    auto dm = std::make_unique<TdmAmort>(folder);
    bool asked = false;
    EXPECT_EQ(CheckDatabaseVersion(
                  *dm, [&](const std::string&) { return asked = true, false; },
                  [](const std::string& t) { ADD_FAILURE() << t; }),
              TVersionCheck::Current);
    EXPECT_FALSE(asked);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, LoanDbPathDialog,
    ::testing::Values(
        // The version 1 accounts table is ACCNTS1.dbf; Accnts.dbf is not yet there.
        SwitchStop{"AccountsMovedAside", false, TDbfDiskOp::Link, ".kelro55-upgrade.Accnts.dbf"},
        SwitchStop{"AccountsMovedAsideWithoutRename", true, TDbfDiskOp::Link, ".kelro55-upgrade.Accnts.dbf"},
        // ACCNTS.DBF and ACCNTS1.dbf name one file.
        SwitchStop{"VersionOneAccountsUnderTwoNames", true, TDbfDiskOp::Remove, "ACCNTS.DBF"},
        // The new accounts table bears its build name and Accnts.dbf.
        SwitchStop{"NewAccountsUnderTwoNames", true, TDbfDiskOp::Remove, ".kelro55-upgrade.Accnts.dbf"},
        // The last table's move: everything else switched.
        SwitchStop{"LastTableUnderTwoNames", true, TDbfDiskOp::Remove, ".kelro55-upgrade.Sysinfo.dbf"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
