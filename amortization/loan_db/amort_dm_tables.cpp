// The loan database's tables: opened (the folder put right first: temporaries
// a crash left, missing tables made; lines and links of loans that are gone
// told of), closed, made empty, packed and indexed again.
#include "amortization/loan_db/amort_dm.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/atomic_file.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_messages.h"

namespace kelro {

namespace fs = std::filesystem;

namespace {

// The fields a table of the current layout holds, by the table's name.
TDbfStructure CurrentStructureOf(const std::string& tableName)
{
    const std::string name = AsciiUpper(tableName);
    if (name == AsciiUpper(AccntsTable))
        return AccntsStructure();
    if (name == AsciiUpper(LoansTable))
        return LoansStructure();
    if (name == AsciiUpper(TransTable))
        return TransStructure();
    if (name == AsciiUpper(XrefTable))
        return XrefStructure();
    return SysinfoStructure();
}

// A table made again where it went missing holds the text of the folder's
// other tables: account numbers shared by the accounts and the links, loan
// numbers by the loans, the links and the schedule lines. It is made in the
// code page that the table it shares most with declares (the first of these
// the folder holds), so every number one table holds the other holds too;
// Windows-1252 when the folder holds none of them.
TDbfStructure InCodePageOfTheFolder(const std::string& folder, const std::string& tableName)
{
    static const std::map<std::string, std::vector<const char*>> kSharesWith = {
        {AsciiUpper(AccntsTable), {XrefTable, LoansTable, TransTable, SysinfoTable}},
        {AsciiUpper(XrefTable), {AccntsTable, LoansTable, TransTable, SysinfoTable}},
        {AsciiUpper(LoansTable), {TransTable, XrefTable, AccntsTable, SysinfoTable}},
        {AsciiUpper(TransTable), {LoansTable, XrefTable, AccntsTable, SysinfoTable}},
        {AsciiUpper(SysinfoTable), {LoansTable, AccntsTable, TransTable, XrefTable}},
    };
    TDbfStructure structure = CurrentStructureOf(tableName);
    for (const char* other : kSharesWith.at(AsciiUpper(tableName)))
        if (const auto name = FindFileNoCase(folder, other)) {
            structure.SetCodePageMark(
                TDbfFile::Open(JoinPath(folder, *name), TDbfShare::Shared)->Structure()->CodePageMark());
            break;
        }
    return structure;
}

} // namespace

std::string TdmAmort::MissingField(const TDbfStructure& found, const std::string& tableName)
{
    const TDbfStructure expected = CurrentStructureOf(tableName);
    for (const TDbfFieldDef& f : expected.Fields()) {
        const int at = found.FindField(f.Name);
        if (at < 0 || found.Field(size_t(at)).Type != f.Type)
            return std::string(f.Type == TDbfFieldType::Character ? "character"
                               : f.Type == TDbfFieldType::Numeric ? "numeric"
                               : f.Type == TDbfFieldType::Date    ? "date"
                                                                  : "logical") +
                   " field " + f.Name;
    }
    return {};
}

namespace {

// A table that lacks a field the views and the windows read, or holds it as
// another type, is refused whole: otherwise every control bound to the field
// would fail on its own, or a loan would be read without it.
void CheckFields(const TDbfStructure& found, const std::string& tableName, const std::string& path)
{
    const std::string missing = TdmAmort::MissingField(found, tableName);
    if (!missing.empty())
        throw EDbfError(path + " is not a table of this loan database: it has no " + missing + ".");
}

// Each table opened alone (no other copy of the program may have it open),
// every one before any of them is worked on: where another user has the
// database open, none is touched, and the refusal says what was not done
// ("it was not packed ...").
std::vector<std::unique_ptr<TDbfTable>> OpenAlone(const std::string& folder, const std::vector<const char*>& names,
                                                  const std::string& notDone)
{
    std::vector<std::unique_ptr<TDbfTable>> tables;
    try {
        for (const char* name : names) {
            tables.push_back(std::make_unique<TDbfTable>(name));
            tables.back()->DatabaseFolder = folder;
            tables.back()->Exclusive = true;
            tables.back()->Open();
        }
    } catch (const EDbfInUse&) {
        throw EDbfInUse("Another user of the loan database in " + folder + " has it open, so " + notDone +
                        ". Ask the others to close the database window (or the program), and "
                        "try again.");
    }
    return tables;
}

} // namespace

void TdmAmort::OpenTables()
{
    TDbfWaitBudget wait;
    DeclareOwnTables();
    // Nothing is written into a folder (no table made, no temporary
    // removed) before its tables are found to be those of a loan database.
    RepairTables();
    RemoveStaleTemporaries(DataPath);
    for (TDbfTable* t : NamedTables()) {
        if (t->Active())
            continue;
        t->DatabaseFolder = DataPath;
        t->Exclusive = false;
        try {
            try {
                t->Open();
            } catch (const EDbfError&) {
                // An index tag over a missing field fails first: say which
                // table lacks what.
                if (const auto file = TDbfFile::Open(t->FilePath(), TDbfShare::Shared))
                    CheckFields(*file->Structure(), t->TableName, t->FilePath());
                throw;
            }
            CheckFields(t->Structure(), t->TableName, t->FilePath());
        } catch (...) {
            CloseTables();  // all or none
            throw;
        }
    }
    TellWhatTheTablesHold();
}

namespace {

// A loan number as a count: digits only, else none.
std::optional<uint64_t> LoanNumberValue(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

void Note(std::vector<std::string>& to, const std::string& v)
{
    if (!v.empty() && std::find(to.begin(), to.end(), v) == to.end())
        to.push_back(v);
}

} // namespace

TdmAmort::TCutShortNames TdmAmort::NamesOfMarks(const std::vector<TDbfCutShort>& cut)
{
    // The loan (or account) each table's change was writing: the first row
    // it rewrote names it, where that row is still in its place (the mark
    // keeps a check of its number); a row another program moved there
    // since (a pack) names nothing. A mark of another program names none.
    TCutShortNames n;
    for (const TDbfCutShort& c : cut) {
        if (c.Mark.OfAnotherProgram())
            continue;
        for (TDbfTable* t : {&tblLoans, &tblTrans, &tblLoanAccnts, &tblAccnts, &tblSysinfo}) {
            const TDbfFile& f = t->File();
            if (!EqualsNoCase(f.Name(), c.Table))
                continue;
            if (t == &tblSysinfo) {
                n.Numbering = true;
                n.NumberCheck = c.Mark.NameCheck;
                continue;
            }
            if (c.Mark.First >= f.RecordCount())
                continue;
            if (!f.RecordNamedBy(c.Mark)) {
                Note(n.Moved, f.Name());
                continue;
            }
            const TDbfRecord row(f.Structure(), f.Record(c.Mark.First));
            if (t == &tblAccnts) {
                Note(n.Accounts, row.GetString("ACCOUNTNO"));
                continue;
            }
            const std::string loan = row.GetString("LOANNO");
            Note(n.Loans, loan);
            if ((t == &tblLoans || t == &tblLoanAccnts) && n.MarkedLoan.empty())
                n.MarkedLoan = loan;
            if (t == &tblLoanAccnts)
                n.LinkedTo[loan] = row.GetString("ACCOUNTNO");
        }
    }
    return n;
}

void TdmAmort::FindNewLoan(TCutShortNames& n)
{
    // A new loan takes its number, and its row and link are appended hidden
    // and shown by the same change: the loan the marks of Loans or XREF
    // name, or else the last loan row, when its number is not below the
    // last one given.
    if (!n.Numbering)
        return;
    const TDbfFile& loans = tblLoans.File();
    const TDbfFile& sys = tblSysinfo.File();
    for (uint32_t r = 0; r < sys.RecordCount() && !n.LastGiven; ++r)
        if (!sys.Deleted(r))
            n.LastGiven =
                uint64_t(std::max<int64_t>(TDbfRecord(sys.Structure(), sys.Record(r)).GetInteger("LASTLOANNO"), 0));
    n.NewLoan = n.MarkedLoan;
    const std::string last = loans.RecordCount() > 0 ? TDbfRecord(loans.Structure(), loans.Record(loans.RecordCount() - 1))
                                                           .GetString("LOANNO")
                                                     : std::string();
    if (n.NewLoan.empty() && n.NumberCheck != 0) {
        // The number the change was giving, by the check its mark keeps of
        // it: the last one given where Sysinfo holds it already, the next
        // one where not; or the last loan row's (a number in use passed
        // over). None of them: not known.
        std::vector<std::string> numbers = {last};
        if (n.LastGiven)
            numbers = {std::to_string(*n.LastGiven), std::to_string(*n.LastGiven + 1), last};
        for (const std::string& number : numbers)
            if (!number.empty() && n.NewLoan.empty() &&
                DbfNameCheck({reinterpret_cast<const uint8_t*>(number.data()), number.size()}) == n.NumberCheck)
                n.NewLoan = number;
    } else if (n.NewLoan.empty() && !last.empty()) {
        // A mark of an earlier build keeps no check: the last loan row,
        // when its number is not below the last one given.
        if (LoanNumberValue(last) && *LoanNumberValue(last) >= n.LastGiven.value_or(0))
            n.NewLoan = last;
    }
    Note(n.Loans, n.NewLoan);
    // The account it was made for: its link, shown or not.
    if (n.NewLoan.empty() || n.LinkedTo.count(n.NewLoan))
        return;
    const TDbfFile& links = tblLoanAccnts.File();
    for (uint32_t r = links.RecordCount(); r-- > 0;) {
        const TDbfRecord link(links.Structure(), links.Record(r));
        if (link.GetString("LOANNO") == n.NewLoan) {
            n.LinkedTo[n.NewLoan] = link.GetString("ACCOUNTNO");
            return;
        }
    }
}

std::vector<std::string> TdmAmort::SayCutShort(const TCutShortNames& n)
{
    auto accountOf = [&](const std::string& loan) {
        const auto it = n.LinkedTo.find(loan);
        return it == n.LinkedTo.end() ? std::string() : it->second;
    };
    std::vector<std::string> said;
    std::vector<std::string> half, unlinked;
    for (const std::string& loan : n.Loans) {
        const bool shown = AnyRowWithKey(tblLoans, "LOANNO", loan);
        const bool linked = AnyRowWithKey(tblLoanAccnts, "LOANNO", loan);
        if (loan == n.NewLoan) {
            const std::string account = accountOf(loan);
            if (!shown) {
                // Its number is used when Sysinfo holds it: a number given is never given again.
                const std::optional<uint64_t> number = LoanNumberValue(loan);
                said.push_back("A new loan, number " + loan + (account.empty() ? "" : ", for account " + account) +
                               ", was not made: the change making it was cut short before the loan was shown." +
                               (number && n.LastGiven && *n.LastGiven >= *number
                                    ? " Number " + loan + " is not given to another loan."
                                    : std::string()) +
                               " Make it again with New Loan.");
            } else if (!linked) {
                said.push_back("Loan " + loan + " was made" + (account.empty() ? "" : " for account " + account) +
                               ", but the change making it was cut short before it was linked: it belongs to no "
                               "account. Select " +
                               (account.empty() ? std::string("the account it was made for") : "account " + account) +
                               " and link the loan with Link Additional Loan.");
            }
            // Shown and linked: the new loan is whole.
            continue;
        }
        if (!shown) {
            // The loan row is deleted: the change was deleting the loan. The
            // lines and links it left stay (TellOrphans).
            const size_t lines = RowsWithKey(tblTrans, "LOANNO", loan).size();
            const size_t links = RowsWithKey(tblLoanAccnts, "LOANNO", loan).size();
            said.push_back(
                "Loan " + loan + " was being deleted; it is deleted" +
                (lines + links == 0
                     ? std::string(", with its schedule lines and links.")
                     : ", but " + std::to_string(lines) + " of its schedule lines and " + std::to_string(links) +
                           " of its links are still in the tables, where they belong to no loan."));
            continue;
        }
        half.push_back(loan);
        if (!linked)
            unlinked.push_back(loan);
    }
    if (!half.empty()) {
        std::string what = std::string(half.size() == 1 ? "Loan " : "Loans ") + JoinNames(half) +
                           " may be half saved. Get " + (half.size() == 1 ? "it" : "each") +
                           ", check its figures and its schedule lines, and save it again (or delete it).";
        if (!unlinked.empty())
            what += std::string(" ") + (unlinked.size() == 1 ? "Loan " : "Loans ") + JoinNames(unlinked) +
                    " belong" + (unlinked.size() == 1 ? "s" : "") +
                    " to no account: select the account it was made for and link it with Link Additional Loan.";
        said.insert(said.begin(), what);
    }
    if (!n.Accounts.empty())
        said.push_back(std::string(n.Accounts.size() == 1 ? "Account " : "Accounts ") + JoinNames(n.Accounts) +
                       " may be half saved: check " + (n.Accounts.size() == 1 ? "it" : "them") + " and save again.");
    return said;
}

std::string TdmAmort::CutShortWhat(const std::vector<TDbfCutShort>& cut)
{
    TCutShortNames names = NamesOfMarks(cut);
    FindNewLoan(names);
    std::vector<std::string> said = SayCutShort(names);
    // Nothing named: say what can be said. A new loan found whole needs no word.
    if (said.empty() && names.NewLoan.empty()) {
        if (!names.Moved.empty())
            said.push_back("Which loan it was changing cannot be told: another program has moved the rows of " +
                           JoinNames(names.Moved) + " since (a pack, or the table written anew).");
        said.push_back("Check the loans saved last, and save them again.");
    }
    std::string out;
    for (const std::string& s : said)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

void TdmAmort::TellCutShort()
{
    const std::shared_ptr<TDbfFolder> folder = tblLoans.File().Folder();
    // Never told while a lock is held: every other copy would wait for the
    // user; it is told after.
    const std::vector<TDbfCutShort> cut = folder->CutShort();
    if (cut.empty() || DbfAnyFolderLocked())
        return;
    const std::string what = CutShortWhat(cut);
    if (!what.empty()) {
        // Kept for a copy that can tell its user.
        if (!Inform)
            return;
        // Each mark says whose change it was, and why no record finished it.
        std::vector<std::string> others;
        bool changedSince = false, damaged = false;
        for (const TDbfCutShort& c : cut) {
            if (c.Mark.OfAnotherProgram())
                others.push_back(c.Table);
            changedSince = changedSince || (c.Mark.Carried && c.Mark.Why == TDbfCutShortWhy::TablesChanged);
            damaged = damaged || (c.Mark.Carried && c.Mark.Why == TDbfCutShortWhy::RecordDamaged);
        }
        Inform(others.size() == cut.size()
                   ? "In the loan database in " + DataPath + ", " + JoinNames(others) +
                         (others.size() == 1 ? " is" : " are") +
                         " marked as holding a change that another program began and never finished. " + what
               : damaged
                   ? "A change to the loan database in " + DataPath +
                         " was cut short (the copy of the program making it stopped), and it could not be finished: "
                         "the journal that keeps a change until it is whole, " +
                         JoinPath(DataPath, DbfJournalFileName) + ", was found damaged. " + what
               : changedSince
                   ? "A change to the loan database in " + DataPath +
                         " was cut short (the copy of the program making it stopped), and it could not be finished: "
                         "another program changed the tables before the next copy opened them. " +
                         what
                   : "A change to the loan database in " + DataPath +
                         " was cut short (the copy of the program making it stopped), and the record that would "
                         "have finished it is gone: it was removed, cut short or replaced by another program. " +
                         what);
    }
    try {
        folder->ForgetCutShort(cut);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // Not to be written by this user, or held by another copy: the next
        // opening tells it again.
    }
}

void TdmAmort::CloseTables()
{
    // Details first, so no view outlives what it follows.
    std::vector<TDbfTable*> tables = NamedTables();
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        (*it)->Close();
}

bool TdmAmort::HasAnyTable(const std::string& folder)
{
    for (const char* name : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
        if (FileExistsNoCase(folder, name))
            return true;
    return false;
}

TDbfTag& TdmAmort::TagOf(TDbfTable& t, const char* name)
{
    TDbfTag* tag = t.File().FindTag(name);
    if (!tag)
        throw EDbfError("the table " + t.File().Name() + " has no index tag " + name);
    return *tag;
}

std::vector<uint32_t> TdmAmort::RowsWithKey(TDbfTable& t, const char* tag, const std::string& text)
{
    TDbfTag& k = TagOf(t, tag);
    const std::optional<std::string> key = k.Expression.KeyOf(TDbfValue::FromUtf8(text));
    return key ? k.RecordsOf(*key) : std::vector<uint32_t>();
}

bool TdmAmort::AnyRowWithKey(TDbfTable& t, const char* tag, const std::string& text)
{
    TDbfTag& k = TagOf(t, tag);
    const std::optional<std::string> key = k.Expression.KeyOf(TDbfValue::FromUtf8(text));
    return key && k.Has(*key);
}

bool TdmAmort::SysinfoLacksItsRow()
{
    TDbfWaitBudget wait;
    const auto name = FindFileNoCase(DataPath, SysinfoTable);
    if (!name)
        return false;
    try {
        const auto sys = TDbfFile::Open(JoinPath(DataPath, *name), TDbfShare::Shared);
        if (!MissingField(*sys->Structure(), SysinfoTable).empty())
            return false;
        for (uint32_t r = 0; r < sys->RecordCount(); ++r)
            if (!sys->Deleted(r))
                return false;
        // Only in a database of this layout throughout: tables of an older
        // one are the upgrade's to convert, and a row would hide them.
        for (const char* table : {AccntsTable, LoansTable, TransTable, XrefTable})
            if (const auto other = FindFileNoCase(DataPath, table))
                if (!MissingField(*TDbfFile::Open(JoinPath(DataPath, *other), TDbfShare::Shared)->Structure(), table)
                         .empty())
                    return false;
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        return false;  // a table that cannot be read is reported when it is opened
    }
    return true;
}

int TdmAmort::RepairTables()
{
    TDbfWaitBudget wait;
    // A table a switch cut short left under its backup name is no table
    // missing: the switch is finished first.
    FinishUpgradeAndTell();
    // Read before anything is written, the lock file included: a folder
    // that is no loan database is refused as it was found.
    const TFolderTables found = ExamineFolder(DataPath);
    if (!found.Problem.empty())
        throw EDbfError(found.Problem);
    // Tables of version 1 are the upgrade's to convert: a table of this
    // version made beside them would keep it from ever doing so.
    if (found.AnyVersion1())
        return 0;
    const char* const order[] = {AccntsTable, LoansTable, SysinfoTable, TransTable, XrefTable};
    auto missing = [&] {
        std::vector<std::string> names;
        for (const char* name : order)
            if (!FileExistsNoCase(DataPath, name))
                names.push_back(name);
        return names;
    };
    if (missing().empty() && !SysinfoLacksItsRow())
        return 0;
    // A user who may only read the tables is not made to try: a missing
    // row only costs the version read from it (the check says so), a
    // missing table the database.
    if (const std::string why = TDbfFolder::For(DataPath)->ReadOnlyWhy(); !why.empty()) {
        const std::vector<std::string> names = missing();
        if (names.empty())
            return 0;
        throw EDbfError("The loan database in " + DataPath + " has no " + JoinNames(names) +
                        ", and this user cannot make " + (names.size() == 1 ? "it" : "them") + ": " + why + ".");
    }
    std::vector<std::string> made;
    bool rowMissing = false;
    std::string finished;
    {
        // Two copies repairing at once make each table once, and one row.
        // A table another copy's upgrade was switching when it stopped is
        // not missing: the switch is finished.
        TDbfTransaction lock(DataPath);
        if (UpgradePending(DataPath))
            finished = FinishUpgradeLocked();
        made = missing();
        const bool sysinfoMade = std::find(made.begin(), made.end(), SysinfoTable) != made.end();
        // A first run cut off after Sysinfo.dbf was made left it without the
        // row that holds the version: without it every start would offer an
        // upgrade that cannot convert tables already of this version.
        rowMissing = !sysinfoMade && SysinfoLacksItsRow();
        // Each in the code page of the tables the folder had, before any
        // was made.
        std::vector<TDbfStructure> structures;
        for (const std::string& name : made)
            structures.push_back(InCodePageOfTheFolder(DataPath, name));
        for (size_t i = 0; i < made.size(); ++i)
            TDbfFile::Create(JoinPath(DataPath, made[i]), structures[i]);
        if (sysinfoMade || rowMissing) {
            // Loan numbers carry on after the highest one the loans, their
            // schedule lines and their links hold (lines and links of a
            // loan whose row is gone among them): a number is never given
            // twice, nor to a loan that would take another's lines.
            uint64_t highest = 0;
            for (const char* table : {LoansTable, TransTable, XrefTable}) {
                if (std::find(made.begin(), made.end(), table) != made.end())
                    continue;
                const auto file = TDbfFile::Open(ResolveTablePath(DataPath, table), TDbfShare::Shared);
                const size_t at = file->Structure()->FieldIndex("LOANNO");
                TDbfRecord row(file->Structure());
                for (uint32_t r = 0; r < file->RecordCount(); ++r) {
                    if (file->Deleted(r))
                        continue;
                    row.Assign(file->Record(r));
                    highest = std::max(highest, LoanNumberValue(TrimRight(row.GetString(at))).value_or(0));
                }
            }
            TDbfTable sys(SysinfoTable);
            sys.DatabaseFolder = DataPath;
            sys.Open();
            sys.Append();
            sys.SetInteger("LASTLOANNO", int64_t(highest));
            sys.SetNumber("DBVER", AmortDatabaseVersion);
            sys.Post();
        }
    }
    // Told once the tables are let go: the other copies must not wait
    // until this user has read it.
    if (!Inform)
        return int(made.size());
    if (!finished.empty())
        Inform(finished);
    if (made.size() == std::size(order)) {
        Inform("No loan database was found in " + DataPath + ". An empty one has been made there.");
    } else if (made.empty() && rowMissing) {
        Inform("The loan database in " + DataPath + " had no row in " + SysinfoTable +
               " (the database version and the last loan number). It has been written now; the tables were kept "
               "as they were.");
    } else if (!made.empty()) {
        Inform("The loan database in " + DataPath + " was missing " + JoinNames(made) + ". " +
               (made.size() == 1 ? "It has" : "They have") +
               " been made again, empty; the other tables were kept as they were." +
               (rowMissing ? std::string(" ") + SysinfoTable +
                                 " had no row (the database version and the last loan number): it has been "
                                 "written now."
                           : ""));
    }
    return int(made.size());
}


void TdmAmort::CreateEmptyDatabase()
{
    TDbfWaitBudget wait;
    CreateTables();
    TDbfTable sys(SysinfoTable);
    sys.DatabaseFolder = DataPath;
    sys.Open();
    sys.Append();
    sys.SetInteger("LASTLOANNO", 0);
    sys.SetNumber("DBVER", AmortDatabaseVersion);
    sys.Post();
}

// ------------------------------------------------------------------ maintenance

void TdmAmort::TakeDatabaseSetting()
{
    if (DatabaseSetting) {
        const std::string folder = DatabaseSetting();
        if (!folder.empty())
            DataPath = folder;
    }
    DeclareOwnTables();
}

namespace {

// The loan database as the user knows it, the program's name, and where
// the commands the table layer's messages advise are found.
TDbfWords LoanDatabaseWords()
{
    TDbfWords w;
    w.Database = "the loan database";
    w.OthersClose = "the database window (or the program)";
    w.Packing = "packing and re-indexing";
    w.StillDone = "loans can still be got from it";
    w.Elsewhere = "choose a database folder that can be written: one that holds a loan database already through "
                  "Set database path... in the amortization schedule's File menu, or any folder, where a new "
                  "database is made, through Database Path in Global Options... of the main window's Preferences "
                  "menu";
    w.Pack = "Pack & Reindex database...";
    w.PackWhere = " in the amortization schedule's File menu";
    w.Program = "kelro55";
    // A change a newer version began waits for it: the folder is kept as
    // it is, and loans are worked with meanwhile in a folder of their own,
    // never in this one, which nothing may change until that version
    // finishes its change.
    w.NoNewerVersionAtHand =
        "Where that newer version is not at hand, leave this folder as it is: nothing in it is lost while the "
        "change waits, and the newer version finishes it when it opens the loan database, on this computer or "
        "another that shares the folder. To work with loans meanwhile, choose Set database path... in the "
        "amortization schedule's File menu and another folder (one that holds a copy of the database saved "
        "before, or an empty one): this folder stays as it is for the newer version, and loans saved in the "
        "other folder are not in it";
    return w;
}

} // namespace

void TdmAmort::DeclareOwnTables()
{
    // Before any table of the folder is opened: the table layer's messages
    // then speak of the loan database.
    static std::once_flag words;
    std::call_once(words, [] { SetDbfWords(LoanDatabaseWords()); });
    TDbfFolder::DeclareTables(DataPath, {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable});
}

void TdmAmort::Report(int stepPercent)
{
    if (ProgressWindow)
        ProgressWindow(ProgressBase + stepPercent / 6);
}

TdmAmort::TFolderTables TdmAmort::ExamineForMaintenance(const std::string& notDone) const
{
    // From the tables' headers alone.
    TFolderTables found = ExamineFolder(DataPath);
    if (found.UpgradeCutShort)
        return found;  // finished when the tables are opened
    if (!found.Problem.empty())
        throw EDbfError(found.Problem);
    if (found.AllVersion1())
        throw EDbfError(Version1WaitsText(DataPath, notDone));
    return found;
}

void TdmAmort::PackTables()
{
    TDbfWaitBudget wait;
    TakeDatabaseSetting();
    FinishUpgradeAndTell();
    const TFolderTables found = ExamineForMaintenance("It was not packed and re-indexed; nothing was changed.");
    // A pack writes every table anew, and with it the marks by which a
    // change cut short whose record is gone shows: where a header shows
    // one, the user is told of it first, as an opening tells it (the tables
    // opened and closed again); where a table is missing, it is made as an
    // opening makes it. Otherwise each table is read once, by its pack.
    const bool missing = std::find(found.Tables.begin(), found.Tables.end(), TLayout::Missing) != found.Tables.end();
    if (found.Marked || missing || found.UpgradeCutShort)
        OpenTables();
    CloseTables();
    tblSource.Close();
    const std::pair<const char*, int> steps[] = {{AccntsTable, 28}, {LoansTable, 42}, {XrefTable, 70}, {TransTable, 84}};
    std::vector<const char*> names;
    for (const auto& step : steps)
        names.push_back(step.first);
    const auto tables = OpenAlone(DataPath, names, "it was not packed and re-indexed; nothing was changed");
    std::vector<std::string> removed, kept;
    auto tell = [&] {
        if (removed.empty() || !Inform)
            return;
        std::string text = "Pack & Reindex removed " + JoinNames(removed) + " from the loan database in " +
                           DataPath +
                           ": rows after a table's last row that no program had counted and no journal named "
                           "(another program that stopped adding them, an earlier build of this program stopped in "
                           "the middle of a change, or a change whose journal was lost), which had stayed as they "
                           "were for a minute.";
        if (!kept.empty())
            text += " They are kept as they were in " + JoinNames(kept) + (kept.size() == 1 ? ", a table" : ", tables") +
                    " of their own in that folder, which a dBASE program can open to show them.";
        Inform(text);
    };
    try {
        for (size_t i = 0; i < tables.size(); ++i) {
            ProgressBase = steps[i].second;
            std::string keptIn;
            if (const uint64_t n = tables[i]->Pack([this](int p) { Report(p); }, PackRemovesUncounted, &keptIn))
                removed.push_back(std::to_string(n) + (n == 1 ? " row of " : " rows of ") + tables[i]->File().Name());
            if (!keptIn.empty())
                kept.push_back(keptIn);
            tables[i]->Close();
        }
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

void TdmAmort::CreateIndexes()
{
    TDbfWaitBudget wait;
    TakeDatabaseSetting();
    FinishUpgradeAndTell();
    ExamineForMaintenance("It was not re-indexed; nothing was changed.");
    CloseTables();
    struct Step {
        const char* table;
        const std::vector<TDbfTagDef>& tags;
        std::vector<int> bases;
    };
    const Step steps[] = {{AccntsTable, AccntsTags(), {0, 14, 28, 28, 28, 28}},
                          {LoansTable, LoansTags(), {42}},
                          {XrefTable, XrefTags(), {56, 70}},
                          {TransTable, TransTags(), {84}}};
    std::vector<const char*> names;
    for (const Step& s : steps)
        names.push_back(s.table);
    const auto tables = OpenAlone(DataPath, names, "it was not re-indexed (re-indexing changed nothing)");
    for (size_t n = 0; n < tables.size(); ++n) {
        TDbfTable& t = *tables[n];
        // An index another program left would no longer match the rows.
        DeleteFilesNoCase(FolderOf(t.FilePath()), fs::path(t.FilePath()).stem().string() + ".nsx");
        for (size_t i = 0; i < steps[n].tags.size(); ++i) {
            ProgressBase = steps[n].bases[i];
            t.BuildTag(steps[n].tags[i], [this](int p) { Report(p); });
        }
        t.Close();
    }
}

} // namespace kelro
