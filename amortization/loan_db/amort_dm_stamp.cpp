#include "amortization/loan_db/amort_dm_stamp.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_record.h"
#include "platform/dbf/dbf_wait.h"

namespace kelro {

namespace {

// Columns of Loans.DBF a save does not write: the loan number, the texts
// the database window edits in place, and the two columns no window
// writes. Any other column (another tool's own included) counts.
constexpr std::array<std::string_view, 12> kNotSaved = {
    "LOANNO",   "COLLATERIA", "PROPADDRES", "BLOCKNO",   "LOTNO",  "PROPCITY",
    "PROPSTATE", "PROPZIP",   "PROPCNTRY",  "OTHERCOLLA", "USERID", "COMMENTS"};

std::string TrimRight(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The rows (from 0) of the table holding the loan, in the order they were
// written; none when the table has no LOANNO tag or the number no key.
std::vector<uint32_t> LoanRows(TDbfFile& file, const std::string& loanNo)
{
    TDbfTag* tag = file.FindTag("LOANNO");
    if (!tag)
        throw EDbfError("the table " + file.Name() + " has no index tag LOANNO");
    const std::optional<std::string> key = tag->Expression.KeyOf(TDbfValue::FromUtf8(loanNo));
    std::vector<uint32_t> rows = key ? tag->RecordsOf(*key) : std::vector<uint32_t>();
    std::erase_if(rows, [&](uint32_t r) { return file.Deleted(r); });
    return rows;
}

} // namespace

TLoanStamp ReadLoanStamp(TdmAmort& dm, const std::string& loanNo)
{
    TDbfWaitBudget wait;
    TLoanStamp stamp;
    stamp.Folder = dm.DataPath;
    stamp.LoanNo = TrimRight(loanNo);
    TDbfFile& loans = dm.tblLoans.File();
    TDbfFile& trans = dm.tblTrans.File();
    TDbfReadLock read(loans.Folder());
    loans.Refresh();
    trans.Refresh();

    uint64_t check = dbfbytes::OwnCheck({});
    const std::vector<uint32_t> loanRows = LoanRows(loans, stamp.LoanNo);
    if (!loanRows.empty()) {
        stamp.Exists = true;
        const TDbfStructure& s = *loans.Structure();
        const std::span<const uint8_t> row = loans.Record(loanRows.front());
        for (size_t f = 0; f < s.FieldCount(); ++f) {
            const std::string& name = s.Field(f).Name;
            if (std::find(kNotSaved.begin(), kNotSaved.end(), name) != kNotSaved.end())
                continue;
            check = dbfbytes::OwnCheck(row.subspan(s.Offset(f), s.Field(f).Width), check);
        }
    }
    for (uint32_t r : LoanRows(trans, stamp.LoanNo)) {
        check = dbfbytes::OwnCheck(trans.Record(r), check);
        ++stamp.Lines;
    }
    stamp.Check = check;
    return stamp;
}

std::string LoanBeingSaved(TdmAmort& dm)
{
    if (!dm.tblLoans.Active() || dm.tblLoans.State() == TDbfState::Insert)
        return {};
    const uint32_t shown = dm.tblLoans.ShownRecNo();
    if (shown == 0)
        return {};
    TDbfFile& loans = dm.tblLoans.File();
    return TrimRight(TDbfRecord(loans.Structure(), loans.Record(shown - 1)).GetString("LOANNO"));
}

TLoanStamp SaveLoanUnlessChanged(TdmAmort& dm, const std::optional<TLoanStamp>& got)
{
    // The check, the save and the stamp of what it wrote under the save's
    // own lock: no other copy saves in between.
    TLoanStamp saved;
    dm.BeforeSaveWrites = [&](const std::string& loanNo) {
        const std::string target = TrimRight(loanNo);
        if (!got || target.empty() || got->Folder != dm.DataPath || got->LoanNo != target)
            return;
        TLoanStamp now = ReadLoanStamp(dm, target);
        if (now != *got)
            throw ELoanSavedMeanwhile(std::move(now), "Loan " + target +
                                                          " was saved by another user of the database since this "
                                                          "window got it; it was not saved over.");
    };
    dm.AfterSaveWrites = [&](const std::string& loanNo) { saved = ReadLoanStamp(dm, loanNo); };
    try {
        dm.Execute();
    } catch (...) {
        dm.BeforeSaveWrites = nullptr;
        dm.AfterSaveWrites = nullptr;
        throw;
    }
    dm.BeforeSaveWrites = nullptr;
    dm.AfterSaveWrites = nullptr;
    return saved;
}

} // namespace kelro
