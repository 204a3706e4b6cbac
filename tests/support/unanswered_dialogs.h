#pragma once
// A modal window no test answers (a dialog or a preview: message boxes have
// their own handler in boxes/) would wait for a person who is not there,
// and the whole run with it. test_main watches for one: left up past the
// limit it fails the test that opened it, naming it, and is closed, so the
// run goes on.
#include <chrono>

namespace kelro::testsupport {

// Started once by test_main, after the application.
void WatchForUnansweredDialogs();

// How long a modal window may stay up before it counts as unanswered;
// returns the limit it replaces. Tests answer theirs at once, from a timer,
// so the default is far past any answer and far short of a CI timeout.
std::chrono::milliseconds SetUnansweredDialogLimit(std::chrono::milliseconds limit);

} // namespace kelro::testsupport
