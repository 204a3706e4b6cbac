#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelro {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;
constexpr mode_t kNewFileMode = 0644;

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw EFileWrite(path, std::strerror(error));
}

// The permission bits the replacement must carry: those of the file it
// replaces, or the usual ones for a new file.
mode_t ModeFor(const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return kNewFileMode;
}

constexpr const char* kTemporaryMark = ".kelro55-tmp-";
constexpr size_t kRandomChars = 6;

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void Rename(const std::string& temporary, const std::string& target, const std::string& shownPath)
{
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        Fail(shownPath, e);
    }
}

} // namespace

int CreateTemporaryBeside(const std::string& target, std::string& path)
{
    const fs::path t(target);
    const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
    path = (folder / ("." + t.filename().string() + kTemporaryMark + std::string(kRandomChars, 'X'))).string();
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // A lock of our own on a file just made cannot be refused.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool IsOurTemporaryName(const std::string& fileName, const std::string& forName)
{
    const std::string mark = kTemporaryMark;
    if (fileName.size() < 1 + mark.size() + kRandomChars + 1 || fileName[0] != '.')
        return false;
    const size_t at = fileName.size() - kRandomChars - mark.size();
    if (fileName.compare(at, mark.size(), mark) != 0)
        return false;
    for (size_t i = fileName.size() - kRandomChars; i < fileName.size(); ++i)
        if (!IsAlnum(fileName[i]))
            return false;
    const std::string name = fileName.substr(1, at - 1);
    return !name.empty() && (forName.empty() || name == forName);
}

int CreateTemporaryAt(int dirFd, const std::string& targetName, std::string& name)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // A name taken already (by anything, a link or a pipe included) is
    // passed over for another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = "." + targetName + kTemporaryMark;
        for (size_t i = 0; i < kRandomChars; ++i)
            name += kChars[random() % (sizeof kChars - 1)];
        const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // A lock of our own on a file just made cannot be refused.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

std::vector<std::string> FileNamesAt(int dirFd)
{
    std::vector<std::string> names;
    // A description of its own: the folder's is shared by every look.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int RemoveStaleTemporariesAt(int dirFd, const std::string& forName)
{
    int removed = 0;
    for (const std::string& name : FileNamesAt(dirFd)) {
        if (!IsOurTemporaryName(name, forName))
            continue;
        // One that another copy of the program is still writing is locked.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {}, named {};
        // One whose file bears the name it was made for already is
        // finished, whoever holds that file (a program stopped between
        // giving a file its second name and taking the first away left it).
        const std::string target = name.substr(1, name.size() - 1 - std::strlen(kTemporaryMark) - kRandomChars);
        const bool finished = ::fstat(fd, &st) == 0 &&
                              ::fstatat(dirFd, target.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                              named.st_dev == st.st_dev && named.st_ino == st.st_ino;
        if (S_ISREG(st.st_mode) && (finished || ::flock(fd, LOCK_EX | LOCK_NB) == 0) &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

int RemoveStaleTemporaries(const std::string& folder, const std::string& forName)
{
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    const int removed = RemoveStaleTemporariesAt(dirFd, forName);
    ::close(dirFd);
    return removed;
}

std::string FinalTargetOf(const std::string& path)
{
    fs::path target(path);
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error)) || error)
            return target.string();
        const fs::path link = fs::read_symlink(target, error);
        if (error)
            return target.string();
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    Fail(path, ELOOP);
}

void SaveFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    const std::string target = FinalTargetOf(path);
    const mode_t mode = ModeFor(target);
    RemoveStaleTemporaries(fs::path(target).parent_path().string(), fs::path(target).filename().string());
    std::string temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0)
        Fail(path, errno);
    size_t done = 0;
    int error = 0;
    while (error == 0 && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            error = w < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(w);
    }
    // The data must be on the disk before the name points at it.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        Fail(path, error);
    }
    // Closed only after the rename: until then the lock keeps another copy's
    // cleanup away from it.
    try {
        Rename(temporary, target, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

} // namespace kelro
