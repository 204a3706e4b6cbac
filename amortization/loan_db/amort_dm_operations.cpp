// The loan database window's operations: accounts and loans made, numbered,
// linked and deleted, and the current account, loan and schedule lines got
// from or saved to the tables.
#include "amortization/loan_db/amort_dm.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "amortization/loan_db/amort_dm_rows.h"
#include "engine/dates/clock.h"
#include "platform/dbf/dbf_error.h"

namespace kelro {

std::string TdmAmort::CurrentText(TDbfTable& t, const char* field)
{
    if (!t.Active() || t.Eof())
        return {};
    return t.GetString(field);
}

// ------------------------------------------------------------------ window operations

void TdmAmort::Attach(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines)
{
    TDbfWaitBudget wait;
    if (!account || !loan || !lines)
        RaiseAmortDBError(305);
    OpenTables();
    Account = account;
    Loan = loan;
    Lines = lines;
    Mode = mode;
}

void TdmAmort::Execute()
{
    TDbfWaitBudget wait;
    if (tblAccnts.State() == TDbfState::Edit || tblAccnts.State() == TDbfState::Insert)
        tblAccnts.Post();
    if (Mode == amGet)
        GetAccountAndLoan();
    else if (Mode == amSave)
        SaveAccountAndLoan();
}

void TdmAmort::NewAccount()
{
    tblAccnts.Append();
}

void TdmAmort::tblAccntsNewRecord(TDbfTable& t)
{
    if (!Account)
        return;
    const TAmortAccountRec& a = *Account;
    if (a.FirstName.empty() && a.LastName.empty() && a.Business.empty())
        return;
    // The account number is the new account's own.
    t.SetString("FIRSTNAME", a.FirstName);
    t.SetString("MI", a.MiddleInitial);
    t.SetString("LASTNAME", a.LastName);
    t.SetString("BUSINESS", a.Business);
    t.SetString("ADDRESS1", a.Address1);
    t.SetString("ADDRESS2", a.Address2);
    t.SetString("CITY", a.City);
    t.SetString("ZIP", a.Zip);
    t.SetString("COUNTRY", a.Country);
    t.SetString("PHONE1", a.Phone1);
    t.SetString("PHONE2", a.Phone2);
    t.SetString("PHONE2EXT", a.Extension);
    t.SetString("STATE", a.State);
}

namespace {

// The highest number after exactly prefix among a tag's keys (numbers in
// upper case, in their table's code page). Found without reading every
// key of the prefix: numbers of one length sort as their values, and a
// longer one without a leading zero is the larger. So from the longest
// length down, the last key of that length is the highest. Numbers with a
// leading zero (the 001 to 099 made first, and typed ones) are read one by
// one; there are few.
// The number after exactly prefix in key (a key of a tag on account
// numbers); none where key is no such number.
std::optional<uint64_t> NumberAfter(const std::string& key, const std::string& prefix)
{
    if (key.size() <= prefix.size() || key.size() - prefix.size() > 18 || key.compare(0, prefix.size(), prefix) != 0 ||
        key.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return std::nullopt;
    return std::stoull(key.substr(prefix.size()));
}

uint64_t HighestKeyNumberAfter(const TDbfTag& tag, const std::string& prefix)
{
    auto numberOf = [&](const std::string& key) { return NumberAfter(key, prefix); };
    // Most prefixes of a new name are in no key (no link of it): one
    // look says so.
    const std::string zeroLed = prefix + "0";
    const auto digitLed = tag.Items.lower_bound({zeroLed, 0});
    if (digitLed == tag.Items.end() || digitLed->Key.compare(0, prefix.size(), prefix) != 0 ||
        static_cast<unsigned char>(digitLed->Key[prefix.size()]) > '9')
        return 0;
    uint64_t highest = 0;
    for (auto it = digitLed;
         it != tag.Items.end() && it->Key.compare(0, zeroLed.size(), zeroLed) == 0; ++it)
        highest = std::max(highest, numberOf(it->Key).value_or(0));
    for (size_t digits = 18; digits >= 1; --digits) {
        const std::string lowest = prefix + "1" + std::string(digits - 1, '0');
        const std::string top = prefix + std::string(digits, '9');
        for (auto it = tag.Items.upper_bound({top, 0xFFFFFFFFu}); it != tag.Items.begin();) {
            --it;
            if (it->Key < lowest)
                break;
            if (it->Key.size() != prefix.size() + digits)
                continue;  // shorter numbers and other texts sort among these
            if (const auto n = numberOf(it->Key))
                return std::max(highest, *n);
        }
    }
    return highest;
}

} // namespace

uint64_t TdmAmort::HighestNumberAfter(const std::string& prefix)
{
    // Each table's key of the prefix is in its own code page; a code page
    // that cannot hold the prefix holds no number after it. A row flagged
    // deleted holds its number still: another dBASE program may take the
    // flag off again (RECALL), and two accounts would then share one. The
    // tags hold live rows only; the few rows flagged deleted are read one by
    // one.
    uint64_t highest = 0;
    for (TDbfTable* view : {&tblAccnts, &tblAccntLoans}) {
        if (!view->Active())
            continue;
        const TDbfTag& tag = TagOf(*view, "ACCOUNTNO");
        const std::optional<std::string> key = tag.Expression.KeyOf(TDbfValue::FromUtf8(prefix));
        if (!key)
            continue;
        highest = std::max(highest, HighestKeyNumberAfter(tag, *key));
        const TDbfFile& file = view->File();
        for (const uint32_t r : file.DeletedRecords())
            highest = std::max(highest, NumberAfter(tag.Expression.Key(file.Record(r)), *key).value_or(0));
    }
    return highest;
}

std::string TdmAmort::LinksCannotHold(const std::string& accountNo) const
{
    if (!tblLoanAccnts.Active())
        return {};
    return tblLoanAccnts.Structure().CodePage().FirstOutside(accountNo);
}

std::string TdmAmort::LinksLackText(const std::string& letter) const
{
    return tblLoanAccnts.File().Name() + ", where accounts are linked to their loans, keeps its text in " +
           tblLoanAccnts.Structure().CodePage().Name() + ", which has no \"" + letter + "\"";
}

void TdmAmort::tblAccntsBeforePost(TDbfTable& t)
{
    if (t.State() != TDbfState::Insert || !t.GetString("ACCOUNTNO").empty())
        return;
    // In upper case as the table's code page writes it, so the number is
    // one the table can hold and its ACCOUNTNO tag finds as it is.
    const TDbfCodePage& page = t.Structure().CodePage();
    const std::string prefix =
        page.UpperUtf8(CutUtf8(t.GetString("LASTNAME"), 3) + CutUtf8(t.GetString("FIRSTNAME"), 3));
    if (prefix.empty())
        RaiseAmortDBError(300);
    std::string stored;
    page.Encode(prefix, stored);  // the names' letters, which the table holds
    // The highest number already given after exactly this prefix, plus one:
    // counting the accounts would repeat a number once one was deleted or
    // typed by hand, and the accounts alone one whose row is gone while its
    // links remain.
    const uint64_t highest = HighestNumberAfter(prefix);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%03llu", static_cast<unsigned long long>(highest + 1));
    const std::string accountNo = prefix + suffix;
    if (stored.size() + std::strlen(suffix) > 20)
        throw EDbfError("No account number is left after " + prefix + ": type one instead.");
    if (const std::string letter = LinksCannotHold(accountNo); !letter.empty())
        throw EDbfError("The account number " + accountNo + " cannot be given: " + LinksLackText(letter) +
                        ". Choose User Input and type a number of letters it holds.");
    t.SetString("ACCOUNTNO", accountNo);
    t.SetDate("RECORDDATE", Today());
    t.SetString("RECORDTIME", Now());
}

void TdmAmort::tblLoansBeforePost(TDbfTable& t)
{
    if (t.GetString("LOANNO").empty())
        RaiseAmortDBError(301);
}

std::string TdmAmort::TakeLoanNumber(TDbfChange& change)
{
    // Read under the lock: the last number given, by any copy.
    tblSysinfo.DatabaseFolder = DataPath;
    tblSysinfo.Open();
    TDbfFile& sys = tblSysinfo.File();
    sys.CheckWritable();
    uint32_t at = 0;
    while (at < sys.RecordCount() && sys.Deleted(at))
        ++at;
    TDbfRecord row(sys.Structure());
    if (at == sys.RecordCount()) {
        // No row yet: one is added by the change.
        row.SetInteger("LASTLOANNO", 0);
        at = change.Append(sys, std::span<const TDbfRecord>(&row, 1));
    } else {
        row.Assign(sys.Record(at));
    }
    uint64_t next = uint64_t(std::max<int64_t>(row.GetInteger("LASTLOANNO"), 0)) + 1;
    // A number a row holds (a Sysinfo table made again or put back from a
    // backup, or written by another program) is passed over: two loans
    // never share one, and a new loan never takes the lines and links kept
    // for a loan whose row is gone.
    while (LoanNumberInUse(std::to_string(next)))
        ++next;
    row.SetInteger("LASTLOANNO", int64_t(next));
    change.Put(sys, at, row.Bytes());
    return std::to_string(next);
}

std::string TdmAmort::NextLoanNumber()
{
    TDbfWaitBudget wait;
    std::string number;
    {
        TDbfTransaction lock(DataPath);
        TDbfChange change;
        number = TakeLoanNumber(change);
        change.Commit();
    }
    TellCutShort();
    return number;
}

void TdmAmort::NewLoan()
{
    TDbfWaitBudget wait;
    if (!Loan)
        RaiseAmortDBError(305);
    // A loan belongs to an account: without one it would be linked to
    // nobody and could not be found again.
    const std::string accountNo = CurrentText(tblAccnts, "ACCOUNTNO");
    if (accountNo.empty())
        RaiseAmortDBError(300);
    // Everything is converted before the number is taken.
    TDbfRecord row = tblLoans.NewRecord();
    WriteLoanFigures(row, *Loan);
    try {
        WriteLoanTexts(row, *Loan);
    } catch (const EDbfTextOutsideCodePage& e) {
        throw e.WithTable(tblLoans.File().Name());
    }
    if (const std::string letter = LinksCannotHold(accountNo); !letter.empty())
        throw EDbfError("No loan can be linked to account " + accountNo + ": " + LinksLackText(letter) +
                        ". No loan was made.");
    TDbfRecord link = tblLoanAccnts.NewRecord();
    link.SetString("ACCOUNTNO", accountNo);
    link.SetDate("RECORDDATE", Today());
    link.SetString("RECORDTIME", Now());
    // Edits of the loan shown go with it before another becomes current.
    if (tblLoans.State() != TDbfState::Browse)
        tblLoans.Post();

    std::string loanNo;
    {
        TDbfTransaction lock(DataPath);
        if (!AnyRowWithKey(tblAccnts, "ACCOUNTNO", accountNo))
            throw EDbfError("The account " + accountNo +
                            " was deleted meanwhile (by another user of the database); no loan was made.");
        // The loan is made to be saved: every table its save writes, and
        // room for its schedule, are checked before it is made. A loan that
        // could not be saved would stay without its schedule.
        for (TDbfTable* t : {&tblLoans, &tblLoanAccnts, &tblTrans})
            t->File().CheckWritable();
        tblTrans.File().CheckRoomFor(Lines ? Lines->size() + 2 : 2);
        // The number, the loan and its link are one change: the loan is
        // never there without its link, nor the number given without the loan.
        TDbfChange change;
        loanNo = TakeLoanNumber(change);
        row.SetString("LOANNO", loanNo);
        link.SetString("LOANNO", loanNo);
        change.Append(tblLoans.File(), std::span<const TDbfRecord>(&row, 1));
        change.Append(tblLoanAccnts.File(), std::span<const TDbfRecord>(&link, 1));
        change.Commit();
    }
    TellCutShort();
    ReadLoanTexts(row, *Loan);
    tblAccntLoans.Refresh();
    // The new loan becomes the current one, so a save that follows writes it.
    tblAccntLoans.Locate(tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}));
}

void TdmAmort::LinkLoan(const std::string& accountNo, const std::string& loanNo)
{
    TDbfWaitBudget wait;
    if (const std::string letter = LinksCannotHold(accountNo); !letter.empty())
        throw EDbfError("Loan " + loanNo + " cannot be linked to account " + accountNo + ": " + LinksLackText(letter) +
                        ".");
    {
        // The pair is looked for in the links as they are on the disk.
        TDbfTransaction lock(DataPath);
        bool linked = false;
        const TDbfFile& links = tblLoanAccnts.File();
        TDbfRecord row(links.Structure());
        for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", loanNo)) {
            row.Assign(links.Record(r));
            linked = linked || row.GetString("ACCOUNTNO") == accountNo;
        }
        if (!linked) {
            TDbfRecord link = tblLoanAccnts.NewRecord();
            link.SetString("ACCOUNTNO", accountNo);
            link.SetString("LOANNO", loanNo);
            link.SetDate("RECORDDATE", Today());
            link.SetString("RECORDTIME", Now());
            tblLoanAccnts.File().Append(std::span<const TDbfRecord>(&link, 1));
        }
    }
    TellCutShort();
    tblAccntLoans.Refresh();
}

bool TdmAmort::UnlinkLoan(const std::string& accountNo, const std::string& loanNo)
{
    TDbfWaitBudget wait;
    {
        // Counted again under the lock: two copies each removing one of a
        // loan's two links would otherwise leave it linked to nobody.
        TDbfTransaction lock(DataPath);
        if (CountOtherLinks(accountNo, loanNo) == 0)
            return false;
        const TDbfFile& links = tblLoanAccnts.File();
        TDbfRecord row(links.Structure());
        TDbfChange change;
        for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", TrimRight(loanNo))) {
            row.Assign(links.Record(r));
            if (row.GetString("ACCOUNTNO") == TrimRight(accountNo))
                change.SetDeleted(tblLoanAccnts.File(), r, true);
        }
        change.Commit();
    }
    TellCutShort();
    tblAccntLoans.Refresh();
    return true;
}

int TdmAmort::CountOtherLinks(const std::string& accountNo, const std::string& loanNo)
{
    const std::string loan = TrimRight(loanNo);
    const std::string account = TrimRight(accountNo);
    int count = 0;
    for (tblLoanAccnts.FindKey(TDbfValue::FromUtf8(loan)); !tblLoanAccnts.Eof(); tblLoanAccnts.Next()) {
        const TDbfRecord row = tblLoanAccnts.Current();
        if (row.GetString("LOANNO") != loan)
            break;
        if (row.GetString("ACCOUNTNO") != account)
            ++count;
    }
    return count;
}

void TdmAmort::DeleteLoan()
{
    TDbfWaitBudget wait;
    // The loan shown, also when another copy has changed the tables since.
    const uint32_t shown = tblLoans.ShownRecNo();
    if (shown == 0)
        return;
    TDbfFile& loans = tblLoans.File();
    const std::string loanNo = TDbfRecord(loans.Structure(), loans.Record(shown - 1)).GetString("LOANNO");
    {
        // The loan, its links and its schedule rows go in one change: the
        // tables never hold a loan with part of its schedule.
        TDbfTransaction lock(DataPath);
        TDbfChange change;
        if (!loans.Deleted(shown - 1))
            change.SetDeleted(loans, shown - 1, true);
        // Rows of a number that another loan row still holds (a number
        // given twice by an older version) stay with that loan.
        std::vector<uint32_t> others = RowsWithKey(tblLoans, "LOANNO", loanNo);
        std::erase(others, shown - 1);
        if (others.empty()) {
            for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", loanNo))
                change.SetDeleted(tblLoanAccnts.File(), r, true);
            for (uint32_t r : RowsWithKey(tblTrans, "LOANNO", loanNo))
                change.SetDeleted(tblTrans.File(), r, true);
        }
        change.Commit();
    }
    TellCutShort();
    tblLoans.Refresh();
    tblAccntLoans.First();
}

void TdmAmort::GetAccountAndLoan()
{
    TDbfWaitBudget wait;
    if (!Account || !Loan || !Lines)
        RaiseAmortDBError(305);
    // The loan shown, also when another copy has changed the tables since.
    const uint32_t shownLoan = tblLoans.ShownRecNo();
    const uint32_t shownAccount = tblAccnts.ShownRecNo();
    if (shownLoan == 0)
        return;
    // One state of the tables, no change half made, and every value read
    // and checked before any record changes.
    TDbfReadLock read(tblLoans.File().Folder());
    for (TDbfTable* t : {&tblAccnts, &tblLoans, &tblTrans})
        t->File().Refresh();
    const TDbfFile& loans = tblLoans.File();
    if (loans.Deleted(shownLoan - 1))
        throw EDbfError("This loan was deleted meanwhile (by another user of the database).");
    TAmortAccountRec account;
    if (shownAccount != 0)
        ReadAccount(TDbfRecord(tblAccnts.File().Structure(), tblAccnts.File().Record(shownAccount - 1)), account);
    TAmortLoanRec loan = *Loan;
    const TDbfRecord loanRow(loans.Structure(), loans.Record(shownLoan - 1));
    ReadLoan(loanRow, loan);
    const std::string loanNo = loanRow.GetString("LOANNO");
    TFlexAmortRows lines;
    const TDbfFile& trans = tblTrans.File();
    const TransColumns columns(*trans.Structure());
    TDbfRecord row(trans.Structure());
    // The LOANNO tag keeps a loan's rows in the order they were written.
    const std::vector<uint32_t> rows = RowsWithKey(tblTrans, "LOANNO", loanNo);
    lines.reserve(rows.size());
    // Rows an upgrade from version 1 wrote may leave columns blank: the
    // line takes what its own values and the loan imply, never a line of
    // nothing (no payment, no rate to accrue).
    const TLineLoanTerms terms{loan.PaymentFrequency, loan.CompoundingCode, loan.FirstPaymentDate};
    // Comments longer than a line keeps stay with the loan whole, for its
    // saves (none of the loan held before).
    loan.WholeComments.clear();
    std::string whole;
    for (uint32_t r : rows) {
        row.Assign(trans.Record(r));
        try {
            if (HasBlankLineColumns(row, columns))
                FillBlankLineColumns(row, columns, &terms);
            lines.push_back(RowLine(row, columns, &whole));
            if (!whole.empty())
                loan.WholeComments.push_back({lines.back().TransNo, lines.back().TransDate, std::move(whole)});
        } catch (const EDbfError& e) {
            throw EDbfError(std::string(TransTable) + ", line " + std::to_string(lines.size() + 1) + ": " + e.what());
        }
    }
    // Never the balloon of the loan the caller held before.
    loan.BalloonAmount = BalloonOfLines(lines, loan);
    if (shownAccount != 0)
        *Account = std::move(account);
    *Loan = std::move(loan);
    *Lines = std::move(lines);
}

void TdmAmort::SaveAccountAndLoan()
{
    TDbfWaitBudget wait;
    // The loan shown, also when another copy has changed the tables since.
    const uint32_t shown = tblLoans.ShownRecNo();
    if (!Account || !Loan || !Lines)
        RaiseAmortDBError(305);
    if (CurrentText(tblAccnts, "ACCOUNTNO").empty())
        RaiseAmortDBError(300);
    const bool inserting = tblLoans.State() == TDbfState::Insert;
    TDbfFile& loans = tblLoans.File();
    const std::string loanNo =
        inserting ? tblLoans.Buffer().GetString("LOANNO")
        : shown   ? TDbfRecord(loans.Structure(), loans.Record(shown - 1)).GetString("LOANNO")
                  : std::string();
    if (loanNo.empty())
        RaiseAmortDBError(301);

    // Every value is converted and checked before anything is written: a
    // line that cannot be stored leaves the account, the loan and its old
    // rows as they were.
    const TStDate today = Today();
    const std::string now = Now();
    const TStDate stamp = IsValidStDate(today) ? today : BadDate;
    TDbfRecord figures = tblLoans.NewRecord();
    WriteLoanFigures(figures, *Loan);  // the check; written below
    try {
        WriteLoanTexts(figures, *Loan);
    } catch (const EDbfTextOutsideCodePage& e) {
        throw e.WithTable(loans.Name());
    }
    std::vector<TDbfRecord> rows;
    rows.reserve(Lines->size());
    TDbfFile& trans = tblTrans.File();
    const TransColumns columns(*trans.Structure());
    for (size_t i = 0; i < Lines->size(); ++i) {
        try {
            rows.push_back(LineRow(trans.Structure(), columns, (*Lines)[i], loanNo, today, now));
        } catch (const EDbfTextOutsideCodePage& e) {
            throw EDbfError(LineRefusedText((*Lines)[i], i, e.WithTable(trans.Name())));
        } catch (const EDbfError& e) {
            throw EDbfError("Schedule line " + LineName((*Lines)[i], i) + " cannot be saved: " + e.what());
        }
    }

    {
        TDbfTransaction lock(DataPath);
        const bool postAccount = tblAccnts.State() != TDbfState::Browse;
        // A save is whole or not at all: every table it writes is checked,
        // and one change appends the new lines (past the end the table
        // counts until the change is whole), writes the loan row and hides
        // the old lines; a new account or loan row is appended hidden
        // first and shown by it. Refused at any point, it leaves every table
        // as it was.
        loans.CheckWritable();
        trans.CheckWritable();
        if (postAccount)
            tblAccnts.File().CheckWritable();
        trans.CheckRoomFor(rows.size() + 2);
        if (!inserting && loans.Deleted(shown - 1))
            throw EDbfError("Loan " + loanNo +
                            " was deleted meanwhile (by another user of the database); it was not saved.");
        if (BeforeSaveWrites)
            BeforeSaveWrites(inserting ? std::string() : loanNo);

        const std::vector<uint32_t> old = RowsWithKey(tblTrans, "LOANNO", loanNo);
        // Long comments go back only to lines got from this very loan: lines
        // saved under another loan (the record names the loan they were got
        // from or saved to last) keep the letters they show.
        if (!inserting && TrimRight(Loan->LoanNumber) == loanNo)
            KeepWholeComments(rows, *Lines, trans, old, columns);
        // Where no row is left to give them back (a new loan: saved anew
        // after another user deleted it, or made for it), the whole
        // comments the loan was got with; saved over another loan, its lines
        // keep the letters they show.
        if (old.empty())
            GiveBackWholeComments(rows, *Lines, Loan->WholeComments, columns);
        TDbfChange change;
        const uint32_t accountRow = postAccount ? tblAccnts.PostInto(change) : 0;
        // The texts the window may be editing go with the figures, as one row.
        TDbfRecord loanRow = inserting                              ? tblLoans.Buffer()
                             : tblLoans.State() == TDbfState::Edit ? tblLoans.Merged()
                                                                    : TDbfRecord(loans.Structure(), loans.Record(shown - 1));
        const uint32_t at = inserting ? tblLoans.PostInto(change) - 1 : shown - 1;
        WriteLoanFigures(loanRow, *Loan);
        // Details typed at Print are the loan's too, and go with it.
        if (inserting)
            WriteLoanTextsOver(loanRow, tblLoans.NewRecord(), *Loan);
        else
            WriteLoanTextsOver(loanRow, TDbfRecord(loans.Structure(), loans.Record(shown - 1)), *Loan);
        loanRow.SetDate("RECORDDATE", stamp);
        loanRow.SetString("RECORDTIME", now);
        loanRow.SetDeleted(false);
        change.Put(loans, at, loanRow.Bytes());
        if (!rows.empty())
            change.Append(trans, rows);
        for (uint32_t r : old)
            change.SetDeleted(trans, r, true);
        try {
            change.Commit();
        } catch (const EDbfDeletedMeanwhile&) {
            // Deleted by a copy whose change this one never heard of: read from
            // the disk under the lock.
            throw EDbfError("Loan " + loanNo +
                            " was deleted meanwhile (by another user of the database); it was not saved.");
        }
        if (postAccount) {
            tblAccnts.Cancel();
            tblAccnts.GoToRecord(accountRow);
        }
        if (tblLoans.State() != TDbfState::Browse) {
            tblLoans.Cancel();
            if (inserting)
                tblLoans.GoToRecord(at + 1);
        }
        // The window shows the texts the loan now has.
        ReadLoanTexts(loanRow, *Loan);
        if (AfterSaveWrites)
            AfterSaveWrites(loanNo);
    }
    TellCutShort();
}

} // namespace kelro
