#pragma once
// The clock of the table layer's waits in a test (platform/dbf/dbf_clock.h):
// the wait for another program's lock, the grace in line, the wait for
// rows another program is adding to be counted, and the minute rows past a
// count must stay still before a pack removes them.
//
// TestClock: for the life of the object the waits' time moves only as they
// pause, by each pause at once, or as the test moves it on (Pass), so a
// test sees a wait run its whole length and a minute pass without waiting
// for it, and nothing it checks depends on how busy the machine is. What
// another program does at a moment of a wait is given with At: it is done
// by the pause that brings the clock to that moment, in the waiting
// program's own process, before the wait looks again.
//
// CountingWait: the wait for rows to be counted, set for the life of the
// object.
//
// AtFirstWait: the waits keep the system's time, and the test learns the
// moment this program begins to wait for another: where the other must go
// on (and end what this one waits for) only once this one waits.
//
// Tests wait on the table layer through these, never by a sleep of their
// own. A forked child (other_process.h) keeps the clock its parent had when
// it was started. Waits that other processes end by acting in real time
// (copies taking turns on one folder) keep the system's clock.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dbf/dbf_clock.h"

namespace kelro::testsupport {

// The table layer's clock (its Now and Sleep) put in place for the life of
// the object; the lengths of its waits stay as they are.
class ClockInPlace {
public:
    ClockInPlace(std::function<TDbfClockTime()> now, std::function<void(std::chrono::steady_clock::duration)> sleep)
    {
        TDbfTiming timing = DbfTiming();
        oldNow_ = std::exchange(timing.Now, std::move(now));
        oldSleep_ = std::exchange(timing.Sleep, std::move(sleep));
        SetDbfTiming(std::move(timing));
    }
    ~ClockInPlace()
    {
        TDbfTiming timing = DbfTiming();
        timing.Now = std::move(oldNow_);
        timing.Sleep = std::move(oldSleep_);
        SetDbfTiming(std::move(timing));
    }
    ClockInPlace(const ClockInPlace&) = delete;
    ClockInPlace& operator=(const ClockInPlace&) = delete;

private:
    std::function<TDbfClockTime()> oldNow_;
    std::function<void(std::chrono::steady_clock::duration)> oldSleep_;
};

class TestClock {
public:
    TestClock()
        : now_(std::chrono::steady_clock::now()), start_(now_),
          clock_([this] { return now_; }, [this](std::chrono::steady_clock::duration pause) { Pause(pause); })
    {
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // act is done once the waits have moved the clock by `after` from its
    // making (by the first pause that reaches it).
    void At(std::chrono::milliseconds after, std::function<void()> act)
    {
        acts_.push_back({start_ + after, std::move(act)});
    }
    // Time passes outside any wait (the user away for a minute); acts due
    // by then are done.
    void Pass(std::chrono::steady_clock::duration time) { Pause(time); }

private:
    struct Act {
        TDbfClockTime at;
        std::function<void()> act;
    };

    void Pause(std::chrono::steady_clock::duration pause)
    {
        now_ += pause;
        // In the order of their moments; one that an act adds waits for the
        // next pause.
        std::stable_sort(acts_.begin(), acts_.end(), [](const Act& a, const Act& b) { return a.at < b.at; });
        std::vector<Act> due;
        while (!acts_.empty() && acts_.front().at <= now_) {
            due.push_back(std::move(acts_.front()));
            acts_.erase(acts_.begin());
        }
        for (Act& a : due)
            a.act();
    }

    TDbfClockTime now_;
    TDbfClockTime start_;
    std::vector<Act> acts_;
    ClockInPlace clock_;
};

// The waits keep the system's time; act is done at the first pause of any
// wait of this process's table layer (it found what it waits for held),
// once, for the life of the object.
class AtFirstWait {
public:
    explicit AtFirstWait(std::function<void()> act)
        : act_(std::move(act)), clock_([] { return std::chrono::steady_clock::now(); },
                                       [this](std::chrono::steady_clock::duration pause) {
                                           if (act_) {
                                               const std::function<void()> act = std::move(act_);
                                               act_ = nullptr;
                                               act();
                                           }
                                           std::this_thread::sleep_for(pause);
                                       })
    {
    }
    AtFirstWait(const AtFirstWait&) = delete;
    AtFirstWait& operator=(const AtFirstWait&) = delete;

private:
    std::function<void()> act_;
    ClockInPlace clock_;
};

class CountingWait {
public:
    explicit CountingWait(std::chrono::milliseconds wait)
    {
        TDbfTiming timing = DbfTiming();
        old_ = std::exchange(timing.CountingWait, wait);
        SetDbfTiming(std::move(timing));
    }
    ~CountingWait()
    {
        TDbfTiming timing = DbfTiming();
        timing.CountingWait = old_;
        SetDbfTiming(std::move(timing));
    }
    CountingWait(const CountingWait&) = delete;
    CountingWait& operator=(const CountingWait&) = delete;

private:
    std::chrono::milliseconds old_{};
};

} // namespace kelro::testsupport
