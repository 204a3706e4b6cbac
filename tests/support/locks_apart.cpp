#include "support/locks_apart.h"

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool& Apart()
{
    static bool apart = false;
    return apart;
}

} // namespace

void kelro::testsupport::SetLocksApart(bool apart)
{
    Apart() = apart;
}

// The test program's own flock: the code under test calls it in place of
// the C library's (this object is linked in with SetLocksApart).
extern "C" int flock(int fd, int operation) noexcept
{
    if (Apart())
        return 0;
    return int(::syscall(SYS_flock, fd, operation));
}
