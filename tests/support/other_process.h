#pragma once
// Another copy of the program in a test: a child process (fork) runs a piece
// of the test on the same files and ends; it touches no Qt object, only the
// table layer. Start it while the test holds no folder lock of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_folder.h"

namespace kelro::testsupport {

// A started child; Wait() gives its exit code (-1 when it did not end by
// itself). The body's exception ends it with code 1 and its text on stderr.
class OtherProcess {
public:
    explicit OtherProcess(const std::function<void()>& body)
    {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            int code = 0;
            try {
                body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "other process: %s\n", e.what());
                code = 1;
            } catch (...) {
                code = 1;
            }
            std::fflush(nullptr);
            ::_exit(code);  // no destructor of the parent's objects runs here
        }
    }
    ~OtherProcess() { Wait(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // Its process number (to stop it, as Ctrl+Z or a debugger does).
    pid_t Pid() const { return pid_; }

    int Wait()
    {
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0) {
            }
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = 0;
        }
        return code_;
    }

private:
    pid_t pid_ = -1;
    int code_ = -1;
};

// Runs body in another process and waits for it: its exit code.
inline int RunInOtherProcess(const std::function<void()>& body)
{
    return OtherProcess(body).Wait();
}

// ---------------------------------------------------------------- what a child says back

// What a child process sends the test, a line at a time. Lines that begin
// "FAIL " are checks that failed in the child, where the test's own checks
// would not be seen.
class Teller {
public:
    explicit Teller(int fd) : fd_(fd) {}
    void operator()(const std::string& line) const
    {
        const std::string l = line + "\n";
        size_t done = 0;
        while (done < l.size()) {
            const ssize_t n = ::write(fd_, l.data() + done, l.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }
    void Check(bool ok, const std::string& what) const
    {
        if (!ok)
            (*this)("FAIL " + what);
    }

private:
    int fd_;
};

struct Said {
    int code = -1;
    std::vector<std::string> lines;
    // The rest of the first line that begins with key and a blank.
    std::optional<std::string> Value(const std::string& key) const
    {
        for (const std::string& l : lines)
            if (l.compare(0, key.size() + 1, key + " ") == 0)
                return l.substr(key.size() + 1);
        return std::nullopt;
    }
    std::string All() const
    {
        std::string out;
        for (const std::string& l : lines)
            out += "\n  " + l;
        return out;
    }
};

// Runs body in a child process (OtherProcess) and gives what it said and
// how it ended: 0 when the body returned, 1 (with an "error" line) when it
// raised.
inline Said InChild(const std::function<void(const Teller&)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
    Said said;
    std::string text;
    {
        OtherProcess child([&] {
            ::close(fds[0]);
            const Teller tell(fds[1]);
            try {
                body(tell);
            } catch (const std::exception& e) {
                tell(std::string("error ") + e.what());
                throw;
            }
        });
        ::close(fds[1]);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buf, size_t(n));
        }
        ::close(fds[0]);
        said.code = child.Wait();
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        said.lines.push_back(line);
    return said;
}

// The checks a child failed, and its end when it did not end well, as
// failures of the test.
inline void ExpectWell(const Said& said, const std::string& who)
{
    for (const std::string& l : said.lines)
        if (l.compare(0, 5, "FAIL ") == 0)
            ADD_FAILURE() << who << ": " << l.substr(5);
    EXPECT_EQ(said.code, 0) << who << " said:" << said.All();
}

// Says what a child process's copy of the program said back to a parent
// that forwards it (a child of a child), each line led by who.
inline void Forward(const Teller& tell, const Said& said, const std::string& who)
{
    for (const std::string& l : said.lines)
        tell(l.compare(0, 5, "FAIL ") == 0 ? "FAIL " + who + ": " + l.substr(5) : who + " " + l);
    tell.Check(said.code == 0, who + " ended with " + std::to_string(said.code));
}

// A pipe between a test and its other processes: one byte is one signal.
class Signal {
public:
    Signal()
    {
        if (::pipe(fd_) != 0)
            fd_[0] = fd_[1] = -1;
    }
    ~Signal()
    {
        ::close(fd_[0]);
        ::close(fd_[1]);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void Send() { (void)!::write(fd_[1], "!", 1); }
    // True when a byte came within the time (a guard against a test that
    // would hang, not a measure).
    bool Received(std::chrono::milliseconds within = std::chrono::milliseconds(20000))
    {
        pollfd p{fd_[0], POLLIN, 0};
        char c;
        return ::poll(&p, 1, int(within.count())) == 1 && ::read(fd_[0], &c, 1) == 1;
    }

private:
    int fd_[2];
};

// A program that holds a file locked (flock, exclusive) through an open
// description of its own, as another copy of the program holds the lock
// file, for the life of the object.
class HeldFile {
public:
    // shared: held as a reader holds it (LOCK_SH), else exclusively.
    explicit HeldFile(const std::string& path, bool shared = false)
        : fd_(::open(path.c_str(), (shared ? O_RDONLY : O_RDWR) | O_CLOEXEC))
    {
        locked_ = fd_ >= 0 && ::flock(fd_, shared ? LOCK_SH : LOCK_EX) == 0;
    }
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Locked() const { return locked_; }
    void Release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        locked_ = false;
    }

private:
    int fd_;
    bool locked_ = false;
};

// Another program that has a file open, or also holds a read lock on a byte
// of it far past its end, as a dBASE program (or a file server for one)
// locks a table, for the life of the object: as a program adding rows to a
// table that pauses between them. It opens the file itself, after the
// test's own descriptors were copied to it: open the file in the test only
// after this starts, where what matters is that the program opened it.
class ProgramWithFileOpen {
public:
    ProgramWithFileOpen(const std::string& path, bool locks)
        : child_([&] {
              const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
              struct flock lock {};
              lock.l_type = F_RDLCK;
              lock.l_whence = SEEK_SET;
              lock.l_start = 0x40000000;
              lock.l_len = 1;
              if (fd < 0 || (locks && ::fcntl(fd, F_SETLK, &lock) != 0))
                  ::_exit(2);
              ready_.Send();
              (void)end_.Received(std::chrono::minutes(2));
          })
    {
        EXPECT_TRUE(ready_.Received()) << "the other program did not open " << path;
    }
    ~ProgramWithFileOpen() { End(); }
    ProgramWithFileOpen(const ProgramWithFileOpen&) = delete;
    ProgramWithFileOpen& operator=(const ProgramWithFileOpen&) = delete;
    pid_t Pid() const { return child_.Pid(); }
    // It ends (or closes the file).
    void End()
    {
        end_.Send();
        child_.Wait();
    }

private:
    Signal ready_, end_;
    OtherProcess child_;
};

// The folder's lock file held by another program.
inline std::string LockFileOf(const std::string& folder)
{
    return folder + "/" + DbfLockFileName;
}

// How long a program waits for another's lock, shortened for the life of
// the object so a test of giving up is quick.
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds wait = std::chrono::milliseconds(150))
    {
        TDbfTiming timing = DbfTiming();
        old_ = std::exchange(timing.LockWait, wait);
        SetDbfTiming(std::move(timing));
    }
    ~ShortLockWait()
    {
        TDbfTiming timing = DbfTiming();
        timing.LockWait = old_;
        SetDbfTiming(std::move(timing));
    }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    std::chrono::milliseconds old_;
};

} // namespace kelro::testsupport
