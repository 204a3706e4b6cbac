// The loan database's tables: opened (the folder put right first: temporaries
// a crash left, missing tables made, lines and links of loans that are gone
// removed), closed, made empty, packed and indexed again.
#include "amortization/loan_db/amort_dm.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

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
    RemoveOrphans();
    TellCutShort();
}

void TdmAmort::TellCutShort()
{
    const std::shared_ptr<TDbfFolder> folder = tblLoans.File().Folder();
    const std::vector<TDbfCutShort> cut = folder->CutShort();
    if (cut.empty())
        return;
    // The loan (or account) each table's change was writing: the first row
    // it rewrote names it.
    std::vector<std::string> loans, accounts;
    auto note = [](std::vector<std::string>& to, const std::string& v) {
        if (!v.empty() && std::find(to.begin(), to.end(), v) == to.end())
            to.push_back(v);
    };
    for (const TDbfCutShort& c : cut)
        for (TDbfTable* t : {&tblLoans, &tblTrans, &tblLoanAccnts, &tblAccnts}) {
            const TDbfFile& f = t->File();
            if (!EqualsNoCase(f.Name(), c.Table) || c.Mark.First >= f.RecordCount())
                continue;
            const TDbfRecord row(f.Structure(), f.Record(c.Mark.First));
            if (t == &tblAccnts)
                note(accounts, TrimRight(row.GetString("ACCOUNTNO")));
            else
                note(loans, TrimRight(row.GetString("LOANNO")));
        }
    std::string what;
    if (!loans.empty()) {
        std::vector<std::string> unlinked;
        for (const std::string& l : loans)
            if (!AnyRowWithKey(tblLoanAccnts, "LOANNO", l))
                unlinked.push_back(l);
        what = std::string(loans.size() == 1 ? "Loan " : "Loans ") + JoinNames(loans) + " may be half saved. Get " +
               (loans.size() == 1 ? "it" : "each") +
               ", check its figures and its schedule lines, and save it again (or delete it).";
        if (!unlinked.empty())
            what += std::string(" ") + (unlinked.size() == 1 ? "Loan " : "Loans ") + JoinNames(unlinked) +
                    " belong" + (unlinked.size() == 1 ? "s" : "") +
                    " to no account: select the account it was made for and link it with Link Additional Loan.";
    } else if (!accounts.empty()) {
        what = std::string(accounts.size() == 1 ? "Account " : "Accounts ") + JoinNames(accounts) +
               " may be half saved: check " + (accounts.size() == 1 ? "it" : "them") + " and save again.";
    } else {
        what = "Check the loans saved last, and save them again.";
    }
    if (Inform)
        Inform("A change to the loan database in " + DataPath +
               " was cut short (the copy of the program making it stopped), and the record that would have "
               "finished it is gone: it was removed, cut short or replaced by another program. " +
               what);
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

namespace {

// A loan number as a count: digits only, else none.
std::optional<uint64_t> LoanNumberValue(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

} // namespace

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
        for (const std::string& name : made)
            TDbfFile::Create(JoinPath(DataPath, name), CurrentStructureOf(name));
        if (sysinfoMade || rowMissing) {
            // Loan numbers carry on after the highest one the loans hold: a
            // number is never given twice.
            uint64_t highest = 0;
            if (std::find(made.begin(), made.end(), LoansTable) == made.end()) {
                const auto loans = TDbfFile::Open(ResolveTablePath(DataPath, LoansTable), TDbfShare::Shared);
                const size_t at = loans->Structure()->FieldIndex("LOANNO");
                TDbfRecord row(loans->Structure());
                for (uint32_t r = 0; r < loans->RecordCount(); ++r) {
                    if (loans->Deleted(r))
                        continue;
                    row.Assign(loans->Record(r));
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

void TdmAmort::RemoveOrphans()
{
    // Schedule lines and links of a loan that is gone: what a delete left
    // that was interrupted before this program deleted in one change.
    auto orphans = [this](TDbfTable& view) {
        std::vector<uint32_t> rows;
        const TDbfTag& loans = TagOf(tblLoans, "LOANNO");
        const TDbfTag& tag = TagOf(view, "LOANNO");
        // A key is the loan number in its table's code page: one of
        // another code page is looked for by its letters.
        const TDbfCodePage& page = view.Structure().CodePage();
        const bool samePage = &page == &tblLoans.Structure().CodePage();
        auto hasLoan = [&](const std::string& key) {
            if (samePage)
                return loans.Has(key);
            TDbfValue number;
            number.Text = key;
            number.Page = &page;
            const std::optional<std::string> inLoans = loans.Expression.KeyOf(number);
            return inLoans && loans.Has(*inLoans);
        };
        for (auto it = tag.Items.begin(); it != tag.Items.end();) {
            const std::string key = it->Key;
            const bool owned = hasLoan(key);
            for (; it != tag.Items.end() && it->Key == key; ++it)
                if (!owned)
                    rows.push_back(it->RecNo);
        }
        return rows;
    };
    if (orphans(tblTrans).empty() && orphans(tblLoanAccnts).empty())
        return;
    try {
        TDbfTransaction lock(DataPath);
        TDbfChange change;
        for (uint32_t r : orphans(tblTrans))
            change.SetDeleted(tblTrans.File(), r, true);
        for (uint32_t r : orphans(tblLoanAccnts))
            change.SetDeleted(tblLoanAccnts.File(), r, true);
        change.Commit();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // Another copy holds the tables, or they cannot be written: the
        // rows are left for the next open. No loan reads them meanwhile.
    }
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

void TdmAmort::DeclareOwnTables()
{
    TDbfFolder::DeclareTables(DataPath, {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable});
}

void TdmAmort::Report(int stepPercent)
{
    if (ProgressWindow)
        ProgressWindow(ProgressBase + stepPercent / 6);
}

void TdmAmort::PackTables()
{
    TDbfWaitBudget wait;
    TakeDatabaseSetting();
    FinishUpgradeAndTell();
    if (const std::string problem = FolderProblem(DataPath); !problem.empty())
        throw EDbfError(problem);
    // A pack writes every table anew, and with it the marks by which a
    // change cut short whose record is gone shows: the user is told of it
    // first, as an opening tells it.
    OpenTables();
    CloseTables();
    tblSource.Close();
    const std::pair<const char*, int> steps[] = {{AccntsTable, 28}, {LoansTable, 42}, {XrefTable, 70}, {TransTable, 84}};
    for (const auto& [name, base] : steps) {
        TDbfTable t(name);
        t.DatabaseFolder = DataPath;
        t.Exclusive = true;
        t.Open();
        ProgressBase = base;
        t.Pack([this](int p) { Report(p); });
        t.Close();
    }
}

void TdmAmort::CreateIndexes()
{
    TDbfWaitBudget wait;
    TakeDatabaseSetting();
    FinishUpgradeAndTell();
    if (const std::string problem = FolderProblem(DataPath); !problem.empty())
        throw EDbfError(problem);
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
    for (const Step& s : steps) {
        TDbfTable t(s.table);
        t.DatabaseFolder = DataPath;
        t.Exclusive = true;
        t.Open();
        // An index another program left would no longer match the rows.
        DeleteFilesNoCase(FolderOf(t.FilePath()), fs::path(t.FilePath()).stem().string() + ".nsx");
        for (size_t i = 0; i < s.tags.size(); ++i) {
            ProgressBase = s.bases[i];
            t.BuildTag(s.tags[i], [this](int p) { Report(p); });
        }
        t.Close();
    }
}

} // namespace kelro
