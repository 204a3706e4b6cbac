// The economic order quantity calculator: the buffer against the square-root
// formula worked by hand, its refusals, its report and clipboard lines and
// defaults; the window end to end from the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>

#include "business/eoq_calc.h"
#include "engine/core/coded_error.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

namespace kelro {
namespace {

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECodedError& e) {
        return e.Code();
    }
    return 0;
}

using wintest::Settle;

class EOQ : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ShellDialogHooks() = TShellDialogHooks{};
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        SetTodayProvider({});
        settings_.reset();
    }
    static void Inputs(TbufEOQ& b, double cost, float units, double price, int32_t lot, float rate)
    {
        b.Rec.oedCostToWrite = cost;
        b.Rec.oedAnnualUnits = units;
        b.Rec.oedPrice = price;
        b.Rec.oedUnitLotSize = lot;
        b.Rec.oedRate = rate;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

struct OrderCase {
    const char* name;
    double price;
    int32_t lot;
    double unitPrice, eoq;
    const char* order;
};

class EOQOrders : public EOQ, public ::testing::WithParamInterface<OrderCase> {};

// By hand: carrying cost 10 % x 20 = 2 a unit, EOQ = sqrt(2 x 50 x 1200 / 2)
// = sqrt(60000) = 244.948974; 244.95 units round to 245; in lots of 10,
// 24.49 lots round to 24.
TEST_P(EOQOrders, OrderCostFiftyTwelveHundredUnitsTenPercent)
{
    const OrderCase& c = GetParam();
    TbufEOQ b;
    Inputs(b, 50, 1200, c.price, c.lot, 10);
    b.Calculate();
    EXPECT_DOUBLE_EQ(b.Rec.oedUnitPrice, c.unitPrice);
    EXPECT_NEAR(b.Rec.oedUnitCarryingCost, 2.0, 1e-12);
    EXPECT_NEAR(b.Rec.oedEOQ, c.eoq, 1e-6);
    EXPECT_EQ(b.Rec.lOrderUnitLots, c.order);
}

INSTANTIATE_TEST_SUITE_P(
    HandWorked, EOQOrders,
    ::testing::Values(OrderCase{"Units", 20, 1, 20, 244.948974278, "Order 245 units."},
                      OrderCase{"Lots", 200, 10, 20, 244.948974278, "Order 24 lots of 10 units."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EOQ, RefusedInputsKeepThePreviousResults)
{
    TbufEOQ b;
    Inputs(b, 50, 1200, 20, 1, 10);
    b.Calculate();
    const double eoq = b.Rec.oedEOQ;
    // Lot size 0: "Too many unknown values."
    b.Rec.oedUnitLotSize = 0;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 604);
    // Each missing or impossible figure has its own message: a rate or
    // price of 0, negative units, no order cost.
    Inputs(b, 50, 1200, 20, 1, 0);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 608);
    Inputs(b, 50, 1200, 0, 1, 10);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 607);
    Inputs(b, 50, -1200, 20, 1, 10);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 606);
    Inputs(b, 0, 1200, 20, 100, 10);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 605);
    EXPECT_EQ(b.Rec.oedEOQ, eoq);
    EXPECT_EQ(b.Rec.lOrderUnitLots, "Order 245 units.");
}

TEST_F(EOQ, LotsBeyondSixteenBitsAreCountedWithThousands)
{
    TbufEOQ b;
    // sqrt(2 x 1e9 x 1e8 / 0.1) = 1.414e9 units: more than 32767 lots of 1.
    Inputs(b, 1e9, 1e8f, 1, 1, 10);
    b.Calculate();
    EXPECT_EQ(b.Rec.lOrderUnitLots, "Order 1,414,213,562 units.");
    EXPECT_EQ(TbufEOQ::OrderText(24, 1000), "Order 24 lots of 1,000 units.");
}

TEST_F(EOQ, ClipboardAndReportLines)
{
    TbufEOQ b;
    b.SetTitle("Economic Ordering Quantity Calculator 1");
    Inputs(b, 50, 1200, 200, 10, 10);
    b.Calculate();
    EXPECT_EQ(b.ClipboardText(),
              "Economic Ordering Quantity Calculator 1\r\n\r\n"
              "Cost to Write PO?:                            $50.00\r\n"
              "Annual Units Used? (#):                     1,200.00\r\n"
              "Purchase Price?:                             $200.00\r\n"
              "Price is Per # of Units?:                         10\r\n"
              "Annual Interest Rate?:                         10.00\r\n"
              "Per Unit Carrying Cost:                        $2.00\r\n"
              "Economic Ordering Quantity:                   244.95\r\n"
              "Price Per Unit:                               $20.00\r\n"
              "\r\n"
              "              Order 24 lots of 10 units.");
    ScopedReportRecorder reports;
    b.Print();
    const std::vector<std::string> lines = reports.Last().TextLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Economic Ordering Quantity Calculator 1");
    EXPECT_EQ(lines[1], "Cost to Write PO?:\t$50.00");
    EXPECT_EQ(lines[7], "Economic Ordering Quantity:\t244.95");
    EXPECT_EQ(lines[9], "Order 24 lots of 10 units.");
}

TEST_F(EOQ, DefaultsAndTheLastCalculation)
{
    TStRegIniEx& store = settings_->Store();
    store.SetPurchasePrice(75.5);
    store.SetPricePerUnits(12);
    store.SetAnnualRate(9.5f);
    TbufEOQ b;
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.oedPrice, 75.5);
    EXPECT_EQ(b.Rec.oedUnitLotSize, 12);
    EXPECT_FLOAT_EQ(b.Rec.oedRate, 9.5f);
    b.Opt.oedDefaultPrice = 3;
    b.Opt.oedDefaultUnitLotSize = 4;
    b.Opt.oedDefaultRate = 5;
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.oedPrice, 3);
    EXPECT_EQ(b.Rec.oedUnitLotSize, 4);
    EXPECT_FLOAT_EQ(b.Rec.oedRate, 5);

    Inputs(b, 50, 1200, 20, 1, 10);
    b.SaveLast();
    b.WriteOptions();
    store.SetCurSubKey(ProductKey + "\\" + EOQTitle);
    EXPECT_DOUBLE_EQ(store.ReadFloat("Cost to &Write PO?:", 0), 50);
    EXPECT_DOUBLE_EQ(store.ReadFloat("&Annual Units Used? (#):", 0), 1200);
    EXPECT_EQ(store.ReadInteger("P&rice is Per # of Units?:", 0), 1);
    EXPECT_DOUBLE_EQ(store.ReadFloat("DefaultPurcha&se Price?:", 0), 3);
    EXPECT_EQ(store.ReadInteger("DefaultP&rice is Per # of Units?:", 0), 4);
    TbufEOQ again;
    again.LoadLast();
    again.ReadOptions();
    EXPECT_EQ(again.Rec.oedCostToWrite, 50);
    EXPECT_FLOAT_EQ(again.Rec.oedRate, 10);
    EXPECT_EQ(again.Opt.oedDefaultUnitLotSize, 4);
}

TEST_F(EOQ, OpensFromTheMainWindowCalculatesCopiesAndPassesItsInputsOn)
{
    ScopedMessageRecorder boxes;
    eoq_calc::RegisterModule();
    {
        TfrmKelroMain main;
        QPushButton* button = main.Button(TCalculatorId::EOQ);
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
        Settle();
        const int cell = 2 * static_cast<int>(TCalculatorId::EOQ) - 1;
        auto* w = qobject_cast<TcalcEOQ*>(main.Launcher().Cell(cell).data());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Economic Ordering Quantity Calculator 1");
        EXPECT_FALSE(w->lOrderUnitLots->isVisible());
        for (auto [name, text] : {std::pair{"oedCostToWrite", "50"}, {"oedAnnualUnits", "1200"},
                                  {"oedPrice", "200"}, {"oedUnitLotSize", "10"}, {"oedRate", "10"}}) {
            auto* f = w->findChild<TEntryField*>(name);
            ASSERT_NE(f, nullptr) << name;
            f->setText(text);
            f->setModified(true);
        }
        w->btnCalc->click();
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_TRUE(w->lOrderUnitLots->isVisible());
        EXPECT_EQ(w->lOrderUnitLots->text(), "Order 24 lots of 10 units.");
        EXPECT_EQ(w->findChild<TEntryField*>("oedEOQ")->text(), "244.95");
        EXPECT_EQ(w->findChild<TEntryField*>("oedUnitPrice")->text(), "$20.00");
        w->btnCopy->click();
        EXPECT_NE(ClipboardText().find("Order 24 lots of 10 units."), std::string::npos);

        // Window 2 starts from window 1's calculation.
        button->click();
        Settle();
        auto* w2 = qobject_cast<TcalcEOQ*>(main.Launcher().Cell(cell + 1).data());
        ASSERT_NE(w2, nullptr);
        EXPECT_EQ(w2->findChild<TEntryField*>("oedPrice")->text(), "$200.00");
        EXPECT_EQ(w2->findChild<TEntryField*>("oedEOQ")->text(), "244.95");

        // Lot size 0: the error box; the lot size stays as typed, and the
        // results of the calculation before go from the screen and the
        // clipboard text.
        auto* lot = w->findChild<TEntryField*>("oedUnitLotSize");
        lot->setText("0");
        lot->setModified(true);
        w->btnCalc->click();
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].Text, "Too many unknown values.");
        EXPECT_EQ(lot->text(), "0");
        EXPECT_EQ(w->findChild<TEntryField*>("oedEOQ")->text(), "0.00");
        EXPECT_TRUE(w->lOrderUnitLots->text().isEmpty());
        w->btnCopy->click();
        EXPECT_EQ(ClipboardText().find("244.95"), std::string::npos);
        EXPECT_EQ(ClipboardText().find("Order 24 lots"), std::string::npos);
        main.Launcher().CloseAll();
        Settle();
    }
    UnregisterCalculatorModule(TCalculatorId::EOQ);
    // Closing kept the last calculation.
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\" + EOQTitle);
    EXPECT_DOUBLE_EQ(store.ReadFloat("Purcha&se Price?:", 0), 200);
}

// The window's Print, then close and reopen from the main window: the
// registry gives back the last calculation's inputs. By hand:
// carrying cost 10 % x (200 / 10) = 2.00 a unit, EOQ = sqrt(2 x 50 x 1200 /
// 2) = 244.95 units, 24 lots of 10.
TEST_F(EOQ, WindowPrintsItsLinesAndReopensWithTheLastCalculation)
{
    ScopedMessageRecorder boxes;
    eoq_calc::RegisterModule();
    {
        TfrmKelroMain main;
        QPushButton* button = main.Button(TCalculatorId::EOQ);
        ASSERT_TRUE(button && button->isEnabled());
        const int cell = 2 * static_cast<int>(TCalculatorId::EOQ) - 1;
        const auto open = [&] {
            button->click();
            Settle();
            return qobject_cast<TcalcEOQ*>(main.Launcher().Cell(cell).data());
        };
        TcalcEOQ* w = open();
        ASSERT_NE(w, nullptr);
        for (auto [name, text] : {std::pair{"oedCostToWrite", "50"}, {"oedAnnualUnits", "1200"},
                                  {"oedPrice", "200"}, {"oedUnitLotSize", "10"}, {"oedRate", "10"}}) {
            auto* f = w->findChild<TEntryField*>(name);
            ASSERT_NE(f, nullptr) << name;
            f->setText(text);
            f->setModified(true);
        }
        w->btnCalc->click();
        ASSERT_TRUE(boxes.Messages().empty());

        ScopedReportRecorder reports;
        w->btnPrint->click();
        ASSERT_EQ(reports.Runs().size(), 1u);
        const std::vector<std::string> want = {"Economic Ordering Quantity Calculator 1",
                                               "Cost to Write PO?:\t$50.00",
                                               "Annual Units Used? (#):\t1,200.00",
                                               "Purchase Price?:\t$200.00",
                                               "Price is Per # of Units?:\t10",
                                               "Annual Interest Rate?:\t10.00",
                                               "Per Unit Carrying Cost:\t$2.00",
                                               "Economic Ordering Quantity:\t244.95",
                                               "Price Per Unit:\t$20.00",
                                               "Order 24 lots of 10 units."};
        EXPECT_EQ(reports.Last().TextLines(), want);

        w->close();
        Settle();
        TcalcEOQ* again = open();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->windowTitle(), "Economic Ordering Quantity Calculator 1");
        EXPECT_EQ(again->findChild<TEntryField*>("oedCostToWrite")->text(), "$50.00");
        EXPECT_EQ(again->findChild<TEntryField*>("oedPrice")->text(), "$200.00");
        EXPECT_EQ(again->findChild<TEntryField*>("oedUnitLotSize")->text(), "10");
        EXPECT_EQ(again->findChild<TEntryField*>("oedRate")->text().toDouble(), 10);
        // Only the inputs are kept: the results wait for Calc.
        EXPECT_FALSE(again->lOrderUnitLots->isVisible());
        again->btnCalc->click();
        EXPECT_EQ(again->findChild<TEntryField*>("oedEOQ")->text(), "244.95");
        EXPECT_EQ(again->findChild<TEntryField*>("oedUnitPrice")->text(), "$20.00");
        EXPECT_EQ(again->lOrderUnitLots->text(), "Order 24 lots of 10 units.");
        main.Launcher().CloseAll();
        Settle();
    }
    UnregisterCalculatorModule(TCalculatorId::EOQ);
}

} // namespace
} // namespace kelro
