#pragma once
// "Non Financial Account and Loan Details": the account dialog with the
// loan's collateral and property added, shown before the schedule is
// printed (its answer says whether the report prints them) and before a
// loan is saved as a case file. It fills from the loan record (from the
// details last entered when the loan has none of its own) and writes the
// loan record, the account contact and the last entered details only on OK.
#include <string>

#include "engine/amortization/amort_loan_rec.h"
#include "shell/account_dialog.h"

namespace kelro {

class TbufAmortDetails : public TbufAccountInfo {
public:
    struct Details {
        std::string oedCollateral, oedBlockNo, oedLotNo, oedPropAddress, oedPropertyCity, oedPropertyState,
            oedPropertyZip, oedPropertyCountry, oedComment;
    } Loan;
    std::string lCollateral, lBlockNo, lLotNo, lPropAddress, lPropertyCity, lPropertyState, lPropertyZip,
        lPropertyCountry, lComment;

    explicit TbufAmortDetails(TAmortAccountRec& account = DefaultAccount());

    void SetLoanRecord(TAmortLoanRec* loan) { loan_ = loan; }
    TAmortLoanRec* LoanRecord() const { return loan_; }

    // The borrower from the account; the details from the loan record, or
    // the last entered ones when the record holds none.
    void Init() override;
    // The borrower's 13 captions and fields, then the nine details.
    TTransferList List() override;
    // The borrower, then the details as the last entered ones.
    void SaveToStore(TStRegIniEx& store) const override;
    // The details into the loan record, each cut to its width.
    void CopyToLoan() const;

private:
    TAmortLoanRec* loan_ = nullptr;
};

class TfrmAmortDetails : public TfrmAccountInfo {
    Q_OBJECT
public:
    explicit TfrmAmortDetails(QWidget* owner = nullptr);

    static constexpr const char* kCaption = "Non Financial Account and Loan Details";
    static constexpr const char* kNotInitialized = "Programming error - data structures not initialized.";

    void SetLoanRecord(TAmortLoanRec* loan);
    TbufAmortDetails& DetailsBuffer() const { return static_cast<TbufAmortDetails&>(Buffer()); }

    void FormShow() override;
    // Empties all twenty-two fields; OK takes the change.
    void btnClearClick();

    QPushButton* btnClear = nullptr;

protected:
    void CopyToDefaultAccount() override;
};

// Shows the dialog on the loan record; true when it closed with OK.
bool EditAmortDetails(TAmortLoanRec* loan, QWidget* owner = nullptr);

} // namespace kelro
