#include "platform/dbf/dbf_lock_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_messages.h"

namespace kelro {

using namespace dbfbytes;

namespace {

constexpr char kMark[16] = {'k', 'e', 'l', 'r', 'o', '5', '5', ' ', 't', 'a', 'b', 'l', 'e', 's', ' ', '1'};
constexpr size_t kGenerationAt = 16;
constexpr size_t kLogSequenceAt = 24;
constexpr size_t kLogStampAt = 32;
constexpr size_t kCountsAt = 64;
constexpr size_t kLogAt = 1024;
constexpr size_t kHeaderBytes = 4096;
static_assert(kLogAt + TDbfChangeLog::Entries * TDbfChangeLog::EntryBytes == kHeaderBytes);
static_assert(kCountsAt + 8 * DbfCountSlots <= kLogAt);

struct Identity {
    uint64_t Device = 0, Inode = 0, Generation = 0;
};

// A lock file of ours, whole: a regular file of the full length that begins
// with the mark. Which file it is, and the number it was made with.
std::optional<Identity> WholeLockFile(int fd)
{
    struct stat st {};
    uint8_t head[kGenerationAt + 8];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < kHeaderBytes ||
        !ReadAll(fd, 0, head, sizeof head) || std::memcmp(head, kMark, sizeof kMark) != 0)
        return std::nullopt;
    return Identity{uint64_t(st.st_dev), uint64_t(st.st_ino), GetLE(head + kGenerationAt, 8)};
}

} // namespace

uint64_t TDbfLockFile::NewNumber()
{
    static std::random_device random;
    uint64_t g = 0;
    while (g == 0)
        g = (uint64_t(random()) << 32) ^ random() ^
            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return g;
}

TDbfLockFile::TDbfLockFile(std::string folder)
    : folder_(std::move(folder)), path_(JoinPath(folder_, DbfLockFileName))
{
}

TDbfLockFile::~TDbfLockFile()
{
    Close();
}

void TDbfLockFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
    fd_ = -1;
    writable_ = false;
}

bool TDbfLockFile::Make(bool replaceRegular, bool folderHeld)
{
    int error = 0;
    problem_ = MakeOwnFile(
        dirFd_, folder_, DbfLockFileName,
        [](int fd, const std::string& name) {
            std::vector<uint8_t> bytes(kHeaderBytes, 0);
            std::memcpy(bytes.data(), kMark, sizeof kMark);
            SetLE(bytes.data() + kGenerationAt, NewNumber(), 8);
            dbfdisk::WriteAt(fd, 0, bytes, name);
            dbfdisk::Flush(fd, name);
        },
        replaceRegular, folderHeld, &error);
    if (error == ENOSPC || error == EDQUOT)
        problem_ = DbfNoRoomFor("the lock file " + path_);
    return problem_.empty();
}

TDbfLockFile::Replacement TDbfLockFile::Replace(int fd, bool folderHeld)
{
    // Only a file no program holds: one that another copy is replacing this
    // moment stays its to replace.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Replacement::Held : Replacement::Failed;
    }
    // The name must still be this file's: the copy that held it may have
    // put a whole one in its place since.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::fstatat(dirFd_, DbfLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev)
        return Replacement::Moved;
    // The flock is let go when the caller closes the file, after the rename.
    return Make(true, folderHeld) ? Replacement::Replaced : Replacement::Failed;
}

bool TDbfLockFile::Open(std::optional<std::chrono::steady_clock::time_point> waitEnd, bool folderHeld)
{
    Close();
    problem_.clear();
    notWritable_ = 0;
    if (dirFd_ < 0) {
        problem_ = "the folder cannot be opened: " + std::string(std::strerror(errno));
        return false;
    }
    // Each pass that made or replaced the file counts: another program
    // that keeps putting a bad one in its place is not followed for ever.
    for (int made = 0;; ++made) {
        if (made > 100) {
            problem_ = "another program keeps putting other files in the place of the lock file " + path_ +
                       ". Nothing was changed; try again when it has stopped";
            return false;
        }
        TOwnFileState state;
        bool writable = false;
        int why = 0;
        const int fd = OpenOwnFileAsAllowed(dirFd_, DbfLockFileName, true, writable, why, state);
        if (fd < 0 && (state == TOwnFileState::Missing || state == TOwnFileState::NotRegular)) {
            // None, or a link (perhaps to another user's file), a file with
            // a second name or the like in its place, which is never opened:
            // a whole file of ours takes the name.
            if (!Make(false, folderHeld)) {
                const std::string refused = DbfFolderRefusesWrites(dirFd_);
                problem_ = !refused.empty() ? refused
                           : problem_ == "a folder is in its place"
                               ? DbfFolderInPlaceOf(DbfLockFileName, "its lock file")
                           : problem_.rfind("there is no room", 0) == 0
                               ? problem_
                               : "the lock file " + path_ + " cannot be made: " + problem_;
                return false;
            }
            continue;
        }
        if (fd < 0) {
            problem_ = "the lock file " + path_ + " cannot be opened: " + std::strerror(errno);
            return false;
        }
        if (const auto whole = WholeLockFile(fd)) {
            const bool other = openedAny_ && (whole->Device != device_ || whole->Inode != inode_ ||
                                              whole->Generation != generation_);
            fd_ = fd;
            writable_ = writable;
            notWritable_ = writable ? 0 : why;
            device_ = whole->Device;
            inode_ = whole->Inode;
            generation_ = whole->Generation;
            openedAny_ = true;
            return other;
        }
        // Not a whole lock file of ours: one that a copy or a restore of the
        // folder by another tool left empty or short. It holds nothing a
        // program needs, and without it no change could be made.
        const Replacement r = writable ? Replace(fd, folderHeld) : Replacement::Failed;
        ::close(fd);
        if (r == Replacement::Replaced || r == Replacement::Moved)
            continue;
        if (r == Replacement::Held && waitEnd && DbfNow() < *waitEnd) {
            DbfSleep(std::chrono::milliseconds(1));
            --made;
            continue;
        }
        problem_ = r == Replacement::Held
                       ? "another program is mending the lock file " + path_ +
                             ". Nothing was changed; try again in a moment"
                   : !writable ? "the lock file " + path_ + " is damaged, and " + DbfFolderNotWritable(why)
                               : "the lock file " + path_ + " is damaged and cannot be mended" +
                                     (problem_.empty() ? std::string() : ": " + problem_);
        return false;
    }
}

bool TDbfLockFile::NameShowsIt() const
{
    struct stat named {};
    return fd_ >= 0 && ::fstatat(dirFd_, DbfLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(named.st_mode) && uint64_t(named.st_dev) == device_ && uint64_t(named.st_ino) == inode_;
}

bool TDbfLockFile::Read(Header& header, TDbfChangeLog& log) const
{
    uint8_t head[kHeaderBytes];
    if (fd_ < 0 || !ReadAll(fd_, 0, head, sizeof head) || std::memcmp(head, kMark, sizeof kMark) != 0)
        return false;
    std::memcpy(log.Data(), head + kLogAt, kHeaderBytes - kLogAt);
    header.Generation = GetLE(head + kGenerationAt, 8);
    header.LogSequence = GetLE(head + kLogSequenceAt, 8);
    header.LogStamp = GetLE(head + kLogStampAt, 8);
    for (size_t i = 0; i < DbfCountSlots; ++i)
        header.Counts[i] = GetLE(head + kCountsAt + 8 * i, 8);
    return true;
}

bool TDbfLockFile::ReadCounts(Header& header) const
{
    uint8_t bytes[kCountsAt + 8 * DbfCountSlots - kLogSequenceAt];
    if (fd_ < 0 || !ReadAll(fd_, kLogSequenceAt, bytes, sizeof bytes))
        return false;
    header.LogSequence = GetLE(bytes, 8);
    header.LogStamp = GetLE(bytes + kLogStampAt - kLogSequenceAt, 8);
    for (size_t i = 0; i < DbfCountSlots; ++i)
        header.Counts[i] = GetLE(bytes + kCountsAt - kLogSequenceAt + 8 * i, 8);
    return true;
}

void TDbfLockFile::WriteCounts(const std::array<uint64_t, DbfCountSlots>& counts, size_t first, size_t last)
{
    std::vector<uint8_t> bytes;
    for (size_t i = first; i <= last; ++i)
        PutLE(bytes, counts[i], 8);
    dbfdisk::WriteAt(fd_, kCountsAt + 8 * first, bytes, path_);
}

void TDbfLockFile::WriteLog(uint64_t at, const std::vector<uint8_t>& entries, uint64_t sequence, uint64_t stamp)
{
    // One write per run of the ring, at most two.
    size_t done = 0;
    while (done < entries.size()) {
        const uint64_t slot = (at + done / TDbfChangeLog::EntryBytes) % TDbfChangeLog::Entries;
        const size_t room = (TDbfChangeLog::Entries - slot) * TDbfChangeLog::EntryBytes;
        const size_t n = std::min(room, entries.size() - done);
        dbfdisk::WriteAt(fd_, kLogAt + slot * TDbfChangeLog::EntryBytes, {entries.data() + done, n}, path_);
        done += n;
    }
    std::vector<uint8_t> bytes;
    PutLE(bytes, sequence, 8);
    PutLE(bytes, stamp, 8);
    dbfdisk::WriteAt(fd_, kLogSequenceAt, bytes, path_);
}

std::string TDbfLockFile::NotWritableWhy(bool refused) const
{
    // The folder itself first: a read-only mount or a folder this user may
    // not write says more than the lock file in it.
    if (std::string why = DbfFolderRefusesWrites(dirFd_, refused); !why.empty())
        return why;
    if (notWritable_ == EROFS)
        return DbfFolderNotWritable(EROFS, refused);
    return DbfOwnFileNotWritable("the lock file", path_, fd_, refused);
}

} // namespace kelro
