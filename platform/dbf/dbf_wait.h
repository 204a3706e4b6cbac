#pragma once
// Waiting for a folder's lock (dbf_folder.h): how long, and in what order.
//
// An action of the user waits once: every wait within one TDbfWaitBudget
// ends with the first one's time, and a refresh of what a window shows does
// not wait at all.
//
// Waiting in line (dbf_queue.h): the first in line tries for the lock; one
// further back that has waited a moment (kDbfLineGrace) while the tables
// were free tries it too, so a program stopped in line (by a debugger, or
// Ctrl+Z) keeps no one out. An action of the user waits that moment once:
// its later locks take the tables as soon as they are free.
#include <chrono>
#include <functional>
#include <string>

namespace kelro {

class TDbfQueue;

// How long a program further back in line waits while the tables are free
// before it tries for them itself (shorter when the whole wait is short).
inline constexpr std::chrono::milliseconds kDbfLineGrace{200};

// One action of the user for the life of the object (nested ones join the
// outermost): the first time it must wait for another program the wait's
// time starts, and every later wait within it ends with that time. A user
// thus waits at most once before being told, however many tables and locks
// the action goes through.
class TDbfWaitBudget {
public:
    TDbfWaitBudget();
    ~TDbfWaitBudget();
    TDbfWaitBudget(const TDbfWaitBudget&) = delete;
    TDbfWaitBudget& operator=(const TDbfWaitBudget&) = delete;
};

// When a wait that begins now must end: with the action's first wait, which
// lasts DbfTiming().LockWait. Now, and every time a wait compares with
// this, is DbfNow() (dbf_clock.h).
std::chrono::steady_clock::time_point DbfWaitEnd();

// Waits in the folder's line for its lock. tryLock tries it once, without
// waiting (true: had); release lets go of a lock had only to look whether
// the tables are free. Returns true when had, false when the time is up.
// lockPath names the lock file to the disk hook (dbfdisk::Waiting).
bool DbfWaitInLine(TDbfQueue& queue, const std::function<bool()>& tryLock, const std::function<void()>& release,
                   const std::string& lockPath);

} // namespace kelro
