// The gross profit and weighted average windows, offscreen, opened from the
// main window's buttons: typing into the grid, row totals, Calc, Copy,
// Print, Save and Load, the Last file, Reset, "Clear cash flows...", the
// Tab-key preference and a second window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/gross_pro_calc2.h"
#include "business/wt_avg_calc2.h"
#include "engine/core/masks.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using wintest::Settle;

TEntryField* Field(QWidget* w, const char* name) { return w->findChild<TEntryField*>(name); }
QString Text(QWidget* w, const char* name) { return Field(w, name)->text(); }

// Types into a cell as the user would: the editor opens on the active cell,
// takes the text, and the cursor then moves right.
void TypeCell(TTableGrid* grid, int row, int column, const QString& text)
{
    grid->SetActiveCell(row, column);
    ASSERT_TRUE(grid->StartEdit()) << row << "," << column;
    TEntryField* editor = nullptr;
    for (TEntryField* e : grid->findChildren<TEntryField*>())
        if (!e->isHidden())
            editor = e; // editors already closed wait hidden for their deletion
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    editor->setModified(true);
    grid->Move(GridCommand::Right);
}

class ItemListWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetGlobalMasks(TMasks(1));
        SetLastFileFolder(dir_.path().toStdString());
        gross_pro_calc2::RegisterModule();
        wt_avg_calc2::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        UnregisterCalculatorModule(TCalculatorId::GrossProfit);
        UnregisterCalculatorModule(TCalculatorId::WtAvg);
        SetLastFileFolder({});
        settings_.reset();
    }

    template <class Window>
    Window* Open(TCalculatorId id)
    {
        const int first = 2 * static_cast<int>(id) - 1;
        QWidget* before[2] = {main_->Launcher().Cell(first).data(), main_->Launcher().Cell(first + 1).data()};
        QPushButton* b = main_->Button(id);
        EXPECT_TRUE(b->isEnabled());
        b->click();
        Settle();
        for (int i : {0, 1}) {
            QWidget* w = main_->Launcher().Cell(first + i).data();
            if (w && w != before[i])
                return dynamic_cast<Window*>(w);
        }
        return nullptr;
    }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    ScopedMessageRecorder boxes_{MsgResult::Yes};
};

// The largest amounts the money masks take (999,999,999.99) show whole in
// the grid's columns, in both windows.
template <class Window>
void ExpectAmountsShowWhole(Window* w)
{
    ASSERT_NE(w, nullptr);
    w->show();
    Settle();
    TTableGrid* grid = w->Grid();
    TypeCell(grid, 1, 1, "Presses");
    TypeCell(grid, 1, 2, "1000");
    TypeCell(grid, 1, 3, "999999.99");
    TypeCell(grid, 1, 4, "999999.99");
    ASSERT_EQ(grid->CellText(1, 5), "999,999,990.00");
    const QFont cellFont = grid->model()->index(1, 5).data(Qt::FontRole).value<QFont>();
    const QFontMetrics fm(cellFont);
    for (int c = 2; c < grid->ColumnCount(); ++c) {
        const QString text = grid->CellText(1, c);
        EXPECT_LE(fm.horizontalAdvance(text) + 6, grid->columnWidth(c))
            << w->windowTitle().toStdString() << " column " << c << " \"" << text.toStdString() << "\"";
    }
}

TEST_F(ItemListWindows, LargestAmountsShowWholeInTheGrid)
{
    ExpectAmountsShowWhole(Open<TcalcGrossProfit>(TCalculatorId::GrossProfit));
    ExpectAmountsShowWhole(Open<TcalcWtAvg>(TCalculatorId::WtAvg));
}

// Three rows typed in, by hand: sale 4 x 25 + 10 x 2.50 = 125, cost
// 4 x 12.50 + 10 x 1 = 60, gross profit 65, margin 65 / 125 = 52.0 %,
// return 65 / 60 = 108.3 %, quantity 14.
// Totals past the nine digits of the fields' picture, typed as a user
// would, Calc, then Ctrl+P and Copy. The fields show the totals whole
// (they fit the fields at the window's size); the printed page keeps every
// figure whole and a blank from the next (a 17-character row total, with 15
// characters between the unit value and its column's end, moves right along
// its line); the copy keeps every figure whole between tabs. Figures by hand:
// - weighted average: Steel 2,000,000 x 5,000.00 = 10,000,000,000.00 and
//   x 6,500.00 = 13,000,000,000.00 (profit 3,000,000,000.00); Copper 300 x
//   12.50 = 3,750.00 and x 15.00 = 4,500.00; Screws 1,000,000 x 0.05 =
//   50,000.00 and x 0.08 = 80,000.00. Total cost 10,000,053,750.00, sale
//   13,000,084,500.00, over 3,000,300 units: 3,333.0179 and 4,332.9282.
// - gross profit: 10,000 x 999,999,999.99 = 9,999,999,999,900.00 of cost
//   and of sale: no profit, margin and return 0.
struct WideTotalsCase {
    const char* name;
    TCalculatorId calculator;
    std::vector<std::vector<const char*>> typed; // description, quantity, unit cost, unit price
    std::vector<std::pair<const char*, const char*>> fields;
    std::vector<std::vector<std::string>> copiedRows;
    std::vector<std::string> printed; // the lines after the page heading
};
class WideTotals : public ItemListWindows, public ::testing::WithParamInterface<WideTotalsCase> {};

TEST_P(WideTotals, ShowWholeInTheFieldsApartInThePrintAndWholeInTheCopy)
{
    const WideTotalsCase& c = GetParam();
    TItemListWindow* w = c.calculator == TCalculatorId::WtAvg
                             ? static_cast<TItemListWindow*>(Open<TcalcWtAvg>(c.calculator))
                             : static_cast<TItemListWindow*>(Open<TcalcGrossProfit>(c.calculator));
    ASSERT_NE(w, nullptr);
    Settle();
    for (size_t row = 0; row < c.typed.size(); ++row)
        for (size_t column = 0; column < c.typed[row].size(); ++column)
            TypeCell(w->Grid(), static_cast<int>(row) + 1, static_cast<int>(column) + 1, c.typed[row][column]);
    w->btnCalc->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    for (const auto& [field, shown] : c.fields)
        EXPECT_EQ(Text(w, field), shown) << field;

    ScopedReportRecorder reports;
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(reports.Runs().size(), 1u);
    std::vector<std::string> lines = reports.Last().TextLines();
    ASSERT_GT(lines.size(), 3u);
    lines.erase(lines.begin(), lines.begin() + 3);
    EXPECT_EQ(lines, c.printed);
    EXPECT_EQ(reports.Last().Collisions(1.0 / 12.0), std::vector<std::string>{});

    w->btnCopy->click();
    const std::string clip = ClipboardText();
    std::vector<std::vector<std::string>> rows;
    for (size_t at = clip.find("\r\n", clip.find("Row\t")) + 2; clip.compare(at, 2, "\r\n") != 0;) {
        const size_t end = clip.find("\r\n", at);
        std::vector<std::string> fields;
        for (const QString& f : QString::fromStdString(clip.substr(at, end - at)).split('\t'))
            fields.push_back(f.trimmed().toStdString());
        rows.push_back(fields);
        at = end + 2;
    }
    EXPECT_EQ(rows, c.copiedRows) << clip;
}

INSTANTIATE_TEST_SUITE_P(
    ItemListWindows, WideTotals,
    ::testing::Values(
        WideTotalsCase{
            "WeightedAverage",
            TCalculatorId::WtAvg,
            {{"Steel", "2000000", "5000", "6500"}, {"Copper", "300", "12.50", "15"}, {"Screws", "1000000", "0.05", "0.08"}},
            {{"oedTotalCost", "$10,000,053,750.00"},
             {"oedTotalSale", "$13,000,084,500.00"},
             {"oedWtAvgCost", "$3,333.02"},
             {"oedWtAvgSale", "$4,332.93"}},
            {{"1", "Steel", "2000000", "5,000.00", "6,500.00", "10,000,000,000.00", "13,000,000,000.00"},
             {"2", "Copper", "300", "12.50", "15.00", "3,750.00", "4,500.00"},
             {"3", "Screws", "1000000", "0.05", "0.08", "50,000.00", "80,000.00"}},
            {"1\tSteel\t2000000\t5,000.00\t10,000,000,000.00",
             "6,500.00\t13,000,000,000.00\t3,000,000,000.00",
             "2\tCopper\t300\t12.50\t3,750.00",
             "15.00\t4,500.00\t750.00",
             "3\tScrews\t1000000\t0.05\t50,000.00",
             "0.08\t80,000.00\t30,000.00",
             "Total Cost:\t$10,000,053,750.00\tTotal Sale:\t$13,000,084,500.00",
             "Weighted Average Cost:\t$3,333.02\tWeighted Average Sale:\t$4,332.93",
             "Lowest Cost:\t$0.05\tLowest Sale:\t$0.08",
             "Highest Cost:\t$5,000.00\tHighest Sale:\t$6,500.00"}},
        WideTotalsCase{"GrossProfit",
                       TCalculatorId::GrossProfit,
                       {{"Widgets", "10000", "999999999.99", "999999999.99"}},
                       {{"oedTotalSale", "$9,999,999,999,900.00"},
                        {"oedTotalcost", "$9,999,999,999,900.00"},
                        {"oedGrossProfit", "$0.00"},
                        {"oedQuantity", "10,000"}},
                       {{"1", "Widgets", "10000", "999,999,999.99", "999,999,999.99", "9,999,999,999,900.00",
                         "9,999,999,999,900.00"}},
                       {"1\tWidgets\t10000\t999,999,999.99\t9,999,999,999,900.00",
                        "999,999,999.99\t9,999,999,999,900.00\t0.00",
                        "Total Sale:\t$9,999,999,999,900.00\tTotal Cost:\t$9,999,999,999,900.00",
                        "Gross Profit:\t$0.00\tGross Profit Margin (%):\t0.00",
                        "Quantity:\t10000\tReturn on Investment (%):\t0.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemListWindows, GrossProfitEndToEndFromTheMainWindow)
{
    auto* w = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Gross Profit Calculator 1");
    TTableGrid* grid = w->Grid();
    EXPECT_EQ(grid->objectName(), "tblGrossProfit");
    EXPECT_EQ(grid->RowLimit(), 51);
    TypeCell(grid, 1, 1, "Chairs");
    TypeCell(grid, 1, 2, "4");
    TypeCell(grid, 1, 3, "12.50");
    TypeCell(grid, 1, 4, "25");
    // Leaving the price cell has already brought the row's totals.
    EXPECT_EQ(grid->CellText(1, 5), "50.00");
    EXPECT_EQ(grid->CellText(1, 6), "100.00");
    TypeCell(grid, 2, 2, "10");
    TypeCell(grid, 2, 3, "1");
    TypeCell(grid, 2, 4, "2.5");
    w->btnCalc->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Text(w, "oedTotalSale"), "$125.00");
    EXPECT_EQ(Text(w, "oedTotalcost"), "$60.00");
    EXPECT_EQ(Text(w, "oedGrossProfit"), "$65.00");
    EXPECT_EQ(Text(w, "oedGrossProfitMargin"), "52.0");
    EXPECT_EQ(Text(w, "oedROI"), "108.3");
    EXPECT_EQ(Text(w, "oedQuantity"), "14");
    EXPECT_EQ(w->findChild<QLabel*>("lROI")->text(), "Return on Investment (%):");

    w->btnCopy->click();
    const std::string clip = ClipboardText();
    EXPECT_EQ(clip.rfind("Gross Profit Calculator 1\r\n\r\n", 0), 0u);
    EXPECT_NE(clip.find("  1\t                   Chairs\t     4\t           12.50\t           25.00\t           50.00\t"
                        "          100.00\r\n"),
              std::string::npos)
        << clip;

    ScopedReportRecorder reports;
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(reports.Last().TextLines().front(), "Gross Profit Calculator 1");

    {
        ScopedFileDialogAnswers answers({dir_.path() + "/shop"});
        w->btnSave->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_TRUE(answers.Requests()[0].Filters.contains("Gross Profit (*.grs)"));
    }
    ASSERT_TRUE(std::filesystem::exists(Path("shop.grs")));

    // Closing keeps the last calculation in Last.grs; the next window opens
    // with it.
    w->close();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(Path("Last.grs")));
    auto* again = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Grid()->CellText(1, 1), "Chairs");
    EXPECT_EQ(Text(again, "oedTotalSale"), "$125.00");

    // Reset empties the rows and the totals, which were theirs.
    again->btnReset->click();
    EXPECT_EQ(again->Grid()->CellText(1, 1), "");
    EXPECT_EQ(Text(again, "oedTotalSale"), "$0.00");
    again->btnCalc->click();
    EXPECT_EQ(Text(again, "oedTotalSale"), "$0.00");

    // Loading the saved case brings the rows back with the cursor on the
    // first description.
    again->Grid()->SetActiveCell(7, 3);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/shop.grs"});
        again->btnLoad->click();
    }
    EXPECT_EQ(again->Grid()->CellText(2, 4), "2.50");
    EXPECT_EQ(Text(again, "oedGrossProfit"), "$65.00");
    EXPECT_EQ(again->Grid()->ActiveRow(), 1);
    EXPECT_EQ(again->Grid()->ActiveColumn(), 1);
}

// By hand: cost 2 x 3 + 6 x 1 = 12, sale 2 x 5 + 6 x 2 = 22 over 8 units:
// averages 1.50 and 2.75.
TEST_F(ItemListWindows, WeightedAverageEndToEndFromTheMainWindow)
{
    auto* w = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Weighted Average Calculator 1");
    TTableGrid* grid = w->Grid();
    EXPECT_EQ(grid->objectName(), "tblWeightedAvg");
    TypeCell(grid, 1, 2, "2");
    TypeCell(grid, 1, 3, "3");
    TypeCell(grid, 1, 4, "5");
    TypeCell(grid, 2, 2, "6");
    TypeCell(grid, 2, 3, "1");
    TypeCell(grid, 2, 4, "2");
    EXPECT_EQ(grid->CellText(2, 6), "12.00");
    // The totals can be typed over; a description alone recomputes nothing.
    TypeCell(grid, 2, 5, "99");
    TypeCell(grid, 2, 1, "Odd lot");
    EXPECT_EQ(grid->CellText(2, 5), "99.00");
    w->btnCalc->click();
    // Calc computes every row's totals from its inputs, so what the grid
    // shows is what was totalled: the 99 typed over row 2's cost goes back
    // to 6 x 1 = 6.00. (Calc once left the rows alone, and a row whose last
    // edit was taken with Enter kept a stale total.)
    EXPECT_EQ(grid->CellText(2, 5), "6.00");
    EXPECT_EQ(Text(w, "oedTotalCost"), "$12.00");
    EXPECT_EQ(Text(w, "oedTotalSale"), "$22.00");
    EXPECT_EQ(Text(w, "oedWtAvgCost"), "$1.50");
    EXPECT_EQ(Text(w, "oedWtAvgSale"), "$2.75");
    EXPECT_EQ(Text(w, "oedLowCost"), "$1.00");
    EXPECT_EQ(Text(w, "oedHighSale"), "$5.00");

    w->btnCopy->click();
    EXPECT_NE(ClipboardText().find("Weighted Average Cost:\t           $1.50"), std::string::npos);
    ScopedReportRecorder reports;
    w->btnPrint->click();
    EXPECT_EQ(reports.Last().TextLines().back(), "Highest Cost:\t$3.00\tHighest Sale:\t$5.00");
    // Reset has nothing to do in this calculator.
    EXPECT_FALSE(w->btnReset->isEnabled());
    w->close();
    Settle();
    EXPECT_TRUE(std::filesystem::exists(Path("last.avg")));
}

// A user's keystrokes: rows A (10, 4, 6), B (30, 5.50, 9), a blank row,
// C (10, 2, 12), Enter in C's selling price (the cursor stays in the cell),
// then Calc at once. By hand: row C's total selling price 10 x 12 = 120.00,
// total sale 60 + 270 + 120 = $450.00, total cost 40 + 165 + 20 = $225.00.
// The grid, the clipboard and the saved and reopened case agree.
TEST_F(ItemListWindows, WeightedAverageRowTotalFollowsAnEditTakenWithEnter)
{
    auto* w = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    ASSERT_NE(w, nullptr);
    TTableGrid* grid = w->Grid();
    grid->SetEnterToArrow(false);
    const char* rows[3][4] = {{"A", "10", "4", "6"}, {"B", "30", "5.50", "9"}, {"C", "10", "2", nullptr}};
    const int gridRows[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4 && rows[i][c]; ++c)
            TypeCell(grid, gridRows[i], c + 1, rows[i][c]);
    grid->SetActiveCell(4, 4);
    ASSERT_TRUE(grid->StartEdit());
    TEntryField* editor = nullptr;
    for (TEntryField* e : grid->findChildren<TEntryField*>())
        if (!e->isHidden())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText("12");
    editor->setModified(true);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->ActiveRow(), 4);
    EXPECT_EQ(grid->ActiveColumn(), 4);
    w->btnCalc->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Text(w, "oedTotalSale"), "$450.00");
    EXPECT_EQ(Text(w, "oedTotalCost"), "$225.00");
    EXPECT_EQ(grid->CellText(4, 6), "120.00");
    EXPECT_EQ(grid->CellText(4, 5), "20.00");

    w->btnCopy->click();
    // Python: "%3d\t%25s\t%6d\t%16s\t%16s\t%16s\t%16s" % (4, "C", 10, "2.00", "12.00", "20.00", "120.00")
    EXPECT_NE(ClipboardText().find("  4\t                        C\t    10\t            2.00\t           12.00\t"
                                   "           20.00\t          120.00\r\n"),
              std::string::npos)
        << ClipboardText();
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/issue"});
        w->btnSave->click();
    }
    auto* other = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    ASSERT_NE(other, nullptr);
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/issue.avg"});
        other->btnLoad->click();
    }
    EXPECT_EQ(other->Grid()->CellText(4, 6), "120.00");
    EXPECT_EQ(Text(other, "oedTotalSale"), "$450.00");
}

// A blank first row, then 22 rows of 99,999,999: 2,199,999,978 units do not
// fit the 32-bit total quantity (it once wrapped to -2,094,967,318 beside a
// sale of $4,399,999,956.00). Calc says so and the fields keep what they
// showed.
TEST_F(ItemListWindows, GrossProfitRefusesAQuantityTooLargeAfterABlankRow)
{
    auto* w = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    ASSERT_NE(w, nullptr);
    TTableGrid* grid = w->Grid();
    for (int row = 2; row <= 23; ++row) {
        TypeCell(grid, row, 2, "99999999");
        TypeCell(grid, row, 3, "1");
        TypeCell(grid, row, 4, "2");
    }
    const QString quantity = Text(w, "oedQuantity"), sale = Text(w, "oedTotalSale");
    w->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "The total quantity is too large. Enter smaller quantities.");
    EXPECT_EQ(Text(w, "oedQuantity"), quantity);
    EXPECT_EQ(Text(w, "oedTotalSale"), sale);
}

// The rows of WeightedAverageEndToEnd, saved from one window and loaded into
// another: by hand the averages 1.50 and 2.75 come back with the rows, and
// saving the loaded case again writes the same bytes.
TEST_F(ItemListWindows, WeightedAverageSavesAndLoadsThroughTheWindow)
{
    auto* w = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    ASSERT_NE(w, nullptr);
    TypeCell(w->Grid(), 1, 1, "Nails");
    TypeCell(w->Grid(), 1, 2, "2");
    TypeCell(w->Grid(), 1, 3, "3");
    TypeCell(w->Grid(), 1, 4, "5");
    TypeCell(w->Grid(), 2, 2, "6");
    TypeCell(w->Grid(), 2, 3, "1");
    TypeCell(w->Grid(), 2, 4, "2");
    w->btnCalc->click();
    EXPECT_EQ(Text(w, "oedWtAvgCost"), "$1.50");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/stock"});
        w->btnSave->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_TRUE(answers.Requests()[0].Filters.filter("(*.avg)").size() == 1) << answers.Requests()[0].Filters.join("|").toStdString();
    }
    const auto saved = ReadWholeFile(Path("stock.avg"));
    ASSERT_FALSE(saved.empty());

    auto* other = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->windowTitle(), "Weighted Average Calculator 2");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/stock.avg"});
        other->btnLoad->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
    }
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(other->Grid()->CellText(1, 1), "Nails");
    EXPECT_EQ(other->Grid()->CellText(2, 2), "6");
    EXPECT_EQ(other->Grid()->CellText(2, 6), "12.00");
    EXPECT_EQ(Text(other, "oedTotalCost"), "$12.00");
    EXPECT_EQ(Text(other, "oedTotalSale"), "$22.00");
    EXPECT_EQ(Text(other, "oedWtAvgCost"), "$1.50");
    EXPECT_EQ(Text(other, "oedWtAvgSale"), "$2.75");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/again"});
        other->btnSave->click();
    }
    EXPECT_EQ(ReadWholeFile(Path("again.avg")), saved);
}

// A second window of a calculator that has calculated starts from the
// first window's totals over its own empty rows.
TEST_F(ItemListWindows, SecondWindowTakesTheFirstWindowsTotals)
{
    auto* first = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    TypeCell(first->Grid(), 1, 2, "3");
    TypeCell(first->Grid(), 1, 4, "7");
    first->btnCalc->click();
    auto* second = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "Gross Profit Calculator 2");
    EXPECT_EQ(Text(second, "oedTotalSale"), "$21.00");
    EXPECT_EQ(second->Grid()->CellText(1, 2), "0");
}

// The totals were those of the amounts cleared: they go with them.
TEST_F(ItemListWindows, ClearCashFlowsNamesTheRowsAndClearsTheTotals)
{
    auto* w = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    TypeCell(w->Grid(), 1, 2, "5");
    TypeCell(w->Grid(), 1, 3, "2");
    w->btnCalc->click();
    w->Clearcashflows1->trigger();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(w->Grid()->CellText(1, 1), "Item 1");
    EXPECT_EQ(w->Grid()->CellText(50, 1), "Item 50");
    EXPECT_EQ(w->Grid()->CellText(1, 2), "0");
    EXPECT_EQ(w->Grid()->CellText(1, 3), "$0.00");
    EXPECT_EQ(Text(w, "oedTotalCost"), "$0.00");

    boxes_.SetAnswer(MsgResult::No);
    TypeCell(w->Grid(), 1, 1, "Kept");
    w->Clearcashflows1->trigger();
    EXPECT_EQ(w->Grid()->CellText(1, 1), "Kept");
}

// The Tab-key choice is the calculator's while the program runs: a window
// opened later starts with it; the other calculator keeps its own.
TEST_F(ItemListWindows, TabKeyChoiceCarriesToTheNextWindowOfTheSameCalculator)
{
    settings_->Store().SetGrossProfitTabSetting(false);
    settings_->Store().SetWtAvgTabSetting(false);
    auto* first = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    EXPECT_FALSE(first->Grid()->TabToArrow());
    first->mnuTabSetting->trigger();
    EXPECT_TRUE(first->Grid()->TabToArrow());
    EXPECT_TRUE(first->mnuTabSetting->isChecked());
    auto* second = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    EXPECT_TRUE(second->Grid()->TabToArrow());
    EXPECT_TRUE(second->mnuTabSetting->isChecked());
    auto* other = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    EXPECT_FALSE(other->Grid()->TabToArrow());
    settings_->Store().SetGrossProfitTabSetting(false);
}

// A refused file is reported with the business family's text and the
// window keeps what it showed.
TEST_F(ItemListWindows, RefusedFileLeavesTheWindowAsItWas)
{
    auto* w = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    TypeCell(w->Grid(), 1, 1, "Mine");
    {
        std::ofstream out(Path("bad.grs"), std::ios::binary);
        out << "\x03grs garbage";
    }
    ScopedFileDialogAnswers answers({dir_.path() + "/bad.grs"});
    w->btnLoad->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text,
              "Data file was created with an unsupported version.\r\rOr this is an unrecognized file type.");
    EXPECT_EQ(w->Grid()->CellText(1, 1), "Mine");
}

TEST_F(ItemListWindows, OptionsFollowTheDefaultsChoice)
{
    auto* w = Open<TcalcWtAvg>(TCalculatorId::WtAvg);
    w->PageControl1->setCurrentWidget(w->pgOptions);
    w->rbDefaults->click();
    EXPECT_TRUE(w->rbGlobal->isEnabled());
    EXPECT_TRUE(w->rbPublisher->isEnabled());
    EXPECT_FALSE(w->rbLocal->isEnabled()); // never in this calculator
    auto* g = Open<TcalcGrossProfit>(TCalculatorId::GrossProfit);
    g->PageControl1->setCurrentWidget(g->pgOptions);
    g->rbDefaults->click();
    EXPECT_TRUE(g->rbLocal->isEnabled());
    g->rbLastCalc->click();
    EXPECT_FALSE(g->rbLocal->isEnabled());
}

} // namespace
} // namespace kelro
