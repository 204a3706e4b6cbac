// A save or a new loan killed at each of its writes, and then the record
// that would finish it gone (the journal removed, cut, or an older one put
// back by a backup or sync tool): the next copy gets the loan as it was or
// as saved, whole, or tells its user which loan may be half saved and what
// to do; never opens as if all were well over half a change, nor tells of
// one that is whole or gone (a loan being deleted, a new loan not made) as
// half saved; a copy that saves meanwhile keeps the half change for the
// telling. A record from the past put back (after a pack, or a table
// rewritten by another tool) never applies. And a save of a loan another
// copy deleted, unheard of, is refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_rows_still.h"
#include "support/disk_faults.h"
#include "support/other_process.h"
#include "support/redo_record.h"
#include "support/test_clock.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;
namespace fs = std::filesystem;

struct RecordGone {
    const char* name;
    // Done to the journal after the kill; older is a journal holding the
    // record of an earlier change, whole.
    void (*apply)(const std::string& journal, const std::string& older);
};

void PrintTo(const RecordGone& r, std::ostream* os)
{
    *os << r.name;
}

const RecordGone kRecordsGone[] = {
    {"Removed", [](const std::string& journal, const std::string&) { fs::remove(journal); }},
    {"CutShort",
     [](const std::string& journal, const std::string&) {
         if (fs::exists(journal) && fs::file_size(journal) > 40)
             fs::resize_file(journal, 40);
     }},
    {"AnOlderOnePutBack",
     [](const std::string& journal, const std::string& older) {
         fs::copy_file(older, journal, fs::copy_options::overwrite_existing);
     }},
};

// A journal holding the record of an earlier save of loan 2, whole: the
// save stopped just before it would clear it, then finished by the next copy.
std::string OlderJournal(const std::string& aside)
{
    TestFolder db;
    StartIn(db.Path());
    const Said stopped = InChild([&](const Teller&) {
        Copy c(db.Path());
        ShowLoan(c.dm, "BROBOB001", "2");
        c.loan.Amount = 95000;
        c.lines = ScheduleLines(6, 433.5);
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, DbfJournalFileName) && e.Size == 4)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        (void)Refusal([&] { c.dm.Finish(); });
        ::_exit(0);
    });
    const std::string older = aside + "/older-journal";
    fs::copy_file(db.Path() + "/" + DbfJournalFileName, older, fs::copy_options::overwrite_existing);
    return older;
}

// What a copy that opens the folder now says and gets: "told <text>" for
// each thing its data module tells its user, then what get shows.
Said Opened(const std::string& folder, const std::function<void(Copy&, const Teller&)>& look)
{
    return InChild([&](const Teller& tell) {
        Copy c(folder, amGet, [&](const std::string& text) { tell("told " + text); });
        look(c, tell);
    });
}

class AmortDbSaveKilledRecordGone : public ::testing::TestWithParam<RecordGone> {};

TEST_P(AmortDbSaveKilledRecordGone, TheNextCopyGetsTheLoanWholeOrSaysItMayBeHalfSaved)
{
    QTemporaryDir aside(MemoryFolderTemplate());
    const std::string older = OlderJournal(aside.path().toStdString());
    TestFolder start;
    StartIn(start.Path());
    TestFolder clean;
    CopyFolder(start.Path(), clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        Copy c(clean.Path());
        DiskFaults count;
        kLoan1With20Lines.In(c);
        tell("writes " + std::to_string(count.Count()));
    });
    ExpectWell(counted, "the save without a fault");
    const int writes = std::stoi(counted.Value("writes").value_or("0"));
    ASSERT_GT(writes, 7);
    int told = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("killed at write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        const Said killed = InChild([&](const Teller& tell) {
            Copy c(db.Path());
            DiskFaults kill(at, DiskFault::Stop);
            (void)Refusal([&] { kLoan1With20Lines.In(c); });
            tell(kill.Struck() ? "kill struck" : "kill missed");
            ::_exit(0);
        });
        EXPECT_EQ(killed.Value("kill").value_or(killed.All()), "struck");
        GetParam().apply(db.Path() + "/" + DbfJournalFileName, older);
        const Said next = Opened(db.Path(), [](Copy& c, const Teller& tell) {
            ShowLoan(c.dm, "ADAANN001", "1");
            c.dm.GetAccountAndLoan();
            tell("loan " + LoanText(c.loan.Amount, c.lines));
        });
        ExpectWell(next, "the next copy");
        const std::string got = next.Value("loan").value_or(next.All());
        const std::string said = next.Value("told").value_or("");
        if (got != Loan1Before() && got != kLoan1With20Lines.Text()) {
            EXPECT_NE(said.find("Loan 1 may be half saved"), std::string::npos) << got << "\n" << said;
            EXPECT_NE(said.find("save it again"), std::string::npos) << said;
        }
        if (!said.empty())
            ++told;
        EXPECT_EQ(Loan1AsPythonReadsIt(db.Path()), got);
        // Told once: the copy after it opens without a word.
        const Said after = Opened(db.Path(), [](Copy&, const Teller&) {});
        ExpectWell(after, "the copy after");
        EXPECT_FALSE(after.Value("told")) << after.All();
    }
    EXPECT_GT(told, 0) << "no kill fell inside the save's writes in place";
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbSaveKilledRecordGone, ::testing::ValuesIn(kRecordsGone),
                         [](const auto& info) { return std::string(info.param.name); });

// New Loan killed at each of its writes, the journal then removed: loan 3
// is not there (and the next copy says nothing, or that it was not made,
// naming its account), or there with its link (nothing said), or there
// without its link, and the next copy says it belongs to no account and
// which account it was made for.
TEST(AmortDbNewLoanKilledRecordGone, TheNextCopyFindsItWholeOrSaysWhatToDo)
{
    TestFolder start;
    StartIn(start.Path());
    auto newLoan = [](Copy& c) {
        ShowLoan(c.dm, "ADAANN001", "1");
        c.loan.Amount = 70000;
        c.lines = ScheduleLines(7, 321.09);
        c.dm.NewLoan();
    };
    TestFolder clean;
    CopyFolder(start.Path(), clean.Path());
    const Said counted = InChild([&](const Teller& tell) {
        Copy c(clean.Path());
        DiskFaults count;
        newLoan(c);
        tell("writes " + std::to_string(count.Count()));
    });
    ExpectWell(counted, "New Loan without a fault");
    const int writes = std::stoi(counted.Value("writes").value_or("0"));
    const std::string none = AccountsAndLoans(start.Path()), whole = AccountsAndLoans(clean.Path());
    ASSERT_NE(whole.find("loan 3: 0 lines, 1 links"), std::string::npos) << whole;
    int toldNoAccount = 0;
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE("killed at write " + std::to_string(at) + " of " + std::to_string(writes));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        (void)InChild([&](const Teller&) {
            Copy c(db.Path());
            DiskFaults kill(at, DiskFault::Stop);
            (void)Refusal([&] { newLoan(c); });
            ::_exit(0);
        });
        fs::remove(db.Path() + "/" + DbfJournalFileName);
        const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
        ExpectWell(next, "the next copy");
        const std::string said = next.Value("told").value_or("");
        const std::string found = AccountsAndLoans(db.Path());
        if (found == whole) {
            EXPECT_EQ(said, "") << "a whole new loan told as cut short";
        } else if (found == none) {
            // Its row and link lie past the counts, named by no record now:
            // the account is not known to the telling.
            EXPECT_TRUE(said.empty() || said.find("A new loan, number 3, was not made") != std::string::npos)
                << said;
        } else {
            EXPECT_NE(found.find("loan 3: 0 lines, 0 links"), std::string::npos) << found;
            EXPECT_NE(said.find("Loan 3 was made, but the change making it was cut short before it was linked: it "
                                "belongs to no account. Select the account it was made for and link the loan with "
                                "Link Additional Loan."),
                      std::string::npos)
                << said;
            ++toldNoAccount;
        }
        EXPECT_EQ(said.find("half saved"), std::string::npos) << said;
    }
    EXPECT_GT(toldNoAccount, 0) << "no kill left the new loan without its link";
}

// A pack writes every table anew: before it does, the user is told of a
// save cut short whose record is gone, as an opening tells it.
TEST(AmortDbPackAfterASaveKilledRecordGone, TellsWhichLoanBeforeItPacks)
{
    TestFolder start;
    StartIn(start.Path());
    for (int at = 1; at < 40; ++at) {
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        (void)InChild([&](const Teller&) {
            Copy c(db.Path());
            DiskFaults kill(at, DiskFault::Stop);
            (void)Refusal([&] { kLoan1With20Lines.In(c); });
            ::_exit(0);
        });
        if (ReadBytes(db.Path() + "/" + LoansTable)[14] == 0)
            continue;  // the loan row's table not marked at this write
        fs::remove(db.Path() + "/" + DbfJournalFileName);
        const Said packed = InChild([&](const Teller& tell) {
            // Pack & Reindex as the user chooses it: rows the save left past
            // a count, named by no record now, are its to remove once they
            // have stayed as they are for a minute (the first pack found
            // them; a minute passes).
            TestClock clock;
            auto pack = [&] {
                TdmAmort dm(db.Path());
                dm.PackRemovesUncounted = true;
                dm.Inform = [&](const std::string& text) { tell("told " + text); };
                dm.PackTables();
            };
            try {
                pack();
            } catch (const EDbfRowsUncounted&) {
                clock.Pass(DbfRowsStillEnough);
                pack();
            }
        });
        ExpectWell(packed, "the pack");
        EXPECT_NE(packed.Value("told").value_or("").find("Loan 1 may be half saved"), std::string::npos)
            << packed.All();
        return;
    }
    FAIL() << "no kill left the loans table marked";
}

// A whole redo record, its stamps borne out, naming VICTIM.DBF: a link in
// the folder to another user's table marked unfinished by that very stamp.
// It names no table of the loan database: every copy clears it and opens
// the database; nothing is written through the link.
TEST(AmortDbRedoRecordNamingAnotherFile, IsClearedAndShutsNoOneOut)
{
    TestFolder db;
    StartIn(db.Path());
    QTemporaryDir outside(MemoryFolderTemplate());
    const std::string victim = outside.path().toStdString() + "/theirs.dbf";
    fs::copy_file(db.Path() + "/" + LoansTable, victim);
    std::vector<uint8_t> bytes = ReadBytes(victim);
    const uint64_t stamp = 0x1234567;
    bytes[14] = 1;
    for (int i = 0; i < 8; ++i)
        bytes[16 + size_t(i)] = uint8_t(stamp >> (8 * i));
    {
        std::ofstream out(victim, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::create_symlink(victim, db.Path() + "/VICTIM.DBF");
    const size_t header = size_t(bytes[8]) | size_t(bytes[9]) << 8;
    const uint32_t records = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8;
    {
        const std::vector<uint8_t> record =
            Record3({{"VICTIM.DBF", records, stamp}}, {{0, header, 1, {' '}, {'*'}}}, stamp);
        std::ofstream out(db.Path() + "/" + DbfJournalFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
    }
    ExpectWell(InChild([&](const Teller& tell) { tell("loan " + Loan1AsGot(db.Path())); }), "the next copy");
    EXPECT_EQ(ReadBytes(victim), bytes);
    const std::vector<uint8_t> journal = ReadBytes(db.Path() + "/" + DbfJournalFileName);
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0] | journal[1] | journal[2] | journal[3], 0);
}

// Another copy deletes loan 1 and its change is hidden from this one (the
// lock file put back in place exactly as it was, as a sync tool may): this
// copy's save of loan 1, shown all along, is refused, and no loan is left
// that no account reaches.
TEST(AmortDbSaveOfALoanDeletedUnheardOf, IsRefused)
{
    TestFolder db;
    StartIn(db.Path());
    Copy c(db.Path());
    ShowLoan(c.dm, "ADAANN001", "1");
    const std::string lockFile = db.Path() + "/" + DbfLockFileName;
    const std::vector<uint8_t> lockBefore = ReadBytes(lockFile);
    ExpectWell(InChild([&](const Teller&) {
                   Copy other(db.Path());
                   ShowLoan(other.dm, "ADAANN001", "1");
                   other.dm.DeleteLoan();
               }),
               "the copy that deletes");
    {
        std::ofstream out(lockFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(lockBefore.data()), std::streamsize(lockBefore.size()));
    }
    c.loan.Amount = 250000;
    c.lines = ScheduleLines(20, 1500.25);
    const std::optional<std::string> refused = Refusal([&] { c.dm.SaveAccountAndLoan(); });
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Loan 1 was deleted meanwhile"), std::string::npos) << *refused;
    const std::string found = AccountsAndLoans(db.Path());
    EXPECT_EQ(found.find("loan 1:"), std::string::npos) << found;
}

// ---------------------------------------------------------------- a record from the past put back

// A record written into the journal after a change's record and marks, the
// copy then stopped before it writes any row: the first table write of the
// table named that is no mark.
class StopAtFirstRowOf {
public:
    explicit StopAtFirstRowOf(std::string table) : table_(std::move(table))
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op != TDbfDiskOp::Write)
                return out;
            if (EndsWithNoCase(e.Path, DbfJournalFileName))
                recorded_ = e.Size > 4;
            else if (recorded_ && EndsWithNoCase(e.Path, "/" + table_) && e.Offset != DbfChangeMarkAt)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
    }
    ~StopAtFirstRowOf() { SetDbfDiskHook({}); }
    StopAtFirstRowOf(const StopAtFirstRowOf&) = delete;
    StopAtFirstRowOf& operator=(const StopAtFirstRowOf&) = delete;

private:
    std::string table_;
    bool recorded_ = false;
};

// A copy edits Adams's last name as the window does (the account found,
// the field typed, the row posted); killed, it is stopped after the
// change's record and mark are on the disk, before the row is.
void EditAdamsLastName(const std::string& folder, const std::string& name, bool killed)
{
    const Said edited = InChild([&](const Teller&) {
        Copy c(folder);
        std::optional<StopAtFirstRowOf> kill;
        if (killed)
            kill.emplace(AccntsTable);
        if (!c.dm.tblAccnts.Locate(c.dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("ADAANN001")})))
            throw std::runtime_error("Adams is not there");
        c.dm.tblAccnts.Edit();
        c.dm.tblAccnts.SetString("LASTNAME", name);
        if (!killed)
            c.dm.tblAccnts.Post();
        else if (!Refusal([&] { c.dm.tblAccnts.Post(); }))
            throw std::runtime_error("the edit was not stopped");
        ::_exit(0);
    });
    ExpectWell(edited, "the copy that edits");
}

// What a copy that opens the folder now says, and Adams's last name as it shows it.
Said AdamsAsOpened(const std::string& folder)
{
    return Opened(folder, [](Copy& c, const Teller& tell) {
        if (!c.dm.tblAccnts.Locate(c.dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("ADAANN001")})))
            throw std::runtime_error("Adams is not there");
        tell("name " + Trim(c.dm.tblAccnts.GetString("LASTNAME")));
    });
}

void PackIn(const std::string& folder)
{
    ExpectWell(InChild([&](const Teller&) {
                   TdmAmort dm(folder);
                   dm.PackTables();
               }),
               "the pack");
}

// Another program writes the table anew (a spreadsheet or GIS program
// saving it as dBASE): the same rows, bytes 14 to 27 of its header zeroed.
void RewriteWithAnotherTool(const std::string& table)
{
    std::vector<uint8_t> b = ReadBytes(table);
    std::fill(b.begin() + 14, b.begin() + 28, uint8_t(0));
    std::ofstream out(table, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void PutBack(const std::string& journal, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(journal, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct AccountsWrittenAnew {
    const char* name;
    bool zeroedBefore;  // Accnts bore stamp 0 (another tool's) when the edit from the past began
    void (*apply)(const std::string& folder);
};

void PrintTo(const AccountsWrittenAnew& w, std::ostream* os)
{
    *os << w.name;
}

const AccountsWrittenAnew kAccountsWrittenAnew[] = {
    {"Packed", false, [](const std::string& folder) { PackIn(folder); }},
    {"RewrittenByAnotherTool", false,
     [](const std::string& folder) { RewriteWithAnotherTool(folder + "/" + AccntsTable); }},
    {"RewrittenBeforeAndAfter", true,
     [](const std::string& folder) { RewriteWithAnotherTool(folder + "/" + AccntsTable); }},
};

class AmortDbEditFromThePast : public ::testing::TestWithParam<AccountsWrittenAnew> {};

// Adams's last name edited to "Jones", the copy killed after its record and
// mark; the journal copied aside; the next copy finishes the edit; the name
// edited back; the accounts written anew; the copy put back. The next copy
// shows the later edit, and says nothing.
TEST_P(AmortDbEditFromThePast, NeverComesBack)
{
    TestFolder db;
    StartIn(db.Path());
    const std::string journal = db.Path() + "/" + DbfJournalFileName;
    if (GetParam().zeroedBefore)
        RewriteWithAnotherTool(db.Path() + "/" + AccntsTable);
    EditAdamsLastName(db.Path(), "Jones", true);
    const std::vector<uint8_t> aside = ReadBytes(journal);
    ASSERT_TRUE(aside.size() > 4 && (aside[0] | aside[1] | aside[2] | aside[3]) != 0) << "no record was left";
    const Said finished = AdamsAsOpened(db.Path());
    ExpectWell(finished, "the copy that finishes the edit");
    ASSERT_EQ(finished.Value("name").value_or(finished.All()), "Jones");
    EditAdamsLastName(db.Path(), "Adams", false);
    GetParam().apply(db.Path());
    PutBack(journal, aside);
    const Said next = AdamsAsOpened(db.Path());
    ExpectWell(next, "the copy after the record was put back");
    EXPECT_EQ(next.Value("name").value_or(next.All()), "Adams");
    EXPECT_FALSE(next.Value("told")) << next.All();
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbEditFromThePast, ::testing::ValuesIn(kAccountsWrittenAnew),
                         [](const auto& info) { return std::string(info.param.name); });

// Loan 1 (linked to Adams alone) deleted right after a pack, the copy
// stopped just before it clears the record, which is copied aside; the
// folder packed, a new loan of 12 lines made for Adams, the folder packed
// again: every table has as many rows as the deletion recorded. The record
// put back deletes nothing: loan 2 keeps its link and lines, loan 3 its 12.
TEST(AmortDbDeletionFromThePast, NeverComesBackAfterPacks)
{
    TestFolder db;
    StartIn(db.Path());
    const std::string journal = db.Path() + "/" + DbfJournalFileName;
    ExpectWell(InChild([&](const Teller& tell) {
                   Copy c(db.Path());
                   tell.Check(c.dm.UnlinkLoan("BROBOB001", "1"), "loan 1 unlinked from Brown");
               }),
               "the copy that unlinks");
    PackIn(db.Path());
    (void)InChild([&](const Teller&) {
        Copy c(db.Path());
        ShowLoan(c.dm, "ADAANN001", "1");
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, DbfJournalFileName) && e.Size == 4)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        (void)Refusal([&] { c.dm.DeleteLoan(); });
        ::_exit(0);
    });
    const std::vector<uint8_t> aside = ReadBytes(journal);
    ASSERT_TRUE(aside.size() > 4 && (aside[0] | aside[1] | aside[2] | aside[3]) != 0) << "no record was left";
    ExpectWell(Opened(db.Path(), [](Copy&, const Teller&) {}), "the copy after the deletion");
    PackIn(db.Path());
    ExpectWell(InChild([&](const Teller&) {
                   Copy c(db.Path());
                   if (!c.dm.tblAccnts.Locate(
                           c.dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8("ADAANN001")})))
                       throw std::runtime_error("Adams is not there");
                   c.loan.Amount = 150000;
                   c.lines = ScheduleLines(12, 999.5);
                   c.dm.NewLoan();
                   c.dm.Finish();
               }),
               "the copy that makes loan 3");
    PackIn(db.Path());
    const std::string before = AccountsAndLoans(db.Path());
    ASSERT_EQ(before, "accounts ADAANN001 BROBOB001; loan 2: 5 lines, 1 links; loan 3: 12 lines, 1 links");
    PutBack(journal, aside);
    const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
    ExpectWell(next, "the copy after the record was put back");
    EXPECT_FALSE(next.Value("told")) << next.All();
    EXPECT_EQ(AccountsAndLoans(db.Path()), before);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

// ---------------------------------------------------------------- what the user is told

// A change stopped at its nth write in place after its record (marks
// included; 0: at the first write of a mark let go), then its record
// removed: the tables as the next copy finds them.
void KilledInPlaceRecordGone(const std::string& folder, const std::function<void(Copy&)>& change, int nth,
                             bool countMarks)
{
    (void)InChild([&](const Teller&) {
        Copy c(folder);
        bool recorded = false;
        int seen = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op != TDbfDiskOp::Write)
                return out;
            if (EndsWithNoCase(e.Path, DbfJournalFileName)) {
                recorded = e.Size > 4;
                return out;
            }
            // The end mark after rows appended is no step of the change's.
            if (!recorded || !EndsWithNoCase(e.Path, ".dbf") || e.Appends)
                return out;
            const bool mark = e.Offset == DbfChangeMarkAt;
            const bool letGo = mark && e.Size == 1;
            if ((nth == 0 && letGo) || (nth > 0 && (countMarks || !mark) && ++seen == nth))
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        (void)Refusal([&] { change(c); });
        ::_exit(0);
    });
    fs::remove(folder + "/" + DbfJournalFileName);
}

std::string CutShortLead(const std::string& folder)
{
    return "A change to the loan database in " + folder +
           " was cut short (the copy of the program making it stopped), and the record that would have finished "
           "it is gone: it was removed, cut short or replaced by another program. ";
}

// Delete Loan cut short with every row written and its marks not let go,
// its record then removed: loan 1 was being deleted and is deleted, with
// its lines and links; never "may be half saved", never "get it".
TEST(AmortDbDeletionCutShortRecordGone, TellsTheLoanWasBeingDeleted)
{
    TestFolder db;
    StartIn(db.Path());
    KilledInPlaceRecordGone(
        db.Path(),
        [](Copy& c) {
            ShowLoan(c.dm, "ADAANN001", "1");
            c.dm.DeleteLoan();
        },
        0, false);
    const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
    ExpectWell(next, "the next copy");
    EXPECT_EQ(next.Value("told").value_or(next.All()),
              CutShortLead(db.Path()) + "Loan 1 was being deleted; it is deleted, with its schedule lines and links.");
    EXPECT_EQ(AccountsAndLoans(db.Path()), "accounts ADAANN001 BROBOB001; loan 2: 5 lines, 1 links");
    const Said after = Opened(db.Path(), [](Copy&, const Teller&) {});
    EXPECT_FALSE(after.Value("told")) << after.All();
}

struct NewLoanCut {
    const char* name;
    int stopAt;  // the write in place (marks counted) it is stopped at
};

void PrintTo(const NewLoanCut& n, std::ostream* os)
{
    *os << n.name;
}

// New Loan's change writes the loan's and the link's rows past the counts
// (after its record), marks Sysinfo, then counts the loan and the link
// with their marks: stopped at the count of the loan, or of the link.
const NewLoanCut kNewLoanCuts[] = {
    {"TheNumberMarked", 4},
    {"TheNumberMarkedAndTheLoanCounted", 5},
};

class AmortDbNewLoanCutShortRecordGone : public ::testing::TestWithParam<NewLoanCut> {};

// A New Loan cut short before the loan was shown, or before it was linked,
// its record then removed: the next copy says that a new loan was not made,
// naming its number, or that it belongs to no account; never that "Loan 3"
// may be half saved, nor only "check the loans saved last".
TEST_P(AmortDbNewLoanCutShortRecordGone, SaysTheNewLoanWasNotMade)
{
    TestFolder db;
    StartIn(db.Path());
    KilledInPlaceRecordGone(
        db.Path(),
        [](Copy& c) {
            ShowLoan(c.dm, "ADAANN001", "1");
            c.loan.Amount = 70000;
            c.dm.NewLoan();
        },
        GetParam().stopAt, true);
    const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
    ExpectWell(next, "the next copy");
    // The loan's row is shown where its count was written, without its
    // link; the account it was made for lies in the link's row past the
    // count, which no record names now.
    if (GetParam().stopAt == 4) {
        EXPECT_EQ(next.Value("told").value_or(next.All()),
                  CutShortLead(db.Path()) +
                      "A new loan, number 3, was not made: the change making it was cut short before the loan was "
                      "shown. Make it again with New Loan.");
        EXPECT_EQ(AccountsAndLoans(db.Path()),
                  "accounts ADAANN001 BROBOB001; loan 1: 12 lines, 2 links; loan 2: 5 lines, 1 links");
    } else {
        EXPECT_EQ(next.Value("told").value_or(next.All()),
                  CutShortLead(db.Path()) +
                      "Loan 3 was made, but the change making it was cut short before it was linked: it belongs to no "
                      "account. Select the account it was made for and link the loan with Link Additional Loan.");
        EXPECT_EQ(AccountsAndLoans(db.Path()), "accounts ADAANN001 BROBOB001; loan 1: 12 lines, 2 links; loan 2: 5 "
                                               "lines, 1 links; loan 3: 0 lines, 0 links");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbNewLoanCutShortRecordGone, ::testing::ValuesIn(kNewLoanCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// The loan numbers a text names ("Loan 1", "Loans 1 and 2", "number 3").
std::vector<std::string> LoansNamedIn(const std::string& text)
{
    static const std::regex named(R"((?:[Ll]oans? |[Nn]umber )(\d+(?:(?:, | and |, and )\d+)*))");
    static const std::regex digits(R"(\d+)");
    std::vector<std::string> out;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), named); m != std::sregex_iterator(); ++m) {
        const std::string list = (*m)[1];
        for (auto d = std::sregex_iterator(list.begin(), list.end(), digits); d != std::sregex_iterator(); ++d)
            out.push_back(d->str());
    }
    return out;
}

bool AnyTableMarked(const std::string& folder)
{
    for (const char* t : kTables)
        if (ReadBytes(folder + "/" + t)[14] != 0)
            return true;
    return false;
}

struct ChangeOfOneLoan {
    Operation op;
    const char* loan;  // the loan it writes
};

void PrintTo(const ChangeOfOneLoan& c, std::ostream* os)
{
    *os << c.op.name;
}

const ChangeOfOneLoan kChangesOfOneLoan[] = {{kSaveLoan1, "1"}, {kDeleteLoan1, "1"}, {kNewLoan, "3"}};

class AmortDbCutShortRecordGoneThenPacked : public ::testing::TestWithParam<ChangeOfOneLoan> {};

// A change stopped at each of its writes in place (and, whole, at its first
// letting go of a mark), its record then removed, and python3-dbf then
// packs the tables (their header bytes 12 to 31 kept): the rows a mark
// names may have moved, another loan's row in their place. The next copy
// names only the loan the change was writing, or says it cannot tell
// which; never a loan that now stands in the marked row's place.
TEST_P(AmortDbCutShortRecordGoneThenPacked, NamesOnlyTheLoanItWasWriting)
{
    const ChangeOfOneLoan& change = GetParam();
    TestFolder start;
    StartIn(start.Path());
    int told = 0, unnamed = 0;
    for (int nth = 0; nth <= 7; ++nth) {
        SCOPED_TRACE("stopped at write in place " + std::to_string(nth) + " (0: its first letting go)");
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        KilledInPlaceRecordGone(db.Path(), change.op.run, nth, true);
        if (!AnyTableMarked(db.Path()))
            continue;  // stopped past its last write: nothing was cut short
        std::vector<std::string> tables;
        for (const char* t : {AccntsTable, LoansTable, XrefTable, TransTable})
            tables.push_back(db.Path() + "/" + t);
        std::string error;
        (void)dbftest::RunPythonDbf("packs", tables, error);
        ASSERT_EQ(error, "");
        const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
        ExpectWell(next, "the next copy");
        const std::string said = next.Value("told").value_or("");
        for (const std::string& loan : LoansNamedIn(said))
            EXPECT_EQ(loan, change.loan) << said;
        told += !said.empty();
        unnamed += said.find("cannot be told") != std::string::npos;
    }
    EXPECT_GT(told, 0);
    RecordProperty("unnamed", unnamed);
}

INSTANTIATE_TEST_SUITE_P(Changes, AmortDbCutShortRecordGoneThenPacked, ::testing::ValuesIn(kChangesOfOneLoan),
                         [](const auto& info) { return std::string(info.param.op.name); });

// Marks written by an earlier build keep no check of their row's name
// (header bytes 30 and 31 zero): the row in the marked place names the
// loan, as it did.
TEST(AmortDbCutShortMarkOfAnEarlierBuild, IsNamedByTheRowInItsPlace)
{
    TestFolder db;
    StartIn(db.Path());
    KilledInPlaceRecordGone(db.Path(), kSaveLoan1.run, 0, false);
    for (const char* t : kTables) {
        std::vector<uint8_t> b = ReadBytes(db.Path() + "/" + t);
        b[30] = b[31] = 0;
        PutBack(db.Path() + "/" + t, b);
    }
    const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
    ExpectWell(next, "the next copy");
    EXPECT_EQ(next.Value("told").value_or(next.All()),
              CutShortLead(db.Path()) +
                  "Loan 1 may be half saved. Get it, check its figures and its schedule lines, and save it again "
                  "(or delete it).");
}

// The same mark of an earlier build, and this program's pack before any
// copy opens the folder: loan 1 deleted whole before, so its row goes and
// loan 2's moves down. A save of loan 2 cut short, its record removed: the
// pack tells of loan 2 before it packs, and the mark it carries follows
// loan 2's row, so the next opening, where it tells again, names loan 2
// and no other.
TEST(AmortDbCutShortMarkOfAnEarlierBuild, FollowsItsRowThroughOurPack)
{
    TestFolder db;
    StartIn(db.Path());
    {
        Copy c(db.Path());
        kDeleteLoan1.run(c);
    }
    KilledInPlaceRecordGone(
        db.Path(),
        [](Copy& c) {
            ShowLoan(c.dm, "BROBOB001", "2");
            c.loan.Amount = 95000;
            c.lines = ScheduleLines(6, 433.5);
            c.dm.Finish();
        },
        0, false);
    for (const char* t : kTables) {
        std::vector<uint8_t> b = ReadBytes(db.Path() + "/" + t);
        b[30] = b[31] = 0;
        PutBack(db.Path() + "/" + t, b);
    }
    const Said packed = InChild([&](const Teller& tell) {
        TdmAmort dm(db.Path());
        dm.Inform = [&](const std::string& text) { tell("told " + text); };
        dm.PackTables();
    });
    ExpectWell(packed, "the pack");
    EXPECT_EQ(LoansNamedIn(packed.Value("told").value_or("")), std::vector<std::string>{"2"}) << packed.All();
    EXPECT_EQ(AccountsAndLoans(db.Path()), "accounts ADAANN001 BROBOB001; loan 2: 6 lines, 1 links");
    const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
    ExpectWell(next, "the next copy");
    for (const std::string& loan : LoansNamedIn(next.Value("told").value_or("")))
        EXPECT_EQ(loan, "2") << next.All();
}

// Another dBASE program's transaction never finished (Loans.DBF's byte 14
// set, bytes 15 to 27 zeroed): told, and let go, so no dBASE program sees a
// transaction that never ends.
TEST(AmortDbMarkOfAnotherProgram, IsToldAndLetGo)
{
    TestFolder db;
    StartIn(db.Path());
    const std::string loans = db.Path() + "/" + LoansTable;
    RewriteWithAnotherTool(loans);
    std::vector<uint8_t> b = ReadBytes(loans);
    b[14] = 1;
    PutBack(loans, b);
    const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
    ExpectWell(next, "the next copy");
    EXPECT_EQ(next.Value("told").value_or(next.All()),
              "In the loan database in " + db.Path() +
                  ", Loans.DBF is marked as holding a change that another program began and never finished. Check "
                  "the loans saved last, and save them again.");
    EXPECT_EQ(ReadBytes(loans)[14], 0);
    const Said after = Opened(db.Path(), [](Copy&, const Teller&) {});
    EXPECT_FALSE(after.Value("told")) << after.All();
}

// A save of loan 1 killed with its loan row written and its lines not, its
// record then removed. A copy whose database window was open all along
// saves loan 2 before anyone opens the folder: that copy tells its user,
// or, where it cannot tell (no window to tell in), the next copy to open
// the folder does. Never nobody.
TEST(AmortDbHalfSaveRecordGone, IsToldByTheCopyThatSavesNextOrTheNextToOpen)
{
    for (const bool runningTells : {true, false}) {
        SCOPED_TRACE(runningTells ? "the running copy tells" : "the running copy cannot tell");
        TestFolder db;
        StartIn(db.Path());
        std::vector<std::string> told;
        Copy running(db.Path(), amSave,
                     runningTells ? std::function<void(const std::string&)>(
                                        [&](const std::string& text) { told.push_back(text); })
                                  : std::function<void(const std::string&)>());
        // After the record: the new lines, their count, the loan row; the
        // old lines not hidden yet.
        KilledInPlaceRecordGone(
            db.Path(), [](Copy& c) { kLoan1With20Lines.In(c); }, 4, false);
        const std::string half = Loan1AsPythonReadsIt(db.Path());
        ASSERT_NE(half, Loan1Before());
        ASSERT_NE(half, kLoan1With20Lines.Text());
        ShowLoan(running.dm, "BROBOB001", "2");
        running.loan.Amount = 91000;
        running.lines = ScheduleLines(4, 432.5);
        running.dm.Finish();
        const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
        ExpectWell(next, "the next copy");
        const std::string said = runningTells ? (told.empty() ? std::string() : told.front())
                                              : next.Value("told").value_or("");
        EXPECT_EQ(said, CutShortLead(db.Path()) +
                            "Loan 1 may be half saved. Get it, check its figures and its schedule lines, and save it "
                            "again (or delete it).");
        if (runningTells) {
            EXPECT_FALSE(next.Value("told")) << next.All();
        }
        EXPECT_EQ(told.size(), runningTells ? 1u : 0u);
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
    }
}


// ---------------------------------------------------------------- a whole change, then another tool

// What another dBASE tool does to the tables of a change made whole whose
// marks were never let go (the copy killed right after the tables' flush).
struct ToolAfter {
    const char* name;
    void (*apply)(const std::string& folder);
};

void PrintTo(const ToolAfter& t, std::ostream* os)
{
    *os << t.name;
}

void RunPython(const char* mode, const std::vector<std::string>& args)
{
    std::string error;
    (void)dbftest::RunPythonDbf(mode, args, error);
    if (!error.empty())
        throw std::runtime_error(error);
}

const ToolAfter kToolsAfter[] = {
    // python3-dbf packing each table in place (its header's bytes 14 to 27
    // kept): the deleted rows gone, the rows after them moved down.
    {"PackedByPython",
     [](const std::string& folder) {
         for (const char* t : {AccntsTable, LoansTable, XrefTable, TransTable})
             RunPython("pack", {folder + "/" + t});
     }},
    // python3-dbf appending a link row for Brown's loan 2, to Adams's
    // account (a link whose account Accnts.dbf does not hold is told).
    {"LinkAppendedByPython",
     [](const std::string& folder) {
         RunPython("append", {folder + "/" + XrefTable, R"(["2", "ADAANN001", "", "", null, ""])"});
     }},
};

// The writes of a change stopped at the first letting go of a mark (a
// one-byte write at byte 14), after every table's flush.
void StoppedAtLetGo(const std::string& folder, const Operation& op)
{
    ExpectWell(InChild([&](const Teller&) {
                   Copy c(folder);
                   SetDbfDiskHook([&](const TDbfDiskEvent& e) {
                       TDbfDiskFault out;
                       if (e.Op == TDbfDiskOp::Write && e.Offset == DbfChangeMarkAt && e.Size == 1)
                           out.What = TDbfDiskFault::Action::Stop;
                       return out;
                   });
                   (void)Refusal([&] { op.run(c); });
                   ::_exit(0);
               }),
               "the copy stopped");
}

class AmortDbWholeChangeThenAnotherTool : public ::testing::TestWithParam<std::tuple<Operation, ToolAfter>> {};

// The tables show the change whole: the next copy tells nothing, and the
// loans are as the change left them (with the other tool's row).
TEST_P(AmortDbWholeChangeThenAnotherTool, IsNotTold)
{
    const auto& [op, tool] = GetParam();
    TestFolder whole;
    StartIn(whole.Path());
    {
        Copy c(whole.Path());
        op.run(c);
    }
    tool.apply(whole.Path());
    const std::string expected = AccountsAndLoans(whole.Path());
    TestFolder db;
    StartIn(db.Path());
    StoppedAtLetGo(db.Path(), op);
    tool.apply(db.Path());
    std::vector<std::string> told;
    const Said next = InChild([&](const Teller& tell) {
        Copy c(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
    });
    ExpectWell(next, "the next copy");
    EXPECT_FALSE(next.Value("told")) << next.All();
    EXPECT_EQ(AccountsAndLoans(db.Path()), expected);
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbWholeChangeThenAnotherTool,
                         ::testing::Combine(::testing::Values(kSaveLoan1, kDeleteLoan1, kNewLoan),
                                            ::testing::ValuesIn(kToolsAfter)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The writes of a change stopped at its nth letting go of a mark (from 1),
// after every table's flush; the number of marks it lets go when nth is 0
// (run whole).
int StoppedAtNthLetGo(const std::string& folder, const Operation& op, int nth)
{
    const Said said = InChild([&](const Teller& tell) {
        Copy c(folder);
        int seen = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && EndsWithNoCase(e.Path, ".dbf") && e.Offset == DbfChangeMarkAt &&
                e.Size == 1 && ++seen == nth)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        (void)Refusal([&] { op.run(c); });
        tell("letgo " + std::to_string(seen));
        ::_exit(0);
    });
    if (nth > 0)
        return nth;
    ExpectWell(said, op.name);
    return std::stoi(said.Value("letgo").value_or("0"));
}

// Whether the journal is left as the stopped copy left it, or removed (by
// a backup or sync tool) before the other tool's work.
enum class Journal { Kept, Removed };

void PrintTo(Journal j, std::ostream* os)
{
    *os << (j == Journal::Kept ? "JournalKept" : "JournalRemoved");
}

class AmortDbWholeChangeLettingGoThenAnotherTool
    : public ::testing::TestWithParam<std::tuple<ChangeOfOneLoan, ToolAfter, Journal>> {};

// A change whose rows are all written and flushed, stopped at each of its
// marks' letting go, then another dBASE tool packs the tables (a Delete
// Loan's rows gone, another loan's row now where its mark points) or
// appends a row. The loans are as the change and the tool left them. With
// its journal, the next copy tells nothing; without it, the next copy
// cannot know the change whole and may say it was cut short, but names no
// loan other than the one the change wrote, and after a pack, where the
// marked rows moved, none at all.
TEST_P(AmortDbWholeChangeLettingGoThenAnotherTool, NamesNoOtherLoan)
{
    const auto& [change, tool, journal] = GetParam();
    TestFolder whole;
    StartIn(whole.Path());
    {
        Copy c(whole.Path());
        change.op.run(c);
    }
    tool.apply(whole.Path());
    const std::string expected = AccountsAndLoans(whole.Path());
    TestFolder start;
    StartIn(start.Path());
    TestFolder counted;
    CopyFolder(start.Path(), counted.Path());
    const int marks = StoppedAtNthLetGo(counted.Path(), change.op, 0);
    ASSERT_GE(marks, 2);
    for (int nth = 1; nth <= marks; ++nth) {
        SCOPED_TRACE("stopped at its letting go of mark " + std::to_string(nth) + " of " + std::to_string(marks));
        TestFolder db;
        CopyFolder(start.Path(), db.Path());
        StoppedAtNthLetGo(db.Path(), change.op, nth);
        if (journal == Journal::Removed)
            fs::remove(db.Path() + "/" + DbfJournalFileName);
        tool.apply(db.Path());
        const Said next = Opened(db.Path(), [](Copy&, const Teller&) {});
        ExpectWell(next, "the next copy");
        const std::string said = next.Value("told").value_or("");
        if (journal == Journal::Kept) {
            EXPECT_EQ(said, "");
        } else {
            for (const std::string& loan : LoansNamedIn(said))
                EXPECT_EQ(loan, change.loan) << said;
            if (std::string(tool.name) == "PackedByPython" && std::string(change.op.name) == "DeleteLoan1") {
                EXPECT_EQ(LoansNamedIn(said), std::vector<std::string>()) << said;
            }
        }
        EXPECT_EQ(AccountsAndLoans(db.Path()), expected);
        EXPECT_TRUE(PythonDifferences(db.Path()).empty());
        const Said after = Opened(db.Path(), [](Copy&, const Teller&) {});
        EXPECT_FALSE(after.Value("told")) << after.All();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AmortDbWholeChangeLettingGoThenAnotherTool,
                         ::testing::Combine(::testing::ValuesIn(kChangesOfOneLoan), ::testing::ValuesIn(kToolsAfter),
                                            ::testing::Values(Journal::Kept, Journal::Removed)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).op.name) + "_" +
                                    std::get<1>(info.param).name + "_" +
                                    (std::get<2>(info.param) == Journal::Kept ? "JournalKept" : "JournalRemoved");
                         });

// A Delete Loan of loan 1 whole on the disk whose marks' letting go and
// record's clearing a power cut both lost (the note naming it done,
// flushed before the clearing, kept); then another program recalls the
// deleted loan row, keeping the header's bytes 14 to 27. The note alone
// says the record is done: the next copy leaves the row as that program
// left it, and tells nothing.
TEST(AmortDbDeleteWhoseLettingGoWasLost, KeepsTheRowAnotherProgramRecalled)
{
    TestFolder db;
    StartIn(db.Path());
    {
        // The journal made by a change before, so the one recorded makes no
        // new file.
        Copy c(db.Path());
        kLoan1With20Lines.In(c);
    }
    const FileBytes start = FilesOf(db.Path());
    std::vector<DiskRecording::Step> steps;
    {
        Copy c(db.Path());
        DiskRecording recording;
        kDeleteLoan1.run(c);
        steps = recording.Steps;
    }
    FileBytes state = start;
    int lost = 0;
    for (const DiskRecording::Step& s : steps) {
        if (s.Op != TDbfDiskOp::Write)
            continue;
        const bool letGo = EndsWithNoCase(s.File, ".dbf") && s.Offset == DbfChangeMarkAt && s.Bytes.size() == 1;
        const bool cleared = s.File == DbfJournalFileName && s.Offset == 0 && s.Bytes == std::vector<uint8_t>(4, 0);
        if (letGo || cleared) {
            ++lost;
            continue;
        }
        std::vector<uint8_t>& b = state[s.File];
        if (b.size() < s.Offset + s.Bytes.size())
            b.resize(size_t(s.Offset + s.Bytes.size()));
        std::copy(s.Bytes.begin(), s.Bytes.end(), b.begin() + long(s.Offset));
    }
    ASSERT_GE(lost, 2);
    QTemporaryDir folder(MemoryFolderTemplate());
    const std::string path = folder.path().toStdString();
    for (const auto& [name, bytes] : state) {
        std::ofstream out(path + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    RunPython("recall", {path + "/" + LoansTable, "0"});
    std::vector<std::string> told;
    {
        Copy c(path, amGet, [&](const std::string& text) { told.push_back(text); });
    }
    EXPECT_TRUE(told.empty()) << told.front();
    const std::string loans = AccountsAndLoans(path);
    EXPECT_NE(loans.find("loan 1: 0 lines, 0 links"), std::string::npos) << loans;
    EXPECT_TRUE(PythonDifferences(path).empty());
}

} // namespace
} // namespace kelro
