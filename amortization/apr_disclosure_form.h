#pragma once
// "APR Disclosure Information": the account dialog with the creditor's
// contact and requirements added (filing fees, non-filing insurance, the
// late charge as an amount or a percent of the payment, security, credit
// insurance and its premium, itemization, prepayment terms). The
// amortization window prints the disclosure statement only after OK, which
// also keeps the borrower and the creditor for the next use.
#include <cstdint>

#include "amortization/apr_disclosure_buffer.h"
#include "shell/account_dialog.h"

class QLabel;
class QRadioButton;

namespace kelro {

class TfrmAprInfo : public TfrmAccountInfo {
    Q_OBJECT
public:
    explicit TfrmAprInfo(QWidget* owner = nullptr);

    static constexpr const char* kPremiumUnchecked = "Premium should be checked ";

    void SetLoanRecord(TAmortLoanRec* loan) { loan_ = loan; }
    TbufAprInfo& AprBuffer() const { return static_cast<TbufAprInfo&>(Buffer()); }
    // After OK: the record and the late-charge kind as the statement takes
    // them, and the kind alone (0 a fixed amount, 1 a percent).
    TAprDisclosureInfo GetInfo() const { return AprBuffer().Info(); }
    uint8_t GetLateChargeKind() const { return AprBuffer().LateChargeKind; }

    void FormShow() override;
    // Empties the thirteen borrower fields; OK takes the change.
    void btnResetClick();
    void rbgLatechargeClick();

    QPushButton* btnReset = nullptr;
    QWidget* rbgLatecharge = nullptr;
    QRadioButton* rbFixed = nullptr;
    QRadioButton* rbPercent = nullptr;
    QLabel* lSymbol = nullptr;

protected:
    void SaveFromForm() override;
    void LoadToForm() override;
    bool Validate(QString& message, QWidget*& focus) override;

private:
    void BuildCreditor();
    void BuildRequirements();
    TAmortLoanRec* loan_ = nullptr;
};

} // namespace kelro
