#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

std::string TemporaryBeside(const std::string& target)
{
    const fs::path t(target);
    const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
    return (folder / ("." + t.filename().string() + ".XXXXXX")).string();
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
    std::string temporary = TemporaryBeside(target);
    const int fd = ::mkstemp(temporary.data());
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
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(path, error);
    }
    Rename(temporary, target, path);
}

void ReplaceFileWith(const std::string& temporary, const std::string& path)
{
    const std::string target = FinalTargetOf(path);
    if (::chmod(temporary.c_str(), ModeFor(target)) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        Fail(path, e);
    }
    Rename(temporary, target, path);
}

} // namespace kelro
