#include "platform/dbf/dbf_clock.h"

#include <thread>

namespace kelro {

namespace {

TDbfClock& Clock()
{
    static TDbfClock clock;
    return clock;
}

} // namespace

TDbfClockTime DbfNow()
{
    const TDbfClock& c = Clock();
    return c.Now ? c.Now() : std::chrono::steady_clock::now();
}

void DbfSleep(std::chrono::steady_clock::duration pause)
{
    const TDbfClock& c = Clock();
    if (c.Sleep)
        c.Sleep(pause);
    else
        std::this_thread::sleep_for(pause);
}

void SetDbfClock(TDbfClock clock)
{
    Clock() = std::move(clock);
}

} // namespace kelro
