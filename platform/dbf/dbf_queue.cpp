#include "platform/dbf/dbf_queue.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace {

// The last ticket given is the file's first 8 bytes; a waiter's byte is at
// kLineAt + its ticket (modulo kLineLength: the line starts again at its
// beginning after 2^40 tickets). The bytes need not exist: locks may lie
// past the end of a file.
constexpr off_t kCounterLength = 8;
constexpr off_t kLineAt = off_t(1) << 40;
constexpr uint64_t kLineLength = uint64_t(1) << 40;

struct flock Range(short type, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fl;
}

bool SetLock(int fd, short type, off_t start, off_t length)
{
    struct flock fl = Range(type, start, length);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// True when another open file holds a lock within [start, start + length).
bool AnyLockIn(int fd, off_t start, off_t length)
{
    struct flock fl = Range(F_WRLCK, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;  // no line here
    return fl.l_type != F_UNLCK;
}

} // namespace

TDbfQueue::TDbfQueue(std::string folder) : folder_(std::move(folder)) {}

TDbfQueue::~TDbfQueue()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TDbfQueue::Open(bool create)
{
    if (fd_ >= 0)
        return true;
    if (dirFd_ < 0)
        return false;
    // Never through a link another user of the folder put in its place: a
    // ticket would be written into the file it points to.
    bool writable = false;
    fd_ = OpenOrMakeOwnFile(dirFd_, folder_, DbfQueueFileName, create, false, false, writable);
    return fd_ >= 0;
}

bool TDbfQueue::AnyWaiting()
{
    // No file yet: no program has ever waited in line here.
    return Open(false) && AnyLockIn(fd_, kLineAt, off_t(kLineLength));
}

TDbfQueue::Ticket TDbfQueue::Join(std::chrono::steady_clock::time_point deadline)
{
    if (!Open(true))
        return {};
    // The counter's own lock is held for a read and a write of 8 bytes.
    while (!SetLock(fd_, F_WRLCK, 0, kCounterLength)) {
        if ((errno != EAGAIN && errno != EACCES) || DbfNow() >= deadline)
            return {};
        DbfSleep(std::chrono::microseconds(100));
    }
    uint8_t bytes[8] = {};
    uint64_t last = 0;
    if (dbfbytes::ReadAll(fd_, 0, bytes, sizeof bytes))
        for (int i = 8; i-- > 0;)
            last = (last << 8) | bytes[i];
    uint64_t number = last + 1;
    if (number % kLineLength == 0)
        ++number;
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(number >> (8 * i));
    // A counter that cannot be written (a full disk) gives the next program
    // the same number: the two then share a place, nothing worse.
    (void)!::pwrite(fd_, bytes, sizeof bytes, 0);
    const bool inLine = SetLock(fd_, F_RDLCK, kLineAt + off_t(number % kLineLength), 1);
    SetLock(fd_, F_UNLCK, 0, kCounterLength);
    if (!inLine)
        return {};
    return Ticket(fd_, number);
}

TDbfQueue::Ticket::Ticket(Ticket&& other) noexcept : fd_(other.fd_), number_(other.number_)
{
    other.fd_ = -1;
}

TDbfQueue::Ticket::~Ticket()
{
    if (fd_ >= 0)
        SetLock(fd_, F_UNLCK, kLineAt + off_t(number_ % kLineLength), 1);
}

bool TDbfQueue::Ticket::First() const
{
    return fd_ < 0 || !AnyLockIn(fd_, kLineAt, off_t(number_ % kLineLength));
}

} // namespace kelro
