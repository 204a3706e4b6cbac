#pragma once
// The refinance advisor window: general assumptions, the current loan and
// the possible new loan on three pages, the narrative and the Options page.
// Its class shares its name with the engine's refinance analysis, so it
// lives in the module's namespace.
#include "advisors/advisor_frame.h"
#include "advisors/refinance_buffer.h"

class QPlainTextEdit;

namespace kelro::refinance_calc {

class TadvRefinance : public TAdvisorFrame {
    Q_OBJECT
public:
    explicit TadvRefinance(QWidget* owner = nullptr);
    TbufRefinance& Buf() const { return static_cast<TbufRefinance&>(Buffer()); }

    // "&Calc" on "Possible Financing": the results page, which calculates.
    void btnNextClick() override;

    QWidget* pgGeneral = nullptr;
    QWidget* pgCurrent = nullptr;
    QWidget* pgPossible = nullptr;
    QWidget* pgNarrative = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void LeavingPage(QWidget* page) override;
    void EnteringPage(QWidget* page) override;
    void SetReportTitle() override { Buffer().SetTitle(TbufRefinance::kTitle); }
};

// Registers the window with the launcher and creates its registry keys.
void RegisterModule();

} // namespace kelro::refinance_calc
