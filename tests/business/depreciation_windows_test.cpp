// The four depreciation windows offscreen, opened from the main window's
// buttons: calculation and the label-grid schedule with its headings, save
// and load, print and copy, the second window, and the MACRS asset kinds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>

#include "business/declining_balance_calc.h"
#include "business/macrs_calc.h"
#include "business/straight_line_calc.h"
#include "business/sum_years_calc.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/report_recorder.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using wintest::Settle;

struct WindowCase {
    const char* name;
    TCalculatorId id;
    void (*registerModule)();
    const char* caption;
    const char* percentField;
    const char* percent;
    int helpContext;
    size_t percentOffset;     // in the case file
    int16_t percentOutOfRange; // what the field refuses when typed
};

class DepreciationWindows : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ShellDialogHooks() = TShellDialogHooks{};
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        SetGlobalMasks(TMasks(1));
        for (auto r : {&macrs_calc::RegisterModule, &straight_line_calc::RegisterModule,
                       &sum_years_calc::RegisterModule, &declining_balance_calc::RegisterModule})
            r();
        main_ = std::make_unique<TfrmKelroMain>();
    }
    void TearDown() override
    {
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        for (auto id : {TCalculatorId::MACRS, TCalculatorId::SLDep, TCalculatorId::SumOfYears, TCalculatorId::DecBal})
            UnregisterCalculatorModule(id);
        SetTodayProvider({});
        settings_.reset();
    }
    TDepreciationWindow* Open(TCalculatorId id, int number = 1)
    {
        QPushButton* button = main_->Button(id);
        EXPECT_TRUE(button && button->isEnabled());
        button->click();
        Settle();
        return qobject_cast<TDepreciationWindow*>(
            main_->Launcher().Cell(2 * static_cast<int>(id) - 2 + number).data());
    }
    static void Type(QWidget* w, const char* name, const QString& text)
    {
        auto* f = w->findChild<TEntryField*>(name);
        ASSERT_NE(f, nullptr) << name;
        f->setText(text);
        f->setModified(true);
    }
    // An asset of the given life from January: as many rows as years.
    static void Asset(QWidget* w, const WindowCase& c, const char* life)
    {
        Type(w, "oedBookValue", "10000");
        if (c.id != TCalculatorId::MACRS)
            Type(w, "oedSalvageValue", "1000");
        Type(w, "oedRecoveryPeriod", life);
        Type(w, "oedDateInService", "01/10/2026");
        Type(w, c.percentField, c.percent);
    }
    static QLabel* Heading(QWidget* w, const char* name) { return w->findChild<QLabel*>(name); }
    // What Print gives out, its lines joined by blanks (a note wraps).
    static std::string Printed(TDepreciationWindow* w)
    {
        ScopedReportRecorder reports;
        w->btnPrint->click();
        EXPECT_EQ(reports.Runs().size(), 1u);
        std::string printed;
        for (const auto& run : reports.Runs())
            for (const auto& line : run.Recording->TextLines())
                printed += line + " ";
        return printed;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    ScopedMessageRecorder boxes_;
};

TEST_P(DepreciationWindows, OpensCalculatesAndShowsTheScheduleInOneColumnUpToTenRows)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), c.caption);
    EXPECT_FALSE(Heading(w, "lYear1")->isVisible());
    // MACRS takes the straight-line method so ten years give ten rows.
    if (c.id == TCalculatorId::MACRS) {
        w->findChild<QComboBox*>("cbxDepreciationMthd")->setCurrentIndex(2);
        w->findChild<QComboBox*>("cbxIRSConvention")->setCurrentIndex(2);
        Type(w, "oedDateInService", "01/01/2026");
    }
    Asset(w, c, c.id == TCalculatorId::MACRS ? "9" : "10");
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    ASSERT_EQ(w->ScheduleLabels().size(), 10u);
    EXPECT_EQ(w->ScheduleColumns(), 1);
    EXPECT_TRUE(Heading(w, "lYear1")->isVisible());
    EXPECT_FALSE(Heading(w, "lYear2")->isVisible());
    EXPECT_EQ(w->ScheduleLabels()[0][0]->text(), "2026");
    // The headings sit over their columns.
    const auto& first = w->ScheduleLabels()[0];
    EXPECT_EQ(Heading(w, "lYear1")->x(), first[0]->x());
    EXPECT_EQ(Heading(w, "lAmount1")->geometry().right(), first[1]->geometry().right());
    EXPECT_EQ(Heading(w, "lBasis1")->geometry().right(), first[2]->geometry().right());
    EXPECT_EQ(Heading(w, "lAmount1")->text(), "Depreciation");

    w->btnCopy->click();
    const std::string text = ClipboardText();
    EXPECT_EQ(text.rfind(std::string(c.caption) + "\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Depreciation Schedule\r\n\r\n"), std::string::npos);
    ScopedReportRecorder reports;
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    EXPECT_EQ(reports.Last().TextLines()[0], c.caption);
    w->close();
    Settle();
    EXPECT_TRUE(main_->Launcher().Cell(2 * static_cast<int>(c.id) - 1).isNull());
}

// The headings stand over a schedule: an input typed before the first Calc
// leaves them hidden; once a Calc has shown them they stay over the space
// an edit clears.
TEST_P(DepreciationWindows, HeadingsShowFromTheFirstCalcNotFromAnEdit)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    wintest::Type(w, "oedBookValue", "5000");
    Settle();
    EXPECT_FALSE(Heading(w, "lYear1")->isVisible());
    Asset(w, c, "5");
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_TRUE(Heading(w, "lYear1")->isVisible());
    wintest::Type(w, "oedBookValue", "12000");
    Settle();
    EXPECT_TRUE(w->ScheduleLabels().empty());
    EXPECT_TRUE(Heading(w, "lYear1")->isVisible());
}

TEST_P(DepreciationWindows, ElevenRowsShareTwoColumnsAndBothHeadingGroupsShow)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    if (c.id == TCalculatorId::MACRS) {
        w->findChild<QComboBox*>("cbxDepreciationMthd")->setCurrentIndex(2);
        w->findChild<QComboBox*>("cbxIRSConvention")->setCurrentIndex(2);
        Type(w, "oedDateInService", "01/01/2026");
    }
    Asset(w, c, c.id == TCalculatorId::MACRS ? "10" : "11");
    w->btnCalc->click();
    ASSERT_EQ(w->ScheduleLabels().size(), 11u);
    EXPECT_EQ(w->ScheduleColumns(), 2);
    EXPECT_TRUE(Heading(w, "lYear2")->isVisible());
    // Across before down: 2026 left, 2027 right, 2028 left on the next row.
    const auto& labels = w->ScheduleLabels();
    EXPECT_LT(labels[0][0]->x(), labels[1][0]->x());
    EXPECT_EQ(labels[0][0]->y(), labels[1][0]->y());
    EXPECT_EQ(labels[2][0]->x(), labels[0][0]->x());
    EXPECT_GT(labels[2][0]->y(), labels[0][0]->y());
    EXPECT_EQ(labels[10][0]->x(), labels[0][0]->x()); // 6 rows on the left, 5 on the right
    EXPECT_EQ(Heading(w, "lYear2")->x(), labels[1][0]->x());
}

TEST_P(DepreciationWindows, SaveLoadEmptiesTheScheduleUntilCalc)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    Asset(w, c, "5");
    Type(w, "oedAsset", "Saw");
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty());
    const QString path = dir_.path() + "/case";
    {
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    Type(w, "oedBookValue", "55");
    {
        const QString saved = path + "." + QString::fromStdString(std::string(w->Buffer().FileRec()->Ext));
        ScopedFileDialogAnswers answers({saved});
        w->btnLoad->click();
    }
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_EQ(w->findChild<TEntryField*>("oedBookValue")->text(), "$10,000.00");
    EXPECT_EQ(w->findChild<TEntryField*>("oedAsset")->text(), "Saw");
    EXPECT_TRUE(w->ScheduleLabels().empty());
    w->btnCopy->click();
    w->btnPrint->click();
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_EQ(boxes_.Messages()[0].Text, "Depreciation is not calculated.");
    EXPECT_EQ(boxes_.Messages()[1].Text, "Depreciation is not calculated.");
}

// A percentage the field refuses when typed (business use 500: a share of
// the asset's use is 0 to 100; an acceleration of 1000 past "iii") is
// refused in a case file too: 309, and the window keeps what it showed.
TEST_P(DepreciationWindows, APercentageTheFieldRefusesIsRefusedFromAFile)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    auto* percent = w->findChild<TEntryField*>(c.percentField);
    Type(w, c.percentField, QString::number(c.percentOutOfRange));
    EXPECT_FALSE(percent->Commit());
    EXPECT_EQ(percent->text(), QString(c.id == TCalculatorId::MACRS ? "100" : "0"));

    Asset(w, c, "5");
    Type(w, "oedAsset", "Saw");
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    const QString path = dir_.path() + "/case." + QString::fromStdString(std::string(w->Buffer().FileRec()->Ext));
    {
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), static_cast<qsizetype>(c.percentOffset + 2));
    const int16_t bad = c.percentOutOfRange;
    std::memcpy(bytes.data() + c.percentOffset, &bad, 2);
    file.seek(0);
    file.write(bytes);
    file.close();

    Type(w, "oedAsset", "Kept");
    {
        ScopedFileDialogAnswers answers({path});
        w->btnLoad->click();
    }
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text,
              "Data file was created with an unsupported version.\r\rOr this is an unrecognized file type.");
    EXPECT_EQ(w->findChild<TEntryField*>("oedAsset")->text(), "Kept");
    EXPECT_EQ(percent->text(), c.percent);
}

// A global default the window's own field would refuse (a business use of
// 500, an acceleration past its three digits), stored by an earlier
// version or by hand, is passed over: opened on Defaults, Global, the
// window shows the settings' default of 0, never the figure it refuses.
TEST_P(DepreciationWindows, AGlobalDefaultTheFieldRefusesIsPassedOver)
{
    const WindowCase& c = GetParam();
    const QString global =
        c.id == TCalculatorId::DecBal ? "Acceleration Percen&tage? (%):" : "Bus&iness Use? (%):";
    settings_->Registry().Write(ProductKey, global, RegValue::FromDWord(static_cast<uint32_t>(c.percentOutOfRange)));
    settings_->Reopen();
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\" + QString(c.caption).chopped(2));
    store.WriteBoolean("DefaultLast entered calculation", false);
    store.WriteBoolean("DefaultDefaults", true);
    store.WriteBoolean("DefaultGlobal", true);
    store.WriteBoolean("DefaultPublisher's", false);
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<TEntryField*>(c.percentField)->text(), "0");
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_P(DepreciationWindows, ASecondWindowStartsWithTheFirstWindowsInputs)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    Asset(w, c, "5");
    Type(w, "oedBookValue", "12345");
    w->btnCalc->click();
    TDepreciationWindow* w2 = Open(c.id, 2);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(w2->windowTitle(), QString(c.caption).replace(" 1", " 2"));
    EXPECT_EQ(w2->findChild<TEntryField*>("oedBookValue")->text(), "$12,345.00");
    EXPECT_EQ(w2->findChild<TEntryField*>(c.percentField)->text(), c.percent);
}

TEST_P(DepreciationWindows, HelpOpensTheCalculatorsTopic)
{
    const WindowCase& c = GetParam();
    TDepreciationWindow* w = Open(c.id);
    ASSERT_NE(w, nullptr);
    w->btnHelp->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.contains(QString("(topic %1)").arg(c.helpContext)));
}

INSTANTIATE_TEST_SUITE_P(
    Calculators, DepreciationWindows,
    ::testing::Values(
        WindowCase{"MACRS", TCalculatorId::MACRS, &macrs_calc::RegisterModule, "MACRS Depreciation Calculator 1",
                   "oedBusinessUsePct", "100", 303, 60, 500},
        WindowCase{"StraightLine", TCalculatorId::SLDep, &straight_line_calc::RegisterModule,
                   "Straight Line Depreciation Calculator 1", "oedBusinessUsePct", "100", 307, 19 + 3133, 500},
        WindowCase{"SumOfYears", TCalculatorId::SumOfYears, &sum_years_calc::RegisterModule,
                   "Sum-of-Years Depreciation Calculator 1", "oedBusinessUsePct", "100", 352, 19 + 3133, 500},
        WindowCase{"DecliningBalance", TCalculatorId::DecBal, &declining_balance_calc::RegisterModule,
                   "Declining Balance Depreciation Calculator 1", "oedAccelPct", "200", 237, 19 + 1300, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- MACRS ------------------------------------------------------------------------------

class MacrsWindow : public DepreciationWindows {};

TEST_F(MacrsWindow, AnElectricAutomobileIsAlwaysAnAutomobile)
{
    auto* w = qobject_cast<TcalcMACRS*>(Open(TCalculatorId::MACRS));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cbElectricAuto->isEnabled());
    w->cbElectricAuto->setChecked(true);
    EXPECT_TRUE(w->cbAuto->isChecked());
    EXPECT_TRUE(w->cbElectricAuto->isEnabled());
    w->cbAuto->setChecked(false);
    EXPECT_FALSE(w->cbElectricAuto->isChecked());
    EXPECT_FALSE(w->cbElectricAuto->isEnabled());
    // Also when a record sets them: electric without automobile.
    w->Buf().Rec.cbAuto = false;
    w->Buf().Rec.cbElectricAuto = true;
    w->btnUndo->click();
    EXPECT_TRUE(w->cbAuto->isChecked());
    EXPECT_TRUE(w->cbElectricAuto->isChecked());
}

TEST_F(MacrsWindow, QualifiedAssetNoteAndAMissingAutomobileLimit)
{
    auto* w = qobject_cast<TcalcMACRS*>(Open(TCalculatorId::MACRS));
    ASSERT_NE(w, nullptr);
    Type(w, "oedBookValue", "10000");
    Type(w, "oedRecoveryPeriod", "5");
    Type(w, "oedDateInService", "03/15/2004");
    w->cbQualified->setChecked(true);
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(w->lQualifiedAmount->text(), "A $3,000.00 special depreciation allowance is included in the first year.");
    // Reset empties the note and the schedule: both were made from the
    // inputs Reset replaced.
    w->btnReset->click();
    EXPECT_TRUE(w->lQualifiedAmount->text().isEmpty());
    EXPECT_TRUE(w->ScheduleLabels().empty());

    // An electric car placed in service in 2001: its first-year limit is
    // not in the shipped tables, so the calculation is refused, saying
    // which limit is missing.
    Type(w, "oedBookValue", "40000");
    Type(w, "oedRecoveryPeriod", "5");
    Type(w, "oedDateInService", "06/01/2001");
    w->cbElectricAuto->setChecked(true);
    w->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(),
              "The electric automobile table has no limit for the first year\r\rof cars placed in service in 2001.");
    // The schedule of the calculation before belongs to other inputs.
    EXPECT_TRUE(w->ScheduleLabels().empty());
    EXPECT_FALSE(w->DepreciationBuffer().Calculated());
}

// A car placed in service after the tables is calculated with their last
// year's limits, and the window, the report and the copy say so. The
// section 179 field takes seven whole digits (1,220,000 is 2024's limit).
TEST_F(MacrsWindow, ACarAfterTheTablesSaysWhichLimitsItUses)
{
    auto* w = qobject_cast<TcalcMACRS*>(Open(TCalculatorId::MACRS));
    ASSERT_NE(w, nullptr);
    auto* deduction = w->findChild<TEntryField*>("oed179Deduction");
    deduction->setFocus();
    deduction->selectAll();
    QTest::keyClicks(deduction, "1220000");
    Settle();
    EXPECT_EQ(static_cast<double>(deduction->Value()), 1220000) << deduction->text().toStdString();
    Type(w, "oed179Deduction", "0");
    Type(w, "oedBookValue", "30000");
    Type(w, "oedRecoveryPeriod", "5");
    Type(w, "oedDateInService", "06/15/2025");
    w->cbAuto->setChecked(true);
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    const QString note = "The automobile limits used are those of 2004, the last year the tables hold.";
    EXPECT_EQ(w->lLimitsNote->text(), note);
    // 2004's first-year limit, 2,960 (Rev. Proc. 2004-20).
    EXPECT_EQ(w->ScheduleLabels()[0][1]->text().trimmed(), "$2,960.00");
    w->btnCopy->click();
    EXPECT_NE(ClipboardText().find(note.toStdString()), std::string::npos) << ClipboardText();
    const std::string printed = Printed(w);
    EXPECT_NE(printed.find("The automobile limits used are those of 2004,"), std::string::npos) << printed;
    EXPECT_NE(printed.find("the last year the tables hold."), std::string::npos) << printed;
    // A refused calculation (no electric limits for 2004) takes the note off
    // with the schedule.
    w->cbElectricAuto->setChecked(true);
    w->btnCalc->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(w->lLimitsNote->text().isEmpty());
    // A car of the tables' own years needs no note.
    w->cbElectricAuto->setChecked(false);
    Type(w, "oedDateInService", "06/15/2003");
    w->btnCalc->click();
    EXPECT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(w->lLimitsNote->text().isEmpty());
    EXPECT_FALSE(w->ScheduleLabels().empty());
}

// The example of a qualified car whose first year the 2004 limit holds to
// 10,610 (Rev. Proc. 2004-20) although 30 % of its 40,000 is 12,000: the
// window, its copy and its report name the 10,610 the year holds.
TEST_F(MacrsWindow, AQualifiedCarsNoteNamesTheAllowanceItsLimitedFirstYearHolds)
{
    auto* w = qobject_cast<TcalcMACRS*>(Open(TCalculatorId::MACRS));
    ASSERT_NE(w, nullptr);
    Type(w, "oedBookValue", "40000");
    Type(w, "oedRecoveryPeriod", "5");
    Type(w, "oedDateInService", "06/15/2004");
    Type(w, "oedBusinessUsePct", "100");
    w->cbQualified->setChecked(true);
    w->cbAuto->setChecked(true);
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_EQ(w->ScheduleLabels()[0][1]->text(), "$10,610.00");
    const QString note = "A $10,610.00 special depreciation allowance is included in the first year.";
    EXPECT_EQ(w->lQualifiedAmount->text(), note);
    w->btnCopy->click();
    EXPECT_NE(ClipboardText().find(note.toStdString()), std::string::npos) << ClipboardText();
    EXPECT_NE(Printed(w).find(note.toStdString()), std::string::npos) << Printed(w);
}

// Loading a file after a calculation: the inputs are the file's, and no
// note of the calculation before stays beside them (neither the allowance
// nor the later year's limits of a car placed in service after the tables).
TEST_F(MacrsWindow, LoadingAFileTakesTheNotesOfTheCalculationBeforeAway)
{
    auto* w = qobject_cast<TcalcMACRS*>(Open(TCalculatorId::MACRS));
    ASSERT_NE(w, nullptr);
    Type(w, "oedBookValue", "10000");
    Type(w, "oedRecoveryPeriod", "5");
    Type(w, "oedDateInService", "03/15/2004");
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    const QString path = dir_.path() + "/plain.mac";
    {
        ScopedFileDialogAnswers answers({path});
        w->btnSave->click();
    }
    ASSERT_TRUE(QFile::exists(path));

    Type(w, "oedBookValue", "40000");
    Type(w, "oedDateInService", "06/15/2025");
    w->cbQualified->setChecked(true);
    w->cbAuto->setChecked(true);
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    ASSERT_FALSE(w->lQualifiedAmount->text().isEmpty());
    ASSERT_FALSE(w->lLimitsNote->text().isEmpty());
    {
        ScopedFileDialogAnswers answers({path});
        w->btnLoad->click();
    }
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    EXPECT_EQ(w->findChild<TEntryField*>("oedBookValue")->text(), "$10,000.00");
    EXPECT_FALSE(w->cbAuto->isChecked());
    EXPECT_TRUE(w->ScheduleLabels().empty());
    EXPECT_EQ(w->lQualifiedAmount->text(), "");
    EXPECT_EQ(w->lLimitsNote->text(), "");
    // Calc then gives the file's asset its own schedule, without a note:
    // 20 % of 10,000 in the first year (Publication 946, Table A-1).
    w->btnCalc->click();
    EXPECT_EQ(w->ScheduleLabels()[0][1]->text(), "$2,000.00");
    EXPECT_EQ(w->lQualifiedAmount->text(), "");
}

TEST_F(MacrsWindow, DefaultsWithLocalApplyTheFlagsOnOpening)
{
    TStRegIniEx& store = settings_->Store();
    store.SetCurSubKey(ProductKey + "\\" + MACRSTitle);
    store.WriteBoolean("DefaultLast entered calculation", false);
    store.WriteBoolean("DefaultDefaults", true);
    store.WriteBoolean("DefaultLocal", true);
    store.WriteBoolean("DefaultPublisher's", false);
    store.WriteBoolean("DefaultListed?:", true);
    store.WriteInteger("DefaultBus&iness Use? (%):", 65);
    auto* w = qobject_cast<TcalcMACRS*>(Open(TCalculatorId::MACRS));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->cbListed->isChecked());
    EXPECT_EQ(w->findChild<TEntryField*>("oedBusinessUsePct")->text(), "65");
}

TEST_F(DepreciationWindows, TheDecliningBalanceAssetTakesFifteenCharacters)
{
    TDepreciationWindow* w = Open(TCalculatorId::DecBal);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<TEntryField*>("oedAsset")->maxLength(), 15);
    TDepreciationWindow* sl = Open(TCalculatorId::SLDep);
    ASSERT_NE(sl, nullptr);
    EXPECT_EQ(sl->findChild<TEntryField*>("oedAsset")->maxLength(), 40);
}

// On screen as in print: straight line, 10,000 less 1,000 over 7 years
// from 12/17/2026 shows 107.14 for December, 1,285.71 a year and 1,178.60
// for the last (by hand), each book value the one above less the year, the
// column adding to 9,000.00.
TEST_F(DepreciationWindows, TheScheduleShownAddsUpToTheCent)
{
    TDepreciationWindow* w = Open(TCalculatorId::SLDep);
    ASSERT_NE(w, nullptr);
    Type(w, "oedBookValue", "10000");
    Type(w, "oedSalvageValue", "1000");
    Type(w, "oedRecoveryPeriod", "7");
    Type(w, "oedDateInService", "12/17/2026");
    Type(w, "oedBusinessUsePct", "100");
    w->btnCalc->click();
    ASSERT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
    const auto cents = [](const QLabel* l) {
        QString digits = l->text();
        digits.remove(QRegularExpression("[^0-9]"));
        return digits.toLongLong();
    };
    const auto& rows = w->ScheduleLabels();
    ASSERT_EQ(rows.size(), 8u);
    QStringList shown;
    long long total = 0, before = 1000000;
    for (const auto& row : rows) {
        shown << row[1]->text();
        total += cents(row[1]);
        EXPECT_EQ(cents(row[2]), before - cents(row[1])) << row[0]->text().toStdString();
        before = cents(row[2]);
    }
    EXPECT_EQ(shown.join(' ').toStdString(),
              "$107.14 $1,285.71 $1,285.71 $1,285.71 $1,285.71 $1,285.71 $1,285.71 $1,178.60");
    EXPECT_EQ(total, 900000);
    EXPECT_EQ(rows[1][2]->text(), "$8,607.15");
    EXPECT_EQ(rows.back()[2]->text(), "$1,000.00");
}

} // namespace
} // namespace kelro
