// Built into every test program that can put up a message box. Offscreen a
// box that no test answers would wait for a person who is not there, and
// the whole run with it (one test fails, and the next meets a question
// nobody answers). Here a box no test expects fails the test that meets it
// at once, naming its text, and is answered the way that keeps what the
// user has: Cancel where the box has it, else No, else OK. A test that
// answers boxes installs a handler of its own (ScopedMessageRecorder or
// SetMessageHandler), which puts this one back when it is done.
#include "support/boxes/unexpected_boxes.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"

namespace kelro::testsupport {

MsgResult KeepingAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::Ok: break;
    }
    return MsgResult::Ok;
}

MsgResult FailOnUnexpectedBox(const MessageRequest& request)
{
    ADD_FAILURE() << "A message box no test expected: \"" << request.Text.toStdString() << "\" (caption \""
                  << request.Caption.toStdString() << "\")";
    return KeepingAnswer(request.Buttons);
}

namespace {

const bool installed = [] {
    SetMessageHandler(FailOnUnexpectedBox);
    return true;
}();

} // namespace

} // namespace kelro::testsupport
