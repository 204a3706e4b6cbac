#include "platform/dbf/dbf_files.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

namespace fs = std::filesystem;

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name)
{
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    if (fs::exists(dir / name, ec))
        return name;
    std::optional<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // The first in name order, so the choice does not depend on the
        // order the folder lists its files in.
        if (EqualsNoCase(candidate, name) && (!found || candidate < *found))
            found = candidate;
    }
    return found;
}

bool FileExistsNoCase(const std::string& folder, const std::string& name)
{
    return FindFileNoCase(folder, name).has_value();
}

std::string ResolveTablePath(const std::string& folder, const std::string& name)
{
    return JoinPath(folder, FindFileNoCase(folder, name).value_or(name));
}

std::string RenameNoReplace(const std::string& from, const std::string& to)
{
    if (FileExistsNoCase(FolderOf(to), FileNameOf(to)))
        return to + " exists already";
    // The kernel refuses to replace even if another program makes the
    // target between our test and the move.
    if (!DbfRenameNoReplaceMissing()) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        const int err = errno;
        if (err != EINVAL && err != ENOSYS)
            return std::strerror(err);
    }
    // File systems without the no-replace move: a hard link fails when the
    // target exists; then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return std::strerror(errno);
    if (::unlink(from.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(to.c_str());
        return why;
    }
    return {};
}

TFlockResult FlockUntil(int fd, int operation, std::chrono::steady_clock::time_point end)
{
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return TFlockResult::Unsupported;
        if (DbfNow() >= end)
            return TFlockResult::Busy;
        DbfSleep(std::chrono::milliseconds(1));
    }
    return TFlockResult::Locked;
}

bool IsOwnFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

namespace {

// True when the file of st bears, besides the name it was looked at by, a
// temporary name of ours in the folder: its only other name.
bool SecondNameIsOurTemporary(int dirFd, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_nlink != 2)
        return false;
    for (const std::string& name : FileNamesAt(dirFd)) {
        struct stat other {};
        if (IsOurTemporaryName(name) && ::fstatat(dirFd, name.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
            other.st_dev == st.st_dev && other.st_ino == st.st_ino)
            return true;
    }
    return false;
}

// IsOwnFileIn, for the file that look reads (false when it cannot).
bool HasNoNameOutside(int dirFd, const std::function<bool(struct stat&)>& look)
{
    struct stat st {};
    if (!look(st))
        return false;
    if (IsOwnFile(st) || SecondNameIsOurTemporary(dirFd, st))
        return true;
    // The copy that made it may have removed the temporary name since.
    return st.st_nlink == 2 && look(st) && IsOwnFile(st);
}

} // namespace

bool IsOwnFileIn(int dirFd, int fd)
{
    return HasNoNameOutside(dirFd, [fd](struct stat& st) { return ::fstat(fd, &st) == 0; });
}

int OpenOwnFile(int dirFd, const std::string& name, bool writable, TOwnFileState& state)
{
    const int fd =
        ::openat(dirFd, name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        state = errno == ENOENT ? TOwnFileState::Missing
                : errno == ELOOP || errno == EISDIR ? TOwnFileState::NotRegular  // a link, a folder
                                 : TOwnFileState::Failed;
        return -1;
    }
    // Its own, and still the file the name shows: another user's file
    // given the name for a moment (a hard link), then the name taken away,
    // counts one name again, and is no file of the folder's.
    struct stat held {}, named {};
    const bool own = HasNoNameOutside(dirFd, [&](struct stat& st) {
        const bool looked = ::fstat(fd, &st) == 0;
        held = st;
        return looked;
    });
    if (!own || ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        const int why = errno;
        ::close(fd);
        errno = why;
        state = TOwnFileState::NotRegular;
        return -1;
    }
    state = TOwnFileState::Opened;
    return fd;
}

int OpenFolderFileThrough(int dirFd, const std::string& name)
{
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int OpenOwnFileAsAllowed(int dirFd, const std::string& name, bool readOnlyWhenDenied, bool& writable, int& denied,
                         TOwnFileState& state)
{
    int fd = OpenOwnFile(dirFd, name, true, state);
    writable = fd >= 0;
    denied = writable ? 0 : errno;
    if (fd < 0 && readOnlyWhenDenied && state == TOwnFileState::Failed &&
        (denied == EACCES || denied == EROFS || denied == EPERM))
        fd = OpenOwnFile(dirFd, name, false, state);
    return fd;
}

namespace {

// The folder locked by this program for the life of the object, waited for
// a little (others hold it only to look at one name and move one file). On
// a file system without locks on folders the object holds nothing. A
// description of its own: the folder's lock of a change is another one.
class FolderLock {
public:
    explicit FolderLock(int dirFd, bool held)
        : fd_(held ? -1 : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            FlockUntil(fd_, LOCK_EX, DbfNow() + std::chrono::seconds(2));
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// An error's text with the temporary file's path put as the path of the
// file it was to become.
std::string SpeakingOf(std::string text, const std::string& temporary, const std::string& path)
{
    for (size_t at = text.find(temporary); at != std::string::npos; at = text.find(temporary, at + path.size()))
        text.replace(at, temporary.size(), path);
    return text;
}

} // namespace

bool PutNewFile(int dirFd, const std::string& folder, const std::string& name,
                const std::function<void(int fd, const std::string& path)>& fill, bool replace)
{
    const std::string path = JoinPath(folder, name);
    std::string temporaryName;
    const int fd = CreateTemporaryAt(dirFd, name, temporaryName);
    if (fd < 0) {
        const int error = errno;
        throw EDbfDiskError("cannot write " + path + ": " + std::strerror(error), error);
    }
    const std::string temporary = JoinPath(folder, temporaryName);
    bool named = false, linked = false;
    try {
        GiveFolderFileMode(dirFd, fd);
        fill(fd, temporary);
        // Made whole under another name first: a crash never leaves half of
        // it under its own.
        if (replace) {
            dbfdisk::RenameAt(dirFd, temporaryName, name, folder);
            named = true;
        } else {
            named = dbfdisk::RenameNoReplaceAt(dirFd, temporaryName, name, &linked, folder);
        }
    } catch (const EDbfStopped&) {
        ::close(fd);
        throw;
    } catch (const EDbfError& e) {
        ::close(fd);
        ::unlinkat(dirFd, temporaryName.c_str(), 0);
        const std::string text = SpeakingOf(e.what(), temporary, path);
        if (const auto* disk = dynamic_cast<const EDbfDiskError*>(&e))
            throw EDbfDiskError(text, disk->Error());
        throw EDbfError(text);
    }
    ::close(fd);
    if (!named) {
        ::unlinkat(dirFd, temporaryName.c_str(), 0);
        return false;
    }
    if (linked) {
        // Closed before: a network share keeps a file removed while open
        // under a hidden name, a second name that would last.
        try {
            dbfdisk::RemoveAt(dirFd, temporaryName, folder);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            // The file is whole under its name; the temporary name is no
            // name outside the folder, and a cleanup takes it.
        }
    }
    dbfdisk::FlushFolderAt(dirFd, folder);
    return true;
}

std::string MakeOwnFile(int dirFd, const std::string& folder, const std::string& name,
                        const std::function<void(int fd, const std::string& name)>& fill, bool replaceRegular,
                        bool folderHeld, int* error)
{
    int ignored = 0;
    int& why = error ? *error : ignored;
    why = 0;
    if (dirFd < 0) {
        why = EBADF;
        return std::strerror(why);
    }
    // Our own lock on the folder, held, would keep a second one of ours
    // waiting for nothing.
    FolderLock lock(dirFd, folderHeld);
    struct stat st {};
    const bool missing = ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    if (missing && errno != ENOENT) {
        why = errno;
        return std::strerror(why);
    }
    if (!missing && S_ISDIR(st.st_mode))
        return "a folder is in its place";
    // Another program's, made just now (perhaps still under its temporary
    // name as well): kept.
    if (!missing && !replaceRegular && HasNoNameOutside(dirFd, [&](struct stat& now) {
            return ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        }))
        return {};
    try {
        // Nothing there: never over a file another program made meanwhile.
        // A link or the like: replaced in one step.
        PutNewFile(dirFd, folder, name, fill, !missing);
    } catch (const EDbfStopped&) {
        // A program stopped here does nothing more, refusal included.
        throw;
    } catch (const EDbfError& e) {
        if (const auto* disk = dynamic_cast<const EDbfDiskError*>(&e))
            why = disk->Error();
        return e.what();
    }
    return {};
}

int OpenOrMakeOwnFile(int dirFd, const std::string& folder, const std::string& name, bool make, bool folderHeld,
                      bool readOnlyWhenDenied, bool& writable)
{
    for (int made = 0; made < 3; ++made) {
        TOwnFileState state;
        int denied = 0;
        const int fd = OpenOwnFileAsAllowed(dirFd, name, readOnlyWhenDenied, writable, denied, state);
        if (fd >= 0 || !make || (state != TOwnFileState::Missing && state != TOwnFileState::NotRegular))
            return fd;
        if (!MakeOwnFile(dirFd, folder, name, [](int, const std::string&) {}, false, folderHeld).empty())
            return -1;
    }
    return -1;
}

std::optional<std::string> FindFileNoCaseAt(int dirFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    std::optional<std::string> found;
    for (const std::string& candidate : FileNamesAt(dirFd))
        if (EqualsNoCase(candidate, name) && (!found || candidate < *found))
            found = candidate;
    return found;
}

int DeleteFilesNoCaseAt(int dirFd, const std::string& folder, const std::string& name)
{
    int removed = 0;
    for (const std::string& candidate : FileNamesAt(dirFd)) {
        if (!EqualsNoCase(candidate, name))
            continue;
        try {
            dbfdisk::RemoveAt(dirFd, candidate, folder);
            ++removed;
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            // Left as it is (a folder of that name, a folder that refuses).
        }
    }
    return removed;
}

namespace {

// The umask, read where the system shows it: setting it to learn it would
// give a file that another thread makes meanwhile every permission.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool IsTableName(const std::string& name)
{
    return name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".dbf");
}

} // namespace

mode_t FolderFileMode(int dirFd, gid_t fileGroup)
{
    const mode_t usual = 0666 & ~CurrentUmask();
    struct stat folder {};
    if (::fstat(dirFd, &folder) != 0)
        return usual | S_IRUSR | S_IWUSR;
    mode_t wanted = S_IRUSR | S_IWUSR;
    if (folder.st_mode & S_IWGRP)
        wanted |= S_IRGRP | S_IWGRP;
    for (const std::string& name : FileNamesAt(dirFd)) {
        struct stat table {};
        if (IsTableName(name) && ::fstatat(dirFd, name.c_str(), &table, AT_SYMLINK_NOFOLLOW) == 0 &&
            IsOwnFile(table))
            wanted |= table.st_mode & 0666;
    }
    // Never more than the folder lets others do: a class that cannot reach
    // its files gains nothing, nor a group other than the folder's.
    mode_t reach = S_IRUSR | S_IWUSR;
    if (fileGroup == folder.st_gid && (folder.st_mode & S_IXGRP))
        reach |= S_IRGRP | S_IWGRP;
    if (folder.st_mode & S_IXOTH)
        reach |= S_IROTH | S_IWOTH;
    return usual | (wanted & reach);
}

void GiveFolderFileMode(int dirFd, int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        ::fchmod(fd, FolderFileMode(dirFd, st.st_gid));
}

int DeleteFilesNoCase(const std::string& folder, const std::string& name)
{
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (EqualsNoCase(it->path().filename().string(), name))
            doomed.push_back(it->path());
    int n = 0;
    for (const fs::path& p : doomed)
        if (fs::remove(p, ec))
            ++n;
    return n;
}

} // namespace kelro
