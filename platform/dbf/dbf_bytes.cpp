#include "platform/dbf/dbf_bytes.h"

#include <cerrno>
#include <unistd.h>

namespace kelro::dbfbytes {

ssize_t ReadUpTo(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += size_t(got);
    }
    return ssize_t(done);
}

} // namespace kelro::dbfbytes
