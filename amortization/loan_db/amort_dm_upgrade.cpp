// The loan database's version check and the upgrade of a version 1 database:
// what a folder's tables are (read before anything is written into it), the
// upgrade in one change under the folder's lock, and the version number of a
// database of this version mended.
//
// The upgrade builds the tables of this version whole under names of their
// own (".kelro55-upgrade.Accnts.dbf" ...) beside the version 1 tables, which
// it only reads. Once they are on the disk, a plan of the switch is written
// (".kelro55-upgrade.plan": which version 1 file goes to which backup
// name), and only then is each version 1 table moved to its backup and the
// new one given the table's name. A copy killed while it builds leaves the
// version 1 tables as they were; one killed while it switches leaves the
// plan, by which the next copy to open the folder finishes the switch and
// names the backups to its user. Nothing the plan says decides where
// anything is written but the folder's own tables: each name in it must be
// one the upgrade itself would have chosen.
#include "amortization/loan_db/amort_dm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "amortization/loan_db/amort_dm_rows.h"
#include "platform/atomic_file.h"
#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ version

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

constexpr const char* kPlanName = ".kelro55-upgrade.plan";
constexpr const char* kPlanMark = "kelro55 upgrade plan 1";
constexpr const char* kBuildPrefix = ".kelro55-upgrade.";

// "Accnts.dbf" -> "Accnts": the name without its first ".dbf" (any case).
std::string BaseName(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    const size_t at = upper.find(".DBF");
    return at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 4);
}

std::string IndexNameOf(const std::string& table)
{
    return fs::path(table).stem().string() + ".nsx";
}

// One table of the upgrade: the version 1 file found under the table's name,
// the number of its backup, its index file (empty when it has none).
struct TTableMove {
    const char* Table = nullptr;  // the name this version gives it
    int Slot = 0;
    std::string Found;
    int Number = 0;
    std::string Index;

    std::string Backup() const { return BaseName(Found) + std::to_string(Number) + ".dbf"; }
    std::string IndexBackup() const
    {
        return BaseName(Found) + std::to_string(Number) + fs::path(Index).extension().string();
    }
    std::string Build() const { return kBuildPrefix + std::string(Table); }
};
using TUpgradePlan = std::vector<TTableMove>;  // in kBackupOrder

// Moves every table aside to the first backup name free for it and its
// index file; none when one table has none left (why says so).
std::optional<TUpgradePlan> PlanBackups(const std::string& folder, std::string& why)
{
    TUpgradePlan plan;
    for (const BackupStep& step : kBackupOrder) {
        const auto actual = FindFileNoCase(folder, step.table);
        if (!actual) {
            why = std::string("The table ") + step.table + " is not in the database folder.";
            return std::nullopt;
        }
        TTableMove m{step.table, step.slot, *actual, 0, FindFileNoCase(folder, IndexNameOf(*actual)).value_or("")};
        for (int n = 1; n <= 10 && m.Number == 0; ++n) {
            TTableMove candidate = m;
            candidate.Number = n;
            if (!FileExistsNoCase(folder, candidate.Backup()) &&
                (m.Index.empty() || !FileExistsNoCase(folder, candidate.IndexBackup())))
                m.Number = n;
        }
        if (m.Number == 0) {
            const std::string base = BaseName(*actual);
            why = std::string("No free backup name is left for ") + step.table + " (" + base + "1.dbf to " + base +
                  "10.dbf all exist).";
            return std::nullopt;
        }
        plan.push_back(m);
    }
    return plan;
}

// A name the folder holds, exactly as spelled (a link counts: it is there).
bool Exists(int dir, const std::string& name)
{
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

uint64_t PlanSum(const std::string& text)
{
    return dbfbytes::OwnCheck({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string EncodePlan(const TUpgradePlan& plan)
{
    std::ostringstream out;
    out << kPlanMark << '\n';
    for (const TTableMove& m : plan)
        out << m.Table << ' ' << m.Found << ' ' << m.Number << ' ' << (m.Index.empty() ? "-" : m.Index) << '\n';
    const std::string body = out.str();
    char sum[32];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(PlanSum(body)));
    return body + "end " + sum + '\n';
}

// A name of the folder's own: no folder part, nothing hidden in it.
bool PlainName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\ \t\r\n") == std::string::npos && name != "." && name != "..";
}

// The plan as written, when every name in it is one the upgrade itself
// would have chosen for the table of its line; none otherwise.
std::optional<TUpgradePlan> DecodePlan(const std::string& text)
{
    const size_t end = text.rfind("end ");
    if (end == std::string::npos)
        return std::nullopt;
    const std::string body = text.substr(0, end);
    char sum[32];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(PlanSum(body)));
    if (text.substr(end) != std::string("end ") + sum + '\n')
        return std::nullopt;
    std::istringstream in(body);
    std::string line;
    if (!std::getline(in, line) || line != kPlanMark)
        return std::nullopt;
    TUpgradePlan plan;
    for (const BackupStep& step : kBackupOrder) {
        std::string table, found, index;
        int number = 0;
        if (!std::getline(in, line))
            return std::nullopt;
        std::istringstream fields(line);
        if (!(fields >> table >> found >> number >> index) || table != step.table || !PlainName(found) ||
            !EqualsNoCase(found, step.table) || number < 1 || number > 10)
            return std::nullopt;
        if (index == "-")
            index.clear();
        else if (!PlainName(index) || !EqualsNoCase(index, IndexNameOf(found)))
            return std::nullopt;
        plan.push_back({step.table, step.slot, found, number, index});
    }
    if (std::getline(in, line))
        return std::nullopt;
    return plan;
}

// The folder's plan file: none when there is none; its text when it is a
// regular file of ours of a plan's size (a link or anything else in its
// place is read as a plan that says nothing).
std::optional<std::string> ReadPlanFile(int dir)
{
    const int fd = ::openat(dir, kPlanName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::string());
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 4096) {
        text.resize(size_t(st.st_size));
        if (!dbfbytes::ReadAll(fd, 0, reinterpret_cast<uint8_t*>(text.data()), text.size()))
            text.clear();
    }
    ::close(fd);
    return text;
}

// The folder's files under a backup's name (a table's name and a number,
// as the upgrade gives them), as spelled in the folder.
std::string BackupsIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const BackupStep& step : kBackupOrder)
        for (int n = 1; n <= 10; ++n)
            if (const auto found = FindFileNoCase(folder, BaseName(step.table) + std::to_string(n) + ".dbf"))
                names.push_back(*found);
    return TdmAmort::JoinNames(names);
}

std::string VersionText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// The folder's descriptor, opened here: a look at a folder that may be no
// database writes nothing into it (the folder's shared object makes the
// lock file).
class TFolderHandle {
public:
    explicit TFolderHandle(const std::string& folder)
        : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~TFolderHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(const TFolderHandle&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

// ------------------------------------------------------------------ moving the tables

namespace {

// The file the folder holds under name is a table of this version's layout
// for the table of that name (read as bytes, through no link); false where
// it is not, or cannot be read.
bool OfThisVersion(int dir, const std::string& folder, const std::string& name, const char* table);

// The two names a folder holds for one file (the same device and inode
// from both; a link is never taken for its target).
bool SameFile(int dir, const std::string& a, const std::string& b)
{
    struct stat x {}, y {};
    return a != b && ::fstatat(dir, a.c_str(), &x, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(dir, b.c_str(), &y, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(x.st_mode) && x.st_ino == y.st_ino &&
           x.st_dev == y.st_dev;
}

// Why the system refused a step, without the step itself ("No space left
// on device").
std::string ReasonOf(const EDbfError& e)
{
    if (const auto* disk = dynamic_cast<const EDbfDiskError*>(&e))
        return std::strerror(disk->Error());
    return e.what();
}

// A rename within the database folder through the table layer's disk calls
// (a test sees and stops it there), never over a file of that name in any
// case. Where the file system has no rename that refuses to replace, the
// file gets its second name first and loses the first one after: a file
// under both names has been moved, and only its old name is left to go.
// That old name is let go here when it can be; when its removal is
// refused, the move counts as made all the same and the old name goes at
// the switch's next step (SwitchTable), or by the copy that finishes it.
std::string MoveInFolder(const std::string& from, const std::string& to)
{
    TFolderHandle dir(FolderOf(from));
    if (dir.Fd() < 0)
        return std::strerror(errno);
    const std::string fromName = FileNameOf(from);
    try {
        if (const auto there = FindFileNoCaseAt(dir.Fd(), FileNameOf(to))) {
            if (!SameFile(dir.Fd(), fromName, *there))
                return to + " exists already";
            try {
                dbfdisk::RemoveAt(dir.Fd(), fromName, FolderOf(from));
            } catch (const EDbfStopped&) {
                throw;
            } catch (const EDbfError& e) {
                return "it bears the name " + *there + " already, and its name " + fromName +
                       " could not be let go (" + ReasonOf(e) + ")";
            }
            return {};
        }
        bool linked = false;
        if (!dbfdisk::RenameNoReplaceAt(dir.Fd(), fromName, FileNameOf(to), &linked, FolderOf(from)))
            return to + " exists already";
        if (linked) {
            try {
                dbfdisk::RemoveAt(dir.Fd(), fromName, FolderOf(from));
            } catch (const EDbfStopped&) {
                throw;
            } catch (const EDbfError&) {
            }
        }
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError& e) {
        return e.what();
    }
    return {};
}

} // namespace

std::string TdmAmort::JoinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string TdmAmort::DefaultMoveFile(const std::string& from, const std::string& to)
{
    return MoveInFolder(from, to);
}

bool TdmAmort::BackUpTables()
{
    CloseTables();
    tblSource.Close();
    BackupError.clear();
    const auto plan = PlanBackups(DataPath, BackupError);
    if (!plan)
        return false;
    std::vector<std::pair<std::string, std::string>> moves;
    for (const TTableMove& m : *plan) {
        moves.emplace_back(m.Found, m.Backup());
        if (!m.Index.empty())
            moves.emplace_back(m.Index, m.IndexBackup());
    }
    for (size_t i = 0; i < moves.size(); ++i) {
        const std::string from = JoinPath(DataPath, moves[i].first), to = JoinPath(DataPath, moves[i].second);
        const std::string why = MoveFile(from, to);
        if (why.empty())
            continue;
        BackupError = "Could not move " + from + " to " + to + ": " + why + ".";
        // Put back what was moved, so every file is where it was.
        for (size_t j = i; j-- > 0;) {
            const std::string a = JoinPath(DataPath, moves[j].first), b = JoinPath(DataPath, moves[j].second);
            if (const std::string undo = MoveFile(b, a); !undo.empty())
                BackupError += " " + b + " could not be moved back: " + undo + ".";
        }
        return false;
    }
    for (const TTableMove& m : *plan)
        BackupNames[size_t(m.Slot)] = JoinPath(DataPath, m.Backup());
    return true;
}

namespace {

// A table of this version in the code page of the version 1 table it is
// made from: its text is copied letter for letter, never through a code
// page that may lack some, and the tools that read the old table read the
// new one.
TDbfStructure InCodePageOf(TDbfStructure structure, const std::string& source)
{
    if (!source.empty() && FileExistsNoCase(FolderOf(source), FileNameOf(source)))
        structure.SetCodePageMark(TDbfFile::Open(source, TDbfShare::Shared)->Structure()->CodePageMark());
    return structure;
}

} // namespace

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
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        s.component->Close();
        try {
            // Slots of BackupNames in the order of the steps.
            TDbfFile::Create(JoinPath(DataPath, s.component->TableName), InCodePageOf(s.structure(), BackupNames[i]));
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            RaiseAmortDBError(s.code);
        }
    }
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

// ------------------------------------------------------------------ the version 1 tables

bool Has(const TDbfStructure& s, const std::vector<const char*>& fields)
{
    for (const char* f : fields)
        if (s.FindField(f) < 0)
            return false;
    return true;
}

} // namespace

// What the copy of the loans leaves for the copy of the schedule lines:
// the terms of each loan copied, by its number, which fill the lines'
// columns version 1 did not have.
struct TdmAmort::V1Loans {
    std::map<std::string, TLineLoanTerms> terms;
    std::optional<TransColumns> columns;
    const TLineLoanTerms* Of(const std::string& loanNo) const
    {
        const auto it = terms.find(loanNo);
        return it == terms.end() ? nullptr : &it->second;
    }
};

// What the upgrade reads of each version 1 table, the test that tells one
// and how each of its rows becomes a row of this version.
struct TdmAmort::V1Table {
    const char* table;              // the name it bears in the folder
    int slot;                       // its place in BackupNames
    TDbfStructure (*structure)();   // what it becomes
    bool (*isV1)(const TDbfStructure&);
    std::vector<const char*> reads;  // every field the copy reads from it
    void (*map)(const TDbfRecord& from, TDbfRecord& to, V1Loans& loans);
};

const std::vector<TdmAmort::V1Table>& TdmAmort::V1Tables()
{
    static const std::vector<V1Table> tables = {
        {AccntsTable, 0, AccntsStructure, [](const TDbfStructure& s) { return s.FieldCount() < 19; },
         {"ACCOUNTNO", "LASTNAME", "FIRSTNAME", "MI", "ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP", "COUNTRY",
          "PHONE1", "PHONE2", "PHONE2EXT", "USERID", "RECORDDATE", "RECORDTIME", "COMMENT", "BUSINESS"},
         [](const TDbfRecord& f, TDbfRecord& t, V1Loans&) {
             CopyTexts(f, t, {"ACCOUNTNO", "LASTNAME", "FIRSTNAME", "MI", "ADDRESS1", "ADDRESS2", "CITY", "STATE",
                              "ZIP", "COUNTRY", "PHONE1", "PHONE2", "PHONE2EXT", "USERID", "RECORDDATE",
                              "RECORDTIME", "COMMENT", "BUSINESS"});
         }},
        {LoansTable, 1, LoansStructure,
         [](const TDbfStructure& s) { return s.FieldCount() >= 11 && s.Field(10).Name == "INITAMT"; },
         {"LOANNO", "COLLATERIA", "PROPADDRES", "BLOCKNO", "LOTNO", "PROPCITY", "PROPSTATE", "PROPZIP", "PROPCNTRY",
          "OTHERCOLLA", "INITAMT", "INITTERM", "REGPMT", "INITRATE", "POINTS", "ORIGDATE", "FRSTPMTDT", "PNTSMTHD",
          "PMTSPERYR", "CMPPERYR", "AMORTMTHD", "RATEBASIS"},
         [](const TDbfRecord& f, TDbfRecord& t, V1Loans& loans) {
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
             std::string loanNo = t.GetString("LOANNO");
             loanNo.erase(loanNo.find_last_not_of(' ') + 1);
             TStDate first = BadDate;
             try {
                 first = t.GetDate("FIRSTPMTDT");
             } catch (const EDbfError&) {
                 // No calendar date: the lines' loan years stay blank.
             }
             loans.terms.try_emplace(loanNo, TLineLoanTerms{uint8_t(t.GetInteger("PYR")),
                                                            uint8_t(t.GetInteger("CMPPYR")), first});
         }},
        {SysinfoTable, 2, SysinfoStructure, [](const TDbfStructure& s) { return s.FieldCount() < 19; },
         {"LASTLOANNO", "LASTACCTNO", "USERLAST", "USERFIRST", "USERID", "COMPANY", "INSTALDATE", "LASTRUNDAT",
          "BAKUPDATE", "RUNCNT", "BAKUPCNTS", "SAVECNTS"},
         [](const TDbfRecord& f, TDbfRecord& t, V1Loans&) {
             t.SetInteger("LASTLOANNO", f.GetInteger("LASTLOANNO"));
             CopyTexts(f, t, {"LASTACCTNO", "USERLAST", "USERFIRST", "USERID", "COMPANY"});
             CopyIfNotBlank(f, t, {"INSTALDATE", "LASTRUNDAT", "BAKUPDATE", "RUNCNT", "BAKUPCNTS", "SAVECNTS"});
             t.SetNumber("DBVER", AmortDatabaseVersion);
         }},
        {TransTable, 3, TransStructure, [](const TDbfStructure& s) { return s.FieldCount() < 35; },
         {"LOANNO", "PMTNOYR", "USERID", "COMMENT", "TRANSDATE", "DUEDATE", "DAYSLATE", "MINPMTDUE", "ADVANCE",
          "ESCROW", "OTHER", "TRANSNO", "RATE", "PMT", "PRINCIPAL", "INTEREST", "PRINBAL", "RECORDDATE",
          "RECORDTIME", "CLIREFNO"},
         [](const TDbfRecord& f, TDbfRecord& t, V1Loans& loans) {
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
             // Version 1 kept a line's figures and rate only: the columns it
             // did not have are filled as those and the line's loan imply,
             // so that the line is got as the schedule it is.
             if (!loans.columns)
                 loans.columns.emplace(t.Structure());
             std::string loanNo = t.GetString("LOANNO");
             loanNo.erase(loanNo.find_last_not_of(' ') + 1);
             FillBlankLineColumns(t, *loans.columns, loans.Of(loanNo));
         }},
        {XrefTable, 4, XrefStructure, [](const TDbfStructure&) { return true; },
         {"LOANNO", "ACCOUNTNO", "PRIMARY", "USERID", "RECORDTIME", "RECORDDATE"},
         [](const TDbfRecord& f, TDbfRecord& t, V1Loans&) {
             CopyTexts(f, t, {"LOANNO", "ACCOUNTNO", "PRIMARY", "USERID", "RECORDTIME"});
             CopyIfNotBlank(f, t, {"RECORDDATE"});
         }},
    };
    return tables;
}

void TdmAmort::CopyTable(const V1Table& t, const std::string& source, const std::string& target, V1Loans& loans)
{
    if (source.empty() || !FileExistsNoCase(FolderOf(source), FileNameOf(source)))
        RaiseAmortDBError(311);
    struct CloseSource {
        TDbfTable& t;
        ~CloseSource() { t.Close(); }
    } closer{tblSource};
    tblSource.DatabaseFolder = FolderOf(source);
    tblSource.TableName = FileNameOf(source);
    tblSource.Open();
    if (!t.isV1(tblSource.Structure()))
        RaiseAmortDBError(312);
    TDbfTable out(FileNameOf(target));
    out.DatabaseFolder = FolderOf(target);
    out.Open();
    if (!(out.Structure() == t.structure()))
        throw EDbfError("The table " + target + " does not have the structure of this version.");
    std::vector<TDbfRecord> rows;
    // Every visible row, until the end of the table.
    for (tblSource.First(); !tblSource.Eof(); tblSource.Next()) {
        TDbfRecord row = out.NewRecord();
        t.map(tblSource.Current(), row, loans);
        rows.push_back(std::move(row));
    }
    if (t.slot == 2 && rows.empty()) {
        // The version must be readable even when the old table had no row.
        // Loan numbers carry on after the highest of the loans copied (New
        // Loan passes over any number a row holds besides).
        TDbfRecord row = out.NewRecord();
        uint64_t highest = 0;
        for (const auto& [number, terms] : loans.terms)
            if (!number.empty() && number.size() <= 18 && number.find_first_not_of("0123456789") == std::string::npos)
                highest = std::max<uint64_t>(highest, std::stoull(number));
        row.SetInteger("LASTLOANNO", int64_t(highest));
        row.SetNumber("DBVER", AmortDatabaseVersion);
        rows.push_back(std::move(row));
    }
    if (!rows.empty())
        out.AppendRecords(rows);
}

bool TdmAmort::CopyV1Tables()
{
    TDbfWaitBudget wait;
    CloseTables();
    // Copied in the order Accnts, Loans, Sysinfo, Trans, XREF.
    V1Loans loans;
    for (const V1Table& t : V1Tables())
        CopyTable(t, BackupNames[size_t(t.slot)], JoinPath(DataPath, t.table), loans);
    return true;
}

std::string TdmAmort::Version1CopyProblem()
{
    TDbfWaitBudget wait;
    V1Loans loans;
    for (const V1Table& t : V1Tables()) {
        TDbfTable source(t.table);
        source.DatabaseFolder = DataPath;
        source.Open();
        if (!t.isV1(source.Structure()))
            return source.FilePath() + " is not a table of version 1.";
        TDbfStructure structure = t.structure();
        structure.SetCodePageMark(source.Structure().CodePageMark());
        const auto target = std::make_shared<const TDbfStructure>(std::move(structure));
        size_t row = 0;
        for (source.First(); !source.Eof(); source.Next()) {
            ++row;
            TDbfRecord copy(target);
            try {
                t.map(source.Current(), copy, loans);
            } catch (const EDbfError& e) {
                return source.FilePath() + ", row " + std::to_string(row) + ": " + e.what();
            }
        }
    }
    return {};
}

// ------------------------------------------------------------------ the upgrade

namespace {

// The upgrade's own files a copy cut short while building left (its new
// tables, with no plan to switch them in), and the temporaries of their
// making: gone before a new build, never over them.
void RemoveBuildFiles(const std::string& folder)
{
    TFolderHandle dir(folder);
    for (const BackupStep& step : kBackupOrder) {
        const std::string name = kBuildPrefix + std::string(step.table);
        RemoveStaleTemporaries(folder, name);
        if (dir.Fd() >= 0 && Exists(dir.Fd(), name))
            dbfdisk::Remove(JoinPath(folder, name));
    }
}

// The plan goes with a temporary name of its making that a program stopped
// between its two steps left as the plan's second name. Its removal is on
// the disk before anything after it: a plan that came back after a power
// cut would have the next copy redo a switch finished, or undone and told
// so.
void RemovePlan(const std::string& folder)
{
    RemoveStaleTemporaries(folder, kPlanName);
    dbfdisk::RemoveFlushed(JoinPath(folder, kPlanName));
}

std::string CutShortText(const std::string& folder)
{
    return "An upgrade of the loan database in " + folder + " to version " + VersionText(AmortDatabaseVersion) +
           " was cut short (the program was stopped, or the computer went down, while it switched the tables)";
}

using TMoveFile = std::function<std::string(const std::string& from, const std::string& to)>;
using TMoves = std::vector<std::pair<std::string, std::string>>;

// Brings one table of the plan to its end: the version 1 table and its
// index under their backup names, the new table under the table's name.
// Each move is made only when its file is where the plan leaves it before
// that move: a copy that finishes what another began repeats nothing. The
// moves made go to done; empty when the table is in place, else why not.
std::string SwitchTable(const TTableMove& m, const std::string& folder, int dir, const TMoveFile& moveFile,
                        TMoves* done)
{
    auto move = [&](const std::string& from, const std::string& to) {
        const std::string why = moveFile(JoinPath(folder, from), JoinPath(folder, to));
        if (!why.empty())
            return "Could not move " + JoinPath(folder, from) + " to " + JoinPath(folder, to) + ": " + why + ".";
        if (done)
            done->emplace_back(from, to);
        return std::string();
    };
    // A move of the plan whose file bears both its old name and its new one
    // was made (a copy stopped between the two steps of a move where the
    // file system has no rename that refuses to replace, or the old name's
    // removal was refused): the old name goes, and nothing is moved again.
    auto dropOld = [&](const std::string& old, const std::string& now) {
        if (!SameFile(dir, old, now))
            return std::string();
        try {
            dbfdisk::RemoveAt(dir, old, folder);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError& e) {
            return JoinPath(folder, now) + " was put in place, but its old name " + old + " could not be let go (" +
                   ReasonOf(e) + ").";
        }
        return std::string();
    };
    // The new table first: once it bears the table's name, the version 1
    // table's old name is that of the new table.
    if (std::string why = dropOld(m.Build(), m.Table); !why.empty())
        return why;
    if (!m.Index.empty())
        if (std::string why = dropOld(m.Index, m.IndexBackup()); !why.empty())
            return why;
    if (std::string why = dropOld(m.Found, m.Backup()); !why.empty())
        return why;
    if (!Exists(dir, m.Build())) {
        // The new table bears the table's name already. A power cut on a
        // file system that keeps renames out of their order may have kept
        // that move and lost those before it: the version 1 table's to its
        // backup name (it then still bears its own name, where that is
        // spelled otherwise than the table's, or none, where the new table
        // took it) and its index's. What is left of them is moved now.
        if (!OfThisVersion(dir, folder, m.Table, m.Table))
            return "the table " + std::string(m.Table) + " is neither in place nor ready to be put in place (" +
                   m.Build() + " is missing).";
        if (!m.Index.empty() && Exists(dir, m.Index) && !Exists(dir, m.IndexBackup())) {
            if (std::string why = move(m.Index, m.IndexBackup()); !why.empty())
                return why;
            if (std::string why = dropOld(m.Index, m.IndexBackup()); !why.empty())
                return why;
        }
        if (!Exists(dir, m.Backup()) && m.Found != m.Table && Exists(dir, m.Found) &&
            !SameFile(dir, m.Found, m.Table) && !OfThisVersion(dir, folder, m.Found, m.Table)) {
            if (std::string why = move(m.Found, m.Backup()); !why.empty())
                return why;
            if (std::string why = dropOld(m.Found, m.Backup()); !why.empty())
                return why;
        }
        return {};
    }
    if (!m.Index.empty() && Exists(dir, m.Index) && !Exists(dir, m.IndexBackup())) {
        if (std::string why = move(m.Index, m.IndexBackup()); !why.empty())
            return why;
        if (std::string why = dropOld(m.Index, m.IndexBackup()); !why.empty())
            return why;
    }
    if (!Exists(dir, m.Backup())) {
        if (!Exists(dir, m.Found))
            return "the version 1 table " + m.Found + " is neither in its place nor under its backup name " +
                   m.Backup() + ".";
        if (std::string why = move(m.Found, m.Backup()); !why.empty())
            return why;
        if (std::string why = dropOld(m.Found, m.Backup()); !why.empty())
            return why;
    } else if (Exists(dir, m.Found)) {
        return "both " + m.Found + " and its backup name " + m.Backup() + " are taken.";
    }
    if (std::string why = move(m.Build(), m.Table); !why.empty())
        return why;
    return dropOld(m.Build(), m.Table);
}

// Where each version 1 table of the plan is, as the folder shows it now:
// under its backup name, still under its own, or under neither (a power cut
// lost its move aside after the new table took its name; its rows are in
// the new table, which was made whole from it before the switch began).
// Sentences; finished: the switch is whole.
std::string WhereVersion1Tables(const TUpgradePlan& plan, const std::string& folder, int dir, bool finished)
{
    std::vector<std::string> kept, own, taken, missing;
    for (const TTableMove& m : plan) {
        if (Exists(dir, m.Backup()))
            kept.push_back(m.Backup());
        else if (Exists(dir, m.Found) &&
                 (Exists(dir, m.Build()) || (m.Found != m.Table && !SameFile(dir, m.Found, m.Table))))
            own.push_back(m.Found);
        else if (!Exists(dir, m.Build()) && OfThisVersion(dir, folder, m.Table, m.Table))
            taken.push_back(m.Table);
        else
            missing.push_back(m.Found);
    }
    std::string out;
    auto say = [&](const std::string& sentence) { out += (out.empty() ? "" : " ") + sentence; };
    if (!kept.empty())
        say(std::string(finished ? "The tables of version 1 were kept as "
                        : kept.size() == 1 ? "The version 1 table moved aside is kept as "
                                           : "The version 1 tables moved aside are kept as ") +
            TdmAmort::JoinNames(kept) + ".");
    if (!own.empty())
        say(TdmAmort::JoinNames(own) + (own.size() == 1 ? " is a version 1 table still under its own name."
                                                         : " are version 1 tables still under their own names."));
    if (!taken.empty()) {
        const bool one = taken.size() == 1;
        say(std::string("The version 1 ") + (one ? "table of " : "tables of ") + TdmAmort::JoinNames(taken) +
            (one ? " is" : " are") + " not in the folder: a power cut lost " + (one ? "its" : "their") +
            " move aside after the new " + (one ? "table" : "tables") + " took " + (one ? "its name" : "their names") +
            ", and " + (one ? "its" : "their") + " rows are in the new " + (one ? "table." : "tables."));
    }
    if (!missing.empty())
        say(TdmAmort::JoinNames(missing) + (missing.size() == 1 ? " is" : " are") +
            " under neither " + (missing.size() == 1 ? "its" : "their") + " own name nor " +
            (missing.size() == 1 ? "its" : "their") + " backup name in the folder.");
    return out;
}

} // namespace

std::string TdmAmort::FinishUpgradeLocked()
{
    TFolderHandle dir(DataPath);
    if (dir.Fd() < 0)
        return {};
    const std::optional<std::string> text = ReadPlanFile(dir.Fd());
    if (!text)
        return {};
    const std::optional<TUpgradePlan> plan = DecodePlan(*text);
    if (!plan) {
        // A plan that is none of ours, or damaged: while the version 1
        // tables are all in place no switch began from it, and it goes
        // with whatever was built for it.
        if (ExamineFolder(DataPath).AllVersion1()) {
            RemoveBuildFiles(DataPath);
            RemovePlan(DataPath);
            return {};
        }
        const std::string backups = BackupsIn(DataPath);
        throw EDbfError(CutShortText(DataPath) + ", and it cannot be finished: the plan of the switch, " +
                        JoinPath(DataPath, kPlanName) + ", cannot be read. The tables were left as they are; " +
                        (backups.empty() ? std::string("no table in the folder bears a backup's name (a table's name "
                                                       "and a number).")
                                         : "the tables under a backup's name (a table's name and a number) are " +
                                               backups + "."));
    }
    for (const TTableMove& m : *plan)
        if (const std::string why = SwitchTable(m, DataPath, dir.Fd(), MoveFile, nullptr); !why.empty())
            throw EDbfError(CutShortText(DataPath) + ", and it cannot be finished: " + why +
                            " The tables were left as they are. " +
                            WhereVersion1Tables(*plan, DataPath, dir.Fd(), false));
    dbfdisk::FlushFolder(DataPath);
    RemovePlan(DataPath);
    for (const TTableMove& m : *plan)
        if (Exists(dir.Fd(), m.Backup()))
            BackupNames[size_t(m.Slot)] = JoinPath(DataPath, m.Backup());
    return CutShortText(DataPath) + "; it has been finished now, and every account, loan, schedule line and link is "
                                    "in the tables of version " +
           VersionText(AmortDatabaseVersion) + ". " + WhereVersion1Tables(*plan, DataPath, dir.Fd(), true);
}

bool TdmAmort::UpgradePending(const std::string& folder)
{
    TFolderHandle dir(folder);
    return dir.Fd() >= 0 && Exists(dir.Fd(), kPlanName);
}

std::string TdmAmort::FinishUpgrade()
{
    // A look first: a folder without a plan is neither locked nor written.
    if (!UpgradePending(DataPath))
        return {};
    if (const std::string why = TDbfFolder::For(DataPath)->ReadOnlyWhy(); !why.empty())
        throw EDbfError(CutShortText(DataPath) + "; only a user who may change the folder can finish it: " + why +
                        ".");
    TDbfWaitBudget wait;
    CloseTables();
    tblSource.Close();
    TDbfTransaction lock(DataPath);
    return FinishUpgradeLocked();
}

void TdmAmort::FinishUpgradeAndTell()
{
    if (const std::string told = FinishUpgrade(); !told.empty() && Inform)
        Inform(told);
}

bool TdmAmort::UpgradeVersion1(std::string& finished)
{
    TDbfWaitBudget wait;
    CloseTables();
    tblSource.Close();
    BackupError.clear();
    TDbfTransaction lock(DataPath);
    // Read again under the lock: another copy may have upgraded the tables
    // since the user was asked, or been cut short doing so.
    finished = FinishUpgradeLocked();
    const TFolderTables found = ExamineFolder(DataPath);
    if (!found.Problem.empty() || !found.AllVersion1())
        return false;
    const auto plan = PlanBackups(DataPath, BackupError);
    if (!plan)
        throw EDbfError("The database was not upgraded and nothing was changed. " + BackupError);
    RemoveStaleTemporaries(DataPath);
    try {
        RemoveBuildFiles(DataPath);
        // The tables of this version, whole, under names of their own.
        V1Loans loans;
        for (const V1Table& t : V1Tables()) {
            const TTableMove& m = *std::find_if(plan->begin(), plan->end(),
                                                [&](const TTableMove& p) { return p.Slot == t.slot; });
            TDbfFile::Create(JoinPath(DataPath, m.Build()), InCodePageOf(t.structure(), JoinPath(DataPath, m.Found)));
            CopyTable(t, JoinPath(DataPath, m.Found), JoinPath(DataPath, m.Build()), loans);
        }
        TFolderHandle dir(DataPath);
        for (const TTableMove& m : *plan) {
            // A table made where the file system has no rename that refuses
            // to replace may keep its temporary name beside its own (its
            // removal refused): that name goes, and the table switched in is
            // the folder's own file, with one name.
            RemoveStaleTemporaries(DataPath, m.Build());
            const int fd = ::openat(dir.Fd(), m.Build().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                throw EDbfError("cannot read " + JoinPath(DataPath, m.Build()) + ": " + std::strerror(errno));
            struct stat st {};
            const bool oneName = ::fstat(fd, &st) == 0 && st.st_nlink == 1;
            try {
                dbfdisk::Flush(fd, JoinPath(DataPath, m.Build()));
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
            if (!oneName)
                throw EDbfError(JoinPath(DataPath, m.Build()) + " has a second name in the folder that could not be "
                                                                "let go");
        }
        // The plan is the moment the switch begins: from here on the next
        // copy finishes it.
        const std::string planText = EncodePlan(*plan);
        const std::string why = MakeOwnFile(
            dir.Fd(), DataPath, kPlanName,
            [&](int fd, const std::string& name) {
                dbfdisk::WriteAt(fd, 0, {reinterpret_cast<const uint8_t*>(planText.data()), planText.size()}, name);
                dbfdisk::Flush(fd, name);
            },
            false, true);
        if (!why.empty() || ReadPlanFile(dir.Fd()) != planText)
            throw EDbfError("the plan of the switch, " + JoinPath(DataPath, kPlanName) + ", cannot be written" +
                            (why.empty() ? std::string() : ": " + why));
    } catch (const EDbfStopped&) {
        throw;
    } catch (const std::exception& e) {
        // Nothing of the version 1 tables was touched: what was built goes.
        try {
            RemoveBuildFiles(DataPath);
        } catch (const EDbfError&) {
        }
        throw EDbfError("The database was not upgraded and nothing was changed: " + std::string(e.what()));
    }
    TFolderHandle dir(DataPath);
    TMoves done;
    for (const TTableMove& m : *plan) {
        const std::string why = SwitchTable(m, DataPath, dir.Fd(), MoveFile, &done);
        if (why.empty())
            continue;
        BackupError = why;
        // Every move undone, the plan and the new tables gone: the folder is
        // as it was. Where a move cannot be undone, the plan stays, and the
        // next copy to open the folder finishes the switch.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            std::string back = MoveFile(JoinPath(DataPath, it->second), JoinPath(DataPath, it->first));
            // Moved back by a second name whose first one stayed: the file
            // is under both, which the next copy takes for the move made.
            if (back.empty() && Exists(dir.Fd(), it->second))
                back = "its name could not be let go";
            if (!back.empty())
                throw EDbfError(CutShortText(DataPath) + ": " + why + " " + it->second +
                                " could not be moved back: " + back +
                                ". The switch is finished when the database is next opened.");
        }
        try {
            RemovePlan(DataPath);
            RemoveBuildFiles(DataPath);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
        }
        throw EDbfError("The database was not upgraded and nothing was changed. " + why);
    }
    dbfdisk::FlushFolder(DataPath);
    for (const TTableMove& m : *plan)
        BackupNames[size_t(m.Slot)] = JoinPath(DataPath, m.Backup());
    try {
        RemovePlan(DataPath);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // Upgraded all the same: the next copy finds every table switched,
        // and the plan goes then.
    }
    return true;
}

// ------------------------------------------------------------------ what a folder holds

namespace {

// A table file's header, read as bytes inside the folder: never through a
// link, never blocked on a pipe; no lock, nothing written.
TDbfHeader ReadHeader(int dir, const std::string& folder, const std::string& name,
                      std::vector<uint8_t>* bytes = nullptr)
{
    const std::string path = JoinPath(folder, name);
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            throw EDbfError(path + " is not a dBASE table that can be read: it is a link to another file, which "
                                   "this program does not follow.");
        throw EDbfError(path + " cannot be read: " + std::strerror(errno) + ".");
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EDbfError(path + " cannot be read: " + std::strerror(errno) + ".");
    // A pipe or a device under a table's name would keep the reader waiting.
    if (!S_ISREG(st.st_mode))
        throw EDbfError(path + " is not a dBASE table that can be read: it is not a file.");
    std::vector<uint8_t> head(size_t(std::min<off_t>(st.st_size, 0x10000)));
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EDbfError(path + " cannot be read: " + std::strerror(errno) + ".");
        if (n == 0)
            break;
        got += size_t(n);
    }
    head.resize(got);
    // The size after the header, of the same file: another copy appending
    // writes its records before the header counts them, so the records a
    // header read first counts are there.
    if (::fstat(fd, &st) != 0)
        throw EDbfError(path + " cannot be read: " + std::strerror(errno) + ".");
    // The layout alone needs no records: a table that counts a row its file
    // lacks (its write lost to a power cut, the journal holding it) is whole
    // once the opening has finished the change.
    TDbfHeader h = DecodeDbfHeader(head, bytes ? uint64_t(st.st_size) : UINT64_MAX, path);
    if (bytes) {
        // The first rows (the version row) with the header.
        const size_t want = std::min<uint64_t>(uint64_t(st.st_size), h.HeaderSize + uint64_t(1000) * h.Structure.RecordSize());
        if (want > head.size()) {
            const size_t had = head.size();
            head.resize(want);
            const ssize_t n = ::pread(fd, head.data() + had, want - had, off_t(had));
            head.resize(had + size_t(std::max<ssize_t>(n, 0)));
        }
        *bytes = std::move(head);
    }
    return h;
}

bool OfThisVersion(int dir, const std::string& folder, const std::string& name, const char* table)
{
    try {
        return Exists(dir, name) && TdmAmort::MissingField(ReadHeader(dir, folder, name).Structure, table).empty();
    } catch (const EDbfError&) {
        return false;
    }
}

// DBVER of Sysinfo's first row, read as bytes; none when the table has no
// such field or row, or the value is blank or no number.
std::optional<double> VersionRead(int dir, const std::string& folder, const std::string& name)
{
    try {
        std::vector<uint8_t> bytes;
        const TDbfHeader h = ReadHeader(dir, folder, name, &bytes);
        const int field = h.Structure.FindField("DBVER");
        if (field < 0 || h.Structure.Field(size_t(field)).Type != TDbfFieldType::Numeric)
            return std::nullopt;
        TDbfRecord row(std::make_shared<const TDbfStructure>(h.Structure));
        const size_t size = h.Structure.RecordSize();
        for (uint32_t r = 0; r < h.RecordCount && r < 1000; ++r) {
            const size_t at = h.HeaderSize + size_t(r) * size;
            if (at + size > bytes.size())
                return std::nullopt;
            row.Assign({bytes.data() + at, size});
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

bool Newer(double version)
{
    return version > AmortDatabaseVersion + 0.01 + 1e-9;
}

bool CurrentVersion(double version)
{
    // 1.99 and 2.01 are current: their distance from 2 is 0.01 in decimal,
    // a hair above it in binary.
    return std::abs(version - AmortDatabaseVersion) <= 0.01 + 1e-9;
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

bool TdmAmort::TFolderTables::Current() const
{
    return AllThisVersion() && Version && CurrentVersion(*Version);
}

TdmAmort::TFolderTables TdmAmort::ExamineFolder(const std::string& folder)
{
    TFolderTables out;
    TFolderHandle dir(folder);
    // A switch another copy is making (or was making when it stopped) shows
    // tables of both versions: it is finished, not judged. Its plan is
    // looked for before the tables are read and after: a switch that went
    // on while they were read leaves its plan in one look or the other.
    out.UpgradeCutShort = dir.Fd() >= 0 && Exists(dir.Fd(), kPlanName);
    std::string problem;
    for (size_t i = 0; i < V1Tables().size(); ++i) {
        const V1Table& t = V1Tables()[i];
        const auto name = FindFileNoCase(folder, t.table);
        if (!name) {
            out.Tables[i] = TLayout::Missing;
            continue;
        }
        try {
            if (dir.Fd() < 0)
                throw EDbfError(folder + " cannot be read: " + std::strerror(errno) + ".");
            const TDbfHeader h = ReadHeader(dir.Fd(), folder, *name);
            out.Marked = out.Marked || h.Mark.Unfinished;
            const std::string missing = MissingField(h.Structure, t.table);
            if (missing.empty()) {
                out.Tables[i] = TLayout::ThisVersion;
            } else if (t.isV1(h.Structure) && Has(h.Structure, t.reads)) {
                out.Tables[i] = TLayout::Version1;
            } else {
                out.Tables[i] = TLayout::Neither;
                if (problem.empty())
                    problem = JoinPath(folder, *name) + " is not a table of a loan database: it has no " + missing + ".";
            }
        } catch (const EDbfError& e) {
            out.Tables[i] = TLayout::Neither;
            if (problem.empty())
                problem = e.what();
        }
    }
    // A newer program's database is named by its version, whatever its
    // tables look like to this one.
    if (out.Tables[2] != TLayout::Missing && dir.Fd() >= 0) {
        out.Version = VersionRead(dir.Fd(), folder, *FindFileNoCase(folder, SysinfoTable));
        if (out.Version && Newer(*out.Version))
            problem = NewerDatabaseText(folder, *out.Version);
    }
    out.UpgradeCutShort = out.UpgradeCutShort || (dir.Fd() >= 0 && Exists(dir.Fd(), kPlanName));
    out.Problem = problem;
    return out;
}

bool TdmAmort::IsVersion1(const std::string& folder)
{
    const TFolderTables found = ExamineFolder(folder);
    return found.Problem.empty() && !found.UpgradeCutShort && found.AllVersion1();
}

std::string Version1WaitsText(const std::string& folder, const std::string& notDone)
{
    return "The loan database in " + folder + " is of an earlier version. " + notDone +
           " Its upgrade is offered when it is first used: when a loan is saved to it or got from it in the "
           "amortization schedule.";
}

std::string TdmAmort::FolderProblem(const std::string& folder)
{
    const TFolderTables found = ExamineFolder(folder);
    // Tables a switch left half in place are put right when the folder is
    // opened.
    return found.UpgradeCutShort ? std::string() : found.Problem;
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
        why = "it holds tables of version 1 (" + TdmAmort::JoinNames(v1) + ") beside tables of version " +
              VersionText(AmortDatabaseVersion) + " (" + TdmAmort::JoinNames(current) + ")";
    else if (!missing.empty())
        why = "it has no " + TdmAmort::JoinNames(missing);
    else
        why = std::string(SysinfoTable) + " holds no version number where this program reads it (its 19th field, "
                                          "DBVER)";
    return "The loan database in " + folder + " can be neither used nor upgraded: " + why +
           ". It was left as it is.";
}

std::string UpgradedMeanwhileText(const std::string& folder)
{
    return "The loan database in " + folder + " has been upgraded to version " + VersionText(AmortDatabaseVersion) +
           " meanwhile, by another user of it. It was left as it is";
}

// What the tables are, once no other copy is in the middle of a switch: a
// switch cut short is finished first (its message goes to inform).
TdmAmort::TFolderTables Examine(TdmAmort& dm, const std::function<void(const std::string&)>& inform)
{
    TdmAmort::TFolderTables found = TdmAmort::ExamineFolder(dm.DataPath);
    if (found.UpgradeCutShort) {
        if (const std::string told = dm.FinishUpgrade(); !told.empty())
            inform(told);
        found = TdmAmort::ExamineFolder(dm.DataPath);
    }
    return found;
}

} // namespace

TVersionCheck CheckDatabaseVersion(TdmAmort& dm, const std::function<bool(const std::string&)>& askYes,
                                   const std::function<void(const std::string&)>& inform)
{
    // What the tables are is read before anything is opened or written: a
    // folder that is no loan database, a newer one or one of mixed versions
    // is refused as it was found.
    TdmAmort::TFolderTables found = Examine(dm, inform);
    if (!found.Problem.empty())
        throw EDbfError(found.Problem);
    if (found.AnyVersion1() && !found.AllVersion1())
        throw EDbfError(MixedDatabaseText(dm.DataPath, found));
    const double version = dm.DatabaseVersion();
    if (CurrentVersion(version))
        return TVersionCheck::Current;
    if (Newer(version)) {
        dm.CloseTables();
        throw EDbfError(NewerDatabaseText(dm.DataPath, version));
    }
    // Tables a repair made while the version was read count now.
    found = Examine(dm, inform);
    if (!found.Problem.empty())
        throw EDbfError(found.Problem);

    if (found.AllVersion1()) {
        // Every row is read through the copy before the question: what
        // could not be copied is said while the tables are where they were.
        if (const std::string problem = dm.Version1CopyProblem(); !problem.empty())
            throw EDbfError("The loan database in " + dm.DataPath +
                            " is of version 1, but it cannot be upgraded: " + problem + " It was left as it is.");
        dm.CloseTables();
        if (const std::string why = TDbfFolder::For(dm.DataPath)->ReadOnlyWhy(); !why.empty()) {
            inform("The loan database in " + dm.DataPath + " is of an earlier version, and this user cannot upgrade "
                   "it: " + why + ".");
            return TVersionCheck::NotUpgraded;
        }
        // Asked without the lock: every other copy would wait for the
        // answer. What the answer concerns is read again afterwards.
        if (!askYes(UpgradeQuestionText)) {
            if (Examine(dm, inform).Current()) {
                inform(UpgradedMeanwhileText(dm.DataPath) + "; it can be used as it is. Nothing was changed here.");
                return TVersionCheck::NotUpgraded;
            }
            inform(NotUpgradedText);
            return TVersionCheck::NotUpgraded;
        }
        std::string finished;
        if (dm.UpgradeVersion1(finished)) {
            inform(UpgradedText);
            return TVersionCheck::Upgraded;
        }
        // No longer of version 1 under the lock: upgraded by another copy
        // meanwhile (used as it is; the switch of one that was cut short is
        // finished and its backups named), or changed otherwise (judged
        // anew).
        if (Examine(dm, inform).Current()) {
            inform(finished.empty() ? UpgradedMeanwhileText(dm.DataPath) + "." : finished);
            return TVersionCheck::Current;
        }
        return CheckDatabaseVersion(dm, askYes, inform);
    }

    if (found.AllThisVersion() && version != -1) {
        // Tables of this version throughout, whose number alone is wrong or
        // missing (a write cut short, another tool): upgrading them would
        // move them aside and copy nothing, so the number is mended.
        auto marked = [&](const std::string& was) {
            return "The loan database in " + dm.DataPath + " was marked " +
                   (was.empty() ? std::string("with no version number") : "as version " + was) + " in " +
                   SysinfoTable + ", though all its tables are of version " + VersionText(AmortDatabaseVersion);
        };
        if (const std::string why = TDbfFolder::For(dm.DataPath)->ReadOnlyWhy(); !why.empty()) {
            dm.CloseTables();
            inform(marked(found.Version ? VersionText(*found.Version) : std::string()) +
                   ". It is used as it is, and the number stays: " + why + ".");
            return TVersionCheck::Current;
        }
        const std::string was = dm.MendDatabaseVersion();
        dm.CloseTables();
        inform(marked(was) + ". The number has been set to " + VersionText(AmortDatabaseVersion) +
               "; nothing else was changed.");
        return TVersionCheck::Current;
    }
    dm.CloseTables();
    throw EDbfError(MixedDatabaseText(dm.DataPath, found));
}

} // namespace kelro
