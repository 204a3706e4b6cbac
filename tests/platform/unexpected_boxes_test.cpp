// Every test program that links the message-box service starts with a
// handler that fails the test meeting a box no test answers, naming the
// box's text, and answers it without waiting for anybody: Cancel where the
// box has it, else No, else OK, so nothing the user has goes. (A box nobody
// answered hung the whole run.)
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>

#include "platform/message_box.h"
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

} // namespace
} // namespace kelro
