// What the tables hold, told in one place when the database is opened:
// schedule lines and links whose loan Loans.DBF does not hold, links whose
// account Accnts.dbf does not hold, the rest of a Delete Loan of this
// program that was cut short, changes cut short whose record is gone; and
// the loan numbers the rows of the tables hold, which New Loan never gives
// again.
#include "amortization/loan_db/amort_dm.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/text_format.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"

namespace kelro {

namespace {

std::string Counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Up to a dozen names, the rest counted: a message stays readable however
// many rows another program left.
std::string FirstNames(const std::vector<std::string>& names)
{
    return JoinAtMost(names, 12);
}

// A key of a tag of a table in another code page (page), as the key of
// the same letters in `tag`; none where tag's code page has no byte for one
// of them.
std::optional<std::string> KeyInTag(const TDbfTag& tag, const std::string& key, const TDbfCodePage& page)
{
    TDbfValue text;
    text.Text = key;
    text.Page = &page;
    return tag.Expression.KeyOf(text);
}

// What has been told in this run of the program: each finding once, not at
// every opening of the database window.
std::set<std::string>& OrphansTold()
{
    static std::set<std::string> told;
    return told;
}

} // namespace

bool TdmAmort::LoanNumberInUse(const std::string& number)
{
    // A number any row holds: the loan's, or lines and links kept for a loan
    // whose row is gone (put back from an older backup, or removed by
    // another program), which a new loan of that number would take as its
    // own. A row flagged deleted holds its number still: another dBASE
    // program may take the flag off again (RECALL), and two loans would then
    // share one. The tags hold live rows only; the few rows flagged deleted
    // are read one by one.
    for (TDbfTable* t : {&tblLoans, &tblTrans, &tblLoanAccnts}) {
        if (!t->Active())
            continue;
        if (AnyRowWithKey(*t, "LOANNO", number))
            return true;
        const TDbfTag& tag = TagOf(*t, "LOANNO");
        const std::optional<std::string> key = tag.Expression.KeyOf(TDbfValue::FromUtf8(number));
        if (!key)
            continue;
        const TDbfFile& file = t->File();
        for (const uint32_t r : file.DeletedRecords())
            if (tag.Expression.Key(file.Record(r)) == *key)
                return true;
    }
    return false;
}

std::vector<TdmAmort::TLoanWithoutRow> TdmAmort::LoansWithoutRow()
{
    std::map<std::string, TLoanWithoutRow> byKey;  // by the key in the Loans table's tag
    const TDbfTag& loans = TagOf(tblLoans, "LOANNO");
    auto look = [&](TDbfTable& view, size_t TLoanWithoutRow::*count) {
        const TDbfTag& tag = TagOf(view, "LOANNO");
        // A key is the loan number in its table's code page: one of
        // another code page is looked for by its letters.
        const TDbfCodePage& page = view.Structure().CodePage();
        const bool samePage = &page == &tblLoans.Structure().CodePage();
        const TDbfFile& file = view.File();
        for (auto it = tag.Items.begin(); it != tag.Items.end();) {
            const std::string key = it->Key;
            const std::string inLoans = samePage ? key : KeyInTag(loans, key, page).value_or(key);
            const bool owned = loans.Has(inLoans);
            TLoanWithoutRow* found = nullptr;
            for (; it != tag.Items.end() && it->Key == key; ++it) {
                if (owned)
                    continue;
                if (!found) {
                    found = &byKey[inLoans];
                    if (found->LoanNo.empty()) {
                        const TDbfRecord row(file.Structure(), file.Record(it->RecNo));
                        found->LoanNo = TrimRight(row.GetString("LOANNO"));
                    }
                }
                ++(found->*count);
            }
        }
    };
    look(tblTrans, &TLoanWithoutRow::Lines);
    look(tblLoanAccnts, &TLoanWithoutRow::Links);
    std::vector<TLoanWithoutRow> out;
    for (auto& [key, o] : byKey)
        out.push_back(std::move(o));
    return out;
}

void TdmAmort::TellWhatTheTablesHold()
{
    // The rest of this program's own Delete Loan first: its lines and links
    // are then no loan's that another program removed.
    FinishDeletesCutShort();
    TellOrphans();
    TellLinksWithoutAccount();
    TellCutShort();
}

void TdmAmort::FinishDeletesCutShort()
{
    const std::shared_ptr<TDbfFolder> folder = tblLoans.File().Folder();
    const std::vector<TDbfCutShort> cut = folder->CutShort();
    if (cut.empty() || DbfAnyFolderLocked() || !folder->ReadOnlyWhy().empty())
        return;
    // A loan this program was deleting: a mark of a change of ours cut short
    // names it (its row, a line or a link), and no row of it is shown. Its
    // lines and links are the rest of that delete. A loan no mark names is
    // not this program's to delete, whatever marks of ours the tables bear
    // (a save cut short marks Loans.DBF too, naming the loan it saved): its
    // row flagged deleted by another program, its lines and links stay, and
    // are told as lines and links without their loan. A mark of another
    // program names nothing.
    TCutShortNames names = NamesOfMarks(cut);
    FindNewLoan(names);
    std::vector<std::string> deleting;
    for (const TLoanWithoutRow& o : LoansWithoutRow()) {
        if (o.LoanNo.empty() || o.LoanNo == names.NewLoan)
            continue;
        if (std::find(names.Loans.begin(), names.Loans.end(), o.LoanNo) != names.Loans.end())
            deleting.push_back(o.LoanNo);
    }
    if (deleting.empty())
        return;
    try {
        TDbfTransaction lock(DataPath);
        TDbfChange change;
        for (const std::string& loanNo : deleting) {
            if (AnyRowWithKey(tblLoans, "LOANNO", loanNo))
                continue;  // shown again meanwhile (another copy)
            for (uint32_t r : RowsWithKey(tblLoanAccnts, "LOANNO", loanNo))
                change.SetDeleted(tblLoanAccnts.File(), r, true);
            for (uint32_t r : RowsWithKey(tblTrans, "LOANNO", loanNo))
                change.SetDeleted(tblTrans.File(), r, true);
        }
        change.Commit();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // Held by another copy, or not to be written by this user: the lines
        // and links stay, and are told with the loan being deleted.
    }
}

void TdmAmort::TellOrphans()
{
    // Schedule lines and links whose loan Loans.DBF does not hold. They are
    // never deleted here: another program may have removed the loan's row,
    // or emptied Loans.DBF, or a backup may have put back an older one, and
    // the rows must still be there when the loans are put back. (A Delete
    // Loan of this program that was cut short is finished by its journal,
    // or, its journal gone, by FinishDeletesCutShort.)
    const std::vector<TLoanWithoutRow> orphans = LoansWithoutRow();
    if (orphans.empty() || !Inform)
        return;
    const TDbfTag& loans = TagOf(tblLoans, "LOANNO");
    std::vector<std::string> numbers;
    size_t lines = 0, links = 0;
    for (const TLoanWithoutRow& o : orphans) {
        numbers.push_back(o.LoanNo.empty() ? "without a number" : o.LoanNo);
        lines += o.Lines;
        links += o.Links;
    }
    const std::string which = FirstNames(numbers);
    const std::string inTrans = Counted(lines, "schedule line", "schedule lines") + " (in " + TransTable + ")";
    const std::string inXref = Counted(links, "link", "links") + " (in " + XrefTable + ")";
    const std::string found = lines == 0 ? inXref : links == 0 ? inTrans : inTrans + " and " + inXref;
    std::string text;
    if (loans.Items.empty()) {
        // Every loan gone at once is no change of this program's: the table
        // was emptied or damaged by another, or put back from a backup only
        // in part.
        text = std::string(LoansTable) + " in the loan database in " + DataPath + " holds no loan, yet the database "
               "holds " + found + " of " + Counted(numbers.size(), "loan", "loans") + " (" + which + "): " +
               LoansTable + " looks damaged (emptied by another program, or put back from a backup in part). "
               "Nothing was changed. Put " + LoansTable + " back from a backup, and its loans come back with their "
               "schedule lines and links.";
    } else {
        const bool one = numbers.size() == 1;
        text = "The loan database in " + DataPath + " holds " + found + " of " + (one ? "loan " : "loans ") + which +
               ", which " + LoansTable + " does not hold (another program may have removed " +
               (one ? "its row" : "their rows") + ", or put back an older " + LoansTable +
               "). They were left as they are, and no loan uses them: put " +
               (one ? "the loan's row" : "the loans' rows") + " back into " + LoansTable + " (from a backup), and " +
               (one ? "it comes" : "they come") + " back whole.";
    }
    if (!OrphansTold().insert(DataPath + "\n" + text).second)
        return;
    Inform(text);
}

std::vector<TdmAmort::TAccountWithoutRow> TdmAmort::AccountsWithoutRow()
{
    const TDbfTag& accounts = TagOf(tblAccnts, "ACCOUNTNO");
    const TDbfTag& links = TagOf(tblAccntLoans, "ACCOUNTNO");
    // A key is the account number in upper case in its table's code page:
    // one of another code page is looked for by its letters.
    const TDbfCodePage& page = tblAccntLoans.Structure().CodePage();
    const bool samePage = &page == &tblAccnts.Structure().CodePage();
    const TDbfFile& file = tblAccntLoans.File();
    std::vector<TAccountWithoutRow> out;
    for (auto it = links.Items.begin(); it != links.Items.end();) {
        const std::string key = it->Key;
        const std::optional<std::string> inAccounts = samePage ? key : KeyInTag(accounts, key, page);
        const bool owned = inAccounts && accounts.Has(*inAccounts);
        TAccountWithoutRow found;
        for (; it != links.Items.end() && it->Key == key; ++it) {
            if (owned)
                continue;
            if (found.Links++ == 0) {
                const TDbfRecord row(file.Structure(), file.Record(it->RecNo));
                found.AccountNo = TrimRight(row.GetString("ACCOUNTNO"));
            }
        }
        if (found.Links > 0)
            out.push_back(std::move(found));
    }
    return out;
}

void TdmAmort::TellLinksWithoutAccount()
{
    // Links whose account Accnts.dbf does not hold: another program may have
    // removed the account's row, or an older Accnts.dbf been put back. They
    // are kept as they are, as lines without their loan are: putting the
    // account's row back lists its loans under it again.
    const std::vector<TAccountWithoutRow> orphans = AccountsWithoutRow();
    if (orphans.empty() || !Inform)
        return;
    std::vector<std::string> numbers;
    size_t links = 0;
    for (const TAccountWithoutRow& o : orphans) {
        numbers.push_back(o.AccountNo.empty() ? "without a number" : o.AccountNo);
        links += o.Links;
    }
    const std::string which = FirstNames(numbers);
    const std::string found = Counted(links, "link", "links") + " (in " + XrefTable + ")";
    const bool one = numbers.size() == 1;
    std::string text;
    if (TagOf(tblAccnts, "ACCOUNTNO").Items.empty()) {
        // Every account gone at once is no change of this program's.
        text = std::string(AccntsTable) + " in the loan database in " + DataPath + " holds no account, yet the "
               "database holds " + found + " of " + Counted(numbers.size(), "account", "accounts") + " (" + which +
               "): " + AccntsTable + " looks damaged (emptied by another program, or put back from a backup in "
               "part). The links were left as they are. Put " + AccntsTable + " back from a backup, and its accounts "
               "come back with their loans.";
    } else {
        text = "The loan database in " + DataPath + " holds " + found + " of " + (one ? "account " : "accounts ") +
               which + ", which " + AccntsTable + " does not hold (another program may have removed " +
               (one ? "its row" : "their rows") + ", or put back an older " + AccntsTable +
               "). They were left as they are, and no new account is given " + (one ? "that number" : "those numbers") +
               ": put " + (one ? "the account's row" : "the accounts' rows") + " back into " + AccntsTable +
               " (from a backup), and " + (one ? "its loans are" : "their loans are") + " listed under " +
               (one ? "it" : "them") + " again.";
    }
    if (!OrphansTold().insert(DataPath + "\n" + text).second)
        return;
    Inform(text);
}

} // namespace kelro
