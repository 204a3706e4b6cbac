#pragma once
// The time of the table layer, all in one place: the clock its waits go by
// (for another program's lock, the grace in line, the folder's own lock,
// rows another program is adding to be counted) and by which rows past a
// count are found to have stayed still, and how long each wait lasts.
//
// Each wait reads the time from DbfNow() and pauses with DbfSleep(): the
// system's steady clock and a real pause, unless a test puts a clock of its
// own in their place, whose time moves only as the waits pause (or as the
// test moves it). A test then sees a wait run its whole length, what
// another program does at a given moment of it, and a minute pass, without
// waiting for the time to pass.
//
// What decides how fresh a look at the tables is (dbf_folder.h) keeps the
// system's clock.
#include <chrono>
#include <functional>

namespace kelro {

using TDbfClockTime = std::chrono::steady_clock::time_point;

struct TDbfTiming {
    // Now, as the waits count it; empty: the system's steady clock.
    std::function<TDbfClockTime()> Now;
    // A pause of a wait; empty: a real pause.
    std::function<void(std::chrono::steady_clock::duration)> Sleep;
    // How long a program waits for another to finish its change.
    std::chrono::milliseconds LockWait{5000};
    // How long a change or a pack waits for rows another program is adding
    // past a table's count to be counted (it writes its rows first and its
    // count last) before it refuses.
    std::chrono::milliseconds CountingWait{2000};
};

// The timing every wait of the process goes by.
const TDbfTiming& DbfTiming();
// Puts timing in its place (a TDbfTiming made anew: the system's clock and
// the waits' own lengths again). For tests.
void SetDbfTiming(TDbfTiming timing);

// Now, as the waits count it.
TDbfClockTime DbfNow();
// Pauses a wait for `pause` (a real pause; a test's clock moves on instead).
void DbfSleep(std::chrono::steady_clock::duration pause);

} // namespace kelro
