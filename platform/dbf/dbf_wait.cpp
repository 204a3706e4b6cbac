#include "platform/dbf/dbf_wait.h"

#include <optional>

#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_queue.h"

namespace kelro {

namespace {

struct Budget {
    int depth = 0;
    bool started = false;
    std::chrono::steady_clock::time_point end;
    // The action found the line stalled by a program that does not take its
    // turn (stopped): it has waited that out once, and does not again.
    bool lineStalled = false;
};

thread_local Budget budget;

} // namespace

TDbfWaitBudget::TDbfWaitBudget()
{
    if (budget.depth++ == 0) {
        budget.started = false;
        budget.lineStalled = false;
    }
}

TDbfWaitBudget::~TDbfWaitBudget()
{
    --budget.depth;
}

std::chrono::steady_clock::time_point DbfWaitEnd()
{
    const auto now = DbfNow();
    if (budget.depth == 0)
        return now + DbfTiming().LockWait;
    if (!budget.started) {
        budget.started = true;
        budget.end = now + DbfTiming().LockWait;
    }
    return budget.end;
}

bool DbfWaitInLine(TDbfQueue& queue, const std::function<bool()>& tryLock, const std::function<void()>& release,
                   const std::string& lockPath)
{
    // Not ahead of programs already waiting in line; but an action that
    // found the line stalled has waited that out once already.
    const bool stalled = budget.depth > 0 && budget.lineStalled;
    if ((stalled || !queue.AnyWaiting()) && tryLock())
        return true;
    const auto end = DbfWaitEnd();
    if (DbfNow() >= end)
        return false;
    std::optional<TDbfQueue::Ticket> ticket;
    ticket.emplace(queue.Join(end));
    dbfdisk::Waiting(lockPath);
    // The first in line tries the lock; it is had within a millisecond of
    // its release. One further back looks now and then whether the tables
    // are free: free for a moment is another's turn, but free all through
    // the grace means the ones before it are not taking their turn (stopped,
    // or frozen), and it takes the lock itself.
    const auto grace = stalled ? std::chrono::steady_clock::duration::zero()
                               : std::min<std::chrono::steady_clock::duration>(kDbfLineGrace,
                                                                               DbfTiming().LockWait / 4);
    const auto every = grace / 8;
    bool free = false;  // at every look since freeSince
    std::chrono::steady_clock::time_point freeSince{};
    auto nextLook = DbfNow() + every;
    for (;;) {
        const auto now = DbfNow();
        if (ticket->First()) {
            if (tryLock())
                return true;  // the ticket's end leaves the line
        } else if (now >= nextLook) {
            nextLook = now + every;
            if (!tryLock()) {
                free = false;
            } else {
                if (!free)
                    freeSince = now;
                free = true;
                if (now - freeSince >= grace) {
                    if (budget.depth > 0)
                        budget.lineStalled = true;
                    return true;
                }
                release();  // a look only
            }
        }
        if (now >= end)
            return false;
        DbfSleep(std::chrono::milliseconds(1));
    }
}

} // namespace kelro
