// The message-box service with real boxes, offscreen: a box with a Help
// button shows the help topic and then asks its question again, so Help
// never stands for an answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>

#include "platform/help.h"
#include "platform/message_box.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

// What the user does in the next box whose text is Text.
struct Answer {
    QString Text;
    QMessageBox::StandardButton Button;
};

// Clicks through the boxes as they open, one answer each; a box that is
// not the one expected is cancelled so the test fails instead of hanging.
void AnswerBoxes(std::deque<Answer>* answers, std::vector<QString>* seen)
{
    testsupport::PollUntil("a message box", [answers, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return false;
        seen->push_back(box->text());
        QAbstractButton* button = nullptr;
        if (!answers->empty() && box->text() == answers->front().Text)
            button = box->button(answers->front().Button);
        if (!button) {
            ADD_FAILURE() << "unexpected box: " << box->text().toStdString();
            box->reject();
            return true;
        }
        answers->pop_front();
        button->click();
        if (!answers->empty())
            AnswerBoxes(answers, seen);
        return true;
    });
}

class RealBoxes : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetMessageHandler({}); }
    void TearDown() override { SetMessageHandler(previous_); }
    MessageHandler previous_;
};

TEST_F(RealBoxes, HelpShowsItsTopicAndTheQuestionComesBack)
{
    QWidget window;
    window.setWindowTitle("Amortization Schedule 1");
    MessageRequest r;
    r.Parent = &window;
    r.Caption = "Amortization Schedule 1";
    r.Text = "Change the setting?";
    r.Icon = MsgIcon::Warning;
    r.Buttons = MsgButtons::OkCancel;
    r.Help = [&window] { ShowHelpContext(110, &window); };
    const QString help = HelpNotInstalledText("Amortization Schedule 1", 110);
    for (const auto& [last, expected] : {std::pair{QMessageBox::Ok, MsgResult::Ok},
                                         std::pair{QMessageBox::Cancel, MsgResult::Cancel}}) {
        std::deque<Answer> answers = {{r.Text, QMessageBox::Help}, {help, QMessageBox::Ok}, {r.Text, last}};
        std::vector<QString> seen;
        AnswerBoxes(&answers, &seen);
        EXPECT_EQ(ShowMessage(r), expected);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(seen, (std::vector<QString>{r.Text, help, r.Text}));
    }
}

TEST_F(RealBoxes, ABoxWithoutHelpHasNoHelpButton)
{
    MessageRequest r;
    r.Text = "Saved.";
    bool help = true;
    QTimer::singleShot(50, testsupport::TestScope(), [&help] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            help = box->button(QMessageBox::Help) != nullptr;
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_EQ(ShowMessage(r), MsgResult::Ok);
    EXPECT_FALSE(help);
}

} // namespace
} // namespace kelro
