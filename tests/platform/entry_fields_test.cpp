#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/date_spinner.h"
#include "platform/entry_fields.h"

namespace kelro {
namespace {

// ---- numbers typed into a field ---------------------------------------------

struct NumberCase {
    const char* name;
    FieldType type;
    const char* mask;
    const char* typed;
    bool accepted;
    long double value; // the value taken over; when refused, the previous 7
};

class NumberEntryTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberEntryTest, TypedTextBecomesTheValueOrIsRefused)
{
    const NumberCase& c = GetParam();
    TNumericField field("oedX", c.type, c.mask);
    field.SetValue(7);
    int refused = 0;
    QObject::connect(&field, &TEntryField::invalidEntry, [&refused] { ++refused; });
    field.setText(c.typed);
    field.setModified(true);
    EXPECT_EQ(field.Commit(), c.accepted);
    EXPECT_EQ(refused, c.accepted ? 0 : 1);
    EXPECT_NEAR(static_cast<double>(field.Value()), static_cast<double>(c.value), 1e-9);
    EXPECT_FALSE(field.Modified());
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, NumberEntryTest,
    ::testing::Values(
        // Two decimals of the money mask: 1234.567 -> 1234.57.
        NumberCase{"MoneyRoundsToTheMask", FieldType::Double, "$###,###,###.##", "1234.567", true, 1234.57L},
        NumberCase{"MoneyWithSymbolAndSeparators", FieldType::Double, "$###,###,###.##", "$12,345.60", true, 12345.6L},
        NumberCase{"ParenthesesAreNegative", FieldType::Double, "$###,###,###.##", "($12.50)", true, -12.5L},
        NumberCase{"EmptyIsZero", FieldType::Double, "$###,###,###.##", "", true, 0.0L},
        NumberCase{"LettersAreRefused", FieldType::Double, "$###,###,###.##", "12abc", false, 7.0L},
        NumberCase{"TwoPointsAreRefused", FieldType::Double, "", "1.2.3", false, 7.0L},
        // Four decimals of the rate mask: 7.12345 -> 7.1235 (half away from zero).
        NumberCase{"RateKeepsFourDecimals", FieldType::Single, "##.####", "7.12345", true, 7.1235L},
        // 16-bit signed: -32768 .. 32767.
        NumberCase{"IntegerAtItsLimit", FieldType::Integer, "iii,iii", "32,767", true, 32767.0L},
        NumberCase{"IntegerPastItsLimit", FieldType::Integer, "iii,iii", "32768", false, 7.0L},
        NumberCase{"IntegerRoundsFractions", FieldType::Integer, "", "12.5", true, 13.0L},
        // Word: 0 .. 65535.
        NumberCase{"WordRefusesNegatives", FieldType::Word, "", "-1", false, 7.0L},
        // 8-bit signed: -128 .. 127.
        NumberCase{"ShortIntPastItsLimit", FieldType::ShortInt, "", "128", false, 7.0L},
        NumberCase{"LongIntLarge", FieldType::LongInt, "", "2000000000", true, 2000000000.0L}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryFields, RangeOfTheFieldIsEnforced)
{
    TNumericField field("oedRate", FieldType::Single, "##.####");
    field.SetRange(0, 99);
    field.SetValue(5);
    field.setText("150");
    field.setModified(true);
    EXPECT_FALSE(field.Commit());
    EXPECT_EQ(field.Value(), 5.0L);
    EXPECT_EQ(field.text(), "5.0000");
}

TEST(EntryFields, ValueIsShownThroughTheMask)
{
    TNumericField money("oedPV", FieldType::Double, "$###,###,###.##");
    money.SetValue(1234567.891);
    EXPECT_EQ(money.text(), "$1,234,567.89");
    TNumericField count("oedN", FieldType::LongInt, "iii,iii");
    count.SetValue(360);
    EXPECT_EQ(count.text(), "360");
}

// ---- dates and the per-field epoch ------------------------------------------

struct DateCase {
    const char* name;
    const char* mask;
    int epoch;
    const char* typed;
    int day, month, year; // 0 when refused
};

class DateEntryTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateEntryTest, TypedDateResolvesOnTheFieldsEpoch)
{
    const DateCase& c = GetParam();
    TPictureField field("oedDate", FieldType::Date, c.mask);
    field.SetEpoch(c.epoch);
    const TStDate before = DMYtoStDate(1, 1, 2000, 0);
    field.SetDateValue(before);
    field.setText(c.typed);
    field.setModified(true);
    const bool ok = field.Commit();
    if (c.day == 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(field.DateValue(), before);
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(field.DateValue(), DMYtoStDate(c.day, c.month, c.year, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, DateEntryTest,
    ::testing::Values(
        // Epoch 1980: 79 falls in 1980..2079, so 2079; epoch 1950: 1979.
        DateCase{"Epoch1980", "mm/dd/yyyy", 1980, "1/2/79", 2, 1, 2079},
        DateCase{"Epoch1950", "mm/dd/yyyy", 1950, "1/2/79", 2, 1, 1979},
        DateCase{"Epoch1980Year80", "mm/dd/yyyy", 1980, "1/2/80", 2, 1, 1980},
        DateCase{"FourDigitYearKept", "mm/dd/yyyy", 1980, "12/31/1960", 31, 12, 1960},
        DateCase{"DigitsWithoutSeparators", "mm/dd/yyyy", 1980, "12312020", 31, 12, 2020},
        DateCase{"SixDigits", "mm/dd/yyyy", 1980, "010280", 2, 1, 1980},
        DateCase{"DayFirstMask", "dd.mm.yyyy", 1980, "31.12.2026", 31, 12, 2026},
        DateCase{"NoThirtiethOfFebruary", "mm/dd/yyyy", 1980, "02/30/2020", 0, 0, 0},
        DateCase{"LeapDay", "mm/dd/yyyy", 1980, "02/29/2024", 29, 2, 2024},
        DateCase{"NotADate", "mm/dd/yyyy", 1980, "soon", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryFields, DateIsShownThroughItsMask)
{
    TPictureField field("oedDate", FieldType::Date, "mm/dd/yy");
    field.SetDateValue(DMYtoStDate(5, 7, 2026, 0));
    EXPECT_EQ(field.text(), "07/05/26");
    field.SetDateValue(BadDate);
    EXPECT_EQ(field.text(), "");
}

TEST(EntryFields, SpinnerStepsOneDayAndWrapsAtTheEnds)
{
    TDateField field("oedStartDate");
    TDateSpinner spinner("spnStartDate", &field);
    field.SetDateValue(DMYtoStDate(28, 2, 2026, 0));
    spinner.Step(1);
    EXPECT_EQ(field.DateValue(), DMYtoStDate(1, 3, 2026, 0)); // 2026 is no leap year
    spinner.Step(-1, TDateSpinner::kAcceleration);
    EXPECT_EQ(field.DateValue(), DMYtoStDate(24, 2, 2026, 0));
    field.SetDateValue(DMYtoStDate(31, 12, 3999, 0));
    spinner.Step(1);
    EXPECT_EQ(field.DateValue(), 0); // wraps to day 0, 1 January 1600
}

// ---- focus behaviour ----------------------------------------------------------

struct FocusForm {
    QWidget window;
    TNumericField* a;
    TNumericField* result;
    TNumericField* b;
    FocusForm()
    {
        auto* lay = new QVBoxLayout(&window);
        a = new TNumericField("oedA", FieldType::Double, "$###,###.##");
        result = new TNumericField("oedResult", FieldType::Double, "$###,###.##");
        result->SetReadOnlyField(true);
        b = new TNumericField("oedB", FieldType::Double, "$###,###.##");
        lay->addWidget(a);
        lay->addWidget(result);
        lay->addWidget(b);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
};

TEST(EntryFields, TabSkipsReadOnlyResults)
{
    FocusForm form;
    form.a->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(form.a->hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(form.a, &tab);
    QApplication::processEvents();
    EXPECT_TRUE(form.b->hasFocus());
}

TEST(EntryFields, EnteringSelectsTheWholeText)
{
    FocusForm form;
    form.b->SetValue(1500);
    form.b->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(form.b->selectedText(), "$1,500.00");
}

TEST(EntryFields, ModifiedFromTypingUntilTakenOver)
{
    FocusForm form;
    form.a->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(form.a->Modified());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(form.a, &key);
    EXPECT_TRUE(form.a->Modified());
    form.b->setFocus(Qt::TabFocusReason); // leaving takes the edit over
    QApplication::processEvents();
    EXPECT_FALSE(form.a->Modified());
    EXPECT_EQ(form.a->Value(), 5.0L);
}

TEST(EntryFields, ArrowKeysStepADateField)
{
    TDateField field("oedDate");
    field.SetDateValue(DMYtoStDate(31, 12, 2026, 0));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&field, &up);
    EXPECT_EQ(field.DateValue(), DMYtoStDate(1, 1, 2027, 0));
}

} // namespace
} // namespace kelro
