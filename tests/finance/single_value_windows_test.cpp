// The windows of the five single-value finance calculators, offscreen: typing
// the inputs, Calc, the error box, days and dates kept in step, Copy and the
// last calculation in the registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <functional>

#include "engine/dates/clock.h"
#include "engine/core/masks.h"
#include "finance/equrate_calc.h"
#include "finance/int_rate_calc.h"
#include "finance/interest_calc.h"
#include "finance/pmt_req_calc.h"
#include "finance/pv_calc.h"
#include "platform/clipboard.h"
#include "platform/date_spinner.h"
#include "platform/message_box.h"
#include "platform/refusal_note.h"
#include "platform/report_recorder.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        // 14 December 2026, a Monday.
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        for (auto& w : windows_)
            if (w)
                delete w.data();
        QApplication::processEvents();
        QLocale::setDefault(previousLocale_);
        SetTodayProvider({});
        store_.reset();
    }

    template <class Window>
    Window* Open(int number = 1)
    {
        auto* w = new Window(nullptr);
        windows_.push_back(w);
        w->ShowCalculatorWindow(number, &cells_[number - 1], TCalculatorFlags{});
        cells_[number - 1] = w;
        QApplication::processEvents();
        return w;
    }
    static void Close(QWidget* w)
    {
        w->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static TEntryField* Field(QWidget* w, const char* name)
    {
        auto* f = w->findChild<TEntryField*>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    static void Type(QWidget* w, const char* name, const QString& text)
    {
        TEntryField* f = Field(w, name);
        f->setText(text);
        f->setModified(true);
    }
    // Types text key by key as the user would, so each change is seen.
    static void TypeKeys(QWidget* w, const char* name, const QString& text)
    {
        TEntryField* f = Field(w, name);
        f->setFocus();
        f->selectAll();
        f->del();
        for (QChar c : text)
            f->insert(QString(c));
    }
    static QString Text(QWidget* w, const char* name) { return Field(w, name)->text(); }
    static void Choose(QWidget* w, const char* name, int index)
    {
        auto* c = w->findChild<QComboBox*>(name);
        ASSERT_NE(c, nullptr) << name;
        c->setCurrentIndex(index);
    }
    static void Leave(QWidget* w, const char* name) { Field(w, name)->Commit(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
    ScopedMessageRecorder messages_;
    QLocale previousLocale_;
    TCalcWindowCell cells_[2];
    std::vector<QPointer<QWidget>> windows_;
};

// ---- each calculator from typed inputs to shown results ---------------------------------------

struct WindowCase {
    const char* name;
    std::function<QWidget*(WindowTest&)> open;
    std::vector<std::pair<const char*, const char*>> typed;
    std::vector<std::pair<const char*, int>> chosen;
    std::vector<std::pair<const char*, const char*>> shown;
};

class CalcShowsResults : public WindowTest, public ::testing::WithParamInterface<WindowCase> {
public:
    template <class W>
    static std::function<QWidget*(WindowTest&)> Opener()
    {
        return [](WindowTest& t) -> QWidget* { return static_cast<CalcShowsResults&>(t).Open<W>(); };
    }
};

TEST_P(CalcShowsResults, ThroughTheWindow)
{
    const WindowCase& c = GetParam();
    QWidget* w = c.open(*this);
    for (const auto& [name, text] : c.typed)
        Type(w, name, text);
    for (const auto& [name, index] : c.chosen)
        Choose(w, name, index);
    w->findChild<QPushButton*>("btnCalc")->click();
    EXPECT_TRUE(messages_.Messages().empty());
    for (const auto& [name, text] : c.shown)
        EXPECT_EQ(Text(w, name), text) << name;
}

// The same cases as the buffers' tables: 10000 x 1.005^12 = 10616.78;
// EFFECT(0.12;12) = 12.68250 %; PMT(0.005;120;0;-10000) = 61.02 with
// NPER(0.005;0;-1;2)/12 = 11.58 years; PV(0.05;1;0;-1000) = 952.38;
// (1100 - 1000) / 1000 = 10.0 % over one year.
INSTANTIATE_TEST_SUITE_P(
    SingleValue, CalcShowsResults,
    ::testing::Values(
        WindowCase{"CompoundInterest",
                   CalcShowsResults::Opener<TcalcInterest>(),
                   {{"oedPV", "10000"}, {"oedNumDays", "365"}, {"oedRate", "6"}},
                   {{"cbxCmpPYR", 6}, {"cbxRateBasis", 1}},
                   {{"oedInterest", "$616.78"},
                    {"oedFV", "$10,616.78"},
                    {"oedAPY", "6.1678"},
                    {"oedDailyRate", "0.016898"}}},
        WindowCase{"EquivalentRate",
                   CalcShowsResults::Opener<TcalcEquivalentRate>(),
                   {{"oedNominalRate", "12"}},
                   {{"cbxCmpPYR", 6}, {"cbxDaysInYear", 1}},
                   {{"oedEffectiveRate", "12.68250"},
                    {"oedThisPeriodicRate", "1.00000"},
                    {"oedSemiAnnual", "12.36000"},
                    {"oedDaily", "12.74746"}}},
        WindowCase{"ReturnOnInvestment",
                   CalcShowsResults::Opener<TcalcIntRate>(),
                   {{"oedAmtInv", "1000"}, {"oedStartDate", "01/01/2003"}, {"oedAmtRet", "1100"},
                    {"oedEndDate", "01/01/2004"}},
                   {},
                   {{"oedGainLoss", "$100.00"},
                    {"oedPctGainLoss", "10.0"},
                    {"oedAnnualizedROI", "10.0"},
                    {"oedNumYears", "1.00"}}},
        WindowCase{"PaymentRequired",
                   CalcShowsResults::Opener<TcalcPmtReq>(),
                   {{"oedFV", "10000"}, {"oedNumPmts", "120"}, {"oedRate", "6"}},
                   {{"cbxPYR", 5}, {"cbxCmpPYR", 6}},
                   {{"oedPmt", "$61.02"},
                    {"oedPrincipal", "$7,322.46"},
                    {"oedGain", "$2,677.54"},
                    {"OedNumYears", "10.000"},
                    {"oedTimeToDouble", "11.58"}}},
        WindowCase{"PresentValueOfAnAmount",
                   CalcShowsResults::Opener<TcalcPVAmount>(),
                   {{"oedFV", "1000"}, {"oedNumPmts", "365"}, {"oedRate", "5"}},
                   {{"cbxCmpPYR", 10}, {"cbxRateBasis", 1}},
                   {{"OedPVA", "$952.38"}, {"OedNumYears", "1.00"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A result too wide for its field: 10,000 (or -2,500) at 5 % compounded
// monthly over 999,999 days, Actual/365, grows to a figure of over sixty
// digits, which the engine lets through. The fields show that it does not
// fit, with its sign, never the right-hand end of its digits; Copy gives the
// whole figure. The printed report has the whole line's width for it: with
// its caption the figure would take more than the 8 inches between the
// paper's quarter-inch edges (printer font Courier New 10, 1/12 inch a
// character on the recorder), so it prints whole under its caption, never
// over it and never off the paper.
struct TooWideCase {
    const char* name;
    const char* amount;
    const char* shown;
    const char* copied; // how the copied figure begins
};
class TooWideResult : public WindowTest, public ::testing::WithParamInterface<TooWideCase> {};
TEST_P(TooWideResult, ShowsThatItDoesNotFit)
{
    const TooWideCase& c = GetParam();
    auto* w = Open<TcalcInterest>();
    Type(w, "oedPV", c.amount);
    Type(w, "oedNumDays", "999999");
    Type(w, "oedRate", "5");
    Choose(w, "cbxCmpPYR", 6);
    Choose(w, "cbxRateBasis", 1); // Actual/365
    w->btnCalc->click();
    ASSERT_TRUE(messages_.Messages().empty()) << messages_.Messages()[0].Text.toStdString();
    EXPECT_EQ(Text(w, "oedInterest").toStdString(), c.shown);
    EXPECT_EQ(Text(w, "oedFV").toStdString(), c.shown);
    w->btnCopy->click();
    const std::string text = ClipboardText();
    const auto copiedFigure = [&text](const std::string& caption) {
        const size_t at = text.find(caption);
        EXPECT_NE(at, std::string::npos) << text;
        const size_t figure = text.find_first_not_of(" \t", text.find(':', at) + 1);
        return text.substr(figure, text.find_first_of("\r\n", figure) - figure);
    };
    const std::string copied = copiedFigure("Future Value:");
    EXPECT_EQ(copied.substr(0, std::string(c.copied).size()), c.copied) << copied;
    // Every digit of the figure, more than sixty of them before the point.
    EXPECT_EQ(copied.find('#'), std::string::npos) << copied;
    EXPECT_GT(std::count_if(copied.begin(), copied.end(), [](char ch) { return std::isdigit(ch) != 0; }), 60)
        << copied;

    ScopedReportRecorder recorder;
    w->btnPrint->click();
    ASSERT_EQ(recorder.Runs().size(), 1u);
    const auto lines = recorder.Last().TextLines();
    for (const char* caption : {"Interest For Term:", "Future Value:"}) {
        const auto at = std::find(lines.begin(), lines.end(), std::string(caption));
        ASSERT_NE(at, lines.end()) << caption;
        ASSERT_NE(at + 1, lines.end()) << caption;
        EXPECT_EQ(*(at + 1), copiedFigure(caption)) << caption;
    }
    for (const RecordedItem& item : recorder.Last().Items()) {
        EXPECT_EQ(item.Text.find("##"), std::string::npos) << item.Text;
        EXPECT_GE(item.X, 0.25 - 1e-9) << item.Text;
        EXPECT_LE(item.X + static_cast<double>(item.Text.size()) / 12.0, 8.25 + 1e-9) << item.Text;
    }
    EXPECT_EQ(recorder.Last().Collisions(1.0 / 12.0), std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(SingleValue, TooWideResult,
                         ::testing::Values(TooWideCase{"Positive", "10000", "##############", "$"},
                                           TooWideCase{"Negative", "-2500", "(##############)", "($"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failures reach the error box and change nothing ----------------------------------------

TEST_F(WindowTest, ZeroDaysShowTheFinanceErrorAndKeepTheTypedValues)
{
    auto* w = Open<TcalcInterest>();
    Type(w, "oedPV", "10000");
    Type(w, "oedRate", "6");
    w->btnCalc->click();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Text.toStdString().rfind("'Term' can't be zero.", 0), 0u);
    EXPECT_EQ(Text(w, "oedPV"), "$10,000.00");
    EXPECT_EQ(Text(w, "oedFV"), "$0.00");
    EXPECT_EQ(TCalcFrame::LastCalculatedRecord(InterestTitle), nullptr);
}

TEST_F(WindowTest, EqualRoiDatesAreRefusedWithTheEndingDateMessage)
{
    auto* w = Open<TcalcIntRate>();
    Type(w, "oedAmtInv", "1000");
    Type(w, "oedAmtRet", "1100");
    Type(w, "oedEndDate", "12/14/2026");
    w->btnCalc->click();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Text, "Ending date is earlier than starting date.");
}

// ---- days and dates in step ----------------------------------------------------------------------

TEST_F(WindowTest, InterestDaysTypedMoveTheEndDateAndItsWeekday)
{
    auto* w = Open<TcalcInterest>();
    EXPECT_EQ(Text(w, "StartDay"), "Monday");
    TypeKeys(w, "oedNumDays", "45"); // 14 December 2026 + 45 = 28 January 2027, a Thursday
    EXPECT_EQ(Text(w, "oedEndDate"), "01/28/2027");
    EXPECT_EQ(Text(w, "EndDay"), "Thursday");
    EXPECT_EQ(Text(w, "oedStartDate"), "12/14/2026");
    // A negative count moves the start back from the end.
    TypeKeys(w, "oedNumDays", "-28");
    EXPECT_EQ(Text(w, "oedStartDate"), "12/31/2026");
    EXPECT_EQ(Text(w, "StartDay"), "Thursday");
    EXPECT_EQ(Text(w, "oedEndDate"), "01/28/2027");
}

// A count of days that would take the date it moves off the calendar (1
// January 1600 to 31 December 3999) is refused at the key that makes it,
// naming the range: the date shown is always the one the count shown gives,
// never another. From 12/16/2026 the last day is 720,638 days on
// (12/31/3999) and the first 155,943 days back (01/01/1600); a refused key
// leaves the count typed before it, 72,063 days on (04/05/2224), 99,999
// (09/30/2300), 15,594 back (04/06/1984), 99,999 back (03/03/1753), all by
// Python's date arithmetic.
struct CalendarDaysCase {
    const char* name;
    bool presentValue; // the present value window, else compound/simple interest
    const char* typed;
    const char* shownDays;
    const char* movedField;
    const char* movedDate;
    const char* refusal; // "" where the count is taken
};
void PrintTo(const CalendarDaysCase& c, std::ostream* os) { *os << c.name; }
class DaysOffTheCalendar : public WindowTest, public ::testing::WithParamInterface<CalendarDaysCase> {};

TEST_P(DaysOffTheCalendar, AreRefusedWhereTyped)
{
    const CalendarDaysCase& c = GetParam();
    QWidget* w = c.presentValue ? static_cast<QWidget*>(Open<TcalcPVAmount>()) : Open<TcalcInterest>();
    const char* daysField = c.presentValue ? "oedNumPmts" : "oedNumDays";
    for (const char* date : {"oedStartDate", "oedEndDate"}) {
        Type(w, date, "12/16/2026");
        Leave(w, date);
    }
    TEntryField* days = Field(w, daysField);
    days->setFocus();
    days->selectAll();
    QTest::keyClick(days, Qt::Key_Delete);
    QTest::keyClicks(days, c.typed);
    EXPECT_EQ(days->text().toStdString(), c.shownDays);
    EXPECT_EQ(Text(w, c.movedField).toStdString(), c.movedDate);
    const char* still = std::string(c.movedField) == "oedEndDate" ? "oedStartDate" : "oedEndDate";
    EXPECT_EQ(Text(w, still), "12/16/2026");
    const QLabel* note = ShownRefusal(w);
    if (c.refusal[0] == '\0') {
        EXPECT_EQ(note, nullptr) << note->text().toStdString();
    } else {
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text().toStdString(), c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SingleValue, DaysOffTheCalendar,
    ::testing::Values(
        CalendarDaysCase{"ToTheLastDay", false, "720638", "720638", "oedEndDate", "12/31/3999", ""},
        CalendarDaysCase{"OneDayPastTheLast", false, "720639", "72063", "oedEndDate", "04/05/2224",
                         "The End Date would be 720,639 days after 12/16/2026, past the last day the calendar "
                         "holds: the date must be between 01/01/1600 and 12/31/3999."},
        CalendarDaysCase{"FarPastTheLast", false, "999999", "99999", "oedEndDate", "09/30/2300",
                         "The End Date would be 999,999 days after 12/16/2026, past the last day the calendar "
                         "holds: the date must be between 01/01/1600 and 12/31/3999."},
        CalendarDaysCase{"BackToTheFirstDay", false, "-155943", "-155943", "oedStartDate", "01/01/1600", ""},
        CalendarDaysCase{"OneDayBeforeTheFirst", false, "-155944", "-15594", "oedStartDate", "04/06/1984",
                         "The Start Date would be 155,944 days before 12/16/2026, before the first day the "
                         "calendar holds: the date must be between 01/01/1600 and 12/31/3999."},
        CalendarDaysCase{"FarBeforeTheFirst", false, "-999999", "-99999", "oedStartDate", "03/03/1753",
                         "The Start Date would be 999,999 days before 12/16/2026, before the first day the "
                         "calendar holds: the date must be between 01/01/1600 and 12/31/3999."},
        CalendarDaysCase{"PresentValueFarPastTheLast", true, "999999", "99999", "oedEndDate", "09/30/2300",
                         "The Future Value Date would be 999,999 days after 12/16/2026, past the last day the "
                         "calendar holds: the date must be between 01/01/1600 and 12/31/3999."},
        CalendarDaysCase{"PresentValueFarBeforeTheFirst", true, "-999999", "-99999", "oedStartDate", "03/03/1753",
                         "The Present Value Date would be 999,999 days before 12/16/2026, before the first day "
                         "the calendar holds: the date must be between 01/01/1600 and 12/31/3999."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, InterestDatesLeftOrSpunSetTheDays)
{
    auto* w = Open<TcalcInterest>();
    Type(w, "oedEndDate", "03/01/2027");
    Leave(w, "oedEndDate");
    // 14 December 2026 to 1 March 2027: 17 + 31 + 28 + 1 = 77 days.
    EXPECT_EQ(Text(w, "oedNumDays"), "77");
    EXPECT_EQ(Text(w, "EndDay"), "Monday");
    w->findChild<TDateSpinner*>("spnStartDate")->Step(-1);
    EXPECT_EQ(Text(w, "oedStartDate"), "12/13/2026");
    EXPECT_EQ(Text(w, "StartDay"), "Sunday");
    EXPECT_EQ(Text(w, "oedNumDays"), "78");
}

TEST_F(WindowTest, PresentValueDatesFarApartKeepTheirWholeDayCount)
{
    auto* w = Open<TcalcPVAmount>();
    Type(w, "oedStartDate", "01/01/1950");
    Leave(w, "oedStartDate");
    Type(w, "oedEndDate", "01/01/2060");
    Leave(w, "oedEndDate");
    // 110 years with 27 leap days: 110 x 365 + 27 = 40177, beyond 16 bits.
    EXPECT_EQ(Text(w, "oedNumPmts"), "40,177");
    TypeKeys(w, "oedNumPmts", "-30");
    // The present-value date moves to 30 days before the future-value date.
    EXPECT_EQ(Text(w, "oedStartDate"), "12/02/2059");
}

TEST_F(WindowTest, StartDateFieldsTakeTwoDigitYearsOnTheirOwnEpoch)
{
    auto* w = Open<TcalcPVAmount>();
    Type(w, "oedStartDate", "01/01/55");
    Type(w, "oedEndDate", "01/01/55");
    Leave(w, "oedStartDate");
    Leave(w, "oedEndDate");
    // 55 is 1955 on the 1950 epoch of the present-value date and 2055 on
    // the window's 1980 epoch: 100 years with 25 leap days (1956 .. 2052,
    // 2000 among them), 36,525 days.
    EXPECT_EQ(Text(w, "oedNumPmts"), "36,525");
}

// ---- copy, last calculation, second window ---------------------------------------------------------

TEST_F(WindowTest, CopyPutsTheWindowCaptionAndLinesOnTheClipboard)
{
    auto* w = Open<TcalcPmtReq>(2);
    Type(w, "oedFV", "10000");
    Type(w, "oedNumPmts", "120");
    Type(w, "oedRate", "6");
    w->btnCalc->click();
    w->btnCopy->click();
    const std::string text = ClipboardText();
    EXPECT_EQ(text.substr(0, 33), "Payment Required Calculator 2\r\n\r\n");
    EXPECT_NE(text.find("Required Payment :                 $61.02\r\n"), std::string::npos);
}

TEST_F(WindowTest, LastCalculationComesBackInTheNextWindow)
{
    auto* w = Open<TcalcEquivalentRate>();
    Type(w, "oedNominalRate", "8");
    Choose(w, "cbxCmpPYR", 8); // "Quarterly"
    w->btnCalc->click();
    Close(w);
    auto* again = Open<TcalcEquivalentRate>();
    EXPECT_EQ(Text(again, "oedNominalRate"), "8.00000");
    EXPECT_EQ(again->findChild<QComboBox*>("cbxCmpPYR")->currentText(), "Quarterly");
    // Results are not stored: (1.02^4 - 1) x 100 = 8.24322 shows after Calc only.
    EXPECT_EQ(Text(again, "oedAnnual"), "0.00000");
}

TEST_F(WindowTest, InterestStoresItsWeekdaysUnderTheirOwnNames)
{
    auto* w = Open<TcalcInterest>();
    Type(w, "oedPV", "500");
    Close(w);
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(ProductKey + "\\" + InterestTitle);
    EXPECT_EQ(s.ReadString("Start Day", ""), "Monday");
    EXPECT_EQ(s.ReadDate("&Start Date?:", 0), DMYtoStDate(14, 12, 2026, 0));
    EXPECT_EQ(s.ReadInteger("Compounding Perio&d?:", -1), 6);
}

TEST_F(WindowTest, SecondWindowStartsFromTheFirstOnesCalculation)
{
    auto* w1 = Open<TcalcPVAmount>(1);
    Type(w1, "oedFV", "1000");
    Type(w1, "oedNumPmts", "365");
    Type(w1, "oedRate", "5");
    Choose(w1, "cbxCmpPYR", 10);
    Choose(w1, "cbxRateBasis", 1);
    w1->btnCalc->click();
    auto* w2 = Open<TcalcPVAmount>(2);
    EXPECT_EQ(Text(w2, "OedPVA"), "$952.38");
    EXPECT_EQ(Text(w2, "oedNumPmts"), "365");
    EXPECT_EQ(w2->windowTitle(), "Present Value of an Amount Calculator 2");
}

TEST_F(WindowTest, RoiDefaultsGiveTodayTomorrowAndNoAmounts)
{
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(ProductKey + "\\" + ROITitle);
    s.WriteFloat("Amount &Invested?:", 2500);
    s.WriteBoolean("DefaultLast entered calculation", false);
    s.WriteBoolean("DefaultDefaults", true);
    s.WriteBoolean("DefaultGlobal", true);
    s.WriteBoolean("DefaultPublisher's", false);
    auto* w = Open<TcalcIntRate>();
    EXPECT_EQ(Text(w, "oedAmtInv"), "$0.00");
    EXPECT_EQ(Text(w, "oedStartDate"), "12/14/2026");
    EXPECT_EQ(Text(w, "oedEndDate"), "12/15/2026");
}

} // namespace
} // namespace kelro
