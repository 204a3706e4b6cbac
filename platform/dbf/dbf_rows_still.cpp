/*
 * Finds rows written past a dBASE table's record count and judges whether they may be taken as
 * left behind. DbfAwaitCounted polls the file until the header counts more (the caller rereads the
 * table) or the counting wait ends, and then returns DbfRowsPast. DbfLookPastRecords takes a size,
 * write time and check of the bytes past the records. DbfRowsStillFor keeps in one process-wide
 * map, under its mutex, how long each key's look has stayed the same. DbfFileUsedElsewhere
 * searches /proc/locks and then /proc/<pid>/fd for another process holding the file.
 */
#include "platform/dbf/dbf_rows_still.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

uint64_t DbfRowsPast(uint64_t fileSize, uint64_t end, uint64_t recordSize)
{
    // Nothing but the end mark, or nothing at all, lies past the records; a record size of 0 also
    // yields 0 rather than a division by zero.
    if (fileSize <= end + 1 || recordSize == 0)
        return 0;
    const uint64_t past = fileSize - end;
    // A whole number of rows, with or without the end mark after them; what
    // is left over is a row begun.
    return past / recordSize + (past % recordSize > 1 ? 1 : 0);
}

uint64_t DbfAwaitCounted(int fd, const std::string& path, uint64_t headerSize, uint64_t recordSize,
                         const std::function<uint32_t()>& records, const std::function<void()>& readAgain)
{
    // The deadline is set once, so rereads of the table do not extend the wait.
    const auto end = DbfNow() + DbfTiming().CountingWait;
    for (;;) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw EDbfError("cannot read " + path + ": " + std::strerror(errno));
        const uint64_t size = uint64_t(st.st_size);
        // records() is called on each pass because readAgain may have changed it.
        const uint64_t recordsEnd = headerSize + uint64_t(records()) * recordSize;
        if (size <= recordsEnd + 1)
            return 0;
        uint8_t head[DbfHeaderStartBytes];
        const ssize_t got = dbfbytes::ReadUpTo(fd, 0, head, sizeof head);
        if (got < 0)
            throw EDbfError("cannot read " + path + ": " + std::strerror(errno));
        // A full header that counts more than was read means the other program counted its rows.
        // The table is reread and checked again against the new count without sleeping. A short
        // header read skips this test.
        if (size_t(got) == sizeof head && DecodeDbfHeaderStart({head, sizeof head}).Records > records()) {
            readAgain();
            continue;
        }
        // Only after the deadline are the rows still uncounted reported.
        if (DbfNow() >= end)
            return DbfRowsPast(size, recordsEnd, recordSize);
        DbfSleep(std::chrono::milliseconds(20));
    }
}

namespace {

struct StillState {
    std::mutex lock;
    // Each table's rows past its count as last found, and since when.
    std::map<std::string, std::pair<TDbfRowsPastLook, std::chrono::steady_clock::time_point>> seen;
};

StillState& Still()
{
    // A function-local static is built once on first use and is shared by every table through its
    // key.
    static StillState state;
    return state;
}

} // namespace

std::optional<TDbfRowsPastLook> DbfLookPastRecords(int fd, uint64_t end, std::vector<uint8_t>* bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) <= end + 1)
        return std::nullopt;
    const uint64_t size = uint64_t(st.st_size);
    std::vector<uint8_t> kept;
    std::vector<uint8_t>& past = bytes ? *bytes : kept;
    // The buffer covers everything from end to the file's end, end mark included, so the check
    // also covers the end mark.
    past.resize(size_t(size - end));
    if (!dbfbytes::ReadAll(fd, end, past.data(), past.size()))
        return std::nullopt;  // shortened meanwhile: not still
    // The write time is in nanoseconds, so a rewrite of the same bytes at the same length still
    // changes the look.
    return TDbfRowsPastLook{size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                            dbfbytes::OwnCheck(past)};
}

std::chrono::steady_clock::duration DbfRowsStillFor(const std::string& key, const TDbfRowsPastLook& look)
{
    StillState& s = Still();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto now = DbfNow();
    // try_emplace stores look with now only when the key is new, and made is then true.
    const auto [at, made] = s.seen.try_emplace(key, look, now);
    // A first look, or any change of size, write time or check, restarts the clock. For example,
    // looks alike at 0 s and 70 s return 70 s, which exceeds DbfRowsStillEnough.
    if (made || !(at->second.first == look)) {
        at->second = {look, now};
        return std::chrono::steady_clock::duration::zero();
    }
    return now - at->second.second;
}

namespace {

// The name of the command of process pid, where this user may read it.
std::string CommandOf(int64_t pid)
{
    if (pid <= 0)
        return {};
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(in, command);
    return command;
}

bool AllDigits(const char* s)
{
    // An empty name is not a number, so /proc entries such as names of words are skipped along
    // with it.
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

} // namespace

std::optional<TDbfFileUser> DbfFileLockedElsewhere(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    std::ifstream locks("/proc/locks");
    const int64_t self = ::getpid();
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953221 0 EOF", a waiter
        // with "->" after the number: the process, then the file as its
        // device's major and minor number (hex) and its inode.
        std::istringstream words(line);
        std::string word, before;
        while (words >> word) {
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            int used = 0;
            // The %n count must equal the word's length, so only a word that is wholly
            // major:minor:inode matches.
            if (std::sscanf(word.c_str(), "%x:%x:%llu%n", &major, &minor, &inode, &used) == 3 &&
                size_t(used) == word.size()) {
                if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == uint64_t(st.st_ino)) {
                    // The word just before the triple is the pid; one that does not parse becomes
                    // 0 and is reported as -1.
                    const int64_t pid = std::strtoll(before.c_str(), nullptr, 10);
                    // A lock of this process is passed over, and the scan goes on to later lines.
                    if (pid != self)
                        return TDbfFileUser{pid > 0 ? pid : -1, CommandOf(pid), true};
                }
                // A line names one file, so the rest of the line is skipped after its triple.
                break;
            }
            before = word;
        }
    }
    return std::nullopt;
}

std::optional<TDbfFileUser> DbfFileOpenElsewhere(int fd, const std::string& name)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    const std::string self = std::to_string(::getpid());
    std::optional<TDbfFileUser> found;
    // The scan stops at the first process found.
    while (!found) {
        const dirent* p = ::readdir(proc);
        if (!p)
            break;
        if (!AllDigits(p->d_name) || p->d_name == self)
            continue;
        const int fdsFd = ::openat(::dirfd(proc), (std::string(p->d_name) + "/fd").c_str(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdsFd < 0)
            continue;  // gone, or another user's
        DIR* fds = ::fdopendir(fdsFd);
        if (!fds) {
            ::close(fdsFd);
            continue;
        }
        while (const dirent* e = ::readdir(fds)) {
            if (!AllDigits(e->d_name))
                continue;
            // The name it shows first: the file itself is looked at only
            // where that is the table's, so no other file of any process
            // (on a share that does not answer, say) is touched.
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(fdsFd, e->d_name, target, sizeof target);
            // A link that fills the whole buffer may have been cut short, so it is skipped.
            if (n <= 0 || size_t(n) >= sizeof target)
                continue;
            const std::string_view shown(target, size_t(n));
            const size_t slash = shown.rfind('/');
            // The last path component is compared without case. fstatat then follows the link, and
            // the device and inode must match, so another file with the same name is not taken for
            // the table.
            if (slash == std::string_view::npos || !EqualsNoCase(shown.substr(slash + 1), name))
                continue;
            struct stat there {};
            if (::fstatat(fdsFd, e->d_name, &there, 0) == 0 && there.st_dev == st.st_dev &&
                there.st_ino == st.st_ino) {
                const int64_t pid = std::strtoll(p->d_name, nullptr, 10);
                found = TDbfFileUser{pid, CommandOf(pid), false};
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

std::optional<TDbfFileUser> DbfFileUsedElsewhere(int fd, const std::string& name)
{
    // The locks first: one short file.
    if (std::optional<TDbfFileUser> user = DbfFileLockedElsewhere(fd))
        return user;
    return DbfFileOpenElsewhere(fd, name);
}

} // namespace kelro
