#pragma once
// The loan database of the amortization schedule: five dBASE tables in the
// database folder and the operations that move one account, one loan and
// the loan's schedule lines between them and the schedule's records.
//
//   "Accnts.dbf"  one row per account        tags ACCOUNTNO LASTNAME FIRSTNAME SSNUMBER CITY STATE
//   "Loans.DBF"   one row per loan           tag LOANNO
//   "Trans.dbf"   one row per schedule line  tag LOANNO (rows of a loan in the order written)
//   "XREF.DBF"    links of accounts to loans tags ACCOUNTNO LOANNO
//   "Sysinfo.dbf" one row: last loan number and the database version (2.00)
//
// The views (tbl...) are what the database window shows: the current
// account (tblAccnts), its links (tblAccntLoans, a detail of the account)
// and the loan of the current link (tblLoans, a detail of the link). Which
// account and loan are "current" is where those views stand.
//
// Plain C++: the window and the shell reach it through loan_db_hooks.h.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/amortization/amort_account_rec.h"
#include "engine/amortization/amort_flex_row.h"
#include "engine/amortization/amort_loan_rec.h"
#include "engine/core/coded_error.h"
#include "platform/dbf/dbf_table.h"

namespace kelro {

// Failures the database operations find themselves, each with its fixed text.
class EAmortDB : public ECodedError {
public:
    using ECodedError::ECodedError;
};

// 300 "Account No MUST be given ", 301 "Loan No MUST be given ",
// 302 "Invalid Due date ", 303 "Invalid Penalty date ",
// 304 "Programming error -- data module not initialized.",
// 305 "Programming error -- data records not initialized.",
// 306 "Accounts.dbf not created." .. 310 "XRef.dbf not created.",
// 311 "Missing source table for copy operation.\n\rUpdate operation failed.",
// 312 "Source table is not a v1 table. Update operation failed.",
// any other "Unknown Error ".
std::string AmortDBErrorText(int code);
[[noreturn]] void RaiseAmortDBError(int code);

// The database version this program writes.
inline constexpr double AmortDatabaseVersion = 2.00;

// Table names as the data module's components give them.
inline constexpr const char* AccntsTable = "Accnts.dbf";
inline constexpr const char* LoansTable = "Loans.DBF";
inline constexpr const char* TransTable = "Trans.dbf";
inline constexpr const char* XrefTable = "XREF.DBF";
inline constexpr const char* SysinfoTable = "Sysinfo.dbf";

// The version 2 structures, fields in file order.
TDbfStructure AccntsStructure();
TDbfStructure LoansStructure();
TDbfStructure TransStructure();
TDbfStructure XrefStructure();
TDbfStructure SysinfoStructure();

// Index tags of each table, in the order they are built.
const std::vector<TDbfTagDef>& AccntsTags();
const std::vector<TDbfTagDef>& LoansTags();
const std::vector<TDbfTagDef>& XrefTags();
const std::vector<TDbfTagDef>& TransTags();

// Mode of the database window: get a loan or save one.
enum : int { amGet = 0, amSave = 1 };

class TdmAmort {
public:
    // The data module of a database folder; opens nothing yet. An empty
    // folder is the current folder.
    explicit TdmAmort(std::string dataPath);
    ~TdmAmort();
    TdmAmort(const TdmAmort&) = delete;
    TdmAmort& operator=(const TdmAmort&) = delete;

    std::string DataPath;
    // The "Database" setting, read again at the start of PackTables and
    // CreateIndexes; when it gives a folder, DataPath becomes that folder.
    std::function<std::string()> DatabaseSetting;
    // Where the moved version 1 tables went: Accnts, Loans, Sysinfo, Trans,
    // XREF (empty until BackUpTables moved them).
    std::array<std::string, 5> BackupNames;
    // Progress of pack and re-index: the bar's position in percent,
    // ProgressBase + a sixth of the current step's own percentage.
    std::function<void(int percent)> ProgressWindow;
    int ProgressBase = 0;
    // The time stamps of rows: "today" comes from the engine's clock, the
    // time of day from here ("hh:mm:ss", the local time unless replaced).
    std::function<std::string()> TimeOfDay;
    // How a table is moved aside for the upgrade: renamed within the folder,
    // never over another file; returns why it failed, empty on success.
    std::function<std::string(const std::string& from, const std::string& to)> MoveFile;
    static std::string DefaultMoveFile(const std::string& from, const std::string& to);
    // "a, b and c": the names in the module's messages.
    static std::string JoinNames(const std::vector<std::string>& names);
    // Tells the user something they should know: which tables a repair made.
    std::function<void(const std::string& text)> Inform;

    // The caller's records (owned by the caller) and the mode.
    TAmortAccountRec* Account = nullptr;
    TAmortLoanRec* Loan = nullptr;
    TFlexAmortRows* Lines = nullptr;
    int Mode = amGet;
    // Run by SaveAccountAndLoan under its lock with the number of the loan
    // it writes (empty for a new one): the first before it writes anything
    // (raising refuses the save), the second once the save is whole
    // (amort_dm_stamp.h).
    std::function<void(const std::string& loanNo)> BeforeSaveWrites;
    std::function<void(const std::string& loanNo)> AfterSaveWrites;

    // The components.
    TDbfTable tblAccnts;      // Accnts.dbf, ACCOUNTNO order
    TDbfTable tblAccntLoans;  // XREF.DBF, ACCOUNTNO order, detail of tblAccnts
    TDbfTable tblLoans;       // Loans.DBF, LOANNO order, detail of tblAccntLoans
    TDbfTable tblSysinfo;     // Sysinfo.dbf
    TDbfTable tblTrans;       // Trans.dbf, LOANNO order
    TDbfTable tblAccntsList;  // Accnts.dbf again, record order (the account list)
    TDbfTable tblLoanList;    // Loans.DBF again, record order (the loan list)
    TDbfTable tblLoanAccnts;  // XREF.DBF again, LOANNO order
    TDbfTable tblSource;      // a backup table during the upgrade

    // ---- tables and maintenance (amort_dm_tables.cpp)
    //
    // Every change below (a save, a delete, a link, a new account or loan
    // number, a pack) is one change under the folder's exclusive lock
    // (dbf_folder.h), made on the tables as they are on the disk: another
    // copy of the program on the same folder never writes over it, and sees
    // it on its next move. Changes of several rows are written so that the
    // tables hold all of them or none (TDbfChange). Each operation waits for
    // another copy once at most (TDbfWaitBudget), however many tables it
    // opens or changes, before it raises.
    //
    // Opens the views. First the folder is put right: temporary files a
    // crash left go, missing tables are made (RepairTables). Schedule lines
    // and links of loans Loans.DBF does not hold are left and told of.
    void OpenTables();
    void CloseTables();
    // Removes deleted rows from Accnts, Loans, XREF and Trans for good, each
    // opened exclusively (bases 28, 42, 70, 84). Rows another program left
    // past a table's count, never counted, are removed only where the user
    // asked for the pack (PackRemovesUncounted), and Inform says how many of
    // which table; otherwise, as while they grow, that table is not packed
    // (raised).
    void PackTables();
    bool PackRemovesUncounted = false;
    // Builds the ten index tags again, each table opened exclusively and its
    // old index file deleted first.
    void CreateIndexes();
    // True when the folder holds any of the five tables.
    static bool HasAnyTable(const std::string& folder);
    // The first field the views and the windows read that a table of that
    // name lacks or holds as another type, described ("numeric field PV");
    // empty when it has them all.
    static std::string MissingField(const TDbfStructure& found, const std::string& tableName);
    // Empty version 2 tables and a Sysinfo row holding DBVER 2.00, for a
    // folder that holds none of the tables yet.
    void CreateEmptyDatabase();
    // Makes the tables missing from the folder, empty, keeps the others, and
    // gives a Sysinfo table without a row its row (a first run cut off after
    // making it); the row holds the current version and carries on from the
    // highest loan number in use. Tells Inform once what was made. Returns
    // how many tables were made.
    int RepairTables();

    // ---- operations of the database window (amort_dm_operations.cpp)
    // Any record missing raises 305; opens the tables.
    void Attach(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines);
    // Posts pending account edits, then gets (mode 0) or saves (mode 1).
    void Execute();
    // Appends an account row, pre-filled from the account record.
    void NewAccount();
    // Appends, numbers, fills and posts a loan from the loan record, links it
    // to the current account and makes it the current loan. Raises 300
    // when there is no current account.
    void NewLoan();
    // The next loan number ("1", "2", ...); never reused.
    std::string NextLoanNumber();
    // Links a loan to an account unless they are linked already.
    void LinkLoan(const std::string& accountNo, const std::string& loanNo);
    // The number of other accounts linked to the loan.
    int CountOtherLinks(const std::string& accountNo, const std::string& loanNo);
    // Removes the link of the account to the loan unless it is the loan's
    // only link (then false, and nothing changes).
    bool UnlinkLoan(const std::string& accountNo, const std::string& loanNo);
    // Deletes the current loan, every link of it and its schedule rows, all
    // at once.
    void DeleteLoan();
    // The current account, loan and schedule lines into the records; nothing
    // changes when no loan is current. Raises when the loan shown was
    // deleted meanwhile.
    void GetAccountAndLoan();
    // The current account and loan from the records, and the schedule lines
    // in place of the loan's rows. Raises 300 / 301 without an account /
    // loan number; every line is converted and checked (302, 303, a number
    // too wide) before any row is written. The new lines are written hidden
    // first; then one change writes the loan row, shows the new lines and
    // hides the old ones, so the tables hold the old loan whole or the new
    // one whole at every moment.
    void SaveAccountAndLoan();

    // ---- handlers of the components (amort_dm_operations.cpp)
    void tblAccntsNewRecord(TDbfTable& table);
    // Numbers a new account row whose number is empty: the upper-case first
    // three letters of the last and first names and one more than the highest
    // number already used after exactly that prefix ("SMIJOH001").
    void tblAccntsBeforePost(TDbfTable& table);
    void tblLoansBeforePost(TDbfTable& table);

    // ---- what a folder holds, version check and upgrade (amort_dm_upgrade.cpp)
    //
    // What the tables of a folder are, read from their headers (and the
    // version row) alone: no lock is taken and nothing is written, so a
    // folder can be looked at before anything is put into it.
    enum class TLayout { Missing, ThisVersion, Version1, Neither };
    struct TFolderTables {
        // Accnts, Loans, Sysinfo, Trans, XREF. ThisVersion: every field this
        // version reads; Version1: the version test the upgrade applies and
        // every field it copies from the table.
        std::array<TLayout, 5> Tables{};
        // Empty when every table the folder holds is a readable table of a
        // loan database this program can use or upgrade; otherwise why not,
        // naming the file (a database of a newer version by its version).
        std::string Problem;
        // DBVER of Sysinfo's first row, when it holds one.
        std::optional<double> Version;
        // The folder holds the plan of an upgrade's switch: another copy is
        // making it, or was cut short making it (FinishUpgrade).
        bool UpgradeCutShort = false;
        // A table's header shows a change in place not finished (its flag
        // set): one under way, or cut short, perhaps with its record gone.
        bool Marked = false;
        // Every table is a version 1 table (the links table is the same in
        // both versions).
        bool AllVersion1() const;
        bool AnyVersion1() const;
        bool AllThisVersion() const;
        // Tables of this version marked with this version.
        bool Current() const;
    };
    static TFolderTables ExamineFolder(const std::string& folder);
    // ExamineFolder(folder).Problem; none while an upgrade's switch is to be
    // finished (opening the folder finishes it).
    static std::string FolderProblem(const std::string& folder);
    // The folder holds the plan of an upgrade's switch (a look).
    static bool UpgradePending(const std::string& folder);
    // The folder holds a loan database of version 1 throughout, one its
    // first use offers to upgrade (a look).
    static bool IsVersion1(const std::string& folder);
    // The folder as a pack or a re-index finds it, in one look: raises where
    // its tables may not be worked on (FolderProblem), or wait for their
    // upgrade (IsVersion1: notDone says what was not done).
    TFolderTables ExamineForMaintenance(const std::string& notDone) const;

    // DBVER of the Sysinfo row; -1 when the 19th field is not DBVER, -2 when
    // the value is blank or there is no row.
    double DatabaseVersion();
    // Reads every row of the version 1 tables through the upgrade's copy
    // into records of this version, writing nothing: empty when all of them
    // can be copied, else what cannot (the table and the row).
    std::string Version1CopyProblem();
    // Sets DBVER to 2.00 in every Sysinfo row that holds another value or
    // none, in one change; the other fields and tables stay as they are.
    // Returns the value found in the first row ("" when blank).
    std::string MendDatabaseVersion();
    // Moves the five tables, with their index files, aside to numbered
    // backups (Accnts1.dbf, or Accnts2.dbf when that exists ...). All or
    // nothing: when one cannot be moved the ones moved go back, BackupError
    // says why, and the result is false.
    bool BackUpTables();
    std::string BackupError;
    // Creates the five empty version 2 tables (306..310 when one cannot be
    // created, also because a file of that name exists).
    void CreateTables();
    // Copies the backed-up version 1 tables into the new ones (311, 312).
    bool CopyV1Tables();

    // The upgrade of a version 1 database as one change under the folder's
    // lock, the version read again under it. The tables of this version are
    // built whole under names of their own from the version 1 tables, which
    // are only read; then, after a plan of the switch is on the disk, each
    // version 1 table (with its index) goes to its backup name (BackupNames)
    // and the new one takes the table's name. Cut short at any write, it
    // leaves the version 1 tables as they were, or the plan by which the
    // next copy finishes the switch. A move that fails is undone and the
    // new tables go: nothing changed (raised). False, with nothing done,
    // when the tables are no longer of version 1 under the lock (finished
    // says so when a switch cut short was finished then).
    bool UpgradeVersion1(std::string& finished);
    // Finishes the switch of an upgrade cut short by the plan it left, under
    // the folder's lock: what to tell the user, naming the backups; empty
    // when there was none. Raises when it cannot be finished, or this user
    // may not change the folder.
    std::string FinishUpgrade();

    // The same operations under the names the amortization window uses.
    void Prepare(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines)
    {
        Attach(account, loan, mode, lines);
    }
    void Finish() { Execute(); }
    void GetLoan() { GetAccountAndLoan(); }
    void SaveLoan() { SaveAccountAndLoan(); }
    bool RenameOldTables() { return BackUpTables(); }
    bool CopyOldTables() { return CopyV1Tables(); }

private:
    // What the module's files share: the tables' texts and the views' tags.
    // A text without its trailing blanks: how the tables compare texts.
    static std::string TrimRight(std::string s);
    // The view's tag of that name (built when the view opened).
    static TDbfTag& TagOf(TDbfTable& t, const char* name);
    // The rows (from 0) of the view's file whose key in the tag is that of text.
    static std::vector<uint32_t> RowsWithKey(TDbfTable& t, const char* tag, const std::string& text);
    static bool AnyRowWithKey(TDbfTable& t, const char* tag, const std::string& text);
    // A field of the view's current row without trailing blanks; empty when
    // the view is closed or past its last row.
    static std::string CurrentText(TDbfTable& t, const char* field);

    // The highest number after exactly prefix (in upper case, UTF-8) that a
    // row of Accnts.dbf or a link of XREF.DBF holds, by the keys the
    // database window finds an account's links by (its number in upper
    // case): a link whose account row is gone (put back from an older
    // backup, removed by another program) keeps its number from being given
    // again, and its loans from being listed under a new account.
    uint64_t HighestNumberAfter(const std::string& prefix);
    // The first letter of an account number the links table's code page
    // cannot hold (it may differ from the accounts table's); empty when it
    // holds them all, or the tables are not open.
    std::string LinksCannotHold(const std::string& accountNo) const;
    // "XREF.DBF, where accounts are linked to their loans, keeps its text in
    // code page 1252 (...), which has no "Ω"".
    std::string LinksLackText(const std::string& letter) const;
    bool SysinfoLacksItsRow();

    // ---- what an opening finds the tables hold (amort_dm_findings.cpp)
    //
    // What an opening tells, in one place: the rest of a Delete Loan cut
    // short finished (FinishDeletesCutShort), then lines and links without
    // their loan (TellOrphans), links without their account
    // (TellLinksWithoutAccount), then changes cut short (TellCutShort).
    void TellWhatTheTablesHold();
    // A row of Loans.DBF, Trans.dbf or XREF.DBF holds the loan number: New
    // Loan never gives it.
    bool LoanNumberInUse(const std::string& number);
    // Schedule lines and links of a loan Loans.DBF holds no row of.
    struct TLoanWithoutRow {
        std::string LoanNo;  // as the user reads it
        size_t Lines = 0, Links = 0;
    };
    std::vector<TLoanWithoutRow> LoansWithoutRow();
    // Lines and links of a loan this program's own Delete Loan was deleting
    // when it was cut short and its record lost (a mark of that change names
    // the loan), no row of it shown: marked deleted, as that delete would
    // have, in one change. Told by TellCutShort as that delete, never as
    // another program's removal.
    void FinishDeletesCutShort();
    // Tells Inform (once a run) of schedule lines and links whose loan
    // Loans.DBF does not hold, which loans and how many; where it holds no
    // loan at all, that it looks damaged. Changes nothing.
    void TellOrphans();
    // Links of an account Accnts.dbf holds no row of.
    struct TAccountWithoutRow {
        std::string AccountNo;  // as the user reads it
        size_t Links = 0;
    };
    std::vector<TAccountWithoutRow> AccountsWithoutRow();
    // Tells Inform (once a run) of links whose account Accnts.dbf does not
    // hold, which accounts and how many; where it holds no account at all,
    // that it looks damaged. Changes nothing: New Account never gives their
    // numbers (HighestNumberAfter), so putting the accounts' rows back
    // brings their loans back under them.
    void TellLinksWithoutAccount();
    // Tells the user of a change cut short whose redo record is gone, by the
    // loan (or account) it was writing, and lets go of its marks; without
    // Inform they are kept for a copy that can tell them. Run on opening and
    // after each change of the window's: a change of a table that showed
    // one carried its mark on.
    void TellCutShort();
    // What to tell of those changes (empty: nothing, the change is whole).
    std::string CutShortWhat(const std::vector<TDbfCutShort>& cut);
    // Its steps: what the marks name (a mark of another program names
    // nothing), the new loan a change of Sysinfo's number was making and its
    // account, and the sentences.
    struct TCutShortNames {
        std::vector<std::string> Loans, Accounts;
        std::map<std::string, std::string> LinkedTo;  // a loan's link the change was writing: its account
        bool Numbering = false;                       // Sysinfo's last loan number was being written
        uint16_t NumberCheck = 0;                     // the check its mark keeps of the number written (0: none)
        std::vector<std::string> Moved;               // tables whose marked row another program moved since
        std::string MarkedLoan;                       // the first loan a mark of Loans or XREF names
        std::string NewLoan;
        std::optional<uint64_t> LastGiven;            // Sysinfo's last loan number
    };
    TCutShortNames NamesOfMarks(const std::vector<TDbfCutShort>& cut);
    void FindNewLoan(TCutShortNames& names);
    std::vector<std::string> SayCutShort(const TCutShortNames& names);
    std::string TakeLoanNumber(TDbfChange& change);
    void Report(int stepPercent);
    void TakeDatabaseSetting();
    // The five tables are the only ones of the folder a redo record may
    // name: one naming any other file is not ours, and is never applied.
    void DeclareOwnTables();
    std::string Now() const;
    std::vector<TDbfTable*> NamedTables();
    struct V1Table;
    struct V1Loans;
    static const std::vector<V1Table>& V1Tables();
    // Copies the version 1 table at source into the table at target; the
    // loans copied leave their terms for the schedule lines copied after.
    void CopyTable(const V1Table& t, const std::string& source, const std::string& target, V1Loans& loans);
    std::string FinishUpgradeLocked();
    void FinishUpgradeAndTell();
};

// What the database window asks before it attaches: is the database
// current, and if not, may it be upgraded?
inline constexpr const char* UpgradeQuestionText =
    "An earlier version of the database has been detected.\n\r\n\r"
    "Kelvaro! can upgrade your version of the database.\n\r\n\r"
    "Select 'Yes' to upgrade. A backup copy will be made.\n\r\n\r"
    "Select 'No' to abort this operation. You can upgrade later.";
inline constexpr const char* NotUpgradedText =
    "Database not upgraded.\n\r\n\rOperation canceled.\n\r\n\rThe database will need to be upgraded\n\r\n\r"
    "before it can be used with this program";
inline constexpr const char* UpgradedText =
    "The database has been successfully upgraded...\n\r\n\rPlease exit Kelvaro!\n\r\n\r"
    "and restart before loading or saving a loan.";

// Said of a database of version 1 where it is met before its upgrade is
// offered (a start, a pack): that it is of an earlier version, what was not
// done with it (notDone, a sentence), and that its upgrade is offered when
// it is first used.
std::string Version1WaitsText(const std::string& folder, const std::string& notDone);

enum class TVersionCheck { Current, NotUpgraded, Upgraded };

// The version check and upgrade the database window runs before attaching:
// Current when DBVER is 2 (within 0.01). A version 1 database (every table
// passes the version test of the copy, and every row can be copied) is
// offered the upgrade: askYes(UpgradeQuestionText) decides; No shows
// NotUpgradedText, Yes backs up, creates, copies and re-indexes and shows
// UpgradedText. In those two cases the window does not open. A database
// whose tables are all of this version but whose DBVER is blank or below
// 1.99 (a damaged write) has its DBVER set to 2.00, is told of it, and is
// Current. Anything else is refused before anything is moved or written: a
// newer database (DBVER above 2.01) with a message naming its version,
// tables of mixed or unknown versions with one naming them. Failures raise
// (the backups that could not all be made raise before anything was moved).
TVersionCheck CheckDatabaseVersion(TdmAmort& dm, const std::function<bool(const std::string&)>& askYes,
                                   const std::function<void(const std::string&)>& inform);

} // namespace kelro
