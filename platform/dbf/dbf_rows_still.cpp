#include "platform/dbf/dbf_rows_still.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

uint64_t DbfRowsPast(uint64_t fileSize, uint64_t end, uint64_t recordSize)
{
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
    const auto end = DbfNow() + DbfTiming().CountingWait;
    for (;;) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw EDbfError("cannot read " + path + ": " + std::strerror(errno));
        const uint64_t size = uint64_t(st.st_size);
        const uint64_t recordsEnd = headerSize + uint64_t(records()) * recordSize;
        if (size <= recordsEnd + 1)
            return 0;
        uint8_t head[DbfHeaderStartBytes];
        const ssize_t got = dbfbytes::ReadUpTo(fd, 0, head, sizeof head);
        if (got < 0)
            throw EDbfError("cannot read " + path + ": " + std::strerror(errno));
        if (size_t(got) == sizeof head && DecodeDbfHeaderStart({head, sizeof head}).Records > records()) {
            readAgain();
            continue;
        }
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
    past.resize(size_t(size - end));
    if (!dbfbytes::ReadAll(fd, end, past.data(), past.size()))
        return std::nullopt;  // shortened meanwhile: not still
    return TDbfRowsPastLook{size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                            dbfbytes::Fnv(past)};
}

std::chrono::steady_clock::duration DbfRowsStillFor(const std::string& key, const TDbfRowsPastLook& look)
{
    StillState& s = Still();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto now = DbfNow();
    const auto [at, made] = s.seen.try_emplace(key, look, now);
    if (made || !(at->second.first == look)) {
        at->second = {look, now};
        return std::chrono::steady_clock::duration::zero();
    }
    return now - at->second.second;
}

} // namespace kelro
