#pragma once
// "Amortization Schedule Summary": a calculated schedule summed up through a
// period or a date — the balance (or the payoff at a date), the totals of
// payments, principal and extra payments, the future value of the extra
// payments, the interest before and after them and what they saved, the
// tax effect of the interest and the discounted value of the payments
// still to come. It prints a page and copies the same figures, and keeps
// its four inputs under "Amortization Summary". Of the amortization buffer
// it changes nothing but the schedule without extra payments, which it has
// rebuilt on opening and clears on closing.
#include <cstdint>
#include <string>

#include "engine/dates/st_date.h"
#include "platform/report.h"
#include "platform/transfer.h"
#include "shell/shell_dialog.h"

class QPushButton;

namespace kelro {

class TbufFlexAmort;
class TEntryField;

inline constexpr const char* AmortSummaryKey = "Amortization Summary";

class TbufAmortSum {
public:
    struct Record {
        std::string lSummary, lperiod, lor, lDate, lDiscountRate, lTaxRate, lRembal, lTotalPmts, lTotalPrincipal,
            lTotalExtraPmts, lFVExtraPmts, lIntBefore, lIntAfter, lIntSaved, lNetInt, lTaxSavings,
            lDiscountedFuturePmts;
        TStDate oedDate = 0;
        int16_t oedPeriod = 0;
        float oedDiscountRate = 0; // percent
        float oedTaxRate = 0;      // percent
        double RemainingBalance = 0, TotalPayments = 0, TotalPrincipal = 0, TotalExtraPayments = 0,
               ExtraPaymentsFV = 0, InterestBefore = 0, InterestAfter = 0, InterestSaved = 0, NetInterest = 0,
               TaxSavings = 0, DiscountedFuturePayments = 0;
    } Rec;

    TbufAmortSum() = default;
    ~TbufAmortSum();
    TbufAmortSum(const TbufAmortSum&) = delete;
    TbufAmortSum& operator=(const TbufAmortSum&) = delete;

    TTransferList List();

    // Captions; today's date, period, rates and results 0; keeps the
    // buffer and has it build the schedule without extra payments.
    void Init(TbufFlexAmort* buffer);
    // Through the date (payoff, and the period found goes into the record)
    // when the period is 0 or the date was the last entry; else through the
    // period (its date goes into the record). Raises the buffer's schedule
    // errors (214, 226, 227); the record keeps what it had reached.
    void Calculate();

    // The page, the clipboard text and the job that prints the page.
    void OnPrint(TReport& report) const;
    std::string ClipboardText() const;
    TReportJob PrintJob() const;
    void Print() const;
    void CopyToClipboard() const;

    // The four inputs under the "Amortization Summary" key.
    void SaveSettings() const;
    void LoadSettings();

    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // The date was entered last: the next Calc works by date.
    bool ByDate = false;

private:
    TbufFlexAmort* buffer_ = nullptr;
    std::string title_;
};

class TfrmAmortSum : public TShellDialog {
    Q_OBJECT
public:
    explicit TfrmAmortSum(QWidget* owner = nullptr);
    ~TfrmAmortSum() override;

    static constexpr int HelpTopic = 422;

    void SetBuffer(TbufFlexAmort* buffer) { amort_ = buffer; }
    TbufAmortSum& Buffer() { return buffer_; }

    // Handlers, public so tests drive them as the window system would.
    void btnCalcClick();
    void btnPrintClick();
    void btnCopyClick();
    void btnHelpClick();

    TEntryField* Field(const char* name) const;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnCalc = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void LoadToForm();
    void SaveFromForm();
    void UpdateDateField();

    TbufAmortSum buffer_;
    TbufFlexAmort* amort_ = nullptr;
    bool shown_ = false;
    bool closed_ = false;
    bool loading_ = false;
};

// Shows the summary of the buffer's schedule modally; true only when it
// closed with OK, which it never does (it closes with Close).
bool ShowAmortSummary(TbufFlexAmort* buffer, QWidget* owner = nullptr);

} // namespace kelro
