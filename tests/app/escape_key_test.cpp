// Esc in every calculator window opened from the main window: on an open
// drop-down list it closes the list and nothing else, so what the user typed
// stays; with no list open it closes the window, as its Close button's hint
// says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "shell/calc_frame.h"
#include "shell/kelro55_main.h"
#include "registered_calculators.h"

namespace kelro {
namespace {

using wintest::Settle;

class EscapeKey : public RegisteredCalculators, public ::testing::WithParamInterface<TCalculatorId> {
protected:
    void SetUp() override
    {
        RegisteredCalculators::SetUp();
        frame_ = OpenFromMainWindow(GetParam());
        ASSERT_NE(frame_, nullptr);
    }

    // The first field of the first page a user can type into.
    TEntryField* FirstInput() const
    {
        for (TEntryField* f : frame_->findChildren<TEntryField*>())
            if (f->isVisible() && f->isEnabled() && !f->isReadOnly() && f->focusPolicy() != Qt::NoFocus)
                return f;
        return nullptr;
    }

    // Brings the pages holding w to the front, as a user's clicks on tabs do.
    static void Reveal(QWidget* w)
    {
        QWidget* child = w;
        for (QWidget* p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
            if (auto* stack = qobject_cast<QStackedWidget*>(p)) {
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentWidget(child);
                else
                    stack->setCurrentWidget(child);
            }
        }
        Settle();
    }

    ScopedMessageRecorder boxes_;
    QPointer<TCalcFrame> frame_;
};

TEST_P(EscapeKey, OnAnOpenListClosesTheListAndKeepsTheWindowWithWhatWasTyped)
{
    TEntryField* field = FirstInput();
    if (!field)
        GTEST_SKIP() << "no entry field outside a grid, and so no list beside one";
    const QString typed = field->Type() == FieldType::Date ? "07/04/2031" : "12";
    field->setFocus();
    field->setText(typed);
    field->setModified(true);
    field->clearFocus(); // leaving it for the list takes the typing over
    Settle();
    const QString shown = field->text();
    ASSERT_FALSE(field->Modified());

    const auto combos = frame_->findChildren<QComboBox*>();
    for (const QPointer<QComboBox> combo : combos) {
        if (!frame_)
            break;
        if (!combo || !combo->isEnabled() || combo->count() == 0)
            continue;
        Reveal(combo);
        if (!combo->isVisible())
            continue;
        const std::string name = combo->objectName().toStdString();
        combo->setFocus();
        combo->showPopup();
        Settle();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << name;
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
        Settle();
        ASSERT_FALSE(frame_.isNull()) << "Esc on the list of " << name << " closed the window";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << name;
        EXPECT_TRUE(frame_->isVisible());
    }
    ASSERT_FALSE(frame_.isNull());
    Reveal(field);
    EXPECT_EQ(field->text(), shown);
}

TEST_P(EscapeKey, WithNoListOpenClosesTheWindow)
{
    // The control the window gives the focus to when it opens.
    QWidget* first = frame_->focusWidget();
    ASSERT_NE(first, nullptr);
    QTest::keyClick(first, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(frame_.isNull() || !frame_->isVisible());
}

TEST_P(EscapeKey, OnAClosedListClosesTheWindow)
{
    QComboBox* combo = nullptr;
    for (QComboBox* c : frame_->findChildren<QComboBox*>())
        if (c->isVisible() && c->isEnabled()) {
            combo = c;
            break;
        }
    if (!combo)
        GTEST_SKIP() << "no list on the first page";
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(frame_.isNull() || !frame_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, EscapeKey, ::testing::ValuesIn(AllCalculatorIds()),
                         [](const ::testing::TestParamInfo<TCalculatorId>& info) {
                             return std::string(LaunchRowFor(info.param).Module);
                         });

} // namespace
} // namespace kelro
