/*
 * Keeps one process-wide timing, built on first use, through which each wait reads the time and
 * pauses; an empty Now or Sleep means the steady clock or a real sleep.
 */
#include "platform/dbf/dbf_clock.h"

#include <thread>

namespace kelro {

namespace {

TDbfTiming& Timing()
{
    static TDbfTiming timing;
    return timing;
}

} // namespace

const TDbfTiming& DbfTiming()
{
    return Timing();
}

void SetDbfTiming(TDbfTiming timing)
{
    // Replaces every field at once, so a freshly made TDbfTiming brings back the system clock and
    // the default wait lengths.
    Timing() = std::move(timing);
}

TDbfClockTime DbfNow()
{
    const TDbfTiming& t = Timing();
    return t.Now ? t.Now() : std::chrono::steady_clock::now();
}

void DbfSleep(std::chrono::steady_clock::duration pause)
{
    const TDbfTiming& t = Timing();
    if (t.Sleep)
        t.Sleep(pause);
    else
        std::this_thread::sleep_for(pause);
}

} // namespace kelro
