// Ctrl+P in every calculator window opened from the main window: where the
// Print button's hint names [Ctrl][P], the key prints as the button does,
// once, and the report opens in the print preview; where the hint names no
// key, the key prints nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "business/budget_info_form.h"
#include "platform/message_box.h"
#include "platform/report.h"
#include "platform/report_qt.h"
#include "shell/calc_frame.h"
#include "registered_calculators.h"
#include "shown_results.h"

namespace kelro {
namespace {

using wintest::Settle;
using Id = TCalculatorId;

// Inputs that give a window something to print, where its Print needs a
// calculation first (the cases of the windows' own tests); the others
// print what they open with.
shown::Typing InputsFor(Id id)
{
    const shown::Typing depreciation = {{"oedBookValue", "10000"},
                                        {"oedRecoveryPeriod", "5"},
                                        {"oedDateInService", "01/10/2026"},
                                        {"oedBusinessUsePct", "100"}};
    switch (id) {
    case Id::MACRS:
    case Id::SLDep:
    case Id::SumOfYears: return depreciation;
    case Id::DecBal:
        return {{"oedBookValue", "10000"},
                {"oedRecoveryPeriod", "5"},
                {"oedDateInService", "01/10/2026"},
                {"oedAccelPct", "200"}};
    case Id::Amort:
        return {{"oedPV", "200000"},         {"oedNumPmts", "360"},
                {"oedRate", "6.5"},          {"oedPmt", "0"},
                {"oedOrgDate", "01/01/2024"}, {"oedFirstPmtDate", "02/01/2024"}};
    case Id::LoanComp:
        return {{"oedPV1", "100000"}, {"oedNumPmts1", "360"}, {"oedRate1", "6"},    {"oedPV2", "100000"},
                {"oedNumPmts2", "180"}, {"oedRate2", "5.5"},  {"oedSoldAfter", "30"}};
    case Id::Refinance:
        return {{"oedSoldAfter", "7"},          {"oedProTaxBracket", "28"},   {"oedDiscountRate", "5"},
                {"oedCurrentloanbalance", "150000"}, {"oedPmtsRemaining", "300"}, {"oedCurrentRate", "8"},
                {"oedNewPV", "150000"},          {"oedNumPmts", "360"},        {"oedPossibleRate", "6"}};
    case Id::LeaseBuy:
        return {{"oedDiscountRate", "8"},  {"oedBusinessUsePercent", "100"}, {"oedTaxRate", "30"},
                {"oedPrice", "25000"},     {"oedPurchaseDeposit", "5000"},   {"oedPurchaseRate", "8"},
                {"oedPurchaseNumPmts", "36"}, {"oedLeasePmt", "450"},        {"oedLeaseNumPmts", "36"},
                {"oedLeaseEndOptionPrice", "10000"}};
    default: return {};
    }
}

bool IsAdvisor(Id id) { return id == Id::LoanComp || id == Id::Refinance || id == Id::LeaseBuy || id == Id::BreakEven; }

class PrintKey : public RegisteredCalculators, public ::testing::WithParamInterface<TCalculatorId> {
protected:
    void SetUp() override
    {
        RegisteredCalculators::SetUp();
        // Every report goes to the print preview, whatever printers the
        // machine has: the test counts the jobs and the previews opened.
        previous_ = SetReportRunner([this](const TReportJob& job) {
            ++jobs_;
            PreviewReport(job, frame_);
        });
        frame_ = OpenFromMainWindow(GetParam());
        ASSERT_NE(frame_, nullptr);
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    }
    void TearDown() override
    {
        SetReportRunner(previous_);
        RegisteredCalculators::TearDown();
    }

    // Presses Ctrl+P where the focus is, answering the dialogs it opens: the
    // preview is counted and closed, the budget's account dialog skipped
    // (it prints without an account), any other dialog cancelled.
    void PressCtrlP()
    {
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
                ++previews_;
                preview->reject();
            } else if (auto* budget = qobject_cast<TfrmBudgetAccountInfo*>(modal)) {
                budget->btnCancelClick();
            } else if (auto* d = qobject_cast<QDialog*>(modal)) {
                // The account dialog some windows ask before a statement
                // (cancelled, they print without one).
                others_.push_back(d->windowTitle().toStdString());
                d->reject();
            }
        });
        answer.start();
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : frame_.data();
        QTest::keyClick(at, Qt::Key_P, Qt::ControlModifier);
        Settle();
        answer.stop();
    }

    ReportRunner previous_;
    QPointer<TCalcFrame> frame_;
    ScopedMessageRecorder boxes_;
    int jobs_ = 0;
    int previews_ = 0;
    std::vector<std::string> others_;
};

TEST_P(PrintKey, PrintsOnceWhereTheHintNamesIt)
{
    const bool named = frame_->btnPrint->toolTip().contains("[Ctrl][P]");
    // Every window but break-even (whose hint says "Print") names the key.
    EXPECT_EQ(named, GetParam() != TCalculatorId::BreakEven) << frame_->btnPrint->toolTip().toStdString();
    // A window that prints only its results is given inputs; an advisor's
    // Print calculates them itself.
    const shown::Typing inputs = InputsFor(GetParam());
    if (!inputs.empty()) {
        shown::TypeAndLeave(frame_, inputs);
        if (IsAdvisor(GetParam())) {
            // Through the pages to the results, which the advisor prints.
            auto* next = frame_->findChild<QPushButton*>("btnNext");
            for (int page = 0; next && next->isEnabled() && page < 8; ++page)
                next->click();
        } else {
            frame_->btnCalc->click();
        }
        Settle();
    }
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    PressCtrlP();
    ASSERT_FALSE(frame_.isNull());
    std::string asked;
    for (const std::string& title : others_)
        asked += " \"" + title + "\"";
    if (named) {
        EXPECT_EQ(jobs_, 1) << "dialogs cancelled:" << asked;
        EXPECT_EQ(previews_, 1);
    } else {
        EXPECT_EQ(jobs_, 0) << "hint " << frame_->btnPrint->toolTip().toStdString();
    }
    for (const auto& m : boxes_.Messages())
        ADD_FAILURE() << "box: " << m.Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, PrintKey, ::testing::ValuesIn(AllCalculatorIds()),
                         [](const ::testing::TestParamInfo<TCalculatorId>& info) {
                             return std::string(LaunchRowFor(info.param).Module);
                         });

} // namespace
} // namespace kelro
