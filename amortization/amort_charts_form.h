#pragma once
// "Loan Amortization Charts": three charts of a calculated schedule, one a
// page — the payment of the line closing each loan year split into interest
// and principal, the same as percentages of the payment, and the running
// totals since origination — and the printing of the chart shown.
#include <QDialog>

#include "engine/amortization/amort_flex_row.h"
#include "platform/charts.h"

class QPushButton;
class QStatusBar;
class QTabWidget;

namespace kelro {

// The charts' data. perYear: payments a year; lines[0] is the origination.
// Amount and running totals: one point a loan year (x = 1, 2, ...) from the
// line that closes it; percent: from x = 0, lines with a payment only.
TChartData AllocationChart(const TFlexAmortRows& lines, int perYear);
TChartData AllocationPercentChart(const TFlexAmortRows& lines, int perYear);
TChartData RunningTotalsChart(const TFlexAmortRows& lines, int perYear);

class TfrmCharts : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Loan Amortization Charts";

    explicit TfrmCharts(QWidget* owner = nullptr);

    // Set before showing; the lines are not owned.
    const TFlexAmortRows* Lines = nullptr;
    int PerYear = 12;
    bool ShowButtonHints = true;

    // Prints the chart of the shown page.
    void btnPrintClick();
    void btnHelpClick();

    QTabWidget* PageControl1 = nullptr;
    TChartPanel* chtPIAllocation = nullptr;
    TChartPanel* chtPIAllocationPct = nullptr;
    TChartPanel* chtRunningTotals = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnPrint = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool shown_ = false;
};

} // namespace kelro
