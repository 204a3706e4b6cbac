#pragma once
// The lease-versus-buy advisor window: four pages of questions, the
// narrative, the cash-flow grid and the Options page, with the charts
// window behind the Charts button. Its class shares its name with the
// engine's analysis, so it lives in the module's namespace.
#include "advisors/advisor_frame.h"
#include "advisors/lease_buy_buffer.h"

class QCheckBox;
class QPlainTextEdit;

namespace kelro {

class TTableGrid;

namespace lease_buy_calc {

class TadvLeaseBuy : public TAdvisorFrame {
    Q_OBJECT
public:
    explicit TadvLeaseBuy(QWidget* owner = nullptr);
    TbufLeaseBuy& Buf() const { return static_cast<TbufLeaseBuy&>(Buffer()); }

    // "&Calc" on "Business Rules" moves to "Results", which calculates;
    // "&More" there moves on to the cash flows.
    void btnNextClick() override;
    // The cash-flow report on "Cash Flows"; from every other page the
    // narrative report (the answers and the analysis). Either is of the
    // inputs shown: calculated first where they changed.
    void btnPrintClick() override;
    void btnResetClick() override;
    void ChartsClick() override;
    void OverrideEndPurchaseClick();
    void OverrideEndLeaseClick();

    QWidget* pgGeneral = nullptr;
    QWidget* pgPurchase = nullptr;
    QWidget* pgLease = nullptr;
    QWidget* pgBusiness = nullptr;
    QWidget* pgNarrative = nullptr;
    QWidget* pgCashFlows = nullptr;
    QPushButton* btnCharts = nullptr;
    QCheckBox* OverrideEndPurchase = nullptr;
    QCheckBox* OverrideEndLease = nullptr;
    QPlainTextEdit* FNarrative = nullptr;
    TTableGrid* OvcTable1 = nullptr;

protected:
    void LeavingPage(QWidget* page) override;
    void EnteringPage(QWidget* page) override;
    void ShowResults() override;
    void AfterFormShow() override;
    void AfterLoad() override;
    void SetReportTitle() override { Buffer().SetTitle(TbufLeaseBuy::kTitle); }

private:
    void EnableCharts(bool on);
    void ShowOverride(QCheckBox* box, const char* field);
    void RefreshTable();
};

// Registers the window with the launcher and creates its registry keys.
void RegisterModule();

} // namespace lease_buy_calc
} // namespace kelro
