#include "platform/dbf/dbf_bytes.h"

#include <cerrno>
#include <unistd.h>

namespace kelro::dbfbytes {

ssize_t ReadOnce(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    ssize_t got = 0;
    do
        got = ::pread(fd, out, n, off_t(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t ReadUpTo(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ReadOnce(fd, offset + done, out + done, n - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += size_t(got);
    }
    return ssize_t(done);
}

} // namespace kelro::dbfbytes
