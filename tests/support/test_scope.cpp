#include "support/test_scope.h"

#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace kelro::testsupport {

namespace {

struct TScope {
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // What each wait still running waits for, by its number.
    std::map<int, std::string> waiting;
    int next = 0;
};

TScope& Scope()
{
    static TScope scope;
    return scope;
}

struct TWait {
    int id;
    std::string what;
    std::function<bool()> look;
    std::chrono::steady_clock::time_point until;
};

void Look(const std::shared_ptr<TWait>& wait)
{
    QTimer::singleShot(10, Scope().context.get(), [wait] {
        if (wait->look()) {
            Scope().waiting.erase(wait->id);
            return;
        }
        if (std::chrono::steady_clock::now() >= wait->until) {
            Scope().waiting.erase(wait->id);
            ADD_FAILURE() << wait->what << " never showed.";
            return;
        }
        Look(wait);
    });
}

class TEndWaits : public ::testing::EmptyTestEventListener {
    // Runs while the ended test still takes failures (GoogleTest tells its
    // listeners of an end before it lets go of the test).
    void OnTestEnd(const ::testing::TestInfo&) override { EndTheRunningTestsWaits(); }
};

} // namespace

QObject* TestScope() { return Scope().context.get(); }

void EndTheRunningTestsWaits()
{
    TScope& scope = Scope();
    const auto waiting = std::move(scope.waiting);
    scope.waiting.clear();
    scope.context = std::make_unique<QObject>();
    for (const auto& [id, what] : waiting)
        ADD_FAILURE() << "The test ended waiting for " << what << ", which never showed.";
}

void PollUntil(const std::string& what, std::function<bool()> look, std::chrono::milliseconds limit)
{
    TScope& scope = Scope();
    const int id = scope.next++;
    scope.waiting[id] = what;
    Look(std::make_shared<TWait>(TWait{id, what, std::move(look), std::chrono::steady_clock::now() + limit}));
}

void EndWaitsWithTheirTests()
{
    // Appended last, it hears of a test's end first: its failures show on
    // that test's line.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TEndWaits);
}

} // namespace kelro::testsupport
