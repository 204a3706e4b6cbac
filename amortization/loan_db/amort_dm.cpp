// The loan database's data module: its errors, the five tables' structures
// and index tags, and the views it reads and writes them through. Opening and
// maintenance of the tables, their rows, the window's operations and the
// upgrade have files of their own beside this one.
#include "amortization/loan_db/amort_dm.h"

#include <chrono>
#include <ctime>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_folder.h"

namespace kelro {

// ------------------------------------------------------------------ errors

std::string AmortDBErrorText(int code)
{
    // Each code from 300 to 312 has its own text, and any other code (299 or 313, say) falls to
    // the default. Several texts end in a blank, and 311 breaks its line with "\n\r".
    switch (code) {
    case 300: return "Account No MUST be given ";
    case 301: return "Loan No MUST be given ";
    case 302: return "Invalid Due date ";
    case 303: return "Invalid Penalty date ";
    case 304: return "Programming error -- data module not initialized.";
    case 305: return "Programming error -- data records not initialized.";
    case 306: return "Accounts.dbf not created.";
    case 307: return "Loans.dbf not created.";
    case 308: return "SysInfo.dbf not created.";
    case 309: return "Trans.dbf not created.";
    case 310: return "XRef.dbf not created.";
    case 311: return "Missing source table for copy operation.\n\rUpdate operation failed.";
    case 312: return "Source table is not a v1 table. Update operation failed.";
    default: return "Unknown Error ";
    }
}

void RaiseAmortDBError(int code)
{
    // The exception carries the code as well as its text, so a catch site can test the code rather
    // than the wording. This function never returns normally.
    throw EAmortDB(code, AmortDBErrorText(code));
}

// ------------------------------------------------------------------ structures

TDbfStructure AccntsStructure()
{
    // The fields are laid out in file order. ACCOUNTNO is 20 wide, as in XREF.DBF and Sysinfo's
    // LASTACCTNO, so any account number fits all three tables.
    return TDbfStructure({CharField("ACCOUNTNO", 20), CharField("LASTNAME", 25), CharField("FIRSTNAME", 25),
                          CharField("MI", 1), CharField("ADDRESS1", 40), CharField("ADDRESS2", 40),
                          CharField("CITY", 40), CharField("STATE", 2), CharField("ZIP", 10), CharField("COUNTRY", 40),
                          CharField("PHONE1", 12), CharField("PHONE2", 12), CharField("PHONE2EXT", 4),
                          CharField("USERID", 6), DateField("RECORDDATE"), CharField("RECORDTIME", 8),
                          CharField("COMMENT", 254), CharField("BUSINESS", 40), CharField("SSNUMBER", 11)});
}

TDbfStructure LoansStructure()
{
    // Field names hold at most ten characters, as dBASE names do. For a numeric field, the width
    // counts the point: PV (11, 2) holds up to 99999999.99, and RATE (7, 5) holds up to 9.99999.
    return TDbfStructure(
        {CharField("LOANNO", 9),      CharField("COLLATERIA", 25), CharField("PROPADDRES", 40),
         CharField("BLOCKNO", 8),     CharField("LOTNO", 8),       CharField("PROPCITY", 40),
         CharField("PROPSTATE", 2),   CharField("PROPZIP", 10),    CharField("PROPCNTRY", 40),
         CharField("OTHERCOLLA", 50), NumField("PV", 11, 2),       NumField("NUMPMTS", 5),
         NumField("RATE", 7, 5),      NumField("PMT", 11, 2),      DateField("ORGDATE"),
         DateField("FIRSTPMTDT"),     NumField("PYR", 2),          NumField("CMPPYR", 2),
         NumField("POINTS", 7, 5),    NumField("AMORTMETHD", 1),   NumField("RATEBASIS", 1),
         NumField("PMTMETHD", 1),     NumField("ACCELMETHD", 1),   NumField("PNTSPDMETH", 1),
         NumField("TWMONMETH", 2),    NumField("ADJWKMETHD", 1),   NumField("ADJLSTMETH", 1),
         LogicalField("USRULE"),      NumField("LSTDAYMONT", 1),   NumField("LINTPMTMET", 1),
         NumField("LINTCLCMET", 1),   NumField("SINTPMTMET", 1),   NumField("SINTCLCMET", 1),
         NumField("TOTALPMTS", 11, 2), NumField("LODDPERIOD", 11, 2), NumField("ODDDAYS", 5),
         NumField("INTONLYPER", 5),   NumField("BALLOONPER", 7),   NumField("ONETIMEFEE", 11, 2),
         NumField("PNTSINMON", 11, 2), NumField("TDYS2FSTPM", 5),  NumField("UPER2FSTPM", 5),
         NumField("FPER2FSTPM", 11, 2), NumField("TOTALDAYS", 5),  NumField("IPYR", 5),
         LogicalField("FRCEPMTCLC"),  LogicalField("RECALCPM"),    LogicalField("OPTIPMTS"),
         CharField("USERID", 6),      DateField("RECORDDATE"),     CharField("RECORDTIME", 8),
         CharField("COMMENTS", 254)});
}

TDbfStructure TransStructure()
{
    // LOANNO is 9 wide here and in Loans.DBF and XREF.DBF, so the LOANNO tags of these tables
    // compare keys of the same width.
    return TDbfStructure(
        {CharField("LOANNO", 9),       DateField("TRANSDATE"),      NumField("TRANSNO", 5),
         NumField("NUMYEARS", 3),      NumField("PMTNO", 5),        CharField("PMTNOYR", 8),
         DateField("DUEDATE"),         LogicalField("CALCDUEDT"),   DateField("PENALTYDT"),
         LogicalField("CALCPENDT"),    NumField("PMT", 15, 2),      LogicalField("CALCPMT"),
         LogicalField("PMTTRANS"),     NumField("EXTRAPMT", 15, 2), NumField("ADVANCE", 15, 2),
         NumField("PRINCIPAL", 15, 2), LogicalField("CALCPRIN"),    NumField("INTEREST", 15, 2),
         NumField("ACCRUEDINT", 15, 2), LogicalField("INTTRANS"),   NumField("PRINBAL", 15, 2),
         NumField("DAYSLATE", 8),      NumField("DAYSSINCE", 8),    NumField("PERSINCE", 8),
         NumField("RATE", 12, 8),      LogicalField("RATECHNG"),    NumField("ACCRUALRT", 12, 8),
         NumField("ACCPERRT", 12, 8),  NumField("ACCDLYRT", 12, 8), LogicalField("ACCRTCHNG"),
         NumField("MINPMTDUE", 12, 8), NumField("ESCROW", 12, 8),   NumField("LATEPENAL", 12, 8),
         LogicalField("CALCLATEPN"),   NumField("OTHER", 12, 8),    NumField("ESCROWBAL", 12, 8),
         NumField("PENBAL", 12, 8),    LogicalField("ACTUAL"),      NumField("PMTFREQ", 2),
         NumField("CMPFREQ", 2),       NumField("TRANSTYPE", 2),    NumField("TRANSFLAG", 2),
         CharField("USERID", 2),       DateField("RECDATE"),        CharField("RECTIME", 8),
         CharField("CLIENTREF", 8),    CharField("COMMENT", 127)});
}

TDbfStructure XrefStructure()
{
    return TDbfStructure({CharField("LOANNO", 9), CharField("ACCOUNTNO", 20), CharField("PRIMARY", 1),
                          CharField("USERID", 6), DateField("RECORDDATE"), CharField("RECORDTIME", 8)});
}

TDbfStructure SysinfoStructure()
{
    // DBVER must stay the 19th field, because DatabaseVersion reads it by position. Its width of 5
    // with 2 decimals holds "2.00".
    return TDbfStructure({NumField("LASTLOANNO", 9), CharField("LASTACCTNO", 20), DateField("INSTALDATE"),
                          NumField("RUNCNT", 6), DateField("LASTRUNDAT"), DateField("BAKUPDATE"),
                          NumField("BAKUPCNTS", 6), NumField("SAVECNTS", 6), CharField("USERLAST", 25),
                          CharField("USERFIRST", 25), CharField("USERID", 9), CharField("COMPANY", 40),
                          CharField("ADDRESS1", 40), CharField("ADDRESS2", 40), CharField("CITY", 40),
                          CharField("STATE", 2), CharField("ZIP", 10), CharField("COUNTRY", 25),
                          NumField("DBVER", 5, 2)});
}

const std::vector<TDbfTagDef>& AccntsTags()
{
    // The static vector is built on the first call and shared by every caller after that. The
    // UPPER expressions make account lookups ignore case, so "smi001" and "SMI001" give the same
    // key.
    static const std::vector<TDbfTagDef> tags = {
        {"ACCOUNTNO", "UPPER(ACCOUNTNO)"}, {"LASTNAME", "UPPER(LASTNAME)"}, {"FIRSTNAME", "UPPER(FIRSTNAME)"},
        {"SSNUMBER", "UPPER(SSNUMBER)"},   {"CITY", "UPPER(CITY)"},         {"STATE", "UPPER(STATE)"}};
    return tags;
}
const std::vector<TDbfTagDef>& LoansTags()
{
    // This tag has no UPPER, so loan numbers match only as stored.
    static const std::vector<TDbfTagDef> tags = {{"LOANNO", "LOANNO"}};
    return tags;
}
const std::vector<TDbfTagDef>& XrefTags()
{
    // Counting this table's tags with the Accnts, Loans and Trans tags gives the ten that
    // CreateIndexes builds.
    static const std::vector<TDbfTagDef> tags = {{"ACCOUNTNO", "UPPER(ACCOUNTNO)"}, {"LOANNO", "LOANNO"}};
    return tags;
}
const std::vector<TDbfTagDef>& TransTags()
{
    static const std::vector<TDbfTagDef> tags = {{"LOANNO", "LOANNO"}};
    return tags;
}

std::string TdmAmort::TrimRight(std::string s)
{
    // Only blanks are removed; tabs stay. Character fields are padded with blanks, so "SMI   "
    // gives "SMI", and an all-blank field gives "".
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

namespace {

std::string LocalTimeOfDay()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r fills the caller's own std::tm, with no shared static buffer involved.
    localtime_r(&now, &local);
    char text[16];
    // The result is eight characters plus the terminator, so 16 bytes is enough; 9:05:03 gives
    // "09:05:03". This matches the width of RECORDTIME.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

// ------------------------------------------------------------------ the module

TdmAmort::TdmAmort(std::string dataPath)
    : DataPath(std::move(dataPath)), TimeOfDay(LocalTimeOfDay), MoveFile(DefaultMoveFile)
{
    DeclareOwnTables();
    tblAccnts.TableName = AccntsTable;
    tblAccnts.Tags = AccntsTags();
    tblAccnts.IndexTag = "ACCOUNTNO";
    // The handlers capture this. Copying the module is deleted, which also suppresses its move, so
    // the captured pointer stays valid for as long as the views exist.
    tblAccnts.OnNewRecord = [this](TDbfTable& t) { tblAccntsNewRecord(t); };
    tblAccnts.BeforePost = [this](TDbfTable& t) { tblAccntsBeforePost(t); };
    // The window asks before it deletes an account; another copy may have
    // linked a loan to it since.
    tblAccnts.BeforeDelete = [this](TDbfTable&, const TDbfRecord& row) {
        // If the links view is closed, or lacks the tag, no check is made and the delete goes
        // ahead.
        const TDbfTag* links = tblLoanAccnts.Active() ? tblLoanAccnts.File().FindTag("ACCOUNTNO") : nullptr;
        // The account number is turned into a key by the tag's own expression, so it matches a
        // link stored in another case. When KeyOf gives no key, nothing is checked.
        const std::optional<std::string> key =
            links ? links->Expression.KeyOf(TDbfValue::FromUtf8(row.GetString("ACCOUNTNO"))) : std::nullopt;
        if (key && links->Has(*key))
            throw EDbfError("A loan has been linked to this account meanwhile (by another user of the database); "
                            "the account was not deleted.");
    };

    // An account number the links table cannot hold (a folder whose tables
    // declare different code pages) would make an account no loan can ever
    // be linked to: it is refused as it is typed, naming that table.
    tblAccnts.BeforeSetText = [this](TDbfTable&, std::string_view field, std::string_view text) {
        // Only ACCOUNTNO, in any case, is checked; typing into other fields passes straight
        // through.
        if (!EqualsNoCase(field, "ACCOUNTNO"))
            return;
        // The exception names the links table's file and its code page, not the accounts table's,
        // because the letter fits the accounts table.
        if (const std::string letter = LinksCannotHold(std::string(text)); !letter.empty())
            throw EDbfTextOutsideCodePage(tblLoanAccnts.File().Name(), "ACCOUNTNO", letter,
                                          tblLoanAccnts.Structure().CodePage().Number());
    };

    tblAccntLoans.TableName = XrefTable;
    tblAccntLoans.Tags = XrefTags();
    tblAccntLoans.IndexTag = "ACCOUNTNO";
    // The links view follows the current account by ACCOUNTNO.
    tblAccntLoans.SetMaster(&tblAccnts, "ACCOUNTNO");

    tblLoans.TableName = LoansTable;
    tblLoans.Tags = LoansTags();
    tblLoans.IndexTag = "LOANNO";
    // The loan view follows the current link by LOANNO, completing the chain account → link →
    // loan. Moving the account therefore moves both views below it.
    tblLoans.SetMaster(&tblAccntLoans, "LOANNO");
    tblLoans.BeforePost = [this](TDbfTable& t) { tblLoansBeforePost(t); };

    // Sysinfo gets no tags and no index order; it is read as its single row.
    tblSysinfo.TableName = SysinfoTable;

    // Trans has no master. A loan's lines are found through its LOANNO tag.
    tblTrans.TableName = TransTable;
    tblTrans.Tags = TransTags();
    tblTrans.IndexTag = "LOANNO";

    // These are second views of the same files, in record order. Scrolling a list therefore never
    // moves the current account or loan, and none of the handlers above are attached to them.
    tblAccntsList.TableName = AccntsTable;
    tblAccntsList.Tags = AccntsTags();

    tblLoanList.TableName = LoansTable;
    tblLoanList.Tags = LoansTags();

    // Both XREF tags are declared here, so BeforeDelete can find the ACCOUNTNO tag while this view
    // itself is ordered by LOANNO.
    tblLoanAccnts.TableName = "Xref.dbf";
    tblLoanAccnts.Tags = XrefTags();
    tblLoanAccnts.IndexTag = "LOANNO";
}

TdmAmort::~TdmAmort()
{
    // tblSource is closed separately because it is not among the views that NamedTables lists.
    CloseTables();
    tblSource.Close();
}

std::vector<TDbfTable*> TdmAmort::NamedTables()
{
    // There are eight views here, and tblSource is left out.
    return {&tblAccnts, &tblAccntLoans, &tblLoans,      &tblSysinfo,
            &tblTrans,  &tblAccntsList, &tblLoanList, &tblLoanAccnts};
}

std::string TdmAmort::Now() const
{
    // When a caller has cleared TimeOfDay, the local clock is used instead of calling an empty
    // std::function, which would throw.
    return TimeOfDay ? TimeOfDay() : LocalTimeOfDay();
}

} // namespace kelro
