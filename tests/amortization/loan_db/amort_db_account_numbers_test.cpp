// Account numbers that rows of the tables still hold are never given again.
//
// Two accounts made after a backup of the folder (Newman, Ann and Newton,
// Anna: NEWANN001 and NEWANN002, loans 3 and 4 linked to them), then any of
// the 31 subsets of the five tables put back from that backup, then New
// Account for Newell, Anna (the same prefix, NEWANN): she never takes a
// number that a row of Accnts.dbf or a link of XREF.DBF holds, so the
// database window never lists another account's loan under her; and links
// whose account Accnts.dbf no longer holds are told once in a run, as lines
// without their loan are. Nor a number a row flagged deleted holds, which
// another dBASE program may recall.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <bitset>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "amort_db_copies.h"
#include "amort_db_test_support.h"

namespace kelro {
namespace {

using namespace dbtest;
namespace fs = std::filesystem;

// The folder as it was when the backup was made (Adams with loan 1, Brown
// with loan 2), its five tables in backup/; then NEWANN001 with loan 3 and
// NEWANN002 with loan 4 made in made/. Once a run.
struct AfterABackup {
    TestFolder made;
    QTemporaryDir backup{testsupport::MemoryFolderTemplate()};
    AfterABackup()
    {
        StartIn(made.Path());
        for (const char* table : kTables)
            fs::copy_file(made.Path() + "/" + table, backup.path().toStdString() + "/" + table);
        Copy c(made.Path());
        for (const auto& [last, first, amount] :
             {std::tuple{"Newman", "Ann", 30000.0}, std::tuple{"Newton", "Anna", 40000.0}}) {
            AddAccount(c, last, first);
            c.loan.Amount = amount;
            c.lines = ScheduleLines(3, 250.5);
            c.dm.NewLoan();
        }
    }
};

const AfterABackup& Made()
{
    static const std::unique_ptr<AfterABackup> made = std::make_unique<AfterABackup>();
    return *made;
}

// The number of each row of a table's ACCOUNTNO column not deleted, as its
// file holds it.
std::vector<std::string> AccountNumbersIn(const std::string& folder, const char* table)
{
    TDbfTable t(table);
    t.DatabaseFolder = folder;
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(Trim(t.GetString("ACCOUNTNO")));
    return out;
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Each account with the loans the database window lists under it (its
// links, as the window's loan page walks them).
std::map<std::string, std::set<std::string>> LoansListed(const std::string& folder)
{
    Copy c(folder, amGet);
    std::map<std::string, std::set<std::string>> out;
    for (c.dm.tblAccnts.First(); !c.dm.tblAccnts.Eof(); c.dm.tblAccnts.Next()) {
        std::set<std::string>& loans = out[Trim(c.dm.tblAccnts.GetString("ACCOUNTNO"))];
        for (c.dm.tblAccntLoans.First(); !c.dm.tblAccntLoans.Eof(); c.dm.tblAccntLoans.Next())
            loans.insert(Trim(c.dm.tblAccntLoans.GetString("LOANNO")));
    }
    return out;
}

// The loans each account number is linked to, as XREF.DBF's file holds the
// links (a number exactly as written).
std::map<std::string, std::set<std::string>> LinksIn(const std::string& folder)
{
    TDbfTable t(XrefTable);
    t.DatabaseFolder = folder;
    t.Open();
    std::map<std::string, std::set<std::string>> out;
    for (t.First(); !t.Eof(); t.Next())
        out[Trim(t.GetString("ACCOUNTNO"))].insert(Trim(t.GetString("LOANNO")));
    return out;
}

class AmortDbAccountNumbersAfterARestore : public ::testing::TestWithParam<int> {};

TEST_P(AmortDbAccountNumbersAfterARestore, NeverGivesANumberARowHolds)
{
    const std::bitset<5> putBack(GetParam());  // bit i: kTables[i] put back from the backup
    std::string which;
    for (size_t i = 0; i < 5; ++i)
        if (putBack[i])
            which += std::string(which.empty() ? "" : ", ") + kTables[i];
    SCOPED_TRACE("put back: " + which);
    const AfterABackup& made = Made();
    TestFolder db;
    CopyFolder(made.made.Path(), db.Path());
    for (size_t i = 0; i < 5; ++i)
        if (putBack[i])
            fs::copy_file(made.backup.path().toStdString() + "/" + kTables[i], db.Path() + "/" + kTables[i],
                          fs::copy_options::overwrite_existing);
    std::set<std::string> inUse;
    for (const char* table : {AccntsTable, XrefTable})
        for (const std::string& n : AccountNumbersIn(db.Path(), table))
            inUse.insert(Upper(n));

    std::vector<std::string> told, toldAgain;
    std::string given;
    {
        Copy c(db.Path(), amSave, [&](const std::string& text) { told.push_back(text); });
        AddAccount(c, "Newell", "Anna");
        given = Trim(c.dm.tblAccnts.GetString("ACCOUNTNO"));
    }
    { Copy c(db.Path(), amGet, [&](const std::string& text) { toldAgain.push_back(text); }); }

    // By hand: NEWANN001 and NEWANN002 are in use by the accounts made after
    // the backup, or by their links, unless both tables were put back.
    const bool accounts = putBack[0], links = putBack[3];
    EXPECT_EQ(given, accounts && links ? "NEWANN001" : "NEWANN003");
    EXPECT_EQ(inUse.count(Upper(given)), 0u) << given << " is in use by a row";

    // Each account lists the loans linked to its own number, and Newell none.
    const std::map<std::string, std::set<std::string>> listed = LoansListed(db.Path());
    const std::map<std::string, std::set<std::string>> linked = LinksIn(db.Path());
    for (const auto& [account, loans] : listed) {
        const auto own = linked.find(account);
        EXPECT_EQ(loans, own == linked.end() ? std::set<std::string>{} : own->second) << account;
    }
    EXPECT_TRUE(listed.at(given).empty());

    // Links whose account is gone: told at the first opening, not again.
    const std::string gone = "The loan database in " + db.Path() +
                             " holds 2 links (in XREF.DBF) of accounts NEWANN001 and NEWANN002, which Accnts.dbf "
                             "does not hold";
    const bool tells = accounts && !links;
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [&](const std::string& t) { return t.find(gone) != std::string::npos; }),
              tells ? 1 : 0);
    auto ofAccounts = [](const std::vector<std::string>& texts) {
        return std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find("Accnts.dbf does not hold") != std::string::npos;
        });
    };
    EXPECT_EQ(ofAccounts(told), tells ? 1 : 0);
    EXPECT_EQ(ofAccounts(toldAgain), 0);
}

INSTANTIATE_TEST_SUITE_P(Subsets, AmortDbAccountNumbersAfterARestore, ::testing::Range(1, 32),
                         [](const auto& info) {
                             std::string name;
                             for (size_t i = 0; i < 5; ++i)
                                 if (info.param & (1 << i))
                                     name += fs::path(kTables[i]).stem().string();
                             return name;
                         });

// ---------------------------------------------------------------- a number a deleted row holds

// Rows of one table that hold an account number (ACCOUNTNO exactly, its
// blanks aside), by their record numbers from 0, deleted or not.
std::vector<uint32_t> RowsHolding(const std::string& folder, const char* table, const std::string& accountNo)
{
    const auto file = TDbfFile::Open(folder + "/" + table, TDbfShare::Shared);
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < file->RecordCount(); ++r)
        if (Trim(TDbfRecord(file->Structure(), file->Record(r)).GetString("ACCOUNTNO")) == accountNo)
            out.push_back(r);
    return out;
}

// python3-dbf, as another dBASE program, flags a row deleted or takes the
// flag off again (RECALL), without packing.
void PythonMarks(const std::string& mode, const std::string& path, uint32_t row)
{
    std::string error;
    (void)dbftest::RunPythonDbf(QString::fromStdString(mode), std::vector<std::string>{path, std::to_string(row)},
                                error);
    ASSERT_TRUE(error.empty()) << error;
}

struct DeletedRows {
    const char* name;
    bool account, link;  // Newman's row of Accnts.dbf, her link in XREF.DBF
};

void PrintTo(const DeletedRows& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDbAccountNumberOfADeletedRow : public ::testing::TestWithParam<DeletedRows> {};

// A loan made for Newman, Ann (NEWANN001); another dBASE program flags her
// account's row, her link, or both, deleted without packing; New Account
// for Newell, Anna (the same prefix); the other program recalls the rows.
// Newell never takes NEWANN001: no two accounts share a number, and
// Newman's loan lists under her alone.
TEST_P(AmortDbAccountNumberOfADeletedRow, IsNeverGivenAgain)
{
    const DeletedRows& c = GetParam();
    TestFolder db;
    StartIn(db.Path());
    {
        Copy copy(db.Path());
        AddAccount(copy, "Newman", "Ann");
        copy.loan.Amount = 30000;
        copy.lines = ScheduleLines(3, 250.5);
        copy.dm.NewLoan();
    }
    const std::string accounts = db.Path() + "/" + AccntsTable, links = db.Path() + "/" + XrefTable;
    const std::vector<uint32_t> account = RowsHolding(db.Path(), AccntsTable, "NEWANN001");
    const std::vector<uint32_t> link = RowsHolding(db.Path(), XrefTable, "NEWANN001");
    ASSERT_EQ(account.size(), 1u);
    ASSERT_EQ(link.size(), 1u);
    const std::map<std::string, std::set<std::string>> before = LoansListed(db.Path());
    ASSERT_EQ(before.at("NEWANN001").size(), 1u);
    if (c.account)
        PythonMarks("delete", accounts, account[0]);
    if (c.link)
        PythonMarks("delete", links, link[0]);

    std::string given;
    {
        Copy copy(db.Path());
        AddAccount(copy, "Newell", "Anna");
        given = Trim(copy.dm.tblAccnts.GetString("ACCOUNTNO"));
    }
    // By hand: NEWANN001 is held by Newman's row and her link, flagged
    // deleted or not; the next number after that prefix is NEWANN002.
    EXPECT_EQ(given, "NEWANN002");

    if (c.account)
        PythonMarks("recall", accounts, account[0]);
    if (c.link)
        PythonMarks("recall", links, link[0]);
    std::map<std::string, int> numbers;
    const TableRows recalled = VisibleRows(db.Path());
    for (const std::string& row : recalled.at(AccntsTable))
        ++numbers[Trim(row.substr(1, 20))];
    for (const auto& [number, rows] : numbers)
        EXPECT_EQ(rows, 1) << number << " is the number of " << rows << " accounts";
    const std::map<std::string, std::set<std::string>> after = LoansListed(db.Path());
    EXPECT_EQ(after.at("NEWANN001"), before.at("NEWANN001"));
    EXPECT_TRUE(after.at(given).empty()) << given << " lists another account's loan";
    EXPECT_TRUE(PythonDifferences(db.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, AmortDbAccountNumberOfADeletedRow,
                         ::testing::Values(DeletedRows{"AccountRow", true, false}, DeletedRows{"Link", false, true},
                                           DeletedRows{"AccountRowAndLink", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Accnts.dbf emptied by another program while links remain: nothing is
// changed, and it is said to look damaged, once.
TEST(AmortDbLinksWithoutAccount, AnEmptiedAccountsTableIsSaidToLookDamaged)
{
    TestFolder db;
    StartIn(db.Path());
    const TableBytes before = BytesOf(db.Path());
    {
        TDbfTable t(AccntsTable);
        t.DatabaseFolder = db.Path();
        t.Open();
        for (t.First(); !t.Eof(); t.First())
            t.Delete();
    }
    const TableBytes emptied = BytesOf(db.Path());
    std::vector<std::string> told, toldAgain;
    { Copy c(db.Path(), amGet, [&](const std::string& text) { told.push_back(text); }); }
    { Copy c(db.Path(), amGet, [&](const std::string& text) { toldAgain.push_back(text); }); }
    // By hand: ADAANN001 is linked to loan 1, BROBOB001 to loans 1 and 2.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Accnts.dbf in the loan database in " + db.Path() +
                           " holds no account, yet the database holds 3 links (in XREF.DBF) of 2 accounts "
                           "(ADAANN001 and BROBOB001): Accnts.dbf looks damaged"),
              std::string::npos)
        << told[0];
    EXPECT_TRUE(toldAgain.empty()) << toldAgain.front();
    EXPECT_EQ(Differing(BytesOf(db.Path()), emptied), "");
    EXPECT_NE(Differing(emptied, before), "");
}

}  // namespace
}  // namespace kelro
