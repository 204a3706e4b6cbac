// Every test program that links the message-box service starts with a
// handler that fails the test meeting a box no test answers, naming the
// box's text, and answers it without waiting for anybody: Cancel where the
// box has it, else No, else OK, so nothing the user has goes. (A box nobody
// answered hung the whole run.)
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/message_box.h"
#include "support/test_scope.h"
#include "support/unanswered_dialogs.h"

namespace kelro {
namespace {

struct BoxCase {
    const char* Name;
    MsgButtons Buttons;
    MsgResult Answer;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.Name; }

class UnexpectedBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(UnexpectedBox, FailsTheTestNamingItsTextAndKeepsWhatTheUserHas)
{
    MsgResult answer = MsgResult::Yes;
    EXPECT_NONFATAL_FAILURE(answer = ShowMessage(MessageRequest(nullptr, "Amortization Schedule 1",
                                                                "There is an active unsaved loan.", MsgIcon::Warning,
                                                                GetParam().Buttons)),
                            "A message box no test expected: \"There is an active unsaved loan.\"");
    EXPECT_EQ(answer, GetParam().Answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, UnexpectedBox,
                         ::testing::Values(BoxCase{"Ok", MsgButtons::Ok, MsgResult::Ok},
                                           BoxCase{"OkCancel", MsgButtons::OkCancel, MsgResult::Cancel},
                                           BoxCase{"YesNo", MsgButtons::YesNo, MsgResult::No},
                                           BoxCase{"YesNoCancel", MsgButtons::YesNoCancel, MsgResult::Cancel}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A test's own handler answers in its place while it is installed, and the
// failing one is back after it.
TEST(UnexpectedBoxes, GiveWayToATestsOwnAnswers)
{
    {
        ScopedMessageRecorder answers(MsgResult::Yes);
        EXPECT_EQ(ShowMessage(MessageRequest(nullptr, "", "Save it?", MsgIcon::Question, MsgButtons::YesNo)),
                  MsgResult::Yes);
        ASSERT_EQ(answers.Messages().size(), 1u);
    }
    EXPECT_NONFATAL_FAILURE(ShowMessage(nullptr, "", "Saved."), "\"Saved.\"");
}

// A dialog (no message box) that no test answers fails the test that
// opened it, naming it, and is closed, so the run goes on.
QDialog* unanswered = nullptr;
int unansweredResult = -1;

TEST(UnansweredDialogs, FailTheTestNamingTheDialogAndAreClosed)
{
    const auto before = testsupport::SetUnansweredDialogLimit(std::chrono::milliseconds(200));
    QDialog dialog;
    dialog.setWindowTitle("Loan Settings");
    unanswered = &dialog;
    EXPECT_NONFATAL_FAILURE(unansweredResult = unanswered->exec(),
                            "QDialog (\"Loan Settings\") stayed open");
    testsupport::SetUnansweredDialogLimit(before);
    EXPECT_EQ(unansweredResult, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// A test's wait for a dialog ends with the test. Left to run past it, it
// acted on the next test's dialog with what the ended test had (one test's
// answer typed into another's dialog, or a crash on its gone locals). A
// wait that never met its dialog fails the test that began it, naming
// what it waited for, and does nothing after.
TEST(WaitsOfATest, EndWithItFailingItAndNeverActOnALaterDialog)
{
    auto acted = std::make_shared<int>(0);
    testsupport::PollUntil("a Loan Settings dialog", [acted] {
        if (!QApplication::activeModalWidget())
            return false;
        ++*acted;
        return true;
    });
    EXPECT_NONFATAL_FAILURE(testsupport::EndTheRunningTestsWaits(),
                            "The test ended waiting for a Loan Settings dialog, which never showed.");
    // The next test's dialog, up for a while, closed by its own answer.
    QDialog dialog;
    QTimer::singleShot(200, &dialog, &QDialog::accept);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(*acted, 0);
}

// One that goes on too long within its test fails it too: the test does
// not wait for a dialog that will not come.
TEST(WaitsOfATest, FailWhenNothingShowsWithinTheirLimit)
{
    auto looks = std::make_shared<int>(0);
    testsupport::PollUntil(
        "a Period Details dialog",
        [looks] {
            ++*looks;
            return false;
        },
        std::chrono::milliseconds(50));
    EXPECT_NONFATAL_FAILURE(
        {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        },
        "a Period Details dialog never showed.");
    const int seen = *looks;
    EXPECT_GT(seen, 0);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(*looks, seen);
}

} // namespace
} // namespace kelro
