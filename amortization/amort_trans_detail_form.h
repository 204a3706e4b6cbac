#pragma once
// "Period Details": every figure of one line of a calculated amortization
// schedule, with the inputs of that period editable (date under the actual
// rate bases, payment or "Calculate Payment this Period", extra payment,
// advance, rate and accrual rate); Prior and Next step a period or a year;
// five small buttons copy a payment, extra payment, advance, rate or
// accrual rate over a range of periods. Everything happens on a copy of
// the lines; OK writes the edited fields back, and they take effect at the
// window's next ReCalc.
#include <cstdint>
#include <string>

#include "engine/amortization/amort_flex_row.h"
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

class QCheckBox;
class QGridLayout;
class QPushButton;
class QToolButton;

namespace kelro {

class TEntryField;

// The dialog's working copy of the lines and its record. Plain C++.
class TbufAmortCFDetail {
public:
    static constexpr size_t LabelChars = 15;

    struct Record {
        std::string lPmtNo, lDate, lPay, lExtraPmt, lPrincipal, lInterest, lBalance, lRate, lPeriodRate, lDailyRate,
            lAccruedRate, lAccruedInt, lRunningPmt, lRunningPrincipal, lRunningInterest, lRunningAccruedInt, lAdvance;
        std::string oedPmtNo;
        TStDate oedDate = 0;
        double oedPayment = 0, oedExtraPmt = 0, oedPrincipal = 0, OedInterest = 0, oedBalance = 0;
        float oedRate = 0, oedPeriodRate = 0, oedDailyRate = 0, oedAccruedRate = 0; // percent
        double oedAccruedInt = 0, oedRunningPmt = 0, oedRunningPrincipal = 0, oedRunningInt = 0,
               oedfltRunningAccruedInt = 0, oedfltAdvance = 0;
        bool cbxAccruedEqualRate = false, cbxCalcPmt = false, chbxAnnual = false;
    } Rec;

    TTransferList List();

    // Copies every line and shows the one at index. Raises schedule error
    // 220 without a line list, 219 for an empty one and 214 for an index
    // outside it.
    void Load(TFlexAmortRows* lines, int32_t index);
    // The working line into the record.
    void ShowLine();
    // The record's inputs into the working line: date, payment, extra
    // payment, advance, rates (a rate the record shows narrowed to single
    // precision goes back only when it was changed), whether the payment is
    // calculated, and the label.
    void StoreLine();
    // Store the line, then one period (or byYear the nearest line a year
    // away) back or on; no line that far: stay.
    void MovePrior(bool byYear);
    void MoveNext(bool byYear);
    // The caller's lines take every working line's dates, payment and its
    // flag, extra payment, rates and advance.
    void ApplyToLines() const;

    // The range a copy may cover: from 1 .. count - 2, to 2 .. count - 1,
    // from before to.
    bool CopyRangeValid(int32_t from, int32_t to) const;
    // Copies over from..to (false, nothing changed, outside the range
    // rule); the amounts grow by annualIncrease percent a year spread over
    // the periods a year. The record follows when the shown line is in the
    // range.
    bool CopyPayments(int32_t from, int32_t to, double annualIncrease, double amount);
    bool CopyExtraPayments(int32_t from, int32_t to, double annualIncrease, double amount);
    bool CopyAdvances(int32_t from, int32_t to, double annualIncrease, double amount);
    // The rate; an accrual rate within 0.001 of the old rate follows it.
    bool CopyRates(int32_t from, int32_t to, double rate);
    bool CopyAccrualRates(int32_t from, int32_t to, double rate);

    // Whether a date may stand for the shown line: after the line before
    // it and before the line after it.
    bool DateFits(TStDate date) const;

    int32_t Current = 0;
    bool AtFirst = true;
    bool AtLast = true;
    int32_t PeriodsPerYear = 12;
    TFlexAmortRows WorkLines;

private:
    template <class Field>
    bool CopyAmounts(int32_t from, int32_t to, double annualIncrease, double amount, Field field);
    void Show(int32_t index);

    TFlexAmortRows* lines_ = nullptr;
    float shownRate_ = 0, shownAccrualRate_ = 0;
};

class TfrmAmortDetail : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmAmortDetail(QWidget* owner = nullptr);

    static constexpr int FieldHelp = 55;
    static constexpr const char* kDateRefused =
        "Date must be later than previous period's date,\n\r\n\rand it must be before next period's date.";
    static constexpr const char* kRangeRefused = " 'Copy From' and/or 'Copy To' are not within the range.";

    // Loads the lines, shows the line at index; the date is editable only
    // when dateEditable. Raises 220 / 219 / 214 before anything shows.
    void Setup(TFlexAmortRows* lines, int32_t index, int32_t periodsPerYear, bool dateEditable);
    // The loan's amortizing method and acceleration: an edit its
    // recalculation would drop (a payment or its calculation mark of a loan
    // whose method makes every payment, a rate of a No Interest loan, any
    // but an advance of a Rule of 78's loan, an extra payment Prepaid
    // Principal makes), typed, ticked or copied, is refused where it is
    // made (EditRefusal), and the line shows as it was.
    void SetMethod(uint8_t method, uint8_t acceleration)
    {
        method_ = method;
        acceleration_ = acceleration;
    }
    // The check of leaving a field or pressing a button: false (message
    // shown, the line's figures back) when such an edit was made.
    bool MethodAllows();

    TbufAmortCFDetail& Buffer() { return buffer_; }

    // Handlers, public so tests drive them as the window system would.
    void btnPriorClick();
    void btnNextClick();
    void btnOKClick();
    void btnHelpClick();
    void btnCopyAmountClick();
    void btnExtraPmtClick();
    void btnAdvanceClick();
    void btnCopyRateClick();
    void btnAccruedRateClick();
    // What the copy dialogs' OK leads to (kind: the button's field).
    enum class CopyKind { Payment, ExtraPayment, Advance, Rate, AccrualRate };
    void ApplyCopy(CopyKind kind, int32_t from, int32_t to, double annualIncrease, double value);
    // The date check of leaving the date field: false (message shown,
    // focus back in the field) when the date does not fit.
    bool oedDateExit();

    TEntryField* Field(const char* name) const;
    QCheckBox* cbxCalcPmt = nullptr;
    QCheckBox* cbxAccruedEqualRate = nullptr;
    QCheckBox* chbxAnnual = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    QToolButton* btnCopyAmount = nullptr;
    QToolButton* btnExtraPmt = nullptr;
    QToolButton* btnCopyRate = nullptr;
    QToolButton* btnAccruedRate = nullptr;
    QToolButton* btnAdvance = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void LoadToForm();
    void SaveFromForm();
    void SetButtons();
    void RunCopy(CopyKind kind);

    TbufAmortCFDetail buffer_;
    QGridLayout* grid_ = nullptr;
    bool dateEditable_ = false;
    uint8_t method_ = 0;
    uint8_t acceleration_ = 0;
    bool checkingMethod_ = false;
    bool loading_ = false;
    bool checkingDate_ = false;
};

// Shows the dialog on lines at index; true when it closed with OK (the
// lines then hold the edits). method and acceleration: the loan's
// (TfrmAmortDetail::SetMethod).
bool EditPeriodDetails(TFlexAmortRows* lines, int32_t& index, bool dateEditable, int32_t periodsPerYear,
                       QWidget* owner = nullptr, uint8_t method = 0, uint8_t acceleration = 0);

} // namespace kelro
