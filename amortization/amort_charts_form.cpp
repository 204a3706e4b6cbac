#include "amortization/amort_charts_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/help.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x008000;
// Yellow as a line on white paper and screen: a deep golden yellow.
constexpr uint32_t kYellow = 0xE6BE00;
// The amortization window's help topic: the charts have none of their own.
constexpr int kHelpContext = 110;

TChartData Frame(std::vector<std::string> title, const char* left, double from, double to)
{
    TChartData c;
    c.Title = std::move(title);
    c.Bottom.Title = "Year";
    c.Bottom.SetRange(from, to);
    c.Left.Title = left;
    return c;
}

TChartSeries Series(const char* name, const char* title, TChartSeries::Kind kind, uint32_t color)
{
    TChartSeries s;
    s.Title = title;
    s.Type = kind;
    s.Color = color;
    s.Name = name;
    return s;
}

int Years(const TFlexAmortRows& lines, int perYear) { return static_cast<int>(lines.size()) / perYear; }

} // namespace

TChartData AllocationChart(const TFlexAmortRows& lines, int perYear)
{
    perYear = std::max(perYear, 1);
    TChartData c = Frame({"Amount of Payment Allocated to Principal & Interest Per Year"}, "Amount", 1,
                         Years(lines, perYear));
    TChartSeries interest = Series("Series1", "Interest", TChartSeries::Kind::Bar, kRed);
    TChartSeries principal = Series("Series2", "Principal", TChartSeries::Kind::Bar, kGreen);
    TChartSeries payment = Series("Series3", "Payment", TChartSeries::Kind::Line, kYellow);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (i % static_cast<size_t>(perYear) != 0)
            continue;
        const double x = static_cast<double>(i / static_cast<size_t>(perYear));
        interest.Add(x, lines[i].Interest);
        principal.Add(x, lines[i].Principal);
        payment.Add(x, lines[i].Pmt);
    }
    c.Series = {interest, principal, payment};
    return c;
}

TChartData AllocationPercentChart(const TFlexAmortRows& lines, int perYear)
{
    perYear = std::max(perYear, 1);
    TChartData c =
        Frame({"Interest & Principal as a Percentage of the Payment"}, "Percentage", 0, Years(lines, perYear));
    TChartSeries interest = Series("Series4", "Interest", TChartSeries::Kind::Line, kRed);
    TChartSeries principal = Series("Series5", "Principal", TChartSeries::Kind::Line, kGreen);
    TChartSeries payment = Series("Series8", "Payment", TChartSeries::Kind::Line, kYellow);
    for (size_t i = 0; i < lines.size(); i += static_cast<size_t>(perYear)) {
        const TFlexAmortRow& l = lines[i];
        if (!(l.Pmt > 0))
            continue;
        const double x = static_cast<double>(i / static_cast<size_t>(perYear));
        interest.Add(x, l.Interest * 100 / l.Pmt);
        principal.Add(x, l.Principal * 100 / l.Pmt);
        payment.Add(x, 100);
    }
    c.Series = {interest, principal, payment};
    return c;
}

TChartData RunningTotalsChart(const TFlexAmortRows& lines, int perYear)
{
    perYear = std::max(perYear, 1);
    TChartData c = Frame({"Cumulative Payment Allocation of Principal & Interest Since Loan Origination", ""},
                         "Amount", 1, Years(lines, perYear));
    TChartSeries interest = Series("Series6", "Interest", TChartSeries::Kind::Bar, kRed);
    TChartSeries principal = Series("Series7", "Principal", TChartSeries::Kind::Bar, kGreen);
    TChartSeries payment = Series("Series9", "Payment", TChartSeries::Kind::Line, kYellow);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (i % static_cast<size_t>(perYear) != 0)
            continue;
        const double x = static_cast<double>(i / static_cast<size_t>(perYear));
        interest.Add(x, lines[i].RunInterest);
        principal.Add(x, lines[i].RunPrincipal);
        payment.Add(x, lines[i].RunPmt);
    }
    c.Series = {interest, principal, payment};
    return c;
}

TfrmCharts::TfrmCharts(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmCharts");
    setWindowTitle(kCaption);
    auto* main = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    main->addWidget(PageControl1);

    struct Page {
        const char* sheet;
        const char* caption;
        const char* chart;
        TChartPanel** panel;
    };
    const Page pages[] = {
        {"TabSheet1", "Allocation by &Amount", "chtPIAllocation", &chtPIAllocation},
        {"TabSheet2", "Allocation by &Percent", "chtPIAllocationPct", &chtPIAllocationPct},
        {"TabSheet3", "&Running Totals", "chtRunningTotals", &chtRunningTotals},
    };
    for (const Page& p : pages) {
        auto* sheet = new QWidget;
        sheet->setObjectName(p.sheet);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        *p.panel = new TChartPanel(p.chart, sheet);
        layout->addWidget(*p.panel);
        PageControl1->addTab(sheet, p.caption);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPrint = new QPushButton("Print", this);
    btnPrint->setObjectName("btnPrint");
    btnHelp = new QPushButton("Help", this);
    btnHelp->setObjectName("btnHelp");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    for (QPushButton* b : {btnPrint, btnHelp, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    main->addWidget(StatusBar1);

    btnPrint->setToolTip("Print this chart");
    btnHelp->setToolTip("Help [F1]");
    btnClose->setToolTip("Close [Esc]");
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // Close (and Esc) ends the dialog with OK.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    PageControl1->setCurrentIndex(0);
    resize(632, 493);
}

void TfrmCharts::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
}

void TfrmCharts::FormShow()
{
    for (QPushButton* b : {btnPrint, btnHelp, btnClose})
        if (!ShowButtonHints)
            b->setToolTip({});
    if (!Lines || Lines->empty())
        return;
    chtPIAllocation->SetChart(AllocationChart(*Lines, PerYear));
    chtPIAllocationPct->SetChart(AllocationPercentChart(*Lines, PerYear));
    chtRunningTotals->SetChart(RunningTotalsChart(*Lines, PerYear));
}

void TfrmCharts::btnPrintClick()
{
    const TChartPanel* shown[] = {chtPIAllocation, chtPIAllocationPct, chtRunningTotals};
    const int page = std::clamp(PageControl1->currentIndex(), 0, 2);
    try {
        RunReport(ChartReportJob(kCaption, SettingsStore().SelectedPrinter().toStdString(), shown[page]->Data()));
    } catch (const std::exception& e) {
        ShowApplicationError(e, this);
    }
}

void TfrmCharts::btnHelpClick() { ShowHelpContext(kHelpContext, this); }

} // namespace kelro
