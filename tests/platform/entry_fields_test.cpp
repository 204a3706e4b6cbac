#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/date_spinner.h"
#include "platform/entry_fields.h"
#include "platform/refusal_note.h"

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

// ---- keys the picture refuses -------------------------------------------------

// Typed key by key over the whole text, as a user does: a key the picture
// cannot hold is refused where it is typed, with its reason beside the field
// (a tooltip, with a beep) and through invalidEntry for a status bar.
struct KeyCase {
    const char* name;
    FieldType type;
    const char* mask;
    const char* keys;
    const char* shown;   // the text after the keys
    const char* reason;  // part of the reason given; nullptr: nothing refused
};
class RefusedKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RefusedKeys, KeyThePictureCannotHoldIsRefusedAndSaidBesideTheField)
{
    const KeyCase& c = GetParam();
    TEntryField* field = c.type == FieldType::Date ? static_cast<TEntryField*>(new TDateField("oedX"))
                                                   : new TNumericField("oedX", c.type, c.mask);
    std::unique_ptr<TEntryField> owner(field);
    if (c.type == FieldType::Date) field->SetMask(c.mask);
    field->show();
    QStringList reasons;
    QObject::connect(field, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    field->selectAll();
    QTest::keyClicks(field, c.keys);
    EXPECT_EQ(field->text(), c.shown);
    if (!c.reason) {
        EXPECT_TRUE(reasons.isEmpty()) << reasons.join(" | ").toStdString();
        return;
    }
    ASSERT_EQ(reasons.size(), 1) << reasons.join(" | ").toStdString();
    EXPECT_TRUE(reasons[0].contains(c.reason)) << reasons[0].toStdString();
    const QLabel* note = ShownRefusal(field->window());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), reasons[0]);
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, RefusedKeys,
    ::testing::Values(
        // "##.####": two digits before the point, four after.
        KeyCase{"RateThirdIntegerDigit", FieldType::Single, "##.####", "123", "12", "at most 2 digits before"},
        KeyCase{"RateFifthDecimal", FieldType::Single, "##.####", "8.12345", "8.1234", "at most 4 decimals"},
        KeyCase{"RateLetter", FieldType::Single, "##.####", "8x", "8", "\"x\" cannot be part of a number"},
        KeyCase{"RateNegative", FieldType::Single, "##.####", "-5.25", "-5.25", nullptr},
        KeyCase{"MoneyLetter", FieldType::Double, "$###,###,###.##", "12a3", "123", "\"a\" cannot be part"},
        KeyCase{"MoneyAsShown", FieldType::Double, "$###,###,###.##", "$1,234.56", "$1,234.56", nullptr},
        KeyCase{"MoneyInParentheses", FieldType::Double, "$###,###,###.##", "($12.50)", "($12.50)", nullptr},
        KeyCase{"MoneyTenthIntegerDigit", FieldType::Double, "$###,###,###.##", "1234567890", "123456789",
                "at most 9 digits before"},
        KeyCase{"SignAfterDigits", FieldType::Double, "$###,###,###.##", "5-", "5", "only before the number"},
        KeyCase{"WholeNumbersOnly", FieldType::Integer, "iii", "1.5", "15", "whole numbers only"},
        KeyCase{"CountSeventhDigit", FieldType::LongInt, "iii,iii", "1234567", "123456", "at most 6 digits"},
        KeyCase{"DateLetter", FieldType::Date, "mm/dd/yyyy", "12/3x1/2026", "12/31/2026",
                "\"x\" cannot be part of a date"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a yes/no field --------------------------------------------------------------

// The key typed is the answer, wherever the cursor stood (a click after the
// letter leaves it at the end).
struct YesNoCase {
    const char* name;
    bool before;
    bool cursorAtEnd;
    const char* keys;
    bool after;
    const char* shown;
    bool refused;
};
class YesNoKeys : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(YesNoKeys, KeyTypesTheAnswerOverTheLetterShown)
{
    const YesNoCase& c = GetParam();
    TPictureField field("oedX", FieldType::YesNo, {});
    field.SetYesNoValue(c.before);
    field.show();
    int refused = 0;
    QObject::connect(&field, &TEntryField::invalidEntry, [&refused] { ++refused; });
    field.deselect();
    field.setCursorPosition(c.cursorAtEnd ? int(field.text().size()) : 0);
    QTest::keyClicks(&field, c.keys);
    EXPECT_EQ(field.text(), c.shown);
    EXPECT_EQ(refused > 0, c.refused);
    EXPECT_TRUE(field.Commit());
    EXPECT_EQ(field.YesNoValue(), c.after);
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, YesNoKeys,
    ::testing::Values(YesNoCase{"YesAfterTheNo", false, true, "y", true, "Y", false},
                      YesNoCase{"NoBeforeTheYes", true, false, "n", false, "N", false},
                      YesNoCase{"TrueIsYes", false, true, "t", true, "Y", false},
                      YesNoCase{"ZeroIsNo", true, true, "0", false, "N", false},
                      YesNoCase{"LastKeyCounts", false, true, "yn", false, "N", false},
                      YesNoCase{"OtherLetterRefused", true, true, "x", true, "Y", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A pasted or dropped answer is taken as a typed one: it replaces the
// letter, or is refused whole with a word and the field keeps its letter.
// Never two letters, which would read as the first.
enum class PasteHow { CtrlV, ShiftInsert, ContextMenu, Drop };

const char* PasteHowName(PasteHow how)
{
    static const char* const names[] = {"CtrlV", "ShiftInsert", "ContextMenu", "Drop"};
    return names[int(how)];
}

void PrintTo(PasteHow how, std::ostream* os) { *os << PasteHowName(how); }

// The text put in as the user would, the cursor after the letter shown.
void PasteInto(TEntryField& field, PasteHow how, const QString& text)
{
    field.setFocus();
    field.deselect();
    field.setCursorPosition(int(field.text().size()));
    switch (how) {
    case PasteHow::CtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        break;
    case PasteHow::ShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&field, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case PasteHow::ContextMenu: {
        QApplication::clipboard()->setText(text);
        const QPoint at = field.rect().center();
        QContextMenuEvent opened(QContextMenuEvent::Mouse, at, field.mapToGlobal(at));
        QApplication::sendEvent(&field, &opened);
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no context menu";
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().remove('&').startsWith("Paste"))
                paste = a;
        ASSERT_NE(paste, nullptr) << "the context menu has no Paste";
        // Picked with the mouse: the menu closes, then the field pastes.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
        QApplication::processEvents();
        break;
    }
    case PasteHow::Drop: {
        QMimeData data;
        data.setText(text);
        // Dragged in and dropped past the letter.
        const QPoint at(field.width() - 4, field.height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &drop);
        break;
    }
    }
}

struct YesNoPasteCase {
    const char* name;
    bool before;
    const char* pasted;
    const char* shown;  // the field's text after the paste
    bool after;         // the answer read
    const char* refusal; // nullptr: taken
};

void PrintTo(const YesNoPasteCase& c, std::ostream* os) { *os << c.name; }

std::string YesNoPasteName(const ::testing::TestParamInfo<std::tuple<PasteHow, YesNoPasteCase>>& info)
{
    return std::string(PasteHowName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

class YesNoPaste : public ::testing::TestWithParam<std::tuple<PasteHow, YesNoPasteCase>> {};

TEST_P(YesNoPaste, ReplacesTheLetterOrIsRefusedWithAWord)
{
    const auto& [how, c] = GetParam();
    QWidget window;
    auto* field = new TPictureField("oedX", FieldType::YesNo, {}, &window);
    field->setGeometry(0, 0, 60, 24);
    window.show();
    field->SetYesNoValue(c.before);
    QStringList reasons;
    QObject::connect(field, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    PasteInto(*field, how, c.pasted);
    EXPECT_EQ(field->text().toStdString(), c.shown);
    if (c.refusal) {
        EXPECT_EQ(reasons.join(" | ").toStdString(), c.refusal);
        const QLabel* note = ShownRefusal(&window);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text().toStdString(), c.refusal);
    } else {
        EXPECT_TRUE(reasons.isEmpty()) << reasons.join(" | ").toStdString();
    }
    EXPECT_EQ(field->YesNoValue(), c.after);
    EXPECT_EQ(field->text().toStdString(), c.after ? "Y" : "N");
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, YesNoPaste,
    ::testing::Combine(
        ::testing::Values(PasteHow::CtrlV, PasteHow::ShiftInsert, PasteHow::ContextMenu, PasteHow::Drop),
        ::testing::Values(YesNoPasteCase{"YesOverNo", false, "Y", "Y", true, nullptr},
                          YesNoPasteCase{"NoOverYes", true, "n", "N", false, nullptr},
                          YesNoPasteCase{"TrueIsYes", false, "t", "Y", true, nullptr},
                          YesNoPasteCase{"OneIsYes", false, "1", "Y", true, nullptr},
                          YesNoPasteCase{"FalseIsNo", true, "F", "N", false, nullptr},
                          YesNoPasteCase{"ZeroIsNo", true, "0", "N", false, nullptr},
                          // The answer as reports and the clipboard write it, copied with its line end.
                          YesNoPasteCase{"YesCopiedFromAReport", false, "Yes\n", "Y", true, nullptr},
                          YesNoPasteCase{"NoCopiedFromAReport", true, " No ", "N", false, nullptr},
                          YesNoPasteCase{"TwoLettersRefused", false, "NY", "N", false, "\"NY\" is not Y or N."},
                          YesNoPasteCase{"OtherLetterRefused", true, "x", "Y", true, "\"x\" is not Y or N."},
                          YesNoPasteCase{"SentenceRefused", false, "Yes, it is leased", "N", false,
                                         "\"Yes, it is leased\" is not Y or N."})),
    YesNoPasteName);

TEST(EntryFields, ValueBeyondThePictureIsRefusedWhenTakenOver)
{
    // Text that did not come from the keyboard is held to the picture too.
    TNumericField field("oedRate", FieldType::Single, "##.####");
    field.SetValue(8);
    QStringList reasons;
    QObject::connect(&field, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    field.setText("123.4568");
    field.setModified(true);
    EXPECT_FALSE(field.Commit());
    EXPECT_EQ(field.Value(), 8.0L);
    EXPECT_EQ(field.text(), "8.0000");
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains("at most 2 digits before the decimal point")) << reasons[0].toStdString();
}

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

// A field that keeps refused text (a dialog's) leaves what was typed on
// screen for the user to correct, with the reason the caller gave for the
// range; the value stays the last good one, and every reading says why
// again, until the text is corrected or the value is put back.
TEST(EntryFields, RefusedTextStaysWhereTheFieldKeepsIt)
{
    TNumericField field("oedCount", FieldType::Integer, "iii,iii");
    field.SetRange(0, 35);
    field.SetRangeMessage("Periods: 0 to 35.");
    field.SetKeepRefusedText(true);
    field.SetValue(12);
    QStringList reasons;
    QObject::connect(&field, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    field.setText("36");
    field.setModified(true);
    EXPECT_FALSE(field.Commit());
    EXPECT_EQ(field.text(), "36");
    EXPECT_TRUE(field.HasRefusedText());
    EXPECT_EQ(reasons, QStringList{"Periods: 0 to 35."});
    EXPECT_EQ(field.Value(), 12.0L);
    EXPECT_EQ(reasons.size(), 2) << "read again, refused again";
    EXPECT_EQ(field.text(), "36");

    field.Revert();
    EXPECT_EQ(field.text(), "12");
    EXPECT_FALSE(field.HasRefusedText());
    EXPECT_TRUE(field.Commit());
    EXPECT_EQ(reasons.size(), 2);

    field.setText("35");
    field.setModified(true);
    EXPECT_TRUE(field.Commit());
    EXPECT_EQ(field.Value(), 35.0L);
    EXPECT_FALSE(field.HasRefusedText());
    QToolTip::hideText();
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

// Money below zero is shown in parentheses, as "%m" shows it in reports:
// "($8,106.64)", never "$-8,106.64"; other numbers keep the minus.
struct ShownCase {
    const char* name;
    FieldType type;
    const char* mask;
    long double value;
    const char* shown;
};
class ShownValue : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownValue, IsShownAsTheMaskAndTheMoneyFormWant)
{
    const ShownCase& c = GetParam();
    TNumericField field("oedX", c.type, c.mask);
    field.SetValue(c.value);
    EXPECT_EQ(field.text(), c.shown);
    // What is shown reads back as the same value.
    field.setModified(true);
    EXPECT_TRUE(field.Commit());
    EXPECT_NEAR(double(field.Value()), double(c.value), 0.005);
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, ShownValue,
    ::testing::Values(ShownCase{"NegativeMoney", FieldType::Double, "$###,###,###.##", -8106.64L, "($8,106.64)"},
                      ShownCase{"PositiveMoney", FieldType::Double, "$###,###,###.##", 8106.64L, "$8,106.64"},
                      ShownCase{"MoneyRoundingToZero", FieldType::Double, "$###,###,###.##", -0.004L, "$0.00"},
                      ShownCase{"MoneyAbroad", FieldType::Double, "##,###,###.##CC", -12.5L, "(12.50$)"},
                      ShownCase{"NegativeRate", FieldType::Single, "##.####", -5.25L, "-5.2500"}),
    [](const auto& info) { return std::string(info.param.name); });

// A figure with more digits than the picture holds (a result the engine let
// through), in a field not laid out (with no width of its own yet), shows
// that it does not fit: a run of '#' as wide as the picture (14 for
// "$###,###,###.##", 7 for "##.####"), with the sign of the figure, never
// some of its digits.
struct TooWideCase {
    const char* name;
    const char* mask;
    long double value;
    const char* shown;
};
class TooWideValue : public ::testing::TestWithParam<TooWideCase> {};

TEST_P(TooWideValue, ShowsThatItDoesNotFitWithItsSign)
{
    const TooWideCase& c = GetParam();
    TNumericField field("oedX", FieldType::Double, c.mask);
    field.setReadOnly(true);
    field.SetValue(c.value);
    EXPECT_EQ(field.text().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, TooWideValue,
    ::testing::Values(
        // 10,000 at 5 % a month for 999,999 days: a figure of 64 digits.
        TooWideCase{"HugeMoney", "$###,###,###.##", 7.33443545846e63L, "##############"},
        TooWideCase{"HugeNegativeMoney", "$###,###,###.##", -6.12565747710e63L, "(##############)"},
        // Nine integer digits fit; ten do not.
        TooWideCase{"WidestMoneyThatFits", "$###,###,###.##", 999999999.99L, "$999,999,999.99"},
        TooWideCase{"OneDigitTooMany", "$###,###,###.##", 1000000000.00L, "##############"},
        TooWideCase{"NegativeOneDigitTooMany", "$###,###,###.##", -1000000000.00L, "(##############)"},
        TooWideCase{"RateTooWide", "##.####", 123.5L, "#######"},
        TooWideCase{"NegativeRateTooWide", "##.####", -123.5L, "-#######"}),
    [](const auto& info) { return std::string(info.param.name); });

// Laid out, the field's width with its font decides: a figure past the
// picture shows whole where it fits, as a run of '#' with its sign where
// not. Widths are taken from the whole figure's own advance in the field's
// font: three times it holds the figure whatever the frame takes, half of it
// cannot.
struct RoomCase {
    const char* name;
    const char* mask;
    long double value;
    const char* whole; // the figure, written out by hand
    double room;       // the field's width over the figure's advance
    const char* shown;
};
class FigureInItsRoom : public ::testing::TestWithParam<RoomCase> {};

int WidthFor(const TEntryField& field, const char* text, double share)
{
    return static_cast<int>(QFontMetrics(field.font()).horizontalAdvance(QString(text)) * share);
}

TEST_P(FigureInItsRoom, ShowsWholeWhereItFitsElseARunWithItsSign)
{
    const RoomCase& c = GetParam();
    TNumericField field("oedX", FieldType::Double, c.mask);
    field.SetReadOnlyField(true);
    field.resize(WidthFor(field, c.whole, c.room), field.sizeHint().height());
    field.SetValue(c.value);
    EXPECT_EQ(field.text().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, FigureInItsRoom,
    ::testing::Values(
        // Steel, 2,000,000 at 5,000.00 and Copper, 300 at 12.50: a total
        // cost of 10,000,000,000 + 3,750 = 10,000,003,750.00.
        RoomCase{"TotalThatFits", "$###,###,###.##", 10000003750.0L, "$10,000,003,750.00", 3, "$10,000,003,750.00"},
        RoomCase{"NegativeTotalThatFits", "$###,###,###.##", -10000003750.0L, "($10,000,003,750.00)", 3,
                 "($10,000,003,750.00)"},
        RoomCase{"TotalThatDoesNot", "$###,###,###.##", 10000003750.0L, "$10,000,003,750.00", 0.5, "##############"},
        RoomCase{"NegativeTotalThatDoesNot", "$###,###,###.##", -10000003750.0L, "($10,000,003,750.00)", 0.5,
                 "(##############)"},
        RoomCase{"RateThatFits", "##.####", 123.5L, "123.5000", 3, "123.5000"},
        RoomCase{"NegativeRateThatFits", "##.####", -123.5L, "-123.5000", 3, "-123.5000"},
        RoomCase{"RateThatDoesNot", "##.####", 123.5L, "123.5000", 0.5, "#######"},
        RoomCase{"NegativeRateThatDoesNot", "##.####", -123.5L, "-123.5000", 0.5, "-#######"},
        // A figure the picture holds shows as it always has.
        RoomCase{"WithinThePicture", "$###,###,###.##", 999999999.99L, "$999,999,999.99", 3, "$999,999,999.99"}),
    [](const auto& info) { return std::string(info.param.name); });

// The figure follows the field's width as its window lays it out; what the
// user typed, or an editor left empty for a blank cell, stays as it is.
TEST(EntryFields, AFigurePastThePictureFollowsTheFieldsWidth)
{
    const char* whole = "$10,000,003,750.00";
    TNumericField field("oedX", FieldType::Double, "$###,###,###.##");
    field.show();
    field.resize(WidthFor(field, whole, 0.5), field.sizeHint().height());
    field.SetValue(10000003750.0L);
    EXPECT_EQ(field.text(), "##############");
    field.resize(WidthFor(field, whole, 3), field.height());
    EXPECT_EQ(field.text(), whole);
    field.resize(WidthFor(field, whole, 0.5), field.height());
    EXPECT_EQ(field.text(), "##############");
    EXPECT_EQ(field.Value(), 10000003750.0L);

    field.setText("12");
    field.setModified(true);
    field.resize(WidthFor(field, whole, 3), field.height());
    EXPECT_EQ(field.text(), "12");

    field.SetValue(10000003750.0L);
    field.clear();
    field.resize(WidthFor(field, whole, 0.5), field.height());
    EXPECT_EQ(field.text(), "");
}

// ---- dates and the per-field epoch ------------------------------------------

struct DateCase {
    const char* name;
    const char* mask;
    int epoch;
    const char* typed;
    int day, month, year; // 0 when refused
    const char* why = nullptr; // the reason given for a refusal, where checked
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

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
    QString why;
    QObject::connect(&field, &TEntryField::invalidEntry, [&why](const QString& reason) { why = reason; });
    const bool ok = field.Commit();
    if (c.day == 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(field.DateValue(), before);
        if (c.why) {
            EXPECT_EQ(why.toStdString(), c.why);
        }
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
        DateCase{"NotADate", "mm/dd/yyyy", 1980, "soon", 0, 0, 0, "\"soon\" is not a valid date."},
        // The day numbers run from 1 January 1600 to 31 December 3999: a day
        // of the calendar outside them is refused with that range, never
        // taken as another day.
        DateCase{"FirstDayOfTheCalendar", "mm/dd/yyyy", 1980, "01/01/1600", 1, 1, 1600},
        DateCase{"LastDayOfTheCalendar", "mm/dd/yyyy", 1980, "12/31/3999", 31, 12, 3999},
        DateCase{"DayBeforeTheCalendar", "mm/dd/yyyy", 1980, "12/31/1599", 0, 0, 0,
                 "The date must be between 01/01/1600 and 12/31/3999."},
        DateCase{"DayAfterTheCalendar", "mm/dd/yyyy", 1980, "01/01/4000", 0, 0, 0,
                 "The date must be between 01/01/1600 and 12/31/3999."},
        DateCase{"LeapDayAfterTheCalendar", "mm/dd/yyyy", 1980, "02/29/4000", 0, 0, 0,
                 "The date must be between 01/01/1600 and 12/31/3999."},
        DateCase{"FarAfterTheCalendar", "mm/dd/yyyy", 1980, "07/04/99999", 0, 0, 0,
                 "The date must be between 01/01/1600 and 12/31/3999."},
        DateCase{"NoThirtiethOfFebruaryAfterTheCalendar", "mm/dd/yyyy", 1980, "02/30/4000", 0, 0, 0,
                 "\"02/30/4000\" is not a valid date."}),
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

// ---- Enter in a dialog ----------------------------------------------------------

// Enter takes the typed text over and then presses the dialog's default
// button; text the field refuses stops the Enter there, so the dialog stays
// open with the reason beside the field instead of closing over the value
// the field went back to.
struct EnterCase {
    const char* name;
    FieldType type;
    const char* typed;
    bool closes;
    const char* shown; // the field's text after the Enter
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterInADialog : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterInADialog, PressesTheDefaultButtonOnlyWhenTheTextIsTaken)
{
    const EnterCase& c = GetParam();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    TEntryField* field = c.type == FieldType::Date
                             ? static_cast<TEntryField*>(new TDateField("oedDate", &dialog))
                             : new TNumericField("oedAmt", c.type, "$###,###,###.##", &dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(field);
    layout->addWidget(ok);
    if (c.type == FieldType::Date)
        field->SetDateValue(DMYtoStDate(15, 4, 2004, 0));
    else
        field->SetValue(100);
    dialog.show();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.isVisible(), !c.closes);
    EXPECT_EQ(dialog.result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(field->text(), c.shown);
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(
    EntryFields, EnterInADialog,
    ::testing::Values(EnterCase{"DateTaken", FieldType::Date, "04/20/2004", true, "04/20/2004"},
                      // February 2004 has 29 days.
                      EnterCase{"DateThatDoesNotExist", FieldType::Date, "02/30/2004", false, "04/15/2004"},
                      EnterCase{"AmountTaken", FieldType::Double, "250", true, "$250.00"},
                      EnterCase{"SignAlone", FieldType::Double, "-", false, "$100.00"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
