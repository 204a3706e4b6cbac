// Offices upgrade one desk at a time: a newer build of the program cut
// short in the middle of a save, a New Loan or a Delete Loan leaves its
// journal in a form this build does not know. A copy of this build that
// opens the folder then never drops, finishes or writes over that record:
// the database is refused, with a message that a newer version is changing
// it and must open it first, and every table and the journal stay byte for
// byte; the newer build (here: its record read as the form it was made
// from) then finishes the change whole. A newer form that only adds to
// this build's is finished here.
#include <gtest/gtest.h>

#include <fstream>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_journal.h"
#include "support/other_process.h"
#include "support/redo_record.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

const Operation kChanges[] = {kSaveLoan1, kNewLoan, kDeleteLoan1};

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The folder's tables and its journal, byte for byte.
TableBytes TablesAndJournal(const std::string& folder)
{
    TableBytes b = BytesOf(folder);
    b[DbfJournalFileName] = ReadBytes(folder + "/" + DbfJournalFileName);
    return b;
}

// The change made in folder and stopped halfway between its record and the
// record's letting go, as a kill stops it: the writes between are counted
// on a change made without a fault first.
void StopHalfway(const Operation& op, const std::string& start, const std::string& folder)
{
    TestFolder counted;
    CopyFolder(start, counted.Path());
    const Said said = InChild([&](const Teller& tell) {
        Copy c(counted.Path());
        int writes = 0, record = 0, letGo = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            if (e.Op == TDbfDiskOp::Write) {
                ++writes;
                if (EndsWith(e.Path, DbfJournalFileName)) {
                    if (record == 0)
                        record = writes;
                    else if (letGo == 0)
                        letGo = writes;
                }
            }
            return TDbfDiskFault{};
        });
        op.run(c);
        SetDbfDiskHook({});
        tell("record " + std::to_string(record));
        tell("letgo " + std::to_string(letGo));
    });
    ExpectWell(said, "the change without a fault");
    const int record = std::stoi(said.Value("record").value_or("0"));
    const int letGo = std::stoi(said.Value("letgo").value_or("0"));
    ASSERT_GT(letGo, record + 1);
    const int at = (record + letGo + 1) / 2;
    const Said stopped = InChild([&](const Teller& tell) {
        Copy c(folder);
        int writes = 0;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Write && ++writes == at)
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        (void)Refusal([&] { op.run(c); });
        tell(DbfDiskStopped() ? "stopped yes" : "stopped no");
        ::_exit(0);
    });
    ASSERT_EQ(stopped.Value("stopped").value_or(stopped.All()), "yes");
}

// The accounts and loans of a copy of the folder at start once op, made in
// another process, is whole there.
std::string MadeWhole(const Operation& op, const std::string& start)
{
    TestFolder whole;
    CopyFolder(start, whole.Path());
    const Said made = InChild([&](const Teller&) {
        Copy c(whole.Path());
        op.run(c);
    });
    ExpectWell(made, "the change made whole");
    return AccountsAndLoans(whole.Path());
}

class AmortDbJournalOfALaterForm : public ::testing::TestWithParam<Operation> {};

TEST_P(AmortDbJournalOfALaterForm, RefusesTheDatabaseAndWritesNothingUntilTheNewerVersionFinishesIt)
{
    const Operation& op = GetParam();
    TestFolder start;
    StartIn(start.Path());
    const std::string after = MadeWhole(op, start.Path());
    TestFolder db;
    CopyFolder(start.Path(), db.Path());
    StopHalfway(op, start.Path(), db.Path());
    const std::string journal = db.Path() + "/" + DbfJournalFileName;
    const std::vector<uint8_t> record = ReadBytes(journal);
    ASSERT_GE(FormOfRecord(record), 5);
    WriteFile(journal, AsLaterForm(record, 7, 7, std::vector<uint8_t>(40, 0x5A)));
    const TableBytes left = TablesAndJournal(db.Path());

    // This build: refused, told why, nothing written; at the next start
    // too, and by a copy that would save.
    for (const int mode : {amGet, amSave}) {
        const Said opened = InChild([&](const Teller& tell) {
            const std::optional<std::string> refused = Refusal([&] {
                Copy c(db.Path(), mode, [&](const std::string& text) { tell("told " + text); });
                if (mode == amSave)
                    kLoan1With20Lines.In(c);
            });
            tell("refused " + refused.value_or("no"));
        });
        ExpectWell(opened, "this build's copy");
        const std::string refused = opened.Value("refused").value_or("");
        EXPECT_NE(refused.find("a newer version of kelro55 began a change to them that this version cannot finish"),
                  std::string::npos)
            << opened.All();
        EXPECT_NE(refused.find("Nothing was changed. Open the loan database with that newer version first"),
                  std::string::npos)
            << refused;
        // What to do where that version is not at hand: nothing that loses
        // or breaks anything (this folder left as it is).
        EXPECT_NE(refused.find("Where that newer version is not at hand, leave this folder as it is: nothing in it "
                               "is lost while the change waits"),
                  std::string::npos)
            << refused;
        const std::string differing = Differing(TablesAndJournal(db.Path()), left);
        EXPECT_EQ(differing, "");
        EXPECT_EQ(ReadBytes(journal), left.at(DbfJournalFileName)) << "the journal was written over";
    }

    // The newer build: its record, read as the form it knows, finishes the
    // change whole.
    WriteFile(journal, std::vector<uint8_t>(record.begin(), record.begin() + long(32 + GetLE(record, 16, 8))));
    EXPECT_EQ(AccountsAndLoans(db.Path()), after);
    for (const std::string& d : PythonDifferences(db.Path()))
        ADD_FAILURE() << d;
}

// A later form that only adds after this build's payload, and says that
// builds of this form can finish it: finished here, whole.
TEST_P(AmortDbJournalOfALaterForm, OfAFormThatOnlyAddsIsFinishedHere)
{
    const Operation& op = GetParam();
    TestFolder start;
    StartIn(start.Path());
    const std::string after = MadeWhole(op, start.Path());
    TestFolder db;
    CopyFolder(start.Path(), db.Path());
    StopHalfway(op, start.Path(), db.Path());
    const std::string journal = db.Path() + "/" + DbfJournalFileName;
    const std::vector<uint8_t> record = ReadBytes(journal);
    WriteFile(journal, AsLaterForm(record, 7, FormOfRecord(record), std::vector<uint8_t>(40, 0x5A)));
    EXPECT_EQ(AccountsAndLoans(db.Path()), after);
}

INSTANTIATE_TEST_SUITE_P(Changes, AmortDbJournalOfALaterForm, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
