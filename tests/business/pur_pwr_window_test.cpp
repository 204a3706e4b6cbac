// The purchasing power window, offscreen, opened from the main window's
// button: the span's grid three years to a row, the cursor that rests only
// on rates, Calc and its period checks, the rate menus, the year fields'
// bounds, closing, files and a second window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "business/pur_pwr_calc2.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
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

// Types into a field and leaves it, as the user would.
void Type(QWidget* w, const char* name, const QString& text)
{
    TEntryField* f = Field(w, name);
    ASSERT_NE(f, nullptr) << name;
    f->setText(text);
    f->setModified(true);
    emit f->textEdited(text);
    f->Commit();
}

class PurchasingPowerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetGlobalMasks(TMasks(1));
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        SetLastFileFolder(dir_.path().toStdString());
        pur_pwr_calc2::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        UnregisterCalculatorModule(TCalculatorId::PurPwr);
        SetLastFileFolder({});
        SetTodayProvider({});
        settings_.reset();
    }

    TcalcPurPwr* Open()
    {
        const int first = 2 * static_cast<int>(TCalculatorId::PurPwr) - 1;
        QWidget* before[2] = {main_->Launcher().Cell(first).data(), main_->Launcher().Cell(first + 1).data()};
        main_->Button(TCalculatorId::PurPwr)->click();
        Settle();
        for (int i : {0, 1})
            if (QWidget* w = main_->Launcher().Cell(first + i).data(); w && w != before[i])
                return dynamic_cast<TcalcPurPwr*>(w);
        return nullptr;
    }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    ScopedMessageRecorder boxes_{MsgResult::Yes};
};

// 1,000 over 2000-2002: 1,075.76 and 927.73 (by hand, see the buffer's
// tests).
TEST_F(PurchasingPowerWindow, EndToEndFromTheMainWindow)
{
    TcalcPurPwr* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Purchasing Power Calculator 1");
    EXPECT_EQ(Text(w, "oedFirstYear"), "2026");
    EXPECT_EQ(Text(w, "oedLastYear"), "2059");
    Type(w, "oedPV", "1000");
    Type(w, "oedFirstYear", "2000");
    Type(w, "oedLastYear", "2002");
    TTableGrid* grid = w->tblInflationRates;
    EXPECT_EQ(grid->LastRow(), 1);
    EXPECT_EQ(grid->CellText(1, 0), "2000");
    EXPECT_EQ(grid->CellText(1, 5), "2.4");
    w->btnCalc->click();
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(Text(w, "oedEqualValue"), "$1,075.76");
    EXPECT_EQ(Text(w, "oedActualValue"), "$929.58");

    w->btnCopy->click();
    EXPECT_NE(ClipboardText().find("2001                                           1.6\r\n"), std::string::npos);
    ScopedReportRecorder reports;
    w->btnPrint->click();
    EXPECT_EQ(reports.Last().TextLines().back(), "Years:\t3");
    {
        ScopedFileDialogAnswers answers({dir_.path() + "/span"});
        w->btnSave->click();
        EXPECT_TRUE(answers.Requests()[0].Filters.contains("Purchase Power (*.pwr)"));
    }
    ASSERT_TRUE(std::filesystem::exists(Path("span.pwr")));
    w->close();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(Path("Last.pwr")));

    TcalcPurPwr* again = Open();
    EXPECT_EQ(Text(again, "oedFirstYear"), "2000");
    EXPECT_EQ(Text(again, "oedEqualValue"), "$1,075.76");
    EXPECT_EQ(again->tblInflationRates->LastRow(), 1);
}

struct GridCase {
    const char* name;
    const char* first;
    const char* last;
    int rows;
    std::vector<std::pair<int, QString>> lastRow; // column, text
};

class PurchasingPowerGrid : public PurchasingPowerWindow, public ::testing::WithParamInterface<GridCase> {};

// Three years to a row; the pairs after the last year are blank.
TEST_P(PurchasingPowerGrid, ShowsTheSpanThreeYearsToARow)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedFirstYear", GetParam().first);
    Type(w, "oedLastYear", GetParam().last);
    TTableGrid* grid = w->tblInflationRates;
    ASSERT_EQ(grid->LastRow(), GetParam().rows);
    for (const auto& [column, text] : GetParam().lastRow)
        EXPECT_EQ(grid->CellText(grid->LastRow(), column), text) << "column " << column;
}

INSTANTIATE_TEST_SUITE_P(
    Spans, PurchasingPowerGrid,
    ::testing::Values(GridCase{"FiveYears", "2000", "2004", 2, {{0, "2003"}, {2, "2004"}, {4, ""}, {5, ""}}},
                      GridCase{"FourYears", "2000", "2003", 2, {{0, "2003"}, {2, ""}, {3, ""}, {4, ""}}},
                      GridCase{"TwoYears", "2000", "2001", 1, {{0, "2000"}, {2, "2001"}, {4, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cursor rests only on rates: Right off the last rate of a row goes to
// the next row's first rate, Down off the last row to row 1, Left off the
// first rate to the row above's last rate; a click on a year is refused.
TEST_F(PurchasingPowerWindow, CursorWrapsAndSkipsTheYears)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedFirstYear", "2000");
    Type(w, "oedLastYear", "2008");
    TTableGrid* grid = w->tblInflationRates;
    grid->SetActiveCell(1, 5);
    grid->Move(GridCommand::Right);
    EXPECT_EQ(grid->ActiveRow(), 2);
    EXPECT_EQ(grid->ActiveColumn(), 1);
    grid->Move(GridCommand::Right);
    EXPECT_EQ(grid->ActiveColumn(), 3);
    grid->Move(GridCommand::Left);
    grid->Move(GridCommand::Left);
    EXPECT_EQ(grid->ActiveRow(), 1);
    EXPECT_EQ(grid->ActiveColumn(), 5);
    grid->SetActiveCell(3, 3);
    grid->Move(GridCommand::Down);
    EXPECT_EQ(grid->ActiveRow(), 1);
    grid->Move(GridCommand::Up);
    EXPECT_EQ(grid->ActiveRow(), 3);
    EXPECT_FALSE(grid->Click(2, 2));
    EXPECT_EQ(grid->ActiveColumn(), 3);
}

// A rate typed in the grid is the year's rate: 1,000 in 1980 at 10 % gives
// 1,100 and 900.
// Opens the active cell's editor and types text as the user's edit;
// returns what the editor held when it opened.
QString TypeInActiveCell(TTableGrid* grid, const QString& text)
{
    EXPECT_TRUE(grid->StartEdit());
    QString before;
    for (TEntryField* e : grid->findChildren<TEntryField*>())
        if (!e->isHidden()) {
            before = e->text();
            e->setText(text);
            e->setModified(true);
        }
    return before;
}

TEST_F(PurchasingPowerWindow, TypedRateGoesIntoTheTable)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedPV", "1000");
    Type(w, "oedFirstYear", "1980");
    Type(w, "oedLastYear", "1981");
    TTableGrid* grid = w->tblInflationRates;
    grid->SetActiveCell(1, 1);
    TypeInActiveCell(grid, "10");
    grid->Move(GridCommand::Right);
    EXPECT_EQ(w->Buf().Rates[20].Rate, 10);
    Type(w, "oedLastYear", "1980");
    w->btnCalc->click();
    EXPECT_EQ(Text(w, "oedEqualValue"), "$1,100.00");
    EXPECT_EQ(Text(w, "oedActualValue"), "$909.09"); // 1,000 / 1.1
}

// The years after the published figures show no rate and Calc over them
// is refused with a message naming them; a rate typed into such a year's
// empty cell is taken.
TEST_F(PurchasingPowerWindow, YearsWithoutAPublishedRateAreEmptyAndRefused)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedPV", "1000");
    Type(w, "oedFirstYear", "2024");
    Type(w, "oedLastYear", "2026");
    TTableGrid* grid = w->tblInflationRates;
    EXPECT_EQ(grid->CellText(1, 1), "2.9");
    EXPECT_EQ(grid->CellText(1, 3), "2.7");
    EXPECT_EQ(grid->CellText(1, 4), "2026");
    EXPECT_EQ(grid->CellText(1, 5), "");
    w->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(),
              "There is no inflation rate for 2026.\r\rThe published CPI figures end with 2025; type the rates "
              "you expect for later years.");
    EXPECT_EQ(Text(w, "oedEqualValue"), "$0.00");
    grid->SetActiveCell(1, 5);
    EXPECT_EQ(TypeInActiveCell(grid, "3"), ""); // the editor opened empty
    grid->Move(GridCommand::Left);
    EXPECT_EQ(grid->CellText(1, 5), "3.0");
    w->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    // 1,000 x 1.029 x 1.027 x 1.03 (by hand) = 1,088.486.
    EXPECT_EQ(Text(w, "oedEqualValue"), "$1,088.49");
}

TEST_F(PurchasingPowerWindow, ClearAndResetRates)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedFirstYear", "2000");
    Type(w, "oedLastYear", "2002");
    w->Clearcashflows1->trigger();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "This will set inflation rates to '0'.\n\r\n\rContinue?");
    EXPECT_EQ(w->Buf().Rates[40].Rate, 0);
    EXPECT_EQ(w->Buf().Rates[42].Rate, 0);
    EXPECT_EQ(w->Buf().Rates[39].Rate, static_cast<double>(2.7f)); // 1999 kept
    EXPECT_EQ(w->tblInflationRates->CellText(1, 1), "0.0");
    w->mnuReset->trigger();
    EXPECT_EQ(w->Buf().Rates[40].Rate, static_cast<double>(3.4f));
    EXPECT_EQ(Text(w, "oedFirstYear"), "2000"); // years stay
}

TEST_F(PurchasingPowerWindow, PeriodChecksOnCalcAndClose)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedFirstYear", "2000");
    Type(w, "oedLastYear", "1999");
    w->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(),
              "Period sequence error.\r\rMake sure start period is before last period.");
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_EQ(boxes_.Messages()[1].Text, "First year must be before last year.\r\rPlease correct.");
    EXPECT_TRUE(w->isVisible());
    Type(w, "oedLastYear", "2001");
    EXPECT_TRUE(w->close());
}

// A year outside its field's range is answered by the field's message and
// replaced by the bound.
TEST_F(PurchasingPowerWindow, YearOutsideItsRangeTakesTheBound)
{
    TcalcPurPwr* w = Open();
    Type(w, "oedLastYear", "2030");
    Type(w, "oedFirstYear", "1950");
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Please enter a value greater than or equal to 1960\r\ror a value less than 2029");
    EXPECT_EQ(Text(w, "oedFirstYear"), "1960");
    EXPECT_EQ(w->tblInflationRates->CellText(1, 0), "1960");
    Type(w, "oedLastYear", "2100");
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_EQ(boxes_.Messages()[1].Text, "Please enter a value greater than 1960\r\ror a value less than 2060");
    EXPECT_EQ(Text(w, "oedLastYear"), "2059");
}

// Local defaults without years: the window opens with years 0 and says
// the first year is too early.
TEST_F(PurchasingPowerWindow, LocalDefaultsWithoutYearsOpenWith603)
{
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\Purchasing Power Calculator");
    store.WriteBoolean("DefaultLast entered calculation", false);
    store.WriteBoolean("DefaultDefaults", true);
    store.WriteBoolean("DefaultLocal", true);
    store.WriteBoolean("DefaultPublisher's", false);
    TcalcPurPwr* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Text(w, "oedFirstYear"), "0");
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Start period too early.\r\r1960 is earliest allowable year.");
    EXPECT_TRUE(Field(w, "oedDefaultFirstYear")->isEnabled());
}

// A second window opened after the first has calculated shows its amount,
// years and values, but not the rates typed in the first.
TEST_F(PurchasingPowerWindow, SecondWindowTakesTheRecordButNotTheRates)
{
    TcalcPurPwr* first = Open();
    Type(first, "oedPV", "500");
    Type(first, "oedFirstYear", "1990");
    Type(first, "oedLastYear", "1991");
    first->Buf().Rates[30].Rate = 50;
    first->btnCalc->click();
    TcalcPurPwr* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Text(second, "oedPV"), "$500.00");
    EXPECT_EQ(Text(second, "oedFirstYear"), "1990");
    EXPECT_EQ(Text(second, "oedEqualValue"), Text(first, "oedEqualValue"));
    EXPECT_EQ(second->tblInflationRates->CellText(1, 1), "5.4");
}

TEST_F(PurchasingPowerWindow, LoadRebuildsTheGridAndPutsTheCursorOnTheFirstRate)
{
    TbufPurPwr saved;
    saved.Rec.oedPV = 1000;
    saved.Rec.oedFirstYear = 1970;
    saved.Rec.oedLastYear = 1979;
    saved.SaveToFile(Path("seventies.pwr"));
    TcalcPurPwr* w = Open();
    w->tblInflationRates->SetActiveCell(5, 3);
    ScopedFileDialogAnswers answers({dir_.path() + "/seventies.pwr"});
    w->btnLoad->click();
    EXPECT_EQ(w->tblInflationRates->LastRow(), 4);
    EXPECT_EQ(w->tblInflationRates->CellText(4, 0), "1979");
    EXPECT_EQ(w->tblInflationRates->ActiveRow(), 1);
    EXPECT_EQ(w->tblInflationRates->ActiveColumn(), 1);
    EXPECT_EQ(Text(w, "oedPV"), "$1,000.00");
}

} // namespace
} // namespace kelro
