#pragma once
// What a test waits for on the event loop (a dialog to answer once it
// shows) belongs to that test. A wait polls from timers; left running past
// its test it would act on the next test's dialog with what the finished
// test had (its locals, its window), answer that dialog wrongly or crash
// the whole program. So every such wait is made with the running test's
// scope: when the test ends the scope goes, the wait's timer with it, and a
// wait that never met what it waited for fails the test that began it,
// naming it.
#include <chrono>
#include <functional>
#include <string>

class QObject;

namespace kelro::testsupport {

// The context of the running test's timers and connections: deleted as
// the test ends, which stops them.
QObject* TestScope();

// Calls look every 10 ms while the event loop runs, until it returns true
// (it met what the test waits for and did what it does with it). One that
// has not met it within `limit` (wall time: a loaded machine slows the
// event loop, not the test's need) fails the test, saying that `what` never
// showed, and stops; so does one the test ends before.
void PollUntil(const std::string& what, std::function<bool()> look,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// What happens as a test ends: each wait still running fails the test,
// naming what it waited for, and every timer of the scope stops.
void EndTheRunningTestsWaits();

// Installed once by test_main, after GoogleTest starts: calls
// EndTheRunningTestsWaits as each test ends.
void EndWaitsWithTheirTests();

} // namespace kelro::testsupport
