// The upgrade of a version 1 database in a folder several copies of the
// program share: two copies asked at once and answering one after the
// other, an upgrade cut short at each of its writes, the plan of a switch
// that is not to be believed, and tables a look at the version must not
// read through (a link, a pipe).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "amort_db_test_support.h"
#include "amort_db_v1_fixture.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

// The fixture's version 1 tables and the backup names an upgrade gives them.
const char* const kVersion1Tables[] = {"ACCNTS.DBF", "LOANS.DBF", "TRANS.DBF", "XREF.DBF", "SYSINFO.DBF"};
const char* const kBackups[] = {"ACCNTS1.dbf", "LOANS1.dbf", "TRANS1.dbf", "XREF1.dbf", "SYSINFO1.dbf"};

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
}

// A copy of the program at the version check: what it was asked and told.
struct Copy {
    std::unique_ptr<TdmAmort> dm;
    bool answer = true;
    std::vector<std::string> asked, told;
    explicit Copy(const std::string& folder) : dm(std::make_unique<TdmAmort>(folder))
    {
        dm->TimeOfDay = [] { return std::string("10:11:12"); };
        dm->Inform = [this](const std::string& t) { told.push_back(t); };
    }
    TVersionCheck Check(const std::function<void()>& whileAsked = {})
    {
        return CheckDatabaseVersion(
            *dm,
            [&](const std::string& q) {
                asked.push_back(q);
                if (whileAsked)
                    whileAsked();
                return answer;
            },
            [this](const std::string& t) { told.push_back(t); });
    }
};

// The version 1 tables of the fixture in a folder of the test's.
struct Version1Folder {
    V1Database v1;
    QTemporaryDir dir{MemoryFolderTemplate()};
    std::string Folder() const { return dir.path().toStdString(); }
    Version1Folder()
    {
        v1.Write();
        for (const auto& e : fs::directory_iterator(v1.Folder()))
            if (e.path().filename().string()[0] != '.')
                fs::copy(e.path(), dir.filePath(QString::fromStdString(e.path().filename().string())).toStdString());
    }
};

std::map<std::string, std::vector<uint8_t>> Version1Bytes(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> out;
    for (const char* t : kVersion1Tables)
        out[t] = ReadBytes(folder + "/" + t);
    return out;
}

// Every record not deleted of the live tables as python3-dbf reads them, by
// the fields that tell one from another.
std::map<std::string, std::vector<std::string>> AsPythonReadsThem(const std::string& folder)
{
    const std::vector<std::pair<const char*, std::vector<const char*>>> keys = {
        {AccntsTable, {"ACCOUNTNO", "LASTNAME"}},
        {LoansTable, {"LOANNO", "PV"}},
        {TransTable, {"LOANNO", "TRANSNO", "PMT"}},
        {XrefTable, {"LOANNO", "ACCOUNTNO"}},
        {SysinfoTable, {"LASTLOANNO", "DBVER"}}};
    std::vector<std::string> paths;
    for (const auto& k : keys)
        paths.push_back(ResolveTablePath(folder, k.first));
    std::string error;
    const QJsonArray tables = dbftest::RunPythonDbf("dumps", paths, error)["tables"].toArray();
    std::map<std::string, std::vector<std::string>> out;
    if (!error.empty() || tables.size() != int(keys.size())) {
        out["error"] = {error};
        return out;
    }
    for (size_t t = 0; t < keys.size(); ++t) {
        const QJsonObject table = tables[int(t)].toObject();
        const QJsonArray fields = table["fields"].toArray();
        std::vector<int> at;
        for (const char* name : keys[t].second)
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].toArray()[0].toString() == name)
                    at.push_back(i);
        for (const QJsonValue& r : table["records"].toArray()) {
            if (r.toObject()["deleted"].toBool())
                continue;
            std::string row;
            for (int i : at) {
                const QJsonValue v = r.toObject()["values"].toArray()[i];
                row += (row.empty() ? "" : "/") +
                       (v.isDouble() ? QString::number(v.toDouble()) : v.toString()).toStdString();
            }
            out[keys[t].first].push_back(row);
        }
    }
    return out;
}

// Every account, loan, schedule line and link of the fixture, and Sysinfo
// marked with this version.
const std::map<std::string, std::vector<std::string>> kEveryRow = {
    {AccntsTable, {"SMIJOH001/Smith", "ADAANN001/Adams"}},
    {LoansTable, {"1/100000", "2/5000"}},
    {TransTable, {"1/0/0", "1/1/665.3", "1/2/665.3"}},
    {XrefTable, {"1/SMIJOH001", "2/SMIJOH001"}},
    {SysinfoTable, {"2/2"}}};

// ---- two copies asked at once

struct InTurnCase {
    const char* name;
    bool answer;          // the second copy's answer, after the first one's Yes
    TVersionCheck result;  // the second copy's outcome
    const char* told;     // what the second copy is told, after the folder
};

class AmortDbUpgradeInTurn : public ::testing::TestWithParam<InTurnCase> {};

// A and B both show the question. A answers Yes and upgrades; then B
// answers: B finds the database upgraded, leaves it as it is and says so.
// Every row is in the live tables, and only A's backups are beside them.
TEST_P(AmortDbUpgradeInTurn, TheSecondAnswerFindsItUpgradedAndEveryRowStays)
{
    Version1Folder f;
    Copy b(f.Folder());
    b.answer = GetParam().answer;
    int a = -1;
    const TVersionCheck result = b.Check([&] {
        a = RunInOtherProcess([&] {
            Copy copy(f.Folder());
            if (copy.Check() != TVersionCheck::Upgraded || copy.asked.size() != 1)
                throw std::runtime_error("the first copy did not upgrade the database");
        });
    });
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b.asked, std::vector<std::string>{UpgradeQuestionText});
    EXPECT_EQ(result, GetParam().result);
    ASSERT_EQ(b.told.size(), 1u);
    EXPECT_EQ(b.told[0], "The loan database in " + f.Folder() + GetParam().told);
    b.dm.reset();
    EXPECT_EQ(AsPythonReadsThem(f.Folder()), kEveryRow);
    for (const char* backup : kBackups)
        EXPECT_TRUE(FileExistsNoCase(f.Folder(), backup)) << backup;
    EXPECT_FALSE(FileExistsNoCase(f.Folder(), "ACCNTS2.dbf"));
    EXPECT_FALSE(FileExistsNoCase(f.Folder(), "SYSINFO2.dbf"));

    // The next copy uses it without a question.
    Copy next(f.Folder());
    EXPECT_EQ(next.Check(), TVersionCheck::Current);
    EXPECT_TRUE(next.asked.empty() && next.told.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AmortDbUpgradeInTurn,
    ::testing::Values(InTurnCase{"Yes", true, TVersionCheck::Current,
                                 " has been upgraded to version 2.00 meanwhile, by another user of it. It was left as "
                                 "it is."},
                      InTurnCase{"No", false, TVersionCheck::NotUpgraded,
                                 " has been upgraded to version 2.00 meanwhile, by another user of it. It was left as "
                                 "it is; it can be used as it is. Nothing was changed here."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an upgrade cut short at each of its writes

struct CutShortCase {
    DiskFault fault;
    // On a file system without the rename that refuses to replace (a
    // network share): each move is a second name, then the first one gone.
    bool withoutRename;
};

void PrintTo(const CutShortCase& c, std::ostream* os)
{
    *os << DiskFaultName(c.fault) << (c.withoutRename ? " without the rename" : "");
}

class AmortDbUpgradeCutShort : public ::testing::TestWithParam<CutShortCase> {};

// The folder's files that bear a second name: none may, or the tables are
// no longer the folder's own to write.
std::vector<std::string> TwoNamed(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink != 1)
            out.push_back(e.path().filename().string());
    }
    return out;
}

// Stopped (as a kill stops it), failed once, on a disk that fills up, or
// refused one removal of a name, at each write (or removal) of the upgrade
// in turn, with the rename that refuses to replace and without it. The next
// copy opens the folder whole: the version 1 tables as they were, asked
// again (and upgraded on Yes), or the tables of this version with every
// row; the version 1 tables set aside are named to its user, nothing of the
// upgrade's own is left, no file keeps two names, and the copy after it
// uses the database without a word. What a user was told of the next
// opening is what the next opening did.
TEST_P(AmortDbUpgradeCutShort, TheNextCopyFindsVersion1OrEveryRowOfVersion2)
{
    const DiskFault fault = GetParam().fault;
    const WithoutNoReplaceRename rename(GetParam().withoutRename);
    int writes = 0;
    TableRows after;
    {
        Version1Folder clean;
        Copy c(clean.Folder());
        DiskFaults count;
        ASSERT_EQ(c.Check(), TVersionCheck::Upgraded);
        writes = fault == DiskFault::RefuseRemoval ? count.Removals() : count.Count();
        c.dm.reset();
        after = VisibleRows(clean.Folder());
        ASSERT_EQ(AsPythonReadsThem(clean.Folder()), kEveryRow);
    }
    ASSERT_GT(writes, fault == DiskFault::RefuseRemoval ? 0 : 20);
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(writes));
        Version1Folder f;
        const auto version1 = Version1Bytes(f.Folder());
        std::vector<std::string> told;
        TVersionCheck first = TVersionCheck::NotUpgraded;
        {
            Copy cut(f.Folder());
            DiskFaults faults(at, fault);
            try {
                first = cut.Check();
            } catch (const EDbfError& e) {
                cut.told.push_back(e.what());
            }
            EXPECT_TRUE(faults.Struck());
            told = cut.told;
        }
        // One name refused once is no reason to leave the upgrade undone.
        if (fault == DiskFault::RefuseRemoval) {
            EXPECT_EQ(first, TVersionCheck::Upgraded) << (told.empty() ? std::string() : told.back());
        }
        const bool version1Left = TdmAmort::ExamineFolder(f.Folder()).AllVersion1() &&
                                  !TdmAmort::UpgradePending(f.Folder());
        if (version1Left) {
            EXPECT_EQ(Version1Bytes(f.Folder()), version1);
            EXPECT_FALSE(FileExistsNoCase(f.Folder(), "ACCNTS1.dbf"));
        }
        const bool promisedNext = Contains(told, "The switch is finished when the database is next opened");
        // Stopped after its last step (the plan's removal, flushed), the
        // upgrade is whole and only the word to its user is lost: the next
        // copy has nothing to finish, and nothing to tell.
        const bool wholeUntold = !version1Left && !TdmAmort::UpgradePending(f.Folder());
        Copy next(f.Folder());
        EXPECT_EQ(next.Check(), version1Left ? TVersionCheck::Upgraded : TVersionCheck::Current);
        EXPECT_EQ(next.asked.size(), version1Left ? 1u : 0u);
        if (promisedNext) {
            EXPECT_TRUE(Contains(next.told, "it has been finished now")) << next.told.size();
        }
        next.dm.reset();
        EXPECT_TRUE(VisibleRows(f.Folder()) == after);
        // One set of backups, each named to a user when another copy's
        // upgrade made it (a copy that ran it through says so itself).
        told.insert(told.end(), next.told.begin(), next.told.end());
        for (const char* backup : kBackups) {
            EXPECT_TRUE(FileExistsNoCase(f.Folder(), backup)) << backup;
            if (!version1Left && !wholeUntold && !Contains(told, UpgradedText)) {
                EXPECT_TRUE(Contains(told, backup)) << backup << " was not named";
            }
        }
        EXPECT_FALSE(FileExistsNoCase(f.Folder(), "ACCNTS2.dbf"));
        EXPECT_EQ(TwoNamed(f.Folder()), std::vector<std::string>{});
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(f.Folder()))
            if (e.path().filename().string().rfind(".kelro55-tables.", 0) != 0 &&
                e.path().filename().string()[0] == '.')
                left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
        for (const std::string& t : told) {
            EXPECT_EQ(t.find("emove"), std::string::npos) << t;
            EXPECT_EQ(t.find("are taken"), std::string::npos) << t;
            EXPECT_EQ(t.find("exists already"), std::string::npos) << t;
        }
        if (fault == DiskFault::Stop && at == writes / 2) {
            EXPECT_EQ(AsPythonReadsThem(f.Folder()), kEveryRow);
        }
        // The copy after it finds a database of this version, and says
        // nothing of it.
        Copy third(f.Folder());
        EXPECT_EQ(third.Check(), TVersionCheck::Current);
        EXPECT_TRUE(third.told.empty()) << third.told.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AmortDbUpgradeCutShort,
    ::testing::Values(CutShortCase{DiskFault::Stop, false}, CutShortCase{DiskFault::FailOne, false},
                      CutShortCase{DiskFault::DiskFull, false}, CutShortCase{DiskFault::Stop, true},
                      CutShortCase{DiskFault::FailOne, true}, CutShortCase{DiskFault::DiskFull, true},
                      CutShortCase{DiskFault::RefuseRemoval, true}, CutShortCase{DiskFault::RefuseRemoval, false}),
    [](const auto& info) {
        return std::string(DiskFaultName(info.param.fault)) + (info.param.withoutRename ? "WithoutRename" : "");
    });

// ---- the plan of a switch that is not to be believed

struct PlanCase {
    const char* name;
    std::function<void(const std::string& plan)> spoil;
};

class AmortDbUpgradePlanSpoiled : public ::testing::TestWithParam<PlanCase> {};

// A copy stopped half way through the switch (three tables switched, Trans
// and Sysinfo not) left its plan, which another tool then spoiled: the next
// copy moves no file by it, says why it cannot finish, names the version 1
// tables' backups the folder holds, and tells no one to remove a file.
TEST_P(AmortDbUpgradePlanSpoiled, NothingIsMovedByIt)
{
    Version1Folder f;
    {
        Copy cut(f.Folder());
        SetDbfDiskHook([](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Link && FileNameOf(e.Path) == "TRANS.DBF")
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        EXPECT_THROW(cut.Check(), EDbfError);
        SetDbfDiskHook({});
    }
    const std::string plan = f.Folder() + "/.kelro55-upgrade.plan";
    ASSERT_TRUE(fs::exists(plan));
    GetParam().spoil(plan);
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(f.Folder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();
    Copy next(f.Folder());
    try {
        next.Check();
        ADD_FAILURE() << "the database was opened";
    } catch (const EDbfError& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("cannot be finished"), std::string::npos) << said;
        // The backups the three tables switched were given, as the folder
        // holds them, and no other.
        EXPECT_NE(said.find("the tables under a backup's name (a table's name and a number) are ACCNTS1.dbf, "
                            "LOANS1.dbf and XREF1.dbf."),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("emove"), std::string::npos) << said;
    }
    EXPECT_TRUE(next.asked.empty());
    EXPECT_EQ(listing(), before);
    // The plan a case moved out beside the folder goes with the folder.
    fs::remove(FolderOf(plan) + "/../" + FileNameOf(FolderOf(plan)) + ".plan");
}

INSTANTIATE_TEST_SUITE_P(
    Spoiled, AmortDbUpgradePlanSpoiled,
    ::testing::Values(
        // A byte changed: its sum no longer holds.
        PlanCase{"Garbled",
                 [](const std::string& plan) {
                     std::vector<uint8_t> bytes = ReadBytes(plan);
                     bytes[bytes.size() / 2] ^= 0x20;
                     std::ofstream(plan, std::ios::binary)
                         .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                 }},
        // A link to a plan elsewhere in its place: never read through.
        PlanCase{"ALinkInItsPlace",
                 [](const std::string& plan) {
                     const std::string moved = FolderOf(plan) + "/../" + FileNameOf(FolderOf(plan)) + ".plan";
                     fs::rename(plan, moved);
                     fs::create_symlink(moved, plan);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- tables a look at the version does not read through

struct InTheWayCase {
    const char* name;
    std::function<void(const std::string& folder, const std::string& elsewhere)> make;
    const char* said;
};

class AmortDbTableInTheWay : public ::testing::TestWithParam<InTheWayCase> {};

// A pipe in the place of a table would keep a reader waiting for ever; a
// link would be read through to a file outside the folder. The version
// check refuses either at once, naming the table, as does a look at the
// folder by the database folder browser.
TEST_P(AmortDbTableInTheWay, IsRefusedAtOnceAndNotFollowed)
{
    Database db;
    db.dm.reset();
    QTemporaryDir elsewhere(MemoryFolderTemplate());
    GetParam().make(db.Folder(), elsewhere.path().toStdString());
    const std::string named = db.File(TransTable) + " is not a dBASE table that can be read: " + GetParam().said;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(TdmAmort::FolderProblem(db.Folder()).find(named), std::string::npos)
        << TdmAmort::FolderProblem(db.Folder());
    Copy c(db.Folder());
    try {
        c.Check();
        ADD_FAILURE() << "the database was opened";
    } catch (const EDbfError& e) {
        EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Files, AmortDbTableInTheWay,
    ::testing::Values(InTheWayCase{"Pipe",
                                   [](const std::string& folder, const std::string&) {
                                       fs::remove(folder + "/" + TransTable);
                                       ASSERT_EQ(::mkfifo((folder + "/" + TransTable).c_str(), 0644), 0);
                                   },
                                   "it is not a file."},
                      InTheWayCase{"LinkToATableOutside",
                                   [](const std::string& folder, const std::string& elsewhere) {
                                       fs::rename(folder + "/" + TransTable, elsewhere + "/" + TransTable);
                                       fs::create_symlink(elsewhere + "/" + TransTable, folder + "/" + TransTable);
                                   },
                                   "it is a link to another file, which this program does not follow."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a power cut that kept a later move of the switch and lost an earlier one

// One table's moves of the switch, as its plan lays them out: its index to
// the index's backup name (none where it has no index), its version 1
// table to its backup name, the new table to the table's name.
struct PlannedTable {
    std::string table, found, backup, index, indexBackup, build;
};

std::vector<PlannedTable> PlanIn(const std::string& folder)
{
    std::ifstream in(folder + "/.kelro55-upgrade.plan");
    std::string line;
    std::getline(in, line);  // its mark
    std::vector<PlannedTable> out;
    while (std::getline(in, line) && line.rfind("end ", 0) != 0) {
        std::istringstream fields(line);
        PlannedTable t;
        int number = 0;
        fields >> t.table >> t.found >> number >> t.index;
        const std::string base = t.found.substr(0, t.found.size() - 4);
        t.backup = base + std::to_string(number) + ".dbf";
        if (t.index == "-")
            t.index.clear();
        else
            t.indexBackup = base + std::to_string(number) + t.index.substr(t.index.size() - 4);
        t.build = ".kelro55-upgrade." + t.table;
        out.push_back(t);
    }
    return out;
}

// The folder's files as an upgrade leaves them just before the switch's
// first move (the plan written, the new tables made whole), stopped there
// as a kill stops it.
FileBytes BeforeTheSwitch()
{
    Version1Folder f;
    const std::string plan = f.Folder() + "/.kelro55-upgrade.plan";
    {
        Copy c(f.Folder());
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if ((e.Op == TDbfDiskOp::Rename || e.Op == TDbfDiskOp::Link) && fs::exists(plan))
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        try {
            c.Check();
        } catch (const EDbfError&) {
        }
        SetDbfDiskHook({});
    }
    return FilesOf(f.Folder());
}

struct RenameLost {
    const char* name;
    bool tableMoveLost;  // else its index's move alone
};

void PrintTo(const RenameLost& r, std::ostream* os)
{
    *os << r.name;
}

class AmortDbUpgradeRenamesOutOfOrder : public ::testing::TestWithParam<RenameLost> {};

// A power cut while the switch moved the tables, on a file system that
// keeps renames out of their order (each move whole, a later one kept
// where one before it was lost): every move of the tables before one table
// kept, none of those after it; of that table, the new table's move kept
// and the version 1 table's and its index's lost (where the version 1 table
// bears the table's very name, the new one took it, and the old one is in
// the folder no more), or only its index's lost. The next copy finishes the
// switch: every row is in the tables of this version, and it names as kept
// exactly the backups the folder holds, and the table it lost as lost.
TEST_P(AmortDbUpgradeRenamesOutOfOrder, TheNextCopyFinishesTheSwitchAndSaysWhatIsThere)
{
    const FileBytes start = BeforeTheSwitch();
    ASSERT_TRUE(start.count(".kelro55-upgrade.plan")) << "the upgrade did not reach its switch";
    std::vector<PlannedTable> plan;
    {
        QTemporaryDir d(MemoryFolderTemplate());
        for (const auto& [name, bytes] : start)
            std::ofstream(d.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        plan = PlanIn(d.path().toStdString());
    }
    ASSERT_EQ(plan.size(), 5u);
    for (size_t k = 0; k < plan.size(); ++k) {
        const PlannedTable& lost = plan[k];
        if (!GetParam().tableMoveLost && lost.index.empty())
            continue;
        SCOPED_TRACE(lost.table);
        QTemporaryDir d(MemoryFolderTemplate());
        const std::string folder = d.path().toStdString();
        for (const auto& [name, bytes] : start)
            std::ofstream(folder + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        auto move = [&](const std::string& from, const std::string& to) {
            if (!from.empty())
                fs::rename(folder + "/" + from, folder + "/" + to);
        };
        for (size_t i = 0; i < k; ++i) {
            move(plan[i].index, plan[i].indexBackup);
            move(plan[i].found, plan[i].backup);
            move(plan[i].build, plan[i].table);
        }
        if (GetParam().tableMoveLost) {
            // Where the version 1 table bears the table's very name, the new
            // table's move took that name: the old file is gone with it.
            move(lost.build, lost.table);
        } else {
            move(lost.found, lost.backup);
            move(lost.build, lost.table);
        }
        const bool versionOneGone = GetParam().tableMoveLost && lost.found == lost.table;

        Copy next(folder);
        TVersionCheck result = TVersionCheck::NotUpgraded;
        try {
            result = next.Check();
        } catch (const EDbfError& e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        EXPECT_EQ(result, TVersionCheck::Current);
        ASSERT_TRUE(Contains(next.told, "it has been finished now"));
        next.dm.reset();
        EXPECT_EQ(AsPythonReadsThem(folder), kEveryRow);
        // Each backup named is in the folder, and each one there is named.
        for (const PlannedTable& t : plan) {
            const bool there = FileExistsNoCase(folder, t.backup);
            EXPECT_EQ(there, !(versionOneGone && &t == &lost)) << t.backup;
            EXPECT_EQ(Contains(next.told, t.backup), there) << t.backup << " in: " << next.told.back();
            if (!t.index.empty()) {
                EXPECT_TRUE(FileExistsNoCase(folder, t.indexBackup)) << t.indexBackup;
                EXPECT_FALSE(fs::exists(folder + "/" + t.index)) << t.index;
            }
        }
        if (versionOneGone) {
            EXPECT_TRUE(Contains(next.told, "The version 1 table of " + lost.table +
                                                " is not in the folder: a power cut lost its move aside after the "
                                                "new table took its name, and its rows are in the new table."))
                << next.told.back();
        }
        // The copy after it finds a database of this version, and says
        // nothing of it.
        Copy third(folder);
        EXPECT_EQ(third.Check(), TVersionCheck::Current);
        EXPECT_TRUE(third.told.empty()) << third.told.front();
    }
}

// The switch cannot be finished (a new table another tool removed before
// any move was made): the refusal says where each version 1 table is, all
// of them still under their own names, and names no backup the folder
// does not hold; nothing is moved.
TEST(AmortDbUpgradeCannotBeFinished, SaysWhereEachVersion1TableIs)
{
    const FileBytes start = BeforeTheSwitch();
    ASSERT_TRUE(start.count(".kelro55-upgrade.plan")) << "the upgrade did not reach its switch";
    QTemporaryDir d(MemoryFolderTemplate());
    const std::string folder = d.path().toStdString();
    for (const auto& [name, bytes] : start)
        if (name != ".kelro55-upgrade.Accnts.dbf")
            std::ofstream(folder + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto version1 = Version1Bytes(folder);
    Copy next(folder);
    try {
        next.Check();
        ADD_FAILURE() << "the upgrade was taken as finished";
    } catch (const EDbfError& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("The tables were left as they are. ACCNTS.DBF, LOANS.DBF, XREF.DBF, TRANS.DBF and "
                            "SYSINFO.DBF are version 1 tables still under their own names."),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("kept as"), std::string::npos) << said;
    }
    EXPECT_EQ(Version1Bytes(folder), version1);
    for (const char* backup : kBackups)
        EXPECT_FALSE(FileExistsNoCase(folder, backup)) << backup;
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbUpgradeRenamesOutOfOrder,
                         ::testing::Values(RenameLost{"TheVersion1TablesMoveLost", true},
                                           RenameLost{"TheIndexsMoveLost", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
