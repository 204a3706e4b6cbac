// A save or a new loan killed at each of its writes, and then the record
// that would finish it gone (the journal removed, cut, or an older one put
// back by a backup or sync tool): the next copy gets the loan as it was or
// as saved, whole, or tells its user which loan may be half saved and what
// to do; never opens as if all were well over half a change. And a save of
// a loan another copy deleted, unheard of, is refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_folder.h"
#include "support/disk_faults.h"
#include "support/other_process.h"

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
// is not there, or there with its link, or the next copy says it may be
// half saved, and that it belongs to no account where its link is missing.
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
        if (found != none && found != whole) {
            EXPECT_NE(said.find("Loan 3 may be half saved"), std::string::npos) << found << "\n" << said;
            if (found.find("loan 3: 0 lines, 0 links") != std::string::npos) {
                EXPECT_NE(said.find("Loan 3 belongs to no account"), std::string::npos) << said;
                ++toldNoAccount;
            }
        }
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
            TdmAmort dm(db.Path());
            dm.Inform = [&](const std::string& text) { tell("told " + text); };
            dm.PackTables();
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
    TDbfRedo redo;
    redo.Stamp = stamp;
    redo.Tables.push_back({"VICTIM.DBF", records, stamp, 0});
    redo.Patches.push_back({0, header, {' '}, {'*'}});
    {
        TDbfTransaction lock(db.Path());
        TDbfFolder::For(db.Path())->WriteRedo(redo);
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

} // namespace
} // namespace kelro
