#include "platform/dbf/dbf_table_end.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

std::optional<TDbfTableChange> DbfLookAgain(int fd, const std::string& path, const TDbfHeaderSeen& seen,
                                            uint8_t* raw)
{
    dbfdisk::Looking(path);
    const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(fd, raw);
    if (!head)
        return TDbfTableChange::Header;
    if (head->Records != seen.Records)
        return TDbfTableChange::Count;
    if (seen.Mark && !(head->Mark() == *seen.Mark))
        return TDbfTableChange::Header;
    if (seen.RowsEnd != 0 || seen.MostBytes != 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) < seen.RowsEnd)
            return TDbfTableChange::RowsGone;
        if (seen.MostBytes != 0 && uint64_t(st.st_size) > seen.MostBytes)
            return TDbfTableChange::RowsPast;
    }
    return std::nullopt;
}

namespace {

std::chrono::milliseconds& CountingWait()
{
    static std::chrono::milliseconds wait{2000};
    return wait;
}

} // namespace

void SetDbfCountingWait(std::chrono::milliseconds wait)
{
    CountingWait() = wait;
}

std::chrono::milliseconds DbfCountingWait()
{
    return CountingWait();
}

namespace {

struct StillState {
    std::mutex lock;
    std::function<std::chrono::steady_clock::time_point()> clock;
    // Each table's rows past its count as last found, and since when.
    std::map<std::string, std::pair<TDbfRowsPastLook, std::chrono::steady_clock::time_point>> seen;
};

StillState& Still()
{
    static StillState state;
    return state;
}

} // namespace

void SetDbfStillClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    std::lock_guard<std::mutex> hold(Still().lock);
    Still().clock = std::move(clock);
}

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
                            dbfbytes::OwnCheck(past)};
}

std::chrono::steady_clock::duration DbfRowsStillFor(const std::string& key, const TDbfRowsPastLook& look)
{
    StillState& s = Still();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto now = s.clock ? s.clock() : DbfNow();
    const auto [at, made] = s.seen.try_emplace(key, look, now);
    if (made || !(at->second.first == look)) {
        at->second = {look, now};
        return std::chrono::steady_clock::duration::zero();
    }
    return now - at->second.second;
}

uint64_t DbfAwaitCounted(int fd, const std::string& path, uint64_t headerSize, uint64_t recordSize,
                         const std::function<uint32_t()>& records, const std::function<void()>& readAgain)
{
    const auto end = DbfNow() + DbfCountingWait();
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

uint64_t DbfRowsPast(uint64_t fileSize, uint64_t end, uint64_t recordSize)
{
    if (fileSize <= end + 1 || recordSize == 0)
        return 0;
    const uint64_t past = fileSize - end;
    // A whole number of rows, with or without the end mark after them; what
    // is left over is a row begun.
    return past / recordSize + (past % recordSize > 1 ? 1 : 0);
}

void DbfCutAfterRecords(int fd, uint64_t end, const std::string& path)
{
    dbfdisk::Truncate(fd, end + 1, path);
    const uint8_t mark = DbfEndOfFile;
    dbfdisk::WriteAt(fd, end, {&mark, 1}, path);
}

void DbfAppendEndMark(int dirFd, const std::string& name, int fd, uint64_t at, const std::string& path)
{
    const uint8_t mark = DbfEndOfFile;
    if (dirFd >= 0)
        dbfdisk::AppendAt(dirFd, name, fd, at, {&mark, 1}, path);
}

bool DbfCutNamedRows(int fd, const std::string& path, const TDbfNamedRows& rows, bool flush)
{
    const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(fd);
    if (!head || head->HeaderSize + uint64_t(head->Records) * head->RecordSize != rows.At)
        return false;  // counted since, or another table
    struct stat st {};
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) <= rows.At + 1)
        return false;  // nothing past the records but the end mark
    const uint64_t past = uint64_t(st.st_size) - rows.At;
    if (past > rows.Size + 1)
        return false;  // more than the rows named: someone else's after them
    std::vector<uint8_t> there(static_cast<size_t>(past), 0);
    if (!dbfbytes::ReadAll(fd, rows.At, there.data(), there.size()))
        return false;
    const size_t theirs = size_t(std::min(past, rows.Size));
    if (past == rows.Size + 1 && there.back() != DbfEndOfFile)
        return false;
    if (!rows.Bytes.empty()) {
        // A part of what this program wrote, from its first byte.
        if (rows.Bytes.size() < theirs || !std::equal(there.begin(), there.begin() + long(theirs), rows.Bytes.begin()))
            return false;
    } else if (rows.NamedBeforeWritten && theirs < rows.Size) {
        // Begun and stopped: nothing else was past the count when the
        // record named them, and no other program of ours writes there
        // while it names them.
    } else {
        const std::span<const uint8_t> whole(there.data(), theirs);
        if (theirs != rows.Size || (rows.OlderCheck ? DbfAppendedCheck(whole) : DbfBytesCheck(whole)) != rows.Check)
            return false;
    }
    DbfCutAfterRecords(fd, rows.At, path);
    if (flush)
        dbfdisk::Flush(fd, path);
    return true;
}

namespace {

// The block of a file a writer that splits its writes splits them at: a
// sector, which the 4 KB blocks of a file system and of GDAL's writes are
// made of.
constexpr uint64_t kWriteBlock = 512;

// The row at file offset `at` (there: as the file holds it, ours: as this
// program wrote it) holds this program's row up to a block boundary that
// lies past its name (its first field, nameWidth bytes after the flag) and
// another's after it: written over in part by a program that wrote its own
// row there in two writes, split at that boundary.
bool WrittenOverInPart(uint64_t at, std::span<const uint8_t> there, std::span<const uint8_t> ours,
                       size_t nameWidth)
{
    if (nameWidth == 0 || std::equal(there.begin(), there.end(), ours.begin()))
        return false;
    const size_t size = there.size();
    size_t same = 0;  // how far, from the flag on, the row is ours
    while (same < size && there[same] == ours[same])
        ++same;
    // The last boundary within what is ours, past the name.
    const uint64_t boundary = (at + same) / kWriteBlock * kWriteBlock;
    return boundary > at + nameWidth && boundary < at + size;
}

} // namespace

bool DbfTakeBackOwnRows(int fd, const std::string& path, const TDbfNamedRows& rows, bool flush,
                        TDbfTakenBack* outcome)
{
    TDbfTakenBack done;
    try {
        if (DbfCutNamedRows(fd, path, rows, flush)) {
            if (outcome)
                outcome->Cut = true;
            return true;
        }
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError& e) {
        // Not cut (the disk refused): hidden row by row all the same, and
        // the failure told.
        if (!outcome)
            throw;
        done.CutFailed = e.what();
    }
    uint8_t start[2 * DbfHeaderStartBytes];
    const ssize_t got = dbfbytes::ReadUpTo(fd, 0, start, sizeof start);
    const std::optional<TDbfHeaderStart> head =
        got >= ssize_t(DbfHeaderStartBytes)
            ? std::optional<TDbfHeaderStart>(DecodeDbfHeaderStart({start, DbfHeaderStartBytes}))
            : std::nullopt;
    if (!head || head->RecordSize == 0 || rows.At < head->HeaderSize ||
        (rows.At - head->HeaderSize) % head->RecordSize != 0 || rows.Size % head->RecordSize != 0 ||
        rows.Bytes.size() < rows.Size) {
        if (outcome)
            *outcome = done;
        return false;
    }
    // The width of the first field, the row's name (0: none known).
    const size_t width = DbfFirstFieldWidth({start, size_t(got)});
    const size_t nameWidth = 1 + width <= head->RecordSize ? width : 0;
    // Row by row: a row another program wrote over ours is its own, and a
    // row it has not reached yet is still ours to hide; a row it wrote over
    // in part is neither's. One byte each, the flag alone, so that nothing
    // of what another program wrote since the read is written over.
    const size_t size = head->RecordSize;
    std::vector<uint8_t> there(size);
    bool flagged = false;
    for (uint64_t at = 0; at < rows.Size; at += size) {
        if (!dbfbytes::ReadAll(fd, rows.At + at, there.data(), size) || there[0] != ' ')
            continue;
        const std::span<const uint8_t> ours = rows.Bytes.subspan(size_t(at), size);
        const bool mine = std::equal(there.begin(), there.end(), ours.begin());
        const bool mixed = !mine && WrittenOverInPart(rows.At + at, there, ours, nameWidth);
        if (!mine && !mixed)
            continue;
        const uint8_t deleted = '*';
        dbfdisk::WriteAt(fd, rows.At + at, {&deleted, 1}, path);
        flagged = true;
        if (mixed)
            done.Mixed.push_back((rows.At + at - head->HeaderSize) / size);
    }
    if (flagged && flush)
        dbfdisk::Flush(fd, path);
    if (outcome)
        *outcome = done;
    return flagged;
}

} // namespace kelro
