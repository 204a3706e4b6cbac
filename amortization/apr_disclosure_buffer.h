#pragma once
// What the printed loan disclosure statement needs besides the schedule's
// figures: the borrower, the creditor and the creditor's requirements
// (fees, late charge, security, credit insurance, itemization, prepayment).
// TbufAprInfo is the record of the "APR Disclosure Information" dialog: the
// borrower comes from the shared account contact, the creditor from the
// settings store; both go back (through the account dialog's OK handling
// and SaveToStore) only when the dialog is confirmed.
#include <cstdint>
#include <string>

#include "engine/amortization/amort_loan_rec.h"
#include "shell/account_dialog.h"

namespace kelro {

// The dialog's own part of its record, after the 13 borrower captions and
// fields of the account dialog, in transfer order.
struct TAprInfoRecord {
    // Characters of the creditor fields (the extension holds 4).
    static constexpr int CreditorChars = 35, CreditorAdrsChars = 40, CreditorCityChars = 30, CreditorStateChars = 2,
                         CreditorZipChars = 10, CreditorPhoneChars = 12, CreditorCountryChars = 30,
                         CreditorExtChars = 4, LoanOfficerChars = 35, SecAssetChars = 25, PremiumChars = 40;

    std::string lCreditor, lLoanOfficer, lCreditorAdrs1, lCreditorAdrs2, lCreditorCity, lCreditorPh2, lCreditorPh1,
        lCreditorExt, lCreditorCountry, lCreditorState, lCreditorZip;
    std::string oedCreditor, oedCrediorAddrs1, oedCreditorAdrs2, oedCreditorCity, oedCreditorState, oedCreditorZip,
        oedCreditorPh1, oedCreditorPh2, oedCreditorCountry, oedCreditorExt, oedLoanOfficer;
    std::string lFilingFees, lNonFiling, lSymbol, lSecurity, lDesireItem;
    double oedFilingFees = 0;
    double oedNonFiling = 0;
    double oedLateCharge = 0; // an amount, or a percent of the payment
    bool cbxSecProperty = false; // security: the goods or property being purchased
    bool cbxSecOther = false;    // security: other property, described in oedSecAsset
    std::string oedSecAsset;
    std::string lInsurence;
    bool rbCreditlife = true;
    bool rbCreditDisability = false;
    bool rbBoth = false;
    std::string oedInsurance; // the premium
    bool rbamtNo = false;     // itemization of the amount financed not wanted
    bool rbamtYes = false;    // ... wanted
    bool cbxPrepaymtPenalty = false;
    bool cbxprepaymentRefund = false;
};

// Everything the statement prints of the dialog: its whole record (borrower
// and the part above) and the late-charge kind.
struct TAprDisclosureInfo {
    TbufAccountInfo::Record Borrower;
    TAprInfoRecord Apr;
    uint8_t LateChargeKind = 0; // 0 a fixed amount, 1 a percent of the payment
};

class TbufAprInfo : public TbufAccountInfo {
public:
    explicit TbufAprInfo(TAmortAccountRec& account = DefaultAccount());

    static constexpr const char* kTitle = "APR Disclosure Information";

    TAprInfoRecord Apr;
    uint8_t LateChargeKind = 0;

    // The amortization schedule's loan record, kept for the dialog.
    void SetLoanRecord(TAmortLoanRec* loan) { loan_ = loan; }
    TAmortLoanRec* LoanRecord() const { return loan_; }

    // Captions, the borrower from the account (the extension cut to 4), the
    // creditor from the settings store and the requirement defaults: no
    // fees, no security, "Credit Life", no premium, neither itemization
    // answer, no prepayment terms.
    void Init() override;
    // The 13 borrower captions and fields, then the dialog's own 42 slots.
    TTransferList List() override;
    // The borrower through the account dialog, then the eleven creditor
    // values through the store's setters (each writes only a change).
    void SaveToStore(TStRegIniEx& store) const override;

    // The record and the late-charge kind, as the statement takes them.
    TAprDisclosureInfo Info() const;

private:
    TAmortLoanRec* loan_ = nullptr;
};

} // namespace kelro
