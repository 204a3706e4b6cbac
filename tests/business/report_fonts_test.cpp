// Every business report printed at the printer fonts a user picks and read
// back: what the page shows at 10 points it shows at 12, 14 and 16, each
// figure whole, nothing within a quarter inch of the paper's edge, no two
// texts of a line run together. The item lists go from 10 to 20 points
// through real PDF files read with pdftotext.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "business/budget_buffer.h"
#include "business/declining_balance_buffer.h"
#include "business/eoq_buffer.h"
#include "business/fixed_income_buffer.h"
#include "business/gross_pro_buffer.h"
#include "business/item_list_buffer.h"
#include "business/macrs_buffer.h"
#include "business/net_worth_buffer.h"
#include "business/pur_pwr_buffer.h"
#include "business/straight_line_buffer.h"
#include "business/sum_years_buffer.h"
#include "business/wt_avg_buffer.h"
#include "engine/amortization/amort_account_rec.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/font_ex.h"
#include "shell/settings_store.h"
#include "support/printed_fonts.h"

namespace kelro {
namespace {

using printed::Case;
using printed::LayoutFaults;
using printed::PdfFaults;
using printed::ReadPdf;
using printed::ReportCase;
using printed::Shows;
using printed::Words;

TStDate D(int y, int m, int d) { return DMYtoStDate(d, m, y, 0); }

// The amounts of one month of a household's budget, by account code.
const std::vector<std::pair<int, double>> kMonth = {
    {1, 2450.00},  {2, 318.25},  {3, 165.40},  {4, 310.10},  {5, 85.99},   {6, 140.00},  {8, 610.00},
    {9, 220.35},   {10, 195.00}, {11, 160.00}, {12, 45.50},  {13, 620.00}, {14, 135.15}, {15, 180.00},
    {16, 60.00},   {17, 920.50}, {18, 295.75}, {19, 160.00}, {20, 350},    {21, 125},    {22, 140},
    {23, 130},     {24, 175.60}, {25, 1200},   {26, 145},    {27, 650},    {28, 150},    {30, 135.25},
    {31, 1800},    {41, 12800},  {43, 412.34}, {44, 1650},   {45, 300},    {46, 1500},
};

void Month(TbufBudget& b, int month)
{
    for (const auto& [code, amount] : kMonth)
        b.Display.Amounts[static_cast<size_t>(BudgetAmountIndex(code))] = amount;
    b.Calculate(BudgetProjected, month);
    b.Calculate(BudgetActual, month);
}

void Budget(TbufBudget& b)
{
    for (int m = 0; m < 12; ++m)
        Month(b, m);
    b.Report.RangeChoice = 0;
    b.Report.CurrentMonth = 2;
    b.Report.PrintWhat = 2;
    b.Report.PreparedFor = true;
}

// A bond of the calculator's help: 5.75 % semiannual coupons to 11/15/2017,
// called 11/15/2013 at 102, bought 2/15/2008 to yield 6.5 %.
void Bond(TbufFixedIncome& b)
{
    auto& r = b.Rec;
    r.oedYieldMaturity = 6.5;
    r.oedSettlementDate = D(2008, 2, 15);
    r.oedMaturityDate = D(2017, 11, 15);
    r.oedCallDate = D(2013, 11, 15);
    r.oedCallPrice = 102;
    r.oedRate = 5.75f;
    r.oedRedemption = 100;
    r.oedQuantity = 2500;
    r.cbxFrequency.Select(1);
    r.cbxDayCountMthd.Select(0);
    b.Calculate(TbufFixedIncome::CouponBond);
    b.LastPage = TbufFixedIncome::CouponBond;
}

void NetWorth(TbufNetWorth& b)
{
    for (size_t i = 0; i < TbufNetWorth::ItemCount; ++i)
        b.Rec.Amounts[i] = 12345.67 * static_cast<double>(i % 7 + 1);
    b.PreparedFor = true;
    b.Calculate();
}

template <class Buffer>
void Book(Buffer& b)
{
    b.Rec.oedAsset = "Injection moulding press";
    b.Rec.oedBookValue = 1287500;
    b.Rec.oedSalvageValue = 87500;
    b.Rec.oedRecoveryPeriod = 7;
    b.Rec.oedPercent = 100;
    b.Rec.oedDateInService = D(2026, 12, 17);
    b.Calculate();
}

// The two item lists of the reports' own cases.
void Laptops(TbufWtAvg& b)
{
    b.Items[0].Description = "Laptops";
    b.Items[0].Quantity = 40;
    b.Items[0].UnitCost = 850;
    b.Items[0].UnitPrice = 1199;
    b.Items[1].Description = "Monitors";
    b.Items[1].Quantity = 60;
    b.Items[1].UnitCost = 210;
    b.Items[1].UnitPrice = 329;
    b.Calculate();
}

void Widgets(TbufGrossProfit& b)
{
    const struct {
        const char* name;
        int32_t quantity;
        double cost, price;
    } rows[] = {{"Widgets", 120000, 4.35, 7.99}, {"Gadgets deluxe", 35000, 18.20, 29.95}, {"Service kits", 7500, 42, 65}};
    for (size_t i = 0; i < 3; ++i) {
        b.Items[i].Description = rows[i].name;
        b.Items[i].Quantity = rows[i].quantity;
        b.Items[i].UnitCost = rows[i].cost;
        b.Items[i].UnitPrice = rows[i].price;
    }
    b.Calculate();
}

std::vector<ReportCase> Reports()
{
    ReportCase macrs{"Macrs",
                     [] {
                         auto b = std::make_shared<TbufMACRS>(QCoreApplication::applicationDirPath().toStdString());
                         b->SetTitle(b->BaseTitle() + " 1");
                         b->Rec.oedAsset = "Delivery truck";
                         b->Rec.oedBookValue = 1850000;
                         b->Rec.oedRecoveryPeriod = 7;
                         b->Rec.cbxDepreciationMthd.Select(1);
                         b->Rec.cbxIRSConvention.Select(0);
                         b->Rec.oedDateInService = D(2026, 12, 17);
                         b->Calculate();
                         return std::static_pointer_cast<void>(b);
                     },
                     [](void* b) { static_cast<TbufMACRS*>(b)->PrintSchedule(); }};
    return {
        Case<TbufBudget>("BudgetMonth", Budget),
        Case<TbufBudget>("BudgetCashFlows", Budget, [](TbufBudget& b) { b.PrintCashFlows(BudgetProjected); }),
        Case<TbufBudget>("BudgetAnalysis", Budget,
                         [](TbufBudget& b) {
                             b.Report.FirstMonth = 0;
                             b.Report.LastMonth = 11;
                             b.PrintAnalysis();
                         }),
        Case<TbufEOQ>("EconomicOrderQuantity",
                      [](TbufEOQ& b) {
                          b.Rec.oedCostToWrite = 1250;
                          b.Rec.oedAnnualUnits = 2400000;
                          b.Rec.oedPrice = 18750;
                          b.Rec.oedUnitLotSize = 100;
                          b.Rec.oedRate = 18.5f;
                          b.Calculate();
                      }),
        Case<TbufFixedIncome>("Bond", Bond),
        Case<TbufGrossProfit>("GrossProfit", Widgets),
        Case<TbufWtAvg>("WeightedAverage", Laptops),
        Case<TbufNetWorth>("NetWorth", NetWorth),
        Case<TbufPurPwr>("PurchasingPower",
                         [](TbufPurPwr& b) {
                             b.Rec.oedPV = 1250000;
                             b.Rec.oedFirstYear = 1985;
                             b.Rec.oedLastYear = 2008;
                             b.Calculate();
                         }),
        Case<TbufSLDep>("StraightLine", Book<TbufSLDep>, [](TbufSLDep& b) { b.PrintSchedule(); }),
        Case<TbufSumofYears>("SumOfYears", Book<TbufSumofYears>, [](TbufSumofYears& b) { b.PrintSchedule(); }),
        Case<TbufDecBal>("DecliningBalance", Book<TbufDecBal>, [](TbufDecBal& b) { b.PrintSchedule(); }),
        macrs,
    };
}

// The settings, today, masks and account the reports read, as a user in
// the United States has them.
using PrintedBusiness = printed::PrintedReports;

class BusinessReportFonts : public printed::ReportAtFonts {};

TEST_P(BusinessReportFonts, ShowsAtEverySizeWhatItShowsAtTenPoints)
{
    ExpectWhatTenPointsShowsAtEverySize(false);
}

INSTANTIATE_TEST_SUITE_P(Business, BusinessReportFonts, ::testing::ValuesIn(Reports()),
                         [](const auto& info) { return std::string(info.param.name); });

// The item lists of the reports' own cases printed at every printer font
// from 10 to 20 points the font dialog offers, as PDF files read back with
// pdftotext: every total and every row's figures whole, the headings apart,
// nothing within a quarter inch of the paper's edge, no run of '#'.
// By hand: weighted average (40 x 850 + 60 x 210) / 100 = 466.00 cost,
// (40 x 1,199 + 60 x 329) / 100 = 677.00 sale, of 46,600.00 and 67,700.00.
// Gross profit: cost 120,000 x 4.35 = 522,000.00, 35,000 x 18.20 =
// 637,000.00, 7,500 x 42 = 315,000.00 (1,474,000.00); sale 958,800.00,
// 1,048,250.00 and 487,500.00 (2,494,550.00); profit 436,800.00,
// 411,250.00 and 172,500.00 (1,020,550.00); margin 1,020,550 / 2,494,550 =
// 40.91 %, return 1,020,550 / 1,474,000 = 69.24 %, 162,500 units.
struct ItemListCase {
    const char* name;
    std::function<std::shared_ptr<TItemListBuffer>()> make;
    std::vector<std::string> figures; // each a word of the page
    std::vector<std::string> texts;   // each a text of the page
};
class ItemListFonts : public PrintedBusiness, public ::testing::WithParamInterface<ItemListCase> {};

TEST_P(ItemListFonts, EveryFigureWholeFromTenToTwentyPoints)
{
    const ItemListCase& c = GetParam();
    const auto buffer = c.make();
    std::set<std::string> words;
    for (int size : {10, 11, 12, 14, 16, 18, 20}) {
        const printed::PrintedJob at = PrintAt(size, [&] { buffer->Print(); }, printed::CanReadPdf());
        EXPECT_EQ(LayoutFaults(*at.Recording), std::vector<std::string>{}) << size;
        for (const std::string& text : c.texts)
            EXPECT_TRUE(Shows(*at.Recording, text)) << text << " at " << size << " points";
        if (at.Pdf.empty())
            continue;
        const printed::PdfPages pdf = ReadPdf(at.Pdf);
        EXPECT_EQ(PdfFaults(pdf), std::vector<std::string>{}) << size;
        const std::set<std::string> read = Words(pdf);
        for (const std::string& figure : c.figures)
            EXPECT_TRUE(read.count(figure)) << figure << " in the PDF at " << size << " points";
        if (size == 10)
            words = read;
        EXPECT_EQ(read, words) << "PDF at " << size << " points";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Business, ItemListFonts,
    ::testing::Values(
        ItemListCase{"WeightedAverage",
                     [] {
                         auto b = std::make_shared<TbufWtAvg>();
                         b->SetTitle("Weighted Average Calculator 1");
                         Laptops(*b);
                         return std::static_pointer_cast<TItemListBuffer>(b);
                     },
                     {"$466.00", "$677.00", "$46,600.00", "$67,700.00", "$210.00", "$850.00", "$329.00", "$1,199.00"},
                     {"Weighted Average Cost:", "$466.00", "Weighted Average Sale:", "$677.00"}},
        ItemListCase{"GrossProfit",
                     [] {
                         auto b = std::make_shared<TbufGrossProfit>();
                         b->SetTitle("Gross Profit Calculator 1");
                         Widgets(*b);
                         return std::static_pointer_cast<TItemListBuffer>(b);
                     },
                     {"522,000.00", "637,000.00", "315,000.00", "958,800.00", "1,048,250.00", "487,500.00",
                      "436,800.00", "411,250.00", "172,500.00", "$1,474,000.00", "$2,494,550.00", "$1,020,550.00",
                      "40.91", "69.24", "162500"},
                     {"Unit Price", "Total Price", "Profit", "Gross Profit:", "$1,020,550.00",
                      "Gross Profit Margin (%):", "40.91", "Return on Investment (%):", "69.24"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
