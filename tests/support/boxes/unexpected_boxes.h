#pragma once
// The message-box handler every test program that can show a box starts
// with (unexpected_boxes.cpp): a box no test answers fails the test.
#include "platform/message_box.h"

namespace kelro::testsupport {

// Fails the running test, naming the box's text, and gives KeepingAnswer.
MsgResult FailOnUnexpectedBox(const MessageRequest& request);
// The answer that keeps what the user has: Cancel, else No, else OK.
MsgResult KeepingAnswer(MsgButtons buttons);

} // namespace kelro::testsupport
