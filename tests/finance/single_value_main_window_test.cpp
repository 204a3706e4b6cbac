// Each single-value finance calculator end to end from the main window:
// its button is enabled once the module is registered, opens window 1, and
// the window calculates, copies its result and closes back out of its cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include "engine/dates/clock.h"
#include "engine/core/masks.h"
#include "finance/equrate_calc.h"
#include "finance/int_rate_calc.h"
#include "finance/interest_calc.h"
#include "finance/pmt_req_calc.h"
#include "finance/pv_calc.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using wintest::Settle;

struct EndToEndCase {
    const char* name;
    TCalculatorId id;
    void (*registerModule)();
    const char* caption; // window 1's caption
    std::vector<std::pair<const char*, const char*>> typed;
    const char* resultField;
    const char* result;
    const char* clipboardLine;
};

class FromMainWindow : public ::testing::TestWithParam<EndToEndCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ShellDialogHooks() = TShellDialogHooks{};
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1); // not the first run
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        UnregisterCalculatorModule(GetParam().id);
        Settle();
        QLocale::setDefault(previousLocale_);
        SetTodayProvider({});
        settings_.reset();
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    ScopedMessageRecorder boxes_;
    QLocale previousLocale_;
};

TEST_P(FromMainWindow, ButtonOpensTheCalculatorWhichCalculatesAndCopies)
{
    const EndToEndCase& c = GetParam();
    c.registerModule();
    TfrmKelroMain main;
    QPushButton* button = main.Button(c.id);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    Settle();

    const int cell = 2 * static_cast<int>(c.id) - 1;
    auto* w = qobject_cast<TCalcFrame*>(main.Launcher().Cell(cell).data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), c.caption);
    EXPECT_EQ(w->parentWidget(), &main);
    ASSERT_EQ(main.WindowsMenu()->actions().size(), 1);
    EXPECT_EQ(main.WindowsMenu()->actions()[0]->text(), c.caption);

    for (const auto& [name, text] : c.typed) {
        auto* f = w->findChild<TEntryField*>(name);
        ASSERT_NE(f, nullptr) << name;
        f->setText(text);
        f->setModified(true);
    }
    w->btnCalc->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w->findChild<TEntryField*>(c.resultField)->text(), c.result);
    w->btnCopy->click();
    const std::string text = ClipboardText();
    EXPECT_EQ(text.rfind(std::string(c.caption) + "\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find(c.clipboardLine), std::string::npos) << text;

    w->close();
    Settle();
    EXPECT_TRUE(main.Launcher().Cell(cell).isNull());
    EXPECT_TRUE(main.WindowsMenu()->actions().isEmpty());
}

// Results with each window's built-in choices, by hand (checked with Python):
// interest monthly on Actual/360, r' = 365 x (1.005^(12/365) - 1),
// 10000 x (1 + r'/360)^365 = 10625.61; EFFECT(0.12;12) = 12.68250 %
// (LibreOffice Calc); 100 / 1000 over 365 days = 10.0 % a year;
// PMT(0.005;120;0;-10000) = 61.02 (LibreOffice Calc); present value every
// 4 weeks on Actual/360, r' = 365 x ((1 + 0.05/13)^(13/365) - 1),
// 1000 / (1 + r'/360)^365 = 950.66.
INSTANTIATE_TEST_SUITE_P(
    SingleValue, FromMainWindow,
    ::testing::Values(
        EndToEndCase{"CompoundInterest", TCalculatorId::Interest, &interest_calc::RegisterModule,
                     "Compound/Simple Interest Calculator 1",
                     {{"oedPV", "10000"}, {"oedNumDays", "365"}, {"oedRate", "6"}},
                     "oedFV",
                     "$10,625.61",
                     "Future Value:                            $10,625.61\r\n"},
        EndToEndCase{"EquivalentRate", TCalculatorId::EquivalentRate, &equrate_calc::RegisterModule,
                     "Equivalent Rate Calculator 1",
                     {{"oedNominalRate", "12"}},
                     "oedEffectiveRate",
                     "12.68250",
                     "Effective Annual Rate? (%):                      12.68250\r\n"},
        EndToEndCase{"ReturnOnInvestment", TCalculatorId::IntRate, &int_rate_calc::RegisterModule,
                     "Return on Investment (ROI) 1",
                     {{"oedAmtInv", "1000"}, {"oedAmtRet", "1100"}, {"oedEndDate", "12/14/2027"}},
                     "oedAnnualizedROI",
                     "10.0",
                     "Percentage Gain or Loss (%):                       10.0\r\n"},
        EndToEndCase{"PaymentRequired", TCalculatorId::PmtReq, &pmt_req_calc::RegisterModule,
                     "Payment Required Calculator 1",
                     {{"oedFV", "10000"}, {"oedNumPmts", "120"}, {"oedRate", "6"}},
                     "oedPmt",
                     "$61.02",
                     "Required Payment :                 $61.02\r\n"},
        EndToEndCase{"PresentValueOfAnAmount", TCalculatorId::PVAmount, &pv_calc::RegisterModule,
                     "Present Value of an Amount Calculator 1",
                     {{"oedFV", "1000"}, {"oedNumPmts", "365"}, {"oedRate", "5"}},
                     "OedPVA",
                     "$950.66",
                     "Present Value:                    $950.66\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
