// The loan database's version check and the upgrade of a version 1 database:
// what a folder's tables are (read before anything is written into it), the
// tables moved aside, empty version 2 tables made and the old rows copied
// into them, and the version number of a database of this version mended.
#include "amortization/loan_db/amort_dm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ version and upgrade

double TdmAmort::DatabaseVersion()
{
    TDbfWaitBudget wait;
    RepairTables();
    tblSysinfo.DatabaseFolder = DataPath;
    tblSysinfo.Open();
    const TDbfStructure& s = tblSysinfo.Structure();
    if (s.FieldCount() < 19 || s.Field(18).Name != "DBVER")
        return -1;
    tblSysinfo.First();
    if (tblSysinfo.Eof() || tblSysinfo.IsBlank("DBVER"))
        return -2;
    return tblSysinfo.GetNumber("DBVER");
}

namespace {

// The five tables in the order they are moved aside, with their slot in
// BackupNames.
struct BackupStep {
    const char* table;
    int slot;
};
constexpr BackupStep kBackupOrder[] = {{AccntsTable, 0}, {LoansTable, 1}, {XrefTable, 4}, {TransTable, 3},
                                       {SysinfoTable, 2}};

// "Accnts.dbf" -> "Accnts": the name without its first ".dbf" (any case).
std::string BaseName(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    const size_t at = upper.find(".DBF");
    return at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 4);
}

} // namespace

bool TdmAmort::BackUpTables()
{
    CloseTables();
    tblSource.Close();
    BackupError.clear();
    struct Move {
        std::string from, to;
    };
    std::vector<Move> plan;
    std::array<std::string, 5> names;
    // Every move is planned before any is made.
    for (const BackupStep& step : kBackupOrder) {
        const auto actual = FindFileNoCase(DataPath, step.table);
        if (!actual) {
            BackupError = std::string("The table ") + step.table + " is not in the database folder.";
            return false;
        }
        const std::string base = BaseName(*actual);
        const auto index = FindFileNoCase(DataPath, fs::path(*actual).stem().string() + ".nsx");
        bool placed = false;
        for (int n = 1; n <= 10 && !placed; ++n) {
            const std::string target = base + std::to_string(n) + ".dbf";
            const std::string indexTarget = index ? base + std::to_string(n) + fs::path(*index).extension().string() : "";
            if (FileExistsNoCase(DataPath, target) || (index && FileExistsNoCase(DataPath, indexTarget)))
                continue;
            plan.push_back({JoinPath(DataPath, *actual), JoinPath(DataPath, target)});
            if (index)
                plan.push_back({JoinPath(DataPath, *index), JoinPath(DataPath, indexTarget)});
            names[size_t(step.slot)] = JoinPath(DataPath, target);
            placed = true;
        }
        if (!placed) {
            BackupError = std::string("No free backup name is left for ") + step.table + " (" + base + "1.dbf to " +
                          base + "10.dbf all exist).";
            return false;
        }
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::string why = MoveFile(plan[i].from, plan[i].to);
        if (why.empty())
            continue;
        BackupError = "Could not move " + plan[i].from + " to " + plan[i].to + ": " + why + ".";
        // Put back what was moved, so every file is where it was.
        for (size_t j = i; j-- > 0;) {
            const std::string back = MoveFile(plan[j].to, plan[j].from);
            if (!back.empty())
                BackupError += " " + plan[j].to + " could not be moved back: " + back + ".";
        }
        return false;
    }
    BackupNames = names;
    return true;
}

void TdmAmort::CreateTables()
{
    const struct {
        TDbfTable* component;
        TDbfStructure (*structure)();
        int code;
    } steps[] = {{&tblAccnts, AccntsStructure, 306},
                 {&tblLoans, LoansStructure, 307},
                 {&tblSysinfo, SysinfoStructure, 308},
                 {&tblTrans, TransStructure, 309},
                 {&tblAccntLoans, XrefStructure, 310}};
    for (const auto& s : steps) {
        s.component->Close();
        try {
            TDbfFile::Create(JoinPath(DataPath, s.component->TableName), s.structure());
        } catch (const EDbfError&) {
            RaiseAmortDBError(s.code);
        }
    }
}

void TdmAmort::CopyTable(int slot, TDbfStructure (*structure)(), const char* target,
                         const std::function<bool(const TDbfStructure&)>& isV1,
                         const std::function<void(const TDbfRecord&, TDbfRecord&)>& map)
{
    const std::string& source = BackupNames[size_t(slot)];
    if (source.empty() || !FileExistsNoCase(FolderOf(source), FileNameOf(source)))
        RaiseAmortDBError(311);
    struct CloseSource {
        TDbfTable& t;
        ~CloseSource() { t.Close(); }
    } closer{tblSource};
    tblSource.DatabaseFolder = FolderOf(source);
    tblSource.TableName = FileNameOf(source);
    tblSource.Open();
    if (!isV1(tblSource.Structure()))
        RaiseAmortDBError(312);
    TDbfTable out(target);
    out.DatabaseFolder = DataPath;
    out.Open();
    if (!(out.Structure() == structure()))
        throw EDbfError(std::string("The table ") + target + " does not have the structure of this version.");
    std::vector<TDbfRecord> rows;
    // Every visible row, until the end of the table.
    for (tblSource.First(); !tblSource.Eof(); tblSource.Next()) {
        TDbfRecord row = out.NewRecord();
        map(tblSource.Current(), row);
        rows.push_back(std::move(row));
    }
    if (slot == 2 && rows.empty()) {
        // The version must be readable even when the old table had no row.
        TDbfRecord row = out.NewRecord();
        row.SetInteger("LASTLOANNO", 0);
        row.SetNumber("DBVER", AmortDatabaseVersion);
        rows.push_back(std::move(row));
    }
    out.AppendRecords(rows);
}

namespace {

void CopyTexts(const TDbfRecord& from, TDbfRecord& to, std::initializer_list<const char*> fields)
{
    for (const char* f : fields)
        to.SetString(f, from.GetString(f));
}

void CopyIfNotBlank(const TDbfRecord& from, TDbfRecord& to, std::initializer_list<const char*> fields)
{
    for (const char* f : fields)
        if (!from.GetString(f).empty())
            to.SetString(f, from.GetString(f));
}

int MapCode(const TDbfRecord& from, const char* field, std::initializer_list<int> map, int other)
{
    if (from.IsBlank(field))
        return other;
    const int64_t v = from.GetInteger(field);
    return v >= 0 && v < int64_t(map.size()) ? *(map.begin() + v) : other;
}

} // namespace

namespace {

// ------------------------------------------------------------------ the version 1 tables

// What the upgrade reads of each version 1 table, the test that tells one
// and how each of its rows becomes a row of this version.
struct V1Table {
    const char* table;              // the name it bears in the folder
    int slot;                       // its place in BackupNames
    TDbfStructure (*structure)();   // what it becomes
    bool (*isV1)(const TDbfStructure&);
    std::vector<const char*> reads;  // every field the copy reads from it
    void (*map)(const TDbfRecord& from, TDbfRecord& to);
};

bool Has(const TDbfStructure& s, const std::vector<const char*>& fields)
{
    for (const char* f : fields)
        if (s.FindField(f) < 0)
            return false;
    return true;
}

const std::vector<V1Table>& V1Tables()
{
    static const std::vector<V1Table> tables = {
        {AccntsTable, 0, AccntsStructure, [](const TDbfStructure& s) { return s.FieldCount() < 19; },
         {"ACCOUNTNO", "LASTNAME", "FIRSTNAME", "MI", "ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP", "COUNTRY",
          "PHONE1", "PHONE2", "PHONE2EXT", "USERID", "RECORDDATE", "RECORDTIME", "COMMENT", "BUSINESS"},
         [](const TDbfRecord& f, TDbfRecord& t) {
             CopyTexts(f, t, {"ACCOUNTNO", "LASTNAME", "FIRSTNAME", "MI", "ADDRESS1", "ADDRESS2", "CITY", "STATE",
                              "ZIP", "COUNTRY", "PHONE1", "PHONE2", "PHONE2EXT", "USERID", "RECORDDATE",
                              "RECORDTIME", "COMMENT", "BUSINESS"});
         }},
        {LoansTable, 1, LoansStructure,
         [](const TDbfStructure& s) { return s.FieldCount() >= 11 && s.Field(10).Name == "INITAMT"; },
         {"LOANNO", "COLLATERIA", "PROPADDRES", "BLOCKNO", "LOTNO", "PROPCITY", "PROPSTATE", "PROPZIP", "PROPCNTRY",
          "OTHERCOLLA", "INITAMT", "INITTERM", "REGPMT", "INITRATE", "POINTS", "ORIGDATE", "FRSTPMTDT", "PNTSMTHD",
          "PMTSPERYR", "CMPPERYR", "AMORTMTHD", "RATEBASIS"},
         [](const TDbfRecord& f, TDbfRecord& t) {
             CopyTexts(f, t, {"LOANNO", "COLLATERIA", "PROPADDRES", "BLOCKNO", "LOTNO", "PROPCITY", "PROPSTATE",
                              "PROPZIP", "PROPCNTRY", "OTHERCOLLA"});
             t.SetNumber("PV", f.GetNumber("INITAMT"));
             t.SetNumber("NUMPMTS", f.GetNumber("INITTERM"));
             t.SetNumber("PMT", f.GetNumber("REGPMT"));
             t.SetNumber("RATE", f.GetNumber("INITRATE"));
             if (!f.IsBlank("POINTS"))
                 t.SetNumber("POINTS", f.GetNumber("POINTS"));
             t.SetString("ORGDATE", f.GetString("ORIGDATE"));
             t.SetString("FIRSTPMTDT", f.GetString("FRSTPMTDT"));
             t.SetInteger("PMTMETHD", f.GetString("FRSTPMTDT") == f.GetString("ORIGDATE") ? 1 : 0);
             t.SetInteger("PNTSPDMETH", f.IsBlank("PNTSMTHD") ? 1 : f.GetInteger("PNTSMTHD") + 1);
             t.SetInteger("PYR", MapCode(f, "PMTSPERYR", {2, 3, 6, 7, 8, 9, 10}, 6));
             t.SetInteger("CMPPYR", MapCode(f, "CMPPERYR", {1, 2, 3, 6, 7, 8, 9, 10, 0}, 6));
             t.SetInteger("AMORTMETHD", MapCode(f, "AMORTMTHD", {1, 3, 2, 0, 5, 0}, 0));
             t.SetBool("USRULE", !f.IsBlank("AMORTMTHD") && f.GetInteger("AMORTMTHD") == 5);
             t.SetInteger("RATEBASIS", MapCode(f, "RATEBASIS", {0, 3, 4}, 0));
             for (const char* zero : {"ACCELMETHD", "TWMONMETH", "ADJWKMETHD", "TOTALPMTS", "LODDPERIOD", "ODDDAYS",
                                      "INTONLYPER", "BALLOONPER", "ONETIMEFEE", "PNTSINMON", "TDYS2FSTPM",
                                      "UPER2FSTPM", "FPER2FSTPM", "TOTALDAYS", "IPYR"})
                 t.SetInteger(zero, 0);
             t.SetInteger("ADJLSTMETH", 1);
             t.SetInteger("LSTDAYMONT", 1);
             t.SetInteger("LINTPMTMET", 1);
             t.SetInteger("LINTCLCMET", 2);
             t.SetInteger("SINTPMTMET", 1);
             t.SetInteger("SINTCLCMET", 2);
             for (const char* no : {"FRCEPMTCLC", "RECALCPM", "OPTIPMTS"})
                 t.SetBool(no, false);
         }},
        {SysinfoTable, 2, SysinfoStructure, [](const TDbfStructure& s) { return s.FieldCount() < 19; },
         {"LASTLOANNO", "LASTACCTNO", "USERLAST", "USERFIRST", "USERID", "COMPANY", "INSTALDATE", "LASTRUNDAT",
          "BAKUPDATE", "RUNCNT", "BAKUPCNTS", "SAVECNTS"},
         [](const TDbfRecord& f, TDbfRecord& t) {
             t.SetInteger("LASTLOANNO", f.GetInteger("LASTLOANNO"));
             CopyTexts(f, t, {"LASTACCTNO", "USERLAST", "USERFIRST", "USERID", "COMPANY"});
             CopyIfNotBlank(f, t, {"INSTALDATE", "LASTRUNDAT", "BAKUPDATE", "RUNCNT", "BAKUPCNTS", "SAVECNTS"});
             t.SetNumber("DBVER", AmortDatabaseVersion);
         }},
        {TransTable, 3, TransStructure, [](const TDbfStructure& s) { return s.FieldCount() < 35; },
         {"LOANNO", "PMTNOYR", "USERID", "COMMENT", "TRANSDATE", "DUEDATE", "DAYSLATE", "MINPMTDUE", "ADVANCE",
          "ESCROW", "OTHER", "TRANSNO", "RATE", "PMT", "PRINCIPAL", "INTEREST", "PRINBAL", "RECORDDATE",
          "RECORDTIME", "CLIREFNO"},
         [](const TDbfRecord& f, TDbfRecord& t) {
             CopyTexts(f, t, {"LOANNO", "PMTNOYR", "USERID", "COMMENT"});
             CopyIfNotBlank(f, t, {"TRANSDATE", "DUEDATE", "DAYSLATE", "MINPMTDUE", "ADVANCE", "ESCROW", "OTHER"});
             t.SetInteger("TRANSNO", f.GetInteger("TRANSNO"));
             for (const char* n : {"RATE", "PMT", "PRINCIPAL", "INTEREST", "PRINBAL"})
                 t.SetNumber(n, f.GetNumber(n));
             if (!f.GetString("RECORDDATE").empty())
                 t.SetString("RECDATE", f.GetString("RECORDDATE"));
             t.SetString("RECTIME", f.GetString("RECORDTIME"));
             t.SetString("CLIENTREF", f.GetString("CLIREFNO"));
             for (const char* no : {"CALCPMT", "CALCDUEDT", "CALCPENDT", "PMTTRANS", "CALCPRIN", "INTTRANS",
                                    "RATECHNG", "ACCRTCHNG", "CALCLATEPN", "ACTUAL"})
                 t.SetBool(no, false);
         }},
        {XrefTable, 4, XrefStructure, [](const TDbfStructure&) { return true; },
         {"LOANNO", "ACCOUNTNO", "PRIMARY", "USERID", "RECORDTIME", "RECORDDATE"},
         [](const TDbfRecord& f, TDbfRecord& t) {
             CopyTexts(f, t, {"LOANNO", "ACCOUNTNO", "PRIMARY", "USERID", "RECORDTIME"});
             CopyIfNotBlank(f, t, {"RECORDDATE"});
         }},
    };
    return tables;
}

} // namespace

bool TdmAmort::CopyV1Tables()
{
    TDbfWaitBudget wait;
    CloseTables();
    // Copied in the order Accnts, Loans, Sysinfo, Trans, XREF.
    for (const V1Table& t : V1Tables())
        CopyTable(t.slot, t.structure, t.table, t.isV1, t.map);
    return true;
}

std::string TdmAmort::Version1CopyProblem()
{
    TDbfWaitBudget wait;
    for (const V1Table& t : V1Tables()) {
        TDbfTable source(t.table);
        source.DatabaseFolder = DataPath;
        source.Open();
        if (!t.isV1(source.Structure()))
            return source.FilePath() + " is not a table of version 1.";
        const auto target = std::make_shared<const TDbfStructure>(t.structure());
        size_t row = 0;
        for (source.First(); !source.Eof(); source.Next()) {
            ++row;
            TDbfRecord copy(target);
            try {
                t.map(source.Current(), copy);
            } catch (const EDbfError& e) {
                return source.FilePath() + ", row " + std::to_string(row) + ": " + e.what();
            }
        }
    }
    return {};
}

// ------------------------------------------------------------------ what a folder holds

namespace {

// A table file's header, read as bytes: no lock, nothing written.
TDbfHeader ReadHeader(const std::string& path, std::vector<uint8_t>* bytes = nullptr)
{
    std::error_code error;
    // Neither a folder nor a pipe under a table's name is read (a pipe
    // would keep the reader waiting).
    if (!fs::is_regular_file(path, error))
        throw EDbfError(path + " is not a dBASE table that can be read: it is not a file.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EDbfError(path + " cannot be read.");
    std::vector<uint8_t> head(0x10000);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    // The size after the header, of the same file: another copy appending
    // writes its records before the header counts them, so the records a
    // header read first counts are there.
    in.clear();
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0)
        throw EDbfError(path + " cannot be read.");
    TDbfHeader h = DecodeDbfHeader(head, uint64_t(end), path);
    if (bytes)
        *bytes = std::move(head);
    return h;
}

// DBVER of Sysinfo's first row, read as bytes; none when the table has no
// such field or row, or the value is blank or no number.
std::optional<double> VersionRead(const std::string& path)
{
    try {
        std::vector<uint8_t> head;
        const TDbfHeader h = ReadHeader(path, &head);
        const int field = h.Structure.FindField("DBVER");
        if (field < 0 || h.Structure.Field(size_t(field)).Type != TDbfFieldType::Numeric)
            return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        TDbfRecord row(std::make_shared<const TDbfStructure>(h.Structure));
        std::vector<uint8_t> record(h.Structure.RecordSize());
        for (uint32_t r = 0; r < h.RecordCount && r < 1000; ++r) {
            in.seekg(std::streamoff(h.HeaderSize + uint64_t(r) * record.size()));
            if (!in.read(reinterpret_cast<char*>(record.data()), std::streamsize(record.size())))
                return std::nullopt;
            row.Assign(record);
            if (row.Deleted())
                continue;
            // Read as the table layer reads a number: plain decimal text.
            if (row.IsBlank(size_t(field)))
                return std::nullopt;
            return row.GetNumber(size_t(field));
        }
    } catch (const EDbfError&) {
    }
    return std::nullopt;
}

std::string VersionText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

bool Newer(double version)
{
    return version > AmortDatabaseVersion + 0.01 + 1e-9;
}

std::string NewerDatabaseText(const std::string& folder, double version)
{
    return "The loan database in " + folder + " is of version " + VersionText(version) +
           ", made by a newer program; this program uses databases of version " +
           VersionText(AmortDatabaseVersion) + ". It was left as it is: use it with the program that made it.";
}

} // namespace

bool TdmAmort::TFolderTables::AllVersion1() const
{
    // The links table is alike in both versions and has no test of its own.
    for (size_t i = 0; i < 4; ++i)
        if (Tables[i] != TLayout::Version1)
            return false;
    return Tables[4] == TLayout::Version1 || Tables[4] == TLayout::ThisVersion;
}

bool TdmAmort::TFolderTables::AnyVersion1() const
{
    for (size_t i = 0; i < 4; ++i)
        if (Tables[i] == TLayout::Version1)
            return true;
    return false;
}

bool TdmAmort::TFolderTables::AllThisVersion() const
{
    for (TLayout l : Tables)
        if (l != TLayout::ThisVersion)
            return false;
    return true;
}

TdmAmort::TFolderTables TdmAmort::ExamineFolder(const std::string& folder)
{
    TFolderTables out;
    std::string problem;
    for (size_t i = 0; i < V1Tables().size(); ++i) {
        const V1Table& t = V1Tables()[i];
        const auto name = FindFileNoCase(folder, t.table);
        if (!name) {
            out.Tables[i] = TLayout::Missing;
            continue;
        }
        const std::string path = JoinPath(folder, *name);
        try {
            const TDbfHeader h = ReadHeader(path);
            const std::string missing = MissingField(h.Structure, t.table);
            if (missing.empty()) {
                out.Tables[i] = TLayout::ThisVersion;
            } else if (t.isV1(h.Structure) && Has(h.Structure, t.reads)) {
                out.Tables[i] = TLayout::Version1;
            } else {
                out.Tables[i] = TLayout::Neither;
                if (problem.empty())
                    problem = path + " is not a table of a loan database: it has no " + missing + ".";
            }
        } catch (const EDbfError& e) {
            out.Tables[i] = TLayout::Neither;
            if (problem.empty())
                problem = e.what();
        }
    }
    // A newer program's database is named by its version, whatever its
    // tables look like to this one.
    if (out.Tables[2] != TLayout::Missing)
        if (const auto version = VersionRead(ResolveTablePath(folder, SysinfoTable)); version && Newer(*version))
            problem = NewerDatabaseText(folder, *version);
    out.Problem = problem;
    return out;
}

std::string TdmAmort::FolderProblem(const std::string& folder)
{
    return ExamineFolder(folder).Problem;
}

std::string TdmAmort::MendDatabaseVersion()
{
    TDbfWaitBudget wait;
    std::string found;
    {
        // Read again under the lock: another copy may have mended it.
        TDbfTransaction lock(DataPath);
        tblSysinfo.DatabaseFolder = DataPath;
        tblSysinfo.Open();
        TDbfFile& sys = tblSysinfo.File();
        const size_t field = sys.Structure()->FieldIndex("DBVER");
        TDbfRecord row(sys.Structure());
        TDbfChange change;
        bool first = true;
        for (uint32_t r = 0; r < sys.RecordCount(); ++r) {
            if (sys.Deleted(r))
                continue;
            row.Assign(sys.Record(r));
            const bool blank = row.IsBlank(field);
            if (first) {
                found = blank ? std::string() : TrimRight(row.GetString(field));
                found.erase(0, found.find_first_not_of(' '));
            }
            first = false;
            if (!blank && std::abs(row.GetNumber(field) - AmortDatabaseVersion) < 1e-9)
                continue;
            row.SetNumber(field, AmortDatabaseVersion);
            change.Put(sys, r, row.Bytes());
        }
        if (!change.Empty())
            change.Commit();
    }
    tblSysinfo.Refresh();
    return found;
}

namespace {

std::string NameList(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// Why a database that is neither current nor of version 1 is not used.
std::string MixedDatabaseText(const std::string& folder, const TdmAmort::TFolderTables& found)
{
    const char* names[] = {AccntsTable, LoansTable, SysinfoTable, TransTable, XrefTable};
    std::vector<std::string> v1, current, missing;
    for (size_t i = 0; i < 5; ++i) {
        switch (found.Tables[i]) {
        case TdmAmort::TLayout::Version1: v1.push_back(names[i]); break;
        case TdmAmort::TLayout::ThisVersion:
            // The links table is alike in both versions.
            if (i != 4)
                current.push_back(names[i]);
            break;
        case TdmAmort::TLayout::Missing: missing.push_back(names[i]); break;
        case TdmAmort::TLayout::Neither: break;
        }
    }
    std::string why;
    if (!v1.empty() && !current.empty())
        why = "it holds tables of version 1 (" + NameList(v1) + ") beside tables of version " +
              VersionText(AmortDatabaseVersion) + " (" + NameList(current) + ")";
    else if (!missing.empty())
        why = "it has no " + NameList(missing);
    else
        why = std::string(SysinfoTable) + " holds no version number where this program reads it (its 19th field, "
                                          "DBVER)";
    return "The loan database in " + folder + " can be neither used nor upgraded: " + why +
           ". It was left as it is.";
}

} // namespace

TVersionCheck CheckDatabaseVersion(TdmAmort& dm, const std::function<bool(const std::string&)>& askYes,
                                   const std::function<void(const std::string&)>& inform)
{
    // What the tables are is read before anything is opened or written: a
    // folder that is no loan database, a newer one or one of mixed versions
    // is refused as it was found.
    TdmAmort::TFolderTables found = TdmAmort::ExamineFolder(dm.DataPath);
    if (!found.Problem.empty())
        throw EDbfError(found.Problem);
    if (found.AnyVersion1() && !found.AllVersion1())
        throw EDbfError(MixedDatabaseText(dm.DataPath, found));
    const double version = dm.DatabaseVersion();
    // 1.99 and 2.01 are current: their distance from 2 is 0.01 in decimal,
    // a hair above it in binary.
    if (std::abs(version - AmortDatabaseVersion) <= 0.01 + 1e-9)
        return TVersionCheck::Current;
    if (Newer(version)) {
        dm.CloseTables();
        throw EDbfError(NewerDatabaseText(dm.DataPath, version));
    }
    // Tables a repair made while the version was read count now.
    found = TdmAmort::ExamineFolder(dm.DataPath);
    if (!found.Problem.empty())
        throw EDbfError(found.Problem);

    if (found.AllVersion1()) {
        // Every row is read through the copy before the question: what
        // could not be copied is said while the tables are where they were.
        if (const std::string problem = dm.Version1CopyProblem(); !problem.empty())
            throw EDbfError("The loan database in " + dm.DataPath +
                            " is of version 1, but it cannot be upgraded: " + problem + " It was left as it is.");
        dm.CloseTables();
        if (!askYes(UpgradeQuestionText)) {
            inform(NotUpgradedText);
            return TVersionCheck::NotUpgraded;
        }
        // The old tables are not opened through the new structures' views:
        // their fields differ. BackUpTables closes whatever the check opened.
        if (!dm.BackUpTables())
            throw EDbfError("The database was not upgraded and nothing was changed. " + dm.BackupError);
        dm.CreateTables();
        dm.CopyV1Tables();
        dm.CreateIndexes();
        dm.CloseTables();
        inform(UpgradedText);
        return TVersionCheck::Upgraded;
    }

    if (found.AllThisVersion() && version != -1) {
        // Tables of this version throughout, whose number alone is wrong or
        // missing (a write cut short, another tool): upgrading them would
        // move them aside and copy nothing, so the number is mended.
        const std::string was = dm.MendDatabaseVersion();
        dm.CloseTables();
        inform("The loan database in " + dm.DataPath + " was marked " +
               (was.empty() ? std::string("with no version number") : "as version " + was) + " in " +
               SysinfoTable + ", though all its tables are of version " + VersionText(AmortDatabaseVersion) +
               ". The number has been set to " + VersionText(AmortDatabaseVersion) +
               "; nothing else was changed.");
        return TVersionCheck::Current;
    }
    dm.CloseTables();
    throw EDbfError(MixedDatabaseText(dm.DataPath, found));
}

} // namespace kelro
