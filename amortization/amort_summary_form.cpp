#include "amortization/amort_summary_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "amortization/amort_buffer.h"
#include "amortization/amort_form_support.h"
#include "engine/amortization/schedule_errors.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/form_position.h"
#include "platform/help.h"
#include "platform/transfer_qt.h"
#include "shell/application_error.h"
#include "shell/calc_frame.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr double kCentre = 4.25;
constexpr double kDateRight = 5.85;

QString Q(const std::string& s) { return QString::fromStdString(s); }

TStRegIniEx& SummaryKey()
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(ProductKey + "\\" + AmortSummaryKey);
    return s;
}

} // namespace

// ---- the buffer ----------------------------------------------------------------

TbufAmortSum::~TbufAmortSum()
{
    // The schedule without extra payments is the summary's alone.
    if (buffer_)
        buffer_->BaseLines.clear();
}

TTransferList TbufAmortSum::List()
{
    TTransferList l;
    l.Label("lSummary", Rec.lSummary)
        .Label("lperiod", Rec.lperiod)
        .Label("lor", Rec.lor)
        .Label("lDate", Rec.lDate)
        .Label("lDiscountRate", Rec.lDiscountRate)
        .Label("lTaxRate", Rec.lTaxRate)
        .Label("lRembal", Rec.lRembal)
        .Label("lTotalPmts", Rec.lTotalPmts)
        .Label("lTotalPrincipal", Rec.lTotalPrincipal)
        .Label("lTotalExtraPmts", Rec.lTotalExtraPmts)
        .Label("lFVExtraPmts", Rec.lFVExtraPmts)
        .Label("lIntBefore", Rec.lIntBefore)
        .Label("lIntAfter", Rec.lIntAfter)
        .Label("lIntSaved", Rec.lIntSaved)
        .Label("lNetInt", Rec.lNetInt)
        .Label("lTaxSavings", Rec.lTaxSavings)
        .Label("lDiscountedFuturePmts", Rec.lDiscountedFuturePmts);
    l.Date("oedDate", Rec.oedDate)
        .Integer("oedPeriod", Rec.oedPeriod)
        .Single("oedDiscountRate", Rec.oedDiscountRate)
        .Single("oedTaxRate", Rec.oedTaxRate);
    l.Double("oedRembal", Rec.RemainingBalance)
        .Double("oedTotalPmts", Rec.TotalPayments)
        .Double("oedTotalPrincipal", Rec.TotalPrincipal)
        .Double("oedTotalExtraPmts", Rec.TotalExtraPayments)
        .Double("oedFVExtraPmts", Rec.ExtraPaymentsFV)
        .Double("oedIntBefore", Rec.InterestBefore)
        .Double("oedIntAfter", Rec.InterestAfter)
        .Double("oedIntSaved", Rec.InterestSaved)
        .Double("oedNetInt", Rec.NetInterest)
        .Double("oedTaxSavings", Rec.TaxSavings)
        .Double("oedDiscountedFuturePmts", Rec.DiscountedFuturePayments);
    return l;
}

void TbufAmortSum::Init(TbufFlexAmort* buffer)
{
    Rec.lSummary = "Summarize This Loan Through ";
    Rec.lperiod = "&Period ('0' if by Date)?:";
    Rec.lor = "Or";
    Rec.lDate = "&Date";
    Rec.lDiscountRate = "Discount &Rate ? (%):";
    Rec.lTaxRate = "&Tax Bracket ? (%):";
    Rec.lRembal = "Remaining Balance:";
    Rec.lTotalPmts = "Total of Payments:";
    Rec.lTotalPrincipal = "Total Principal Paid:";
    Rec.lTotalExtraPmts = "Total Extra Payments:";
    Rec.lFVExtraPmts = "Future Value of Extra Payments:";
    Rec.lIntBefore = "Interest BEFORE Extra Payments:";
    Rec.lIntAfter = "Interest AFTER Extra Payments:";
    Rec.lIntSaved = "Interest Saved Due to Extra Payments:";
    Rec.lNetInt = "Net Interest Paid AFTER Taxes:";
    Rec.lTaxSavings = "Taxes Saved Due to Interest Paid:";
    Rec.lDiscountedFuturePmts = "Discounted Value of Future Payments:";
    Rec.oedDate = Today();
    Rec.oedPeriod = 0;
    Rec.oedDiscountRate = 0;
    Rec.oedTaxRate = 0;
    Rec.RemainingBalance = Rec.TotalPayments = Rec.TotalPrincipal = Rec.TotalExtraPayments = 0;
    Rec.ExtraPaymentsFV = Rec.InterestBefore = Rec.InterestAfter = Rec.InterestSaved = 0;
    Rec.NetInterest = Rec.TaxSavings = Rec.DiscountedFuturePayments = 0;
    ByDate = false;
    buffer_ = buffer;
    if (buffer_)
        buffer_->BuildBaseLines();
}

void TbufAmortSum::Calculate()
{
    if (!buffer_)
        RaiseScheduleError(233);
    TbufFlexAmort& b = *buffer_;
    if (Rec.oedPeriod == 0 || ByDate) {
        int32_t period = 0;
        Rec.RemainingBalance = b.PayoffAtDate(Rec.oedDate, period);
        if (period > std::numeric_limits<int16_t>::max())
            RaiseScheduleError(214);
        Rec.oedPeriod = static_cast<int16_t>(period);
    } else {
        TStDate date = Rec.oedDate;
        Rec.RemainingBalance = b.BalanceAtPeriod(Rec.oedPeriod, date);
        Rec.oedDate = date;
    }
    ByDate = Rec.oedPeriod == 0;
    const int32_t p = Rec.oedPeriod;
    const double discount = WidenSingle(Rec.oedDiscountRate);
    Rec.TotalPayments = b.RunningPaymentsAt(p);
    Rec.TotalPrincipal = b.RunningPrincipalAt(p);
    Rec.TotalExtraPayments = b.RunningExtraPaymentsAt(p);
    Rec.ExtraPaymentsFV = Rec.TotalExtraPayments > 0 ? b.ExtraPaymentsFutureValue(p, discount) : 0;
    // Without the extra payments the loan runs longer (or, with payments
    // lowered, shorter): through the last period, or past the end of the
    // other schedule, its interest is the whole of it.
    const int32_t baseLast = static_cast<int32_t>(b.BaseLines.size()) - 1;
    const int32_t basePeriod = p >= b.LastPaymentNumber ? baseLast : std::min(p, baseLast);
    Rec.InterestBefore = b.BaseRunningInterestAt(basePeriod);
    Rec.InterestAfter = b.RunningInterestAt(p);
    Rec.InterestSaved = Rec.InterestBefore - Rec.InterestAfter;
    Rec.TaxSavings = Rec.InterestAfter * WidenSingle(Rec.oedTaxRate) / 100;
    Rec.NetInterest = Rec.InterestAfter - Rec.TaxSavings;
    Rec.DiscountedFuturePayments = b.RemainingPaymentsPresentValue(p, discount);
}

namespace {

void PrintSummary(TReport& r, const TbufAmortSum::Record& Rec, const std::string& title_)
{
    r.SetFont(kAmortReportFont, 10);
    r.SetYPos(1.5);
    r.SetBold(true);
    r.PrintCenter(title_, kCentre);
    r.SetBold(false);
    r.NewLine();
    r.NewLine();
    r.PrintCenter(Rec.lSummary, kCentre);
    r.NewLine();
    r.NewLine();
    r.PrintLeft(WithoutAccelerator(Rec.lperiod), 3.1);
    // The period's caption runs to about 5.2 inches: the date stands clear
    // of it.
    r.PrintRight(WithoutAccelerator(Rec.lDate), kDateRight);
    r.NewLine();
    r.PrintLeft(Format("%d", {static_cast<int>(Rec.oedPeriod)}), 3.1);
    r.PrintRight(AmortDateText(Rec.oedDate, true), kDateRight);
    r.NewLine();
    r.NewLine();
    r.PrintCenter(Format("%-22s %15n", {WithoutAccelerator(Rec.lDiscountRate), WidenSingle(Rec.oedDiscountRate)}),
                  kCentre);
    r.NewLine();
    r.PrintCenter(Format("%-22s %15n", {WithoutAccelerator(Rec.lTaxRate), WidenSingle(Rec.oedTaxRate)}), kCentre);
    r.NewLine();
    r.NewLine();
    const std::pair<const std::string*, double> results[] = {
        {&Rec.lRembal, Rec.RemainingBalance},         {&Rec.lTotalPmts, Rec.TotalPayments},
        {&Rec.lTotalPrincipal, Rec.TotalPrincipal},   {&Rec.lTotalExtraPmts, Rec.TotalExtraPayments},
        {&Rec.lFVExtraPmts, Rec.ExtraPaymentsFV},     {&Rec.lIntBefore, Rec.InterestBefore},
        {&Rec.lIntAfter, Rec.InterestAfter},          {&Rec.lIntSaved, Rec.InterestSaved},
        {&Rec.lNetInt, Rec.NetInterest},              {&Rec.lTaxSavings, Rec.TaxSavings},
        {&Rec.lDiscountedFuturePmts, Rec.DiscountedFuturePayments},
    };
    // Captions longer than 34 characters widen every line alike, so that
    // the centred lines keep their amounts in one column.
    size_t captionWidth = 34;
    for (const auto& [label, value] : results)
        captionWidth = std::max(captionWidth, label->size());
    const std::string resultFormat = "%-" + std::to_string(captionWidth) + "s %16m";
    for (const auto& [label, value] : results) {
        r.PrintCenter(Format(resultFormat, {*label, value}), kCentre);
        r.NewLine();
    }
}

} // namespace

void TbufAmortSum::OnPrint(TReport& report) const { PrintSummary(report, Rec, title_); }

std::string TbufAmortSum::ClipboardText() const
{
    std::string t = "\t\t" + title_ + "\r\n" + "\r\n";
    t += Format("\t%-25s", {WithoutAccelerator(Rec.lperiod)});
    t += Format("%12d %30s\r\n\r\n", {static_cast<int>(Rec.oedPeriod), AmortDateText(Rec.oedDate, true)});
    t += Format("%1s\r\n", {WithoutAccelerator(Rec.lDate)});
    t += Format("%-34s %16n\r\n", {WithoutAccelerator(Rec.lDiscountRate), WidenSingle(Rec.oedDiscountRate)});
    t += Format("%-34s %16n\r\n\r\n", {WithoutAccelerator(Rec.lTaxRate), WidenSingle(Rec.oedTaxRate)});
    const std::pair<const std::string*, double> results[] = {
        {&Rec.lRembal, Rec.RemainingBalance},         {&Rec.lTotalPmts, Rec.TotalPayments},
        {&Rec.lTotalPrincipal, Rec.TotalPrincipal},   {&Rec.lTotalExtraPmts, Rec.TotalExtraPayments},
        {&Rec.lFVExtraPmts, Rec.ExtraPaymentsFV},     {&Rec.lIntBefore, Rec.InterestBefore},
        {&Rec.lIntAfter, Rec.InterestAfter},          {&Rec.lIntSaved, Rec.InterestSaved},
        {&Rec.lNetInt, Rec.NetInterest},              {&Rec.lTaxSavings, Rec.TaxSavings},
        {&Rec.lDiscountedFuturePmts, Rec.DiscountedFuturePayments},
    };
    for (const auto& [label, value] : results)
        t += Format("%-34s %16.2m\r\n", {*label, value});
    return t;
}

TReportJob TbufAmortSum::PrintJob() const
{
    TReportJob job = AmortDialogReportJob(title_);
    job.Body = [rec = Rec, title = title_](TReport& report) { PrintSummary(report, rec, title); };
    return job;
}

void TbufAmortSum::Print() const { RunReport(PrintJob()); }

void TbufAmortSum::CopyToClipboard() const { SetClipboardText(ClipboardText()); }

void TbufAmortSum::SaveSettings() const
{
    TStRegIniEx& s = SummaryKey();
    s.WriteInteger(Q(Rec.lperiod), Rec.oedPeriod);
    s.WriteInteger(Q(Rec.lDate), Rec.oedDate);
    s.WriteFloat(Q(Rec.lDiscountRate), Rec.oedDiscountRate);
    s.WriteFloat(Q(Rec.lTaxRate), Rec.oedTaxRate);
}

void TbufAmortSum::LoadSettings()
{
    TStRegIniEx& s = SummaryKey();
    // A stored value that no field can hold leaves the field as it is.
    const int32_t period = s.ReadInteger(Q(Rec.lperiod), Rec.oedPeriod);
    if (period >= 0 && period <= std::numeric_limits<int16_t>::max())
        Rec.oedPeriod = static_cast<int16_t>(period);
    const int32_t date = s.ReadInteger(Q(Rec.lDate), Rec.oedDate);
    if (IsValidStDate(date))
        Rec.oedDate = date;
    for (auto [name, rate] : {std::pair{&Rec.lDiscountRate, &Rec.oedDiscountRate}, {&Rec.lTaxRate, &Rec.oedTaxRate}}) {
        const double v = s.ReadFloat(Q(*name), *rate);
        if (std::isfinite(v) && v >= 0 && v <= 99.9999)
            *rate = static_cast<float>(v);
    }
}

// ---- the dialog ----------------------------------------------------------------

TfrmAmortSum::TfrmAmortSum(QWidget* owner)
    : TShellDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmAmortSum");
    setWindowTitle("Amortization Schedule Summary");
    auto* top = new QVBoxLayout(this);

    auto* inputs = new QGroupBox(this);
    inputs->setObjectName("lSummary");
    auto* g = new QGridLayout(inputs);
    auto* period = new TNumericField("oedPeriod", FieldType::Integer, "iiiiii", inputs);
    period->SetRange(0, std::numeric_limits<int16_t>::max());
    AddLabelledField(g, 0, 0, "lperiod", period);
    auto* orLabel = new QLabel(inputs);
    orLabel->setObjectName("lor");
    g->addWidget(orLabel, 0, 2);
    auto* date = new TDateField("oedDate", inputs);
    date->SetMask(AmortDateMask());
    date->SetEpoch(1980);
    AddLabelledField(g, 0, 3, "lDate", date);
    auto* discount = new TNumericField("oedDiscountRate", FieldType::Single, AmortRateMask(), inputs);
    discount->SetRange(0, 99.9999L);
    AddLabelledField(g, 1, 0, "lDiscountRate", discount);
    auto* tax = new TNumericField("oedTaxRate", FieldType::Single, AmortRateMask(), inputs);
    tax->SetRange(0, 99.9999L);
    AddLabelledField(g, 2, 0, "lTaxRate", tax);
    for (TEntryField* f : {static_cast<TEntryField*>(period), static_cast<TEntryField*>(date),
                           static_cast<TEntryField*>(discount), static_cast<TEntryField*>(tax)}) {
        f->setMinimumWidth(100);
        SetHelpContext(f, HelpTopic);
    }
    top->addWidget(inputs);

    auto* results = new QWidget(this);
    auto* r = new QGridLayout(results);
    r->setContentsMargins(0, 0, 0, 0);
    const char* names[][2] = {
        {"lRembal", "oedRembal"},
        {"lTotalPmts", "oedTotalPmts"},
        {"lTotalPrincipal", "oedTotalPrincipal"},
        {"lTotalExtraPmts", "oedTotalExtraPmts"},
        {"lFVExtraPmts", "oedFVExtraPmts"},
        {"lIntBefore", "oedIntBefore"},
        {"lIntAfter", "oedIntAfter"},
        {"lIntSaved", "oedIntSaved"},
        {"lNetInt", "oedNetInt"},
        {"lTaxSavings", "oedTaxSavings"},
        {"lDiscountedFuturePmts", "oedDiscountedFuturePmts"},
    };
    int row = 0;
    for (const auto& [label, field] : names) {
        auto* f = new TNumericField(field, FieldType::Double, AmortMoneyMask(), results);
        f->SetReadOnlyField(true);
        f->setMinimumWidth(140);
        AddLabelledField(r, row++, 0, label, f);
    }
    r->setColumnStretch(0, 1);
    top->addWidget(results);

    auto* buttons = new QHBoxLayout;
    btnPrint = DialogButton(this, "btnPrint", "&Print");
    btnCopy = DialogButton(this, "btnCopy", "Cop&y");
    btnCalc = DialogButton(this, "btnCalc", "&Calc");
    btnCalc->setDefault(true);
    btnHelp = DialogButton(this, "btnHelp", "&Help");
    btnClose = DialogButton(this, "btnClose", "Close");
    for (QPushButton* b : {btnPrint, btnCopy, btnCalc, btnHelp, btnClose})
        buttons->addWidget(b);
    top->addLayout(buttons);
    SetHelpContext(this, HelpTopic);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnCalc, &QPushButton::clicked, this, [this] { btnCalcClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // A period of 0 opens the date; a date typed summarises through it.
    connect(period, &QLineEdit::textEdited, this, [this] {
        buffer_.ByDate = false;
        UpdateDateField();
    });
    connect(date, &QLineEdit::textEdited, this, [this] {
        Field("oedPeriod")->SetValue(0);
        buffer_.ByDate = true;
        UpdateDateField();
    });
}

TfrmAmortSum::~TfrmAmortSum() = default;

TEntryField* TfrmAmortSum::Field(const char* name) const { return findChild<TEntryField*>(name); }

void TfrmAmortSum::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    TShellDialog::showEvent(event);
}

void TfrmAmortSum::FormShow()
{
    if (!amort_) {
        // Nothing to summarise: say so and close.
        try {
            RaiseScheduleError(233);
        } catch (const std::exception& e) {
            ShowApplicationError(e, this);
        }
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    RestoreFormPosition(this, SummaryKey());
    try {
        buffer_.Init(amort_);
    } catch (const std::exception& e) {
        // Without the other schedule the summary still shows; its interest
        // before extra payments cannot be had.
        ShowApplicationError(e, this);
    }
    buffer_.LoadSettings();
    LoadToForm();
    buffer_.SetTitle(windowTitle().toStdString());
}

void TfrmAmortSum::LoadToForm()
{
    loading_ = true;
    TransferToForm(this, buffer_.List());
    loading_ = false;
    UpdateDateField();
}

void TfrmAmortSum::SaveFromForm() { TransferFromForm(this, buffer_.List()); }

void TfrmAmortSum::UpdateDateField()
{
    // Read from the text: the period may be half typed.
    QString digits = Field("oedPeriod")->text();
    digits.remove(',');
    bool number = false;
    const int period = digits.trimmed().toInt(&number);
    Field("oedDate")->setEnabled(!number || period <= 0);
}

void TfrmAmortSum::btnCalcClick()
{
    TBusyCursor busy;
    SaveFromForm();
    try {
        buffer_.Calculate();
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
    LoadToForm();
}

void TfrmAmortSum::btnPrintClick()
{
    SaveFromForm();
    try {
        buffer_.Print();
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
}

void TfrmAmortSum::btnCopyClick()
{
    SaveFromForm();
    buffer_.CopyToClipboard();
}

void TfrmAmortSum::btnHelpClick() { ShowHelpContext(HelpTopic, this); }

void TfrmAmortSum::done(int result)
{
    FormClose();
    TShellDialog::done(result);
}

void TfrmAmortSum::FormClose()
{
    if (closed_ || !shown_ || !amort_)
        return;
    closed_ = true;
    SaveFromForm();
    buffer_.SaveSettings();
    SaveFormPosition(this, SummaryKey());
}

bool ShowAmortSummary(TbufFlexAmort* buffer, QWidget* owner)
{
    if (!buffer)
        RaiseScheduleError(233);
    TfrmAmortSum form(owner);
    form.SetBuffer(buffer);
    return form.exec() == QDialog::Accepted;
}

} // namespace kelro
