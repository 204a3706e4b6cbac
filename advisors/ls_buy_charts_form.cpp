#include "advisors/ls_buy_charts_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "advisors/lease_buy_charts.h"
#include "platform/chart_view.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

TChartView* AddChart(QTabWidget* pages, const char* name, const QString& tab, const QStringList& title,
                     const QString& bottom, const QString& left, const char* purchase, const char* lease,
                     const char* bottomFormat)
{
    auto* chart = new TChartView(name);
    QFont font = chart->chart()->titleFont();
    font.setPointSizeF(font.pointSizeF() * 0.85); // the long second title line fits the width
    chart->chart()->setTitleFont(font);
    chart->SetTitleLines(title);
    chart->SetAxisTitles(bottom, left);
    chart->SetLabelFormats(bottomFormat, "%.0f");
    chart->AddLineSeries("Net Purchase Cost", kRed, purchase);
    chart->AddLineSeries("Net Lease Cost", kGreen, lease);
    pages->addTab(chart, tab);
    return chart;
}

void Plot(TChartView* chart, const TLeaseBuyChart& data)
{
    chart->SetBottomRange(data.BottomMin, data.BottomMax);
    chart->SetLeftRange(data.LeftMin, data.LeftMax);
    for (const auto& [x, y] : data.Purchase)
        chart->AddPoint(0, x, y);
    for (const auto& [x, y] : data.Lease)
        chart->AddPoint(1, x, y);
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
    chtAssetPxVaries = AddChart(
        PageControl1, "chtAssetPxVaries", "&Asset Price Varies",
        {"Break Even Point as Asset Price Varies",
         "Negotiate for an asset price (bottom axis) so that financing equals leasing."},
        "Financed Asset Price", "Total Net Lease Cost", "Series1", "Series2", "%.0f");
    chtLoanRateVaries = AddChart(
        PageControl1, "chtLoanRateVaries", "&Loan Rate Varies",
        {"Break Even Point as Loan Interest Rate Varies",
         "Negotiate for an interest rate (bottom axis) so that financing equals leasing. "},
        "Finance Interest Rate", "Total Net Lease Cost", "Series3", "Series4", "%.2f");
    chtLeasePmtVaries = AddChart(
        PageControl1, "chtLeasePmtVaries", "Lease Payment &Varies",
        {"Break Even Point as Lease Payment Varies",
         "Negotiate for a periodic lease payment amount (bottom axis) so that leasing equals financing."},
        "Periodic Lease Payment Amounts", "Net Financiing Cost", "Series5", "Series6", "%.2f");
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
    Plot(chtAssetPxVaries, AssetPriceChart(in));
    Plot(chtLoanRateVaries, LoanRateChart(in));
    Plot(chtLeasePmtVaries, LeasePaymentChart(in));
    if (ShowButtonHints) {
        btnPrint->setToolTip("Print this chart");
        btnHelp->setToolTip("Help [F1]");
        btnClose->setToolTip("Close [Esc]");
    }
}

void TfrmLeaseBuyCharts::btnPrintClick()
{
    auto* chart = qobject_cast<TChartView*>(PageControl1->currentWidget());
    if (!chart)
        return;
    try {
        PrintChart({chart, windowTitle().toStdString(), SettingsStore().SelectedPrinter().toStdString()});
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
}

} // namespace kelro
