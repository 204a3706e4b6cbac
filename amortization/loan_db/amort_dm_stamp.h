#pragma once
// Whether a loan of the database is still as a window got it (or last saved
// it), told from what the tables hold, so that another window of this
// program and another program on the same folder are seen alike: a save
// onto a loan that someone else saved since is not made unasked.
//
// A loan's stamp is a check over what a save writes of it: the figure
// columns of its row in Loans.DBF with the date and time of the save, and
// every row of its schedule lines in Trans.dbf in the order they were
// written. The collateral texts, which the database window edits in place
// and a save keeps as another user left them, are not part of it; nor is
// where the rows lie in their files (a pack moves them, changing nothing).
#include <cstdint>
#include <optional>
#include <string>

#include "amortization/loan_db/amort_dm.h"
#include "platform/dbf/dbf_error.h"

namespace kelro {

struct TLoanStamp {
    std::string Folder;  // the database folder, as the data module names it
    std::string LoanNo;  // without trailing blanks
    bool Exists = false; // the loan has a row
    uint64_t Check = 0;
    uint32_t Lines = 0;  // its schedule rows

    bool operator==(const TLoanStamp&) const = default;
    // The same loan of the same folder (whatever it holds now).
    bool SameLoan(const TLoanStamp& other) const { return Folder == other.Folder && LoanNo == other.LoanNo; }
};

// A save refused because the loan was saved by someone else since the
// stamp the window gave was read: nothing was written.
class ELoanSavedMeanwhile : public EDbfError {
public:
    ELoanSavedMeanwhile(TLoanStamp now, const std::string& text) : EDbfError(text), Now(std::move(now)) {}
    TLoanStamp Now;  // the loan as the tables hold it
};

// The loan's stamp as the tables of the data module's folder hold it now,
// read under the folder's shared lock (the caller's lock, if it holds one).
// The data module's tables must be open.
TLoanStamp ReadLoanStamp(TdmAmort& dm, const std::string& loanNo);

// The loan number of the loan a save of the data module would write: empty
// for a new loan being appended, or when no loan is shown.
std::string LoanBeingSaved(TdmAmort& dm);

// The data module's save (TdmAmort::Execute in save mode), checked under
// its lock before it writes: when it would write the loan `got` names and
// the tables hold that loan otherwise than `got` says, raises
// ELoanSavedMeanwhile and nothing of the loan is written. Returns the stamp
// of the loan as saved, read under the same lock. Without `got` it checks
// nothing.
TLoanStamp SaveLoanUnlessChanged(TdmAmort& dm, const std::optional<TLoanStamp>& got);

} // namespace kelro
