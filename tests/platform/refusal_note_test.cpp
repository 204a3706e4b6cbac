// Where and how long a field's refusal is said: beside the field, over no
// control (least of all the one the focus went on to, or OK), until the
// user acts; and a click never ends on the note instead of the button
// under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/entry_fields.h"
#include "platform/refusal_note.h"
#include "support/refusal_place.h"

namespace kelro {
namespace {

QRect RectIn(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// A value dialog as the program makes them: a caption line, room, a count
// of 0 to 10 and an amount, OK and Cancel below; refused text stays in its
// field.
class ValueDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = std::make_unique<QDialog>();
        auto* top = new QVBoxLayout(dialog_.get());
        top->addWidget(new QLabel("Enter the figures of the loan.", dialog_.get()));
        top->addSpacing(30);
        auto* grid = new QGridLayout;
        top->addLayout(grid);
        count_ = AddField(grid, 0, "Count:", "oedCount", FieldType::Integer);
        count_->SetRange(0, 10);
        amount_ = AddField(grid, 1, "Amount:", "oedAmount", FieldType::Double);
        amount_->SetRange(0, 1000);
        auto* buttons = new QHBoxLayout;
        top->addLayout(buttons);
        buttons->addStretch(1);
        ok_ = new QPushButton("OK", dialog_.get());
        cancel_ = new QPushButton("Cancel", dialog_.get());
        buttons->addWidget(ok_);
        buttons->addWidget(cancel_);
        QObject::connect(ok_, &QPushButton::clicked, dialog_.get(), &QDialog::accept);
        dialog_->show();
        QApplication::setActiveWindow(dialog_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    }

    TEntryField* AddField(QGridLayout* grid, int row, const char* caption, const char* name, FieldType type)
    {
        auto* field = new TNumericField(name, type, "", dialog_.get());
        field->SetKeepRefusedText(true);
        auto* label = new QLabel(caption, dialog_.get());
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        return field;
    }

    // Types into the field and leaves it by Tab, as the user does.
    void TypeAndTab(TEntryField* field, const char* text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // The text the dialog shows beside a field; empty when none.
    QString Said() const
    {
        const QLabel* note = ShownRefusal(dialog_.get());
        return note ? note->text() : QString();
    }

    std::unique_ptr<QDialog> dialog_;
    TEntryField* count_ = nullptr;
    TEntryField* amount_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Refused and left by Tab: the reason shows in the dialog, over neither
// field (the one refused, which the user corrects next, nor the one the
// focus went on to) nor either button; above the field where there is
// room.
struct PlaceCase {
    const char* Name;
    const char* Field;
    const char* Typed;
    const char* Reason;
    bool RoomAbove;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.Name; }

class RefusalPlace : public ValueDialog, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RefusalPlace, CoversNoControlAndStandsAboveWhereThereIsRoom)
{
    const PlaceCase& c = GetParam();
    auto* field = dialog_->findChild<TEntryField*>(c.Field);
    ASSERT_NE(field, nullptr);
    TypeAndTab(field, c.Typed);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), field) << "Tab left the field";
    const QLabel* note = ShownRefusal(dialog_.get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), c.Reason);
    const QRect place = note->geometry();
    EXPECT_TRUE(dialog_->rect().contains(place));
    for (QWidget* control : std::initializer_list<QWidget*>{count_, amount_, ok_, cancel_})
        EXPECT_FALSE(place.intersects(RectIn(control, dialog_.get()))) << control->objectName().toStdString();
    if (c.RoomAbove) {
        const QRect f = RectIn(field, dialog_.get());
        EXPECT_LT(place.bottom(), f.top());
        EXPECT_TRUE(place.left() <= f.right() && f.left() <= place.right()) << "over the field's column";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ValueDialog, RefusalPlace,
    ::testing::Values(
        PlaceCase{"CountWithRoomAbove", "oedCount", "11", "The value must be between 0 and 10.", true},
        PlaceCase{"AmountUnderTheCount", "oedAmount", "5000", "The value must be between 0 and 1000.", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A window where the only room near the refused field is over its own
// caption: fields above and below it, a list under them all, the captions
// of a second column of lists beside it. The reason goes anywhere but over
// that caption (which the user reads to correct the field), the field or
// another control.
struct CaptionCase {
    const char* Name;
    // Builds the window round the field; the field is named "oedPoints".
    std::function<void(QWidget&)> Build;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.Name; }

class RefusalBesideItsCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(RefusalBesideItsCaption, StandsOverNeitherTheFieldNorItsCaption)
{
    QWidget window;
    GetParam().Build(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* field = window.findChild<TEntryField*>("oedPoints");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(wintest::CaptionOf(field), nullptr);
    field->setFocus();
    QTest::keyClicks(field, "x");
    EXPECT_EQ(wintest::WhatTheReasonHides(field), std::vector<std::string>{});
}

// Rows of a caption and a figure in the grid from row first on, at column;
// the field named "oedPoints" at row points.
void AddFigures(QGridLayout* grid, QWidget& window, int first, int column, const QStringList& captions, int points)
{
    for (int k = 0; k < captions.size(); ++k) {
        auto* field = new TNumericField(k == points ? "oedPoints" : QString("oedFigure%1").arg(k),
                                        FieldType::Double, "", &window);
        auto* label = new QLabel(captions[k], &window);
        label->setBuddy(field);
        // Room beside the caption's letters, as a column of longer
        // captions leaves.
        label->setMinimumWidth(150);
        grid->addWidget(label, first + k, column);
        grid->addWidget(field, first + k, column + 1);
    }
}

// A column of captions and lists beside the figures.
void AddLists(QGridLayout* grid, QWidget& window, int rows, int column)
{
    for (int k = 0; k < rows; ++k) {
        auto* list = new QComboBox(&window);
        list->addItem("Monthly");
        auto* label = new QLabel(QString("Payment Period %1?:").arg(k + 1), &window);
        label->setBuddy(list);
        grid->addWidget(label, k, column);
        grid->addWidget(list, k, column + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RefusalBesideItsCaption,
    ::testing::Values(
        // The last of five rows, a list under them: above, below and left
        // of the field only the field's caption is free.
        CaptionCase{"LastRowAboveAList",
                    [](QWidget& w) {
                        auto* top = new QVBoxLayout(&w);
                        auto* grid = new QGridLayout;
                        top->addLayout(grid);
                        AddFigures(grid, w, 0, 0, {"Amount of Loan?:", "Initial Periods?:", "Annual Rate?:",
                                                   "Periodic Payment?:", "Points? (%):"}, 4);
                        AddLists(grid, w, 5, 2);
                        top->addWidget(new QTableWidget(12, 4, &w));
                        w.resize(640, 420);
                    }},
        // A middle row: fields above and below, the lists' captions beside.
        CaptionCase{"MiddleRow",
                    [](QWidget& w) {
                        auto* top = new QVBoxLayout(&w);
                        auto* grid = new QGridLayout;
                        top->addLayout(grid);
                        AddFigures(grid, w, 0, 0, {"Amount of Loan?:", "Initial Periods?:", "Points? (%):",
                                                   "Periodic Payment?:", "Annual Rate?:"}, 2);
                        AddLists(grid, w, 5, 2);
                        top->addWidget(new QTableWidget(12, 4, &w));
                        w.resize(640, 420);
                    }},
        // A caption over its field in a row of its own, buttons and a list
        // right under the field, a field under a long caption over it.
        CaptionCase{"CaptionAbove",
                    [](QWidget& w) {
                        auto* top = new QVBoxLayout(&w);
                        top->setSpacing(0);
                        auto* first = new TNumericField("oedAmount", FieldType::Double, "", &w);
                        auto* firstCaption = new QLabel("Amount of the loan, before any of its fees?:", &w);
                        firstCaption->setBuddy(first);
                        top->addWidget(firstCaption);
                        top->addWidget(first);
                        auto* field = new TNumericField("oedPoints", FieldType::Double, "", &w);
                        auto* caption = new QLabel("Points? (%):", &w);
                        caption->setBuddy(field);
                        caption->setMinimumHeight(32);  // a row with room for a line over the caption
                        top->addWidget(caption);
                        top->addWidget(field);
                        auto* buttons = new QHBoxLayout;
                        for (const char* b : {"OK", "Cancel", "Help"})
                            buttons->addWidget(new QPushButton(b, &w));
                        top->addLayout(buttons);
                        top->addWidget(new QTableWidget(12, 3, &w), 1);
                        w.resize(360, 300);
                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A dialog of one field and its buttons, at its smallest: no room but over
// the field's caption. The reason stands there, over no control, rather
// than over the field the user corrects next or a button.
TEST(RefusalNote, WithNoOtherRoomItStandsOverTheCaptionNotOverAControl)
{
    QDialog dialog;
    auto* top = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel("Initial Cash On Hand ?:", &dialog);
    auto* field = new TNumericField("oedPoints", FieldType::Double, "$###,###,###.##", &dialog);
    field->setMinimumWidth(130);
    caption->setBuddy(field);
    row->addWidget(caption);
    row->addWidget(field);
    top->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(new QPushButton("OK", &dialog));
    buttons->addWidget(new QPushButton("Cancel", &dialog));
    top->addLayout(buttons);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(dialog.minimumSizeHint());
    QApplication::processEvents();
    field->setFocus();
    QTest::keyClicks(field, "x");
    EXPECT_EQ(wintest::WhatTheReasonHides(field),
              std::vector<std::string>{"the field's caption \"Initial Cash On Hand ?:\""});
}

// Refused by Tab, the reason outlives the focus change and the events after
// it; the user's next act takes it away, a modifier key alone does not.
class RefusalLife : public ValueDialog {
public:
    void PressInAmount(Qt::Key key) { QTest::keyClick(amount_, key); }
    void ClickCancel() { QTest::mouseClick(cancel_, Qt::LeftButton); }
    void SetCount(int value) { count_->SetValue(value); }
    void HideAndShow()
    {
        dialog_->hide();
        dialog_->show();
        QApplication::processEvents();
    }
};

struct ActCase {
    const char* Name;
    std::function<void(RefusalLife&)> Act;
    bool StillSaid;
};

void PrintTo(const ActCase& c, std::ostream* os) { *os << c.Name; }

class RefusalLifeCase : public RefusalLife, public ::testing::WithParamInterface<ActCase> {};

TEST_P(RefusalLifeCase, StaysUntilTheUserActs)
{
    TypeAndTab(count_, "11");
    EXPECT_EQ(QApplication::focusWidget(), amount_);
    QTest::qWait(50);
    ASSERT_EQ(Said(), "The value must be between 0 and 10.") << "after the focus change";
    GetParam().Act(*this);
    EXPECT_EQ(!Said().isEmpty(), GetParam().StillSaid);
}

INSTANTIATE_TEST_SUITE_P(
    ValueDialog, RefusalLifeCase,
    ::testing::Values(ActCase{"ShiftAlone", [](RefusalLife& d) { d.PressInAmount(Qt::Key_Shift); }, true},
                      ActCase{"KeyInTheNextField", [](RefusalLife& d) { d.PressInAmount(Qt::Key_5); }, false},
                      ActCase{"ClickOnAButton", [](RefusalLife& d) { d.ClickCancel(); }, false},
                      ActCase{"NewValueInTheField", [](RefusalLife& d) { d.SetCount(3); }, false},
                      ActCase{"DialogClosedAndOpenedAgain", [](RefusalLife& d) { d.HideAndShow(); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A second refusal in the dialog replaces the first: one reason at a time.
TEST_F(ValueDialog, ALaterRefusalTakesThePlaceOfTheFirst)
{
    TypeAndTab(count_, "11");
    TypeAndTab(amount_, "5000");
    EXPECT_EQ(Said(), "The value must be between 0 and 1000.");
    int notes = 0;
    for (const QLabel* l : dialog_->findChildren<QLabel*>())
        notes += l->isVisible() && l->text().startsWith("The value must be") ? 1 : 0;
    EXPECT_EQ(notes, 1);
}

// A click on OK while the reason shows, through the window as a pointer
// sends it, with the refused count back in focus: the press leaves the
// field, which refuses again, and the click still reaches OK, which closes
// this dialog.
TEST_F(ValueDialog, AClickOnOkWhileTheReasonShowsReachesOk)
{
    QSignalSpy clicks(ok_, &QPushButton::clicked);
    QSignalSpy refusals(count_, &TEntryField::invalidEntry);
    TypeAndTab(count_, "11");
    ASSERT_FALSE(Said().isEmpty());
    count_->setFocus();
    QTest::mouseClick(dialog_->windowHandle(), Qt::LeftButton, {}, RectIn(ok_, dialog_.get()).center());
    EXPECT_EQ(refusals.size(), 2) << "refused again as the click left the field";
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
}

// A window with no free place for the reason (buttons all round a field):
// the reason covers a button there, and a click on the button goes through
// it to the button.
TEST(RefusalNote, AClickOnAButtonItCoversReachesTheButton)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* field = new TNumericField("oedCount", FieldType::Integer, "", &window);
    field->SetRange(0, 10);
    std::vector<QPushButton*> buttons;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1) {
                grid->addWidget(field, row, column);
                continue;
            }
            buttons.push_back(new QPushButton(QString("Button %1").arg(buttons.size() + 1), &window));
            grid->addWidget(buttons.back(), row, column);
        }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setText("11");
    field->setModified(true);
    ASSERT_FALSE(field->Commit());
    const QLabel* note = ShownRefusal(&window);
    ASSERT_NE(note, nullptr);
    QPushButton* covered = nullptr;
    for (QPushButton* b : buttons)
        if (note->geometry().intersects(RectIn(b, &window)))
            covered = b;
    ASSERT_NE(covered, nullptr) << "the reason found a free place";
    const QPoint under = (note->geometry() & RectIn(covered, &window)).center();
    QSignalSpy clicks(covered, &QPushButton::clicked);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, under);
    EXPECT_EQ(clicks.size(), 1);
}

} // namespace
} // namespace kelro
