#pragma once
// The line in which programs wait for a folder's lock (dbf_folder.h).
//
// A program that must wait takes a ticket, one above the last one given, and
// holds a lock on the byte of the folder's queue file at its ticket for as
// long as it waits. It tries for the folder's lock only when no byte below
// its ticket is held, that is when every program that came before it has
// had the lock or given up. A program that wants the lock while others wait
// joins the end of the line instead of taking it first, so a program that
// changes the tables again and again cannot keep the others out for their
// whole wait. Readers in line one after another still share the lock.
//
// The byte locks are open file description locks: the system lets them go
// when the file is closed, also when a program is killed, so no one ever
// waits behind a program that is gone. The line has a file of its own
// (".kelro55-tables.queue"; it holds only the last ticket given): on network
// file systems flock is made of byte-range locks over the whole file, which
// would collide with the bytes here. Where byte locks cannot be had (a file
// system without them, a folder that cannot be written) there is no line and
// waiters try for the lock as they come.
#include <chrono>
#include <cstdint>
#include <string>

namespace kelro {

inline constexpr const char* DbfQueueFileName = ".kelro55-tables.queue";

class TDbfQueue {
public:
    explicit TDbfQueue(std::string folder);
    // The folder as an open descriptor (its owner keeps it open): the queue
    // file is opened inside it. Until it is given there is no line.
    void UseFolder(int dirFd) { dirFd_ = dirFd; }
    ~TDbfQueue();
    TDbfQueue(const TDbfQueue&) = delete;
    TDbfQueue& operator=(const TDbfQueue&) = delete;

    // True when some program waits in line now.
    bool AnyWaiting();

    // A place in the line, left when the ticket ends (after the lock was had,
    // or on giving up). An empty ticket (no line here) is always first.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();
        // Every program that joined before has had its turn or given up.
        bool First() const;

    private:
        friend class TDbfQueue;
        Ticket(int fd, uint64_t number) : fd_(fd), number_(number) {}
        int fd_ = -1;
        uint64_t number_ = 0;
    };
    // Joins the end of the line (the last ticket is read and moved on under a
    // lock of its own, tried until deadline).
    Ticket Join(std::chrono::steady_clock::time_point deadline);

private:
    bool Open(bool create);

    std::string folder_;
    int dirFd_ = -1;
    int fd_ = -1;
};

} // namespace kelro
