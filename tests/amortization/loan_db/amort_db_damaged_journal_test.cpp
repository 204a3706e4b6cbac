// A save of loan 1 killed after it wrote its new schedule lines past
// Trans.dbf's count, before it marked any table; then one bit of its
// journal damaged: of the record's first word (its form, "RED5" read as
// "RED7", "RED=", "REDu" or "RED\xb5") or of its header's byte 14. The
// record's check fails: it is no newer version's, and the database opens.
// The save cannot be finished from it, and is told as cut short, the
// journal named as damaged; its lines past Trans.dbf's count are taken
// away, so loan 1 is got as it was and the next save of it goes through.
#include <gtest/gtest.h>

#include <filesystem>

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

struct Damage {
    const char* name;
    size_t at;
    int bit;
};

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

const Damage kDamages[] = {
    {"FormReadAs7", 3, 1},  {"FormReadAsEquals", 3, 3}, {"FormReadAsLetterU", 3, 6},
    {"FormReadAsHighByte", 3, 7}, {"Byte14LowBit", 14, 0}, {"Byte14HighBit", 14, 7},
};

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The save of loan 1 made in folder by a copy of its own and stopped (as a
// kill stops it) at its first write to Loans.DBF after its record: its
// lines are past Trans.dbf's count, and no table is marked yet.
void SaveStoppedAfterItsLines(const std::string& folder)
{
    const Said stopped = InChild([&](const Teller& tell) {
        Copy c(folder);
        bool recorded = false;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op != TDbfDiskOp::Write)
                return out;
            if (recorded && EndsWith(e.Path, LoansTable))
                out.What = TDbfDiskFault::Action::Stop;
            recorded = recorded || EndsWith(e.Path, DbfJournalFileName);
            return out;
        });
        (void)Refusal([&] { kLoan1With20Lines.In(c); });
        tell(DbfDiskStopped() ? "stopped yes" : "stopped no");
        ::_exit(0);
    });
    ASSERT_EQ(stopped.Value("stopped").value_or(stopped.All()), "yes");
}

// The bytes of a table past the rows its header counts.
std::vector<uint8_t> PastCount(const std::string& table)
{
    const std::vector<uint8_t> b = ReadBytes(table);
    const uint64_t end = HeadOf(b).RecordsEnd();
    return {b.begin() + long(std::min<uint64_t>(end, b.size())), b.end()};
}

class AmortDbDamagedJournal : public ::testing::TestWithParam<Damage> {};

TEST_P(AmortDbDamagedJournal, OpensTellsTheSaveCutShortAndLeavesNoLinesPastTheCount)
{
    const Damage& d = GetParam();
    TestFolder db;
    StartIn(db.Path());
    SaveStoppedAfterItsLines(db.Path());
    const std::string trans = db.Path() + "/" + TransTable;
    ASSERT_GT(PastCount(trans).size(), 1u) << "no lines past Trans.dbf's count";
    const std::string journal = db.Path() + "/" + DbfJournalFileName;
    std::vector<uint8_t> record = ReadBytes(journal);
    ASSERT_EQ(FormOfRecord(record), 5);
    record[d.at] ^= uint8_t(1u << d.bit);
    std::ofstream(journal, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));

    const Said opened = InChild([&](const Teller& tell) {
        const std::optional<std::string> refused = Refusal([&] {
            Copy copy(db.Path(), amGet, [&](const std::string& text) { tell("told " + text); });
        });
        tell("refused " + refused.value_or("no"));
    });
    ExpectWell(opened, "the copy that opens the folder");
    EXPECT_EQ(opened.Value("refused").value_or(""), "no") << opened.All();
    const std::string told = opened.All();
    EXPECT_EQ(told.find("newer version"), std::string::npos) << told;
    EXPECT_NE(told.find("A change to the loan database in " + db.Path() +
                        " was cut short (the copy of the program making it stopped), and it could not be finished: "
                        "the journal that keeps a change until it is whole, " +
                        journal + ", was found damaged."),
              std::string::npos)
        << told;
    EXPECT_EQ(PastCount(trans), std::vector<uint8_t>{0x1A});
    EXPECT_EQ(Loan1AsGot(db.Path()), Loan1Before());

    // The next save is no other program's rows' to refuse.
    const Said saved = InChild([&](const Teller&) {
        Copy c(db.Path());
        kLoan1With20Lines.In(c);
    });
    ExpectWell(saved, "the next save");
    EXPECT_EQ(Loan1AsGot(db.Path()), kLoan1With20Lines.Text());
    for (const std::string& difference : PythonDifferences(db.Path()))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Damages, AmortDbDamagedJournal, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
