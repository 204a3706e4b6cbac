// A change cut short whose record a later build wrote, in a later form of
// the journal: where the form says that builds of this record's own form
// can finish it (the later form only adds after its payload), it is
// finished here; where it names none this build knows, the table is not
// opened, with a message (in the words the layer that uses it gives)
// that a newer version must open it first, and
// nothing is written (the table and the journal stay byte for byte), so
// that a build that knows the form still finishes it. A later form's record
// cleared as every form is cleared is no record.
#include <gtest/gtest.h>

#include <functional>

#include "dbf_names_table.h"
#include "dbf_test_support.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_table.h"
#include "support/redo_record.h"

namespace kelro {
namespace {

using namespace dbftest;
using namespace testsupport;

struct FormCase {
    const char* name;
    int form;
    // The oldest form whose builds can finish it: -1 for the record's own.
    int readAs;
    size_t additions;  // bytes the later form adds after the payload
    bool finishedHere;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormCase kForms[] = {
    {"Form7AddingToItsOwn", 7, -1, 24, true},
    {"Form9AddingNothingToItsOwn", 9, -1, 0, true},
    {"Form7NamingItself", 7, 7, 24, false},
    {"Form7NamingNoForm", 7, 0, 0, false},
    {"Form8NamingForm7", 8, 7, 16, false},
};

// The rows a change left half made, renaming rows 2 and 40 of 50: one row
// written, its record in the journal.
struct HalfRenamed {
    Names n{ManyNames("Row", 50)};
    Strings whole;
    HalfRenamed()
    {
        EXPECT_EQ(ChangeTwoRowsStoppedElsewhere(n, "Renamed", 2), 1);
        whole = ManyNames("Row", 50);
        whole[2] = whole[40] = "Renamed";
    }
    std::string Journal() const { return JournalOf(n.dir.Path()); }
};

// What an opening says where the table is refused (a failure where it opens).
std::string Refusal(const std::function<void()>& open)
{
    try {
        open();
    } catch (const EDbfError& e) {
        return e.what();
    }
    ADD_FAILURE() << "the table was opened over a change this build cannot finish";
    return {};
}

class DbfJournalOfALaterForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(DbfJournalOfALaterForm, IsFinishedWhereItsFormSaysSoElseNothingIsWritten)
{
    const FormCase& c = GetParam();
    HalfRenamed half;
    const std::vector<uint8_t> record = ReadBytes(half.Journal());
    const int own = FormOfRecord(record);
    ASSERT_GE(own, 5) << "the record of a change of this build";
    WriteBytes(half.Journal(), AsLaterForm(record, c.form, c.readAs < 0 ? own : c.readAs,
                                           std::vector<uint8_t>(c.additions, 0xA5)));
    const std::vector<uint8_t> table = ReadBytes(half.n.dir.File("NAMES.DBF"));
    const std::vector<uint8_t> journal = ReadBytes(half.Journal());
    TDbfTable t;
    half.n.Setup(t);
    if (c.finishedHere) {
        t.Open();
        EXPECT_EQ(half.n.OnDisk(), half.whole);
        EXPECT_FALSE(JournalHoldsARecord(half.n.dir.Path()));
        half.n.ExpectPythonReadsTheSame();
        return;
    }
    // Refused in the layer's own words where the layer that uses it gave none.
    const std::string said = Refusal([&] { t.Open(); });
    EXPECT_NE(said.find("a newer version of this program began a change to them that this version cannot finish"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Open the database with that newer version first"), std::string::npos) << said;
    t.Close();
    EXPECT_EQ(ReadBytes(half.n.dir.File("NAMES.DBF")), table);
    EXPECT_EQ(ReadBytes(half.Journal()), journal) << "the journal was written over";
    // A change made meanwhile by this build is refused as well.
    {
        TDbfTable again;
        half.n.Setup(again);
        EXPECT_THROW(again.Open(), EDbfError);
    }
    EXPECT_EQ(ReadBytes(half.Journal()), journal);
    // The build that knows the form reads its record: here, as the form it
    // was made from.
    WriteBytes(half.Journal(), std::vector<uint8_t>(record.begin(), record.begin() + long(32 + GetLE(record, 16, 8))));
    TDbfTable later;
    half.n.Setup(later);
    later.Open();
    EXPECT_EQ(half.n.OnDisk(), half.whole);
    half.n.ExpectPythonReadsTheSame();
}

INSTANTIATE_TEST_SUITE_P(Forms, DbfJournalOfALaterForm, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal takes the words the layer that uses the tables gives: the
// program's name, what its users open, and what to do where the newer
// version is not at hand.
TEST(DbfJournalOfALaterFormRefused, SpeaksInTheWordsOfTheFoldersOwner)
{
    HalfRenamed half;
    const std::vector<uint8_t> record = ReadBytes(half.Journal());
    WriteBytes(half.Journal(), AsLaterForm(record, 7, 0));
    const TDbfWords before = DbfWords();
    TDbfWords words;
    words.Program = "Sample Ledger";
    words.Database = "the ledger";
    words.NoNewerVersionAtHand = "Until then, keep the folder as it is";
    SetDbfWords(words);
    TDbfTable t;
    half.n.Setup(t);
    const std::string said = Refusal([&] { t.Open(); });
    SetDbfWords(before);
    EXPECT_NE(said.find("a newer version of Sample Ledger began a change to them"), std::string::npos) << said;
    EXPECT_NE(said.find("Open the ledger with that newer version first: it finishes the change, and the ledger can "
                        "then be used here again. Until then, keep the folder as it is."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("newer version of kelro55"), std::string::npos) << said;
}

// A record of a later form that its build cleared (the note of finished
// marks over its header) but for its first word: no record, whatever its
// form; the table opens and the word is cleared.
TEST(DbfJournalOfALaterFormCleared, IsNoRecord)
{
    HalfRenamed half;
    const std::vector<uint8_t> record = ReadBytes(half.Journal());
    {
        // Finished here, and cleared as every form is cleared.
        TDbfTable t;
        half.n.Setup(t);
        t.Open();
    }
    std::vector<uint8_t> cleared = ReadBytes(half.Journal());
    ASSERT_EQ(GetLE(cleared, 0, 4), 0u);
    ASSERT_EQ(GetLE(cleared, 4, 4), 0x344E4946u) << "the note over the header";
    const std::vector<uint8_t> later = AsLaterForm(record, 7, 7);
    std::copy(later.begin(), later.begin() + 4, cleared.begin());
    WriteBytes(half.Journal(), cleared);
    TDbfTable t;
    half.n.Setup(t);
    t.Open();
    EXPECT_EQ(half.n.OnDisk(), half.whole);
    EXPECT_FALSE(JournalHoldsARecord(half.n.dir.Path()));
}

} // namespace
} // namespace kelro
