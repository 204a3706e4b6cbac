#include "platform/dbf/dbf_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/dbf/dbf_path.h"

namespace kelro {

namespace {

struct HookState {
    TDbfDiskHook hook;
    std::function<void(const std::string&)> look;
    bool stopped = false;
    bool noRenameNoReplace = false;
};

HookState& State()
{
    static HookState state;
    return state;
}

// What the hook says of one operation: nothing (go on), or the bytes to
// keep before failing with `error` or stopping.
struct Verdict {
    bool proceed = true;
    bool stop = false;
    int error = 0;
    size_t keep = 0;
};

Verdict Ask(const TDbfDiskEvent& event)
{
    HookState& s = State();
    if (s.stopped)
        throw EDbfStopped();
    if (!s.hook)
        return {};
    const TDbfDiskFault f = s.hook(event);
    Verdict v;
    switch (f.What) {
    case TDbfDiskFault::Action::Proceed: return v;
    case TDbfDiskFault::Action::Fail:
        v.proceed = false;
        v.error = f.Error != 0 ? f.Error : ENOSPC;
        break;
    case TDbfDiskFault::Action::Stop:
        v.proceed = false;
        v.stop = true;
        break;
    }
    v.keep = std::min(f.Keep, event.Size);
    return v;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw EDbfDiskError("cannot " + what + " " + path + ": " + std::strerror(error), error);
}

void WriteRaw(int fd, uint64_t offset, const uint8_t* data, size_t size, const std::string& path)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("write", path, n < 0 ? errno : EIO);
        done += size_t(n);
    }
}

// A stop leaves what was written and refuses everything after it.
[[noreturn]] void Stop()
{
    State().stopped = true;
    throw EDbfStopped();
}

// The hook's word on an operation done whole or not at all: it goes on,
// or the program stops, or it fails as `what` of shown.
void Allow(const TDbfDiskEvent& event, const char* what, const std::string& shown)
{
    const Verdict v = Ask(event);
    if (v.stop)
        Stop();
    if (!v.proceed)
        Fail(what, shown, v.error);
}

} // namespace

void SetDbfDiskHook(TDbfDiskHook hook)
{
    State().hook = std::move(hook);
    State().stopped = false;
}

void SetDbfLookHook(std::function<void(const std::string& path)> hook)
{
    State().look = std::move(hook);
}

bool DbfDiskStopped()
{
    return State().stopped;
}

void SetDbfRenameNoReplaceMissing(bool missing)
{
    State().noRenameNoReplace = missing;
}

bool DbfRenameNoReplaceMissing()
{
    return State().noRenameNoReplace;
}

namespace dbfdisk {

void WriteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes, const std::string& path)
{
    const Verdict v = Ask({TDbfDiskOp::Write, path, offset, bytes.size(), bytes});
    if (!v.proceed) {
        WriteRaw(fd, offset, bytes.data(), v.keep, path);
        if (v.stop)
            Stop();
        Fail("write", path, v.error);
    }
    WriteRaw(fd, offset, bytes.data(), bytes.size(), path);
}

bool AppendAt(int dirFd, const std::string& name, int fd, uint64_t at, std::span<const uint8_t> bytes,
              const std::string& path)
{
    if (State().stopped)
        throw EDbfStopped();
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || uint64_t(held.st_size) != at)
        return false;
    const Verdict v = Ask({TDbfDiskOp::Write, path, at, bytes.size(), bytes, true});
    const size_t size = v.proceed ? bytes.size() : v.keep;
    // Through the table's own descriptor, each write appending on its own
    // (as O_APPEND makes every write of a descriptor): the rows' writer
    // needs no second descriptor. Where the system has no such write, one
    // of its own opened for appending, where the name still shows the file
    // and it still ends there.
    int out = -1;
    bool own = false;
    for (size_t done = 0; done < size;) {
        ssize_t n = -1;
        if (!own) {
            iovec part{const_cast<uint8_t*>(bytes.data() + done), size - done};
            n = ::pwritev2(fd, &part, 1, off_t(at + done), RWF_APPEND);
            if (n < 0 && done == 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
                out = ::openat(dirFd, name.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                struct stat named {};
                if (out < 0 || ::fstat(out, &named) != 0 || !S_ISREG(named.st_mode) || named.st_dev != held.st_dev ||
                    named.st_ino != held.st_ino || uint64_t(named.st_size) != at) {
                    if (out >= 0)
                        ::close(out);
                    return false;
                }
                own = true;
                continue;
            }
        } else {
            n = ::write(out, bytes.data() + done, size - done);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            if (own)
                ::close(out);
            Fail("write", path, error);
        }
        done += size_t(n);
    }
    if (own)
        ::close(out);
    if (v.stop)
        Stop();
    if (!v.proceed)
        Fail("write", path, v.error);
    return true;
}

void Flush(int fd, const std::string& path)
{
    Allow({TDbfDiskOp::Flush, path, 0, 0, {}}, "write", path);
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR)
            continue;
        // Flushing is pointless where the file system has no disk to flush to.
        if (errno == EINVAL || errno == EROFS)
            return;
        Fail("write", path, errno);
    }
}

void Truncate(int fd, uint64_t length, const std::string& path)
{
    Allow({TDbfDiskOp::Truncate, path, length, 0, {}}, "write", path);
    if (::ftruncate(fd, off_t(length)) != 0)
        Fail("write", path, errno);
}

void RenameAt(int dirFd, const std::string& from, const std::string& to, const std::string& folder)
{
    const std::string shown = JoinPath(folder, from);
    Allow({TDbfDiskOp::Rename, shown, 0, 0, {}}, "rename", shown);
    if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) != 0)
        Fail("rename", shown + " to " + to, errno);
}

bool RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to, bool* linked,
                       const std::string& folder)
{
    if (linked)
        *linked = false;
    const std::string target = JoinPath(folder, to);
    Allow({TDbfDiskOp::Link, JoinPath(folder, from), 0, 0, {}}, "create", target);
    if (!State().noRenameNoReplace) {
        if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            Fail("create", target, errno);
    }
    // File systems without the no-replace move: a second name fails when
    // the target exists; the temporary name goes with the caller.
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) {
        if (linked)
            *linked = true;
        return true;
    }
    if (errno == EEXIST)
        return false;
    Fail("create", target, errno);
}

void Remove(const std::string& path)
{
    Allow({TDbfDiskOp::Remove, path, 0, 0, {}}, "remove", path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        Fail("remove", path, errno);
}

void RemoveFlushed(const std::string& path)
{
    Remove(path);
    const std::string folder = FolderOf(path);
    FlushFolder(folder.empty() ? "." : folder);
}

void RemoveAt(int dirFd, const std::string& name, const std::string& folder)
{
    const std::string shown = JoinPath(folder, name);
    Allow({TDbfDiskOp::Remove, shown, 0, 0, {}}, "remove", shown);
    if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
        Fail("remove", shown, errno);
}

bool Unlocking(const std::string& lockPath)
{
    HookState& s = State();
    if (s.stopped)
        return false;
    if (s.hook && s.hook({TDbfDiskOp::Unlock, lockPath, 0, 0, {}}).What == TDbfDiskFault::Action::Stop)
        s.stopped = true;
    return !s.stopped;
}

void Waiting(const std::string& lockPath)
{
    HookState& s = State();
    if (s.hook && !s.stopped)
        s.hook({TDbfDiskOp::Wait, lockPath, 0, 0, {}});
}

void Looking(const std::string& path)
{
    HookState& s = State();
    if (s.look && !s.stopped)
        s.look(path);
}

void FlushFolderAt(int dirFd, const std::string& folder)
{
    // Only a stop counts: the flush itself is never more than tried.
    if (Ask({TDbfDiskOp::FlushFolder, folder.empty() ? "." : folder, 0, 0, {}}).stop)
        Stop();
    ::fsync(dirFd);  // best effort: some file systems refuse to flush a folder
}

void FlushFolder(const std::string& folder)
{
    if (State().stopped)
        throw EDbfStopped();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    try {
        FlushFolderAt(fd, folder);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

} // namespace dbfdisk

} // namespace kelro
