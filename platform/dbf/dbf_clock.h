#pragma once
// The time the table layer's waits go by: for another program's lock (the
// lock wait, the grace in line, the folder's own lock), and for rows another
// program is adding to be counted. Each wait reads the time from DbfNow()
// and pauses with DbfSleep(): the system's steady clock and a real pause,
// unless a test puts a clock of its own in their place, whose time moves
// only as the waits pause. A test then sees a wait run its whole length, and
// what another program does at a given moment of it, without waiting for
// the time to pass.
//
// Only waits go by it: what decides how fresh a look at the tables is
// (dbf_folder.h) keeps the system's clock.
#include <chrono>
#include <functional>

namespace kelro {

using TDbfClockTime = std::chrono::steady_clock::time_point;

// Now, as the waits count it.
TDbfClockTime DbfNow();
// Pauses a wait for `pause` (a real pause; a test's clock moves on instead).
void DbfSleep(std::chrono::steady_clock::duration pause);

struct TDbfClock {
    std::function<TDbfClockTime()> Now;
    std::function<void(std::chrono::steady_clock::duration)> Sleep;
};

// Puts a clock in the place of the system's for every wait of the process
// (empty functions: the system's again). For tests.
void SetDbfClock(TDbfClock clock);

} // namespace kelro
