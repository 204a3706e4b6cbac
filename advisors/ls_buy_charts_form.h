#pragma once
// The lease-versus-buy charts window: three pages, each a chart of the
// purchase and lease costs as one input varies (asset price, loan rate,
// lease payment), with Print, Help and Close. Modal; its charts are
// computed once, when it is prepared.
#include <QDialog>

#include "advisors/lease_buy_buffer.h"

class QPushButton;
class QTabWidget;

namespace kelro {

class TChartPanel;

class TfrmLeaseBuyCharts : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLeaseBuyCharts(QWidget* owner = nullptr);

    // Set by the advisor window before FormShow.
    const TbufLeaseBuy::Record* Record = nullptr;
    double NetPurchaseCost = 0, NetLeaseCost = 0, TotalLoanInterest = 0;
    bool ShowButtonHints = true;

    // Without a record, nothing. Otherwise raises advisor error 125 unless
    // the record's price is above 0 and both costs are -1 or less; then
    // fills the three charts.
    void FormShow();
    // Prints the chart of the page showing on the chosen printer.
    void btnPrintClick();

    QTabWidget* PageControl1 = nullptr;
    TChartPanel* chtAssetPxVaries = nullptr;
    TChartPanel* chtLoanRateVaries = nullptr;
    TChartPanel* chtLeasePmtVaries = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace kelro
