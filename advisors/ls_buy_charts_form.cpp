#include "advisors/ls_buy_charts_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "advisors/lease_buy_charts.h"
#include "platform/charts.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x008000;

// One chart's texts and the object names of its two series.
struct ChartText {
    const char* name;
    const char* tab;
    std::vector<std::string> title;
    const char* bottom;
    const char* left;
    const char* bottomFormat;
    const char* purchase;
    const char* lease;
};

const ChartText kAssetPrice{
    "chtAssetPxVaries",
    "&Asset Price Varies",
    {"Break Even Point as Asset Price Varies",
     "Negotiate for an asset price (bottom axis) so that financing equals leasing."},
    "Financed Asset Price",
    "Total Net Lease Cost",
    "%.0f",
    "Series1",
    "Series2"};
const ChartText kLoanRate{
    "chtLoanRateVaries",
    "&Loan Rate Varies",
    {"Break Even Point as Loan Interest Rate Varies",
     "Negotiate for an interest rate (bottom axis) so that financing equals leasing. "},
    "Finance Interest Rate",
    "Total Net Lease Cost",
    "%.2f",
    "Series3",
    "Series4"};
const ChartText kLeasePayment{
    "chtLeasePmtVaries",
    "Lease Payment &Varies",
    {"Break Even Point as Lease Payment Varies",
     "Negotiate for a periodic lease payment amount (bottom axis) so that leasing equals financing."},
    "Periodic Lease Payment Amounts",
    "Net Financiing Cost",
    "%.2f",
    "Series5",
    "Series6"};

// The chart with its titles and two line series; points and ranges from
// figures when given.
TChartData Chart(const ChartText& text, const TLeaseBuyChart* figures = nullptr)
{
    TChartData c;
    c.Title = text.title;
    c.Bottom.Title = text.bottom;
    c.Bottom.LabelFormat = text.bottomFormat;
    c.Left.Title = text.left;
    TChartSeries purchase{"Net Purchase Cost", TChartSeries::Kind::Line, kRed, text.purchase, {}};
    TChartSeries lease{"Net Lease Cost", TChartSeries::Kind::Line, kGreen, text.lease, {}};
    if (figures) {
        c.Bottom.SetRange(figures->BottomMin, figures->BottomMax);
        c.Left.SetRange(figures->LeftMin, figures->LeftMax);
        for (const auto& [x, y] : figures->Purchase)
            purchase.Add(x, y);
        for (const auto& [x, y] : figures->Lease)
            lease.Add(x, y);
    }
    c.Series = {purchase, lease};
    return c;
}

TChartPanel* AddChart(QTabWidget* pages, const ChartText& text)
{
    auto* chart = new TChartPanel(text.name);
    chart->SetChart(Chart(text));
    pages->addTab(chart, text.tab);
    return chart;
}

} // namespace

TfrmLeaseBuyCharts::TfrmLeaseBuyCharts(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmLeaseBuyCharts");
    setWindowTitle("Lease v. Buy Charts");
    setFixedSize(632, 493);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);
    chtAssetPxVaries = AddChart(PageControl1, kAssetPrice);
    chtLoanRateVaries = AddChart(PageControl1, kLoanRate);
    chtLeasePmtVaries = AddChart(PageControl1, kLeasePayment);
    PageControl1->setCurrentIndex(0);

    auto* buttons = new QHBoxLayout;
    btnPrint = new QPushButton("Print", this);
    btnPrint->setObjectName("btnPrint");
    btnHelp = new QPushButton("Help", this);
    btnHelp->setObjectName("btnHelp");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    for (QPushButton* b : {btnPrint, btnHelp, btnClose})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // Close is the Cancel button: Esc closes too, with the OK result.
    connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
}

void TfrmLeaseBuyCharts::FormShow()
{
    if (!Record)
        return;
    TLeaseBuyChartInputs in;
    in.Price = Record->oedPrice;
    in.LoanRate = Record->oedPurchaseRate;
    in.LeasePayment = Record->oedLeasePmt;
    in.NetPurchaseCost = NetPurchaseCost;
    in.NetLeaseCost = NetLeaseCost;
    in.TotalLoanInterest = TotalLoanInterest;
    CheckChartInputs(in);
    const TLeaseBuyChart assetPrice = AssetPriceChart(in), loanRate = LoanRateChart(in),
                         leasePayment = LeasePaymentChart(in);
    chtAssetPxVaries->SetChart(Chart(kAssetPrice, &assetPrice));
    chtLoanRateVaries->SetChart(Chart(kLoanRate, &loanRate));
    chtLeasePmtVaries->SetChart(Chart(kLeasePayment, &leasePayment));
    if (ShowButtonHints) {
        btnPrint->setToolTip("Print this chart");
        btnHelp->setToolTip("Help [F1]");
        btnClose->setToolTip("Close [Esc]");
    }
}

void TfrmLeaseBuyCharts::btnPrintClick()
{
    auto* chart = qobject_cast<TChartPanel*>(PageControl1->currentWidget());
    if (!chart)
        return;
    try {
        RunReport(ChartReportJob(windowTitle().toStdString(), SettingsStore().SelectedPrinter().toStdString(),
                                 chart->Data()));
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
}

} // namespace kelro
