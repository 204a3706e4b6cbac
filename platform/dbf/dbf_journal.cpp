#include "platform/dbf/dbf_journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_change_write.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

using namespace dbfbytes;

namespace {

// The record: "RED3", the number of tables and of patches, a zero, the
// payload's length and its FNV-1a check (over the header's first 24 bytes,
// then the payload); the payload: the change's stamp, each table (record
// count, first record rewritten, stamp before, records appended, their
// check, name length, name), each patch (table, length, offset, the number
// of records it repeats in, the bytes before, the bytes after). Four zero
// bytes: no record. A record of the form before ("RED2": no records
// appended, each patch in one record) is read as well: a copy stopped
// before this one was put in its place leaves one.
constexpr uint32_t kRedoMark = 0x33444552;  // "RED3"
constexpr uint32_t kRedoMark2 = 0x32444552; // "RED2"
constexpr size_t kHeader = 32;
constexpr uint64_t kMostTables = 64;
constexpr size_t kTableFixed2 = 4 + 4 + 8 + 2;
constexpr size_t kTableFixed = kTableFixed2 + 4 + 8;
constexpr size_t kMostName = 255;
constexpr size_t kPatchFixed2 = 16;
constexpr size_t kPatchFixed = kPatchFixed2 + 4;
// What a look at a record reads first: the whole of most records.
constexpr size_t kFirstRead = 16 * 1024;

std::vector<uint8_t> Encode(const TDbfRedo& redo)
{
    size_t size = 8;
    for (const TDbfRedoTable& t : redo.Tables)
        size += kTableFixed + t.Name.size();
    for (const TDbfRedoPatch& p : redo.Patches)
        size += kPatchFixed + 2 * p.After.size();
    std::vector<uint8_t> record;
    record.reserve(kHeader + size);
    PutLE(record, kRedoMark, 4);
    PutLE(record, redo.Tables.size(), 4);
    PutLE(record, redo.Patches.size(), 4);
    PutLE(record, 0, 4);
    PutLE(record, size, 8);
    PutLE(record, 0, 8);  // the check, below
    PutLE(record, redo.Stamp, 8);
    for (const TDbfRedoTable& t : redo.Tables) {
        PutLE(record, t.Records, 4);
        PutLE(record, t.First, 4);
        PutLE(record, t.StampBefore, 8);
        PutLE(record, t.Appended, 4);
        PutLE(record, t.AppendedCheck, 8);
        PutLE(record, t.Name.size(), 2);
        record.insert(record.end(), t.Name.begin(), t.Name.end());
    }
    for (const TDbfRedoPatch& p : redo.Patches) {
        PutLE(record, p.Table, 4);
        PutLE(record, p.After.size(), 4);
        PutLE(record, p.Offset, 8);
        PutLE(record, p.Repeat, 4);
        record.insert(record.end(), p.Before.begin(), p.Before.end());
        record.insert(record.end(), p.After.begin(), p.After.end());
    }
    SetLE(&record[24], Fnv({record.data() + kHeader, size}, Fnv({record.data(), 24})), 8);
    return record;
}

// A name the record may give a table: a file of the folder itself (no
// folder part, no way up), a table by its extension, not one of the hidden
// files of ours; one of the folder's own tables where they are known.
bool IsTableName(const std::string& name, const std::set<std::string>& own)
{
    if (name.empty() || name.size() > kMostName || name[0] == '.' || name.size() < 5)
        return false;
    for (char c : name)
        if (c == '/' || c == '\0')
            return false;
    if (!EqualsNoCase(name.substr(name.size() - 4), ".dbf"))
        return false;
    return own.empty() || own.count(AsciiUpper(name)) > 0;
}

// How the tables stand to a redo record.
enum class Fit {
    Foreign,  // it names no table of the folder's, or writes outside a table's records
    Past,     // later changes were made: it must never be applied
    After,    // the tables hold the whole change
    Before,   // none of it
    Half,     // part of it
    Blocked,  // a table it wrote is out of the folder's hands now (see Blocked)
};

// One table of a record, opened inside the folder.
struct Target {
    int Fd = -1;
    bool Writable = false;
    int Error = 0;  // why it could not be opened for writing
    TDbfHeaderStart Head;
    std::array<uint8_t, DbfHeaderStartBytes> Raw{};  // the header's first bytes as read
    // A table the change appends to: its header counts the records appended
    // (it bears the change's stamp and count), else they lie past its end.
    bool Counted = false;
    std::string Blocked;  // why it may not be written: the file is reached through a link
    Target() = default;
    Target(Target&& o) noexcept
        : Fd(o.Fd), Writable(o.Writable), Error(o.Error), Head(o.Head), Raw(o.Raw), Counted(o.Counted),
          Blocked(std::move(o.Blocked))
    {
        o.Fd = -1;
    }
    Target& operator=(Target&&) = delete;
    ~Target()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

std::optional<TDbfHeaderStart> HeadOf(int fd, uint8_t* raw = nullptr)
{
    uint8_t head[DbfHeaderStartBytes];
    if (!ReadAll(fd, 0, head, sizeof head))
        return std::nullopt;
    if (raw)
        std::copy(std::begin(head), std::end(head), raw);
    return DecodeDbfHeaderStart(head);
}

// Records of one table whose patches lie next to each other, read in one
// call (one trip to the server on a share, however many patches): the
// bytes from the first patch to the end of the last one.
struct PatchRun {
    size_t Table = 0;
    uint64_t Offset = 0;
    uint64_t LastRecord = 0;
    std::vector<size_t> Patches;  // into the record's patches, by offset
    std::vector<uint8_t> Bytes;
};

// A record read back from the journal, its tables weighed first: the
// patches are read only for a record whose tables bear it out, and only as
// many bytes as a change of ours to those tables could write.
class Reading {
public:
    Reading(int journalFd, int dirFd, const std::set<std::string>& own, bool wantWrite)
        : fd_(journalFd), dir_(dirFd), own_(own), wantWrite_(wantWrite)
    {
    }

    Fit Weigh();
    TDbfRedo Redo;
    std::vector<Target> Targets;
    std::vector<PatchRun> Runs;  // as the disk holds them (not through a link)
    uint64_t RecordSizeOf(size_t table) const { return Targets[table].Head.RecordSize; }
    // The bytes of each run the change has yet to write, as it leaves them:
    // from the first patch the disk does not bear to the last one.
    std::vector<TDbfChangeBytes> WritesLeft();

private:
    // Each place of run a patch of it writes (a patch repeats in records one
    // after another): each(patch, its file offset, its bytes in run.Bytes),
    // until each returns false; false then.
    template <class Each>
    bool ForEachPlace(PatchRun& run, Each each) const
    {
        const uint64_t size = RecordSizeOf(run.Table);
        for (size_t i : run.Patches) {
            const TDbfRedoPatch& p = Redo.Patches[i];
            for (uint64_t k = 0; k < p.Repeat; ++k) {
                const uint64_t offset = p.Offset + k * size;
                if (!each(p, offset, run.Bytes.data() + (offset - run.Offset)))
                    return false;
            }
        }
        return true;
    }
    // The payload's first upTo bytes (read, and those after what was read).
    bool ReadPayload(uint64_t upTo);
    bool ReadTables(uint64_t& tableBytes);
    Fit OpenTargets();
    Fit WeighPatches();

    int fd_, dir_;
    const std::set<std::string>& own_;
    bool wantWrite_;
    bool form2_ = false;  // a record of the form before
    uint8_t header_[kHeader] = {};
    uint64_t size_ = 0;
    std::vector<uint8_t> payload_;
};

bool Reading::ReadPayload(uint64_t upTo)
{
    const size_t had = payload_.size();
    if (upTo <= had)
        return true;
    payload_.resize(size_t(upTo));
    return ReadAll(fd_, kHeader + had, payload_.data() + had, payload_.size() - had);
}

bool Reading::ReadTables(uint64_t& tableBytes)
{
    const uint64_t tables = GetLE(header_ + 4, 4);
    const size_t fixed = form2_ ? kTableFixed2 : kTableFixed;
    const uint64_t most = 8 + tables * (fixed + kMostName);
    if (!ReadPayload(std::min(size_, most)))
        return false;
    size_t at = 0;
    auto has = [&](size_t n) { return n <= payload_.size() - at; };
    if (!has(8))
        return false;
    Redo.Stamp = GetLE(&payload_[0], 8);
    at = 8;
    for (uint64_t i = 0; i < tables; ++i) {
        if (!has(fixed))
            return false;
        TDbfRedoTable t;
        t.Records = uint32_t(GetLE(&payload_[at], 4));
        t.First = uint32_t(GetLE(&payload_[at + 4], 4));
        t.StampBefore = GetLE(&payload_[at + 8], 8);
        if (!form2_) {
            t.Appended = uint32_t(GetLE(&payload_[at + 16], 4));
            t.AppendedCheck = GetLE(&payload_[at + 20], 8);
        }
        const size_t len = size_t(GetLE(&payload_[at + fixed - 2], 2));
        at += fixed;
        if (!has(len) || t.Appended > t.Records)
            return false;
        t.Name.assign(reinterpret_cast<const char*>(&payload_[at]), len);
        at += len;
        Redo.Tables.push_back(std::move(t));
    }
    tableBytes = at;
    return true;
}

Fit Reading::OpenTargets()
{
    bool blocked = false;
    for (const TDbfRedoTable& t : Redo.Tables) {
        if (!IsTableName(t.Name, own_))
            return Fit::Foreign;
        for (const TDbfRedoTable& other : Redo.Tables)
            if (&other != &t && EqualsNoCase(other.Name, t.Name))
                return Fit::Foreign;
    }
    for (const TDbfRedoTable& t : Redo.Tables) {
        Target target;
        TOwnFileState state;
        int denied = 0;
        target.Fd = wantWrite_ ? OpenOwnFileAsAllowed(dir_, t.Name, true, target.Writable, denied, state)
                               : OpenOwnFile(dir_, t.Name, false, state);
        target.Error = target.Writable ? 0 : denied;
        if (target.Fd < 0 && state == TOwnFileState::NotRegular) {
            // A link or a second name in the table's place. When it leads to
            // the very table the change was writing (its header marked by
            // this change, unfinished), the change is never finished through
            // it, nor given up while the table is out there. Read only, and
            // never waited on (a pipe).
            const int through = OpenFolderFileThrough(dir_, t.Name);
            struct stat st {};
            const bool link = ::fstatat(dir_, t.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            std::optional<TDbfHeaderStart> head;
            if (through >= 0) {
                head = HeadOf(through);
                ::close(through);
            }
            if (!head || !head->Unfinished || head->ChangeStamp != Redo.Stamp)
                return Fit::Past;
            target.Head = *head;
            target.Counted = true;
            target.Blocked = link ? "is a link to a file outside the folder"
                                  : "has a second name outside the folder (a hard link)";
            blocked = true;
            Targets.push_back(std::move(target));
            continue;
        }
        // Gone, or no file to be had: past the change.
        if (target.Fd < 0)
            return Fit::Past;
        const std::optional<TDbfHeaderStart> head = HeadOf(target.Fd, target.Raw.data());
        if (!head)
            return Fit::Past;
        target.Head = *head;
        // Stamped by a later change, written anew (a pack, another
        // program), or appended to (or cut) since. Stamp 0 is borne by
        // every table another program made or rewrote, so the stamp
        // before the change binds the record only when it is one of ours.
        const bool ours = head->ChangeStamp == Redo.Stamp;
        const bool before = t.StampBefore != 0 && head->ChangeStamp == t.StampBefore;
        if (t.Appended == 0) {
            if (!(ours || before) || head->Records != t.Records)
                return Fit::Past;
        } else if (ours && head->Records == t.Records) {
            // The header counts the records appended: only the change's
            // own write gives it its stamp and that count.
            target.Counted = true;
        } else {
            // Not counted yet: bound while the header is as before the
            // change and the records lie past its end as the change wrote
            // them, flushed before its record.
            const uint32_t from = t.Records - t.Appended;
            const uint64_t size = head->RecordSize, at = head->HeaderSize + uint64_t(from) * size;
            struct stat file {};
            if (!before || head->Records != from || size == 0 || ::fstat(target.Fd, &file) != 0 ||
                uint64_t(file.st_size) < at + uint64_t(t.Appended) * size)
                return Fit::Past;
            std::vector<uint8_t> rows(size_t(uint64_t(t.Appended) * size));
            if (!ReadAll(target.Fd, at, rows.data(), rows.size()) ||
                DbfAppendedCheck(rows) != t.AppendedCheck)
                return Fit::Past;
        }
        Targets.push_back(std::move(target));
    }
    return blocked ? Fit::Blocked : Fit::After;
}

Fit Reading::WeighPatches()
{
    // The patches by table and place, next ones read together.
    std::vector<size_t> order(Redo.Patches.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const TDbfRedoPatch &p = Redo.Patches[a], &q = Redo.Patches[b];
        return p.Table != q.Table ? p.Table < q.Table : p.Offset < q.Offset;
    });
    uint64_t reach = 0;  // where the patch before ends (its last record's bytes)
    for (size_t i : order) {
        const TDbfRedoPatch& p = Redo.Patches[i];
        const Target& t = Targets[p.Table];
        if (!t.Blocked.empty())
            continue;  // not read through a link either
        const uint64_t headerSize = t.Head.HeaderSize, recordSize = t.Head.RecordSize;
        const uint64_t records = uint64_t(Redo.Tables[p.Table].Records) - Redo.Tables[p.Table].Appended;
        // Inside records of the table it held before the change, its
        // deletion mark left one, never over another patch.
        if (recordSize == 0 || p.Offset < headerSize || p.Repeat == 0)
            return Fit::Foreign;
        const uint64_t record = (p.Offset - headerSize) / recordSize;
        const uint64_t within = (p.Offset - headerSize) % recordSize;
        const uint64_t last = record + p.Repeat - 1;
        if (last >= records || within + p.After.size() > recordSize)
            return Fit::Foreign;
        if (within == 0 && p.After[0] != ' ' && p.After[0] != '*')
            return Fit::Foreign;
        const bool joins = !Runs.empty() && Runs.back().Table == p.Table;
        if (joins && p.Offset < reach)
            return Fit::Foreign;
        reach = p.Offset + (p.Repeat - 1) * recordSize + p.After.size();
        if (joins && record <= Runs.back().LastRecord + 1) {
            Runs.back().LastRecord = last;
        } else {
            Runs.push_back({p.Table, p.Offset, last, {}, {}});
        }
        Runs.back().Patches.push_back(i);
        Runs.back().Bytes.resize(size_t(reach - Runs.back().Offset));
    }
    size_t after = 0, before = 0;
    for (PatchRun& run : Runs) {
        if (!ReadAll(Targets[run.Table].Fd, run.Offset, run.Bytes.data(), run.Bytes.size()))
            return Fit::Past;
        const bool known = ForEachPlace(run, [&](const TDbfRedoPatch& p, uint64_t, const uint8_t* now) {
            if (std::equal(p.After.begin(), p.After.end(), now))
                ++after;
            else if (std::equal(p.Before.begin(), p.Before.end(), now))
                ++before;
            else
                return false;  // rewritten by a later change
            return true;
        });
        if (!known)
            return Fit::Past;
    }
    // Records appended count once their header counts them.
    for (size_t i = 0; i < Targets.size(); ++i)
        if (Redo.Tables[i].Appended > 0 && Targets[i].Blocked.empty())
            ++(Targets[i].Counted ? after : before);
    return before == 0 ? Fit::After : after == 0 ? Fit::Before : Fit::Half;
}

std::vector<TDbfChangeBytes> Reading::WritesLeft()
{
    std::vector<TDbfChangeBytes> writes;
    for (PatchRun& run : Runs) {
        uint64_t from = ~0ull, to = 0;
        ForEachPlace(run, [&](const TDbfRedoPatch& p, uint64_t offset, uint8_t* now) {
            if (!std::equal(p.After.begin(), p.After.end(), now)) {
                std::copy(p.After.begin(), p.After.end(), now);
                from = std::min(from, offset);
                to = offset + p.After.size();
            }
            return true;
        });
        if (from < to)
            writes.push_back({run.Table, from, {run.Bytes.data() + (from - run.Offset), size_t(to - from)}});
    }
    return writes;
}

Fit Reading::Weigh()
{
    // Cut short while it was written (its change had not begun), or not of
    // a form ours take: nothing to finish. Its first bytes in one read,
    // which mostly holds the whole of it.
    std::vector<uint8_t> start(kFirstRead);
    ssize_t got = ReadOnce(fd_, 0, start.data(), start.size());
    if (got < ssize_t(kHeader)) {
        // A short read: the header through every read it takes.
        if (!ReadAll(fd_, 0, start.data(), kHeader))
            return Fit::Foreign;
        got = ssize_t(kHeader);
    }
    std::copy(start.begin(), start.begin() + long(kHeader), header_);
    form2_ = GetLE(header_, 4) == kRedoMark2;
    if (GetLE(header_, 4) != kRedoMark && !form2_)
        return Fit::Foreign;
    size_ = GetLE(header_ + 16, 8);
    const uint64_t tables = GetLE(header_ + 4, 4), patches = GetLE(header_ + 8, 4);
    if (tables == 0 || tables > kMostTables || (!own_.empty() && tables > own_.size()))
        return Fit::Foreign;
    // Never more than the file holds.
    struct stat st {};
    if (size_ > uint64_t(got) - kHeader && (::fstat(fd_, &st) != 0 || uint64_t(st.st_size) < kHeader ||
                                            size_ > uint64_t(st.st_size) - kHeader))
        return Fit::Foreign;
    payload_.assign(start.begin() + long(kHeader),
                    start.begin() + long(kHeader + std::min<uint64_t>(size_, uint64_t(got) - kHeader)));
    uint64_t tableBytes = 0;
    if (!ReadTables(tableBytes))
        return Fit::Foreign;
    // A change writes records in place, or appends to some table, or both.
    bool appends = false;
    for (const TDbfRedoTable& t : Redo.Tables)
        appends = appends || t.Appended > 0;
    if (patches == 0 && !appends)
        return Fit::Foreign;
    const Fit tablesFit = OpenTargets();
    if (tablesFit != Fit::After && tablesFit != Fit::Blocked)
        return tablesFit;
    // No more patches, and no more bytes, than a change of ours to these
    // tables writes: one patch a record, none longer than its record.
    const size_t patchFixed = form2_ ? kPatchFixed2 : kPatchFixed;
    uint64_t mostPatches = 0, mostBytes = tableBytes;
    for (const Target& t : Targets) {
        mostPatches += t.Head.Records;
        mostBytes += uint64_t(t.Head.Records) * (patchFixed + 2 * uint64_t(t.Head.RecordSize));
    }
    if (patches > mostPatches || size_ > mostBytes)
        return Fit::Foreign;
    // The rest, and the check of the whole: a record cut short while it was
    // written is no record.
    if (!ReadPayload(size_) || Fnv(payload_, Fnv({header_, 24})) != GetLE(header_ + 24, 8))
        return Fit::Foreign;
    size_t at = size_t(tableBytes);
    auto has = [&](size_t n) { return n <= payload_.size() - at; };
    uint64_t repeats = 0;
    for (uint64_t i = 0; i < patches; ++i) {
        if (!has(patchFixed))
            return Fit::Foreign;
        TDbfRedoPatch p;
        p.Table = size_t(GetLE(&payload_[at], 4));
        const size_t len = size_t(GetLE(&payload_[at + 4], 4));
        p.Offset = GetLE(&payload_[at + 8], 8);
        if (!form2_)
            p.Repeat = uint32_t(GetLE(&payload_[at + 16], 4));
        at += patchFixed;
        if (p.Table >= Redo.Tables.size() || len == 0 || len > 0xFFFF || !has(2 * len))
            return Fit::Foreign;
        repeats += p.Repeat;
        if (repeats > mostPatches)
            return Fit::Foreign;
        p.Before.assign(payload_.begin() + long(at), payload_.begin() + long(at + len));
        p.After.assign(payload_.begin() + long(at + len), payload_.begin() + long(at + 2 * len));
        at += 2 * len;
        Redo.Patches.push_back(std::move(p));
    }
    if (at != payload_.size())
        return Fit::Foreign;
    const Fit patchesFit = WeighPatches();
    return tablesFit == Fit::Blocked && patchesFit != Fit::Foreign && patchesFit != Fit::Past ? Fit::Blocked
                                                                                              : patchesFit;
}

// Why a change cut short cannot be finished now, because a table it wrote
// is reached through a link; and what to do.
std::string BlockedWhy(const std::string& folder, const Reading& r)
{
    for (size_t i = 0; i < r.Targets.size(); ++i)
        if (!r.Targets[i].Blocked.empty())
            return "another copy of the program stopped in the middle of a change to them, and it cannot be "
                   "finished, because " +
                   JoinPath(folder, r.Redo.Tables[i].Name) + " " + r.Targets[i].Blocked +
                   ", which is not written through. Put the table itself back into the folder in the link's "
                   "place; the change is finished the next time the loan database is opened";
    return {};
}

} // namespace

TDbfJournal::TDbfJournal(std::string folder)
    : folder_(std::move(folder)), path_(JoinPath(folder_, DbfJournalFileName))
{
}

TDbfJournal::~TDbfJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TDbfJournal::OpenFile(bool make, uint64_t serial, bool folderHeld)
{
    if (fd_ >= 0) {
        // Looked at once a change: no other program replaces it under our
        // exclusive lock, save a tool that knows no lock.
        if (serial != 0 && checkedUnder_ == serial && (writable_ || !make))
            return true;
        // Still the file the name shows: another tool may have removed or
        // replaced it (a record put in its place is read from the new one).
        struct stat named {};
        if (::fstatat(dirFd_, DbfJournalFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
            uint64_t(named.st_dev) == device_ && uint64_t(named.st_ino) == inode_ && (writable_ || !make) &&
            (named.st_nlink == 1 || IsOwnFileIn(dirFd_, fd_))) {
            checkedUnder_ = serial;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
    notWritable_.clear();
    if (dirFd_ < 0)
        return false;
    // A link or another user's file in its place holds no record of ours,
    // and is never read or written through.
    bool writable = false;
    const int fd = OpenOrMakeOwnFile(dirFd_, folder_, DbfJournalFileName, make, folderHeld, true, writable);
    const int err = errno;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        if (make) {
            struct stat there {};
            const std::string folderWhy = DbfFolderRefusesWrites(dirFd_);
            notWritable_ = !folderWhy.empty() ? folderWhy
                           : ::fstatat(dirFd_, DbfJournalFileName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   S_ISDIR(there.st_mode)
                               ? DbfFolderInPlaceOf(DbfJournalFileName,
                                                    "the record that keeps a change until it is whole")
                           : err == ENOSPC || err == EDQUOT ? DbfNoRoomFor("the journal " + path_)
                                           : "the file " + path_ +
                                                 ", which keeps a change until it is whole, cannot be made: " +
                                                 std::strerror(err) + ". Nothing was saved or changed";
        }
        return false;
    }
    fd_ = fd;
    writable_ = writable;
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    checkedUnder_ = serial;
    if (!writable_) {
        const std::string folderWhy = DbfFolderRefusesWrites(dirFd_);
        notWritable_ = !folderWhy.empty() ? folderWhy
                                          : DbfOwnFileNotWritable("the journal", path_, fd_);
    }
    return true;
}

bool TDbfJournal::Pending(uint64_t serial)
{
    uint8_t mark[4] = {};
    return OpenFile(false, serial, false) && ReadAll(fd_, 0, mark, 4) && GetLE(mark, 4) != 0;
}

void TDbfJournal::Write(const TDbfRedo& redo, uint64_t serial, bool folderHeld)
{
    if (!OpenFile(true, serial, folderHeld) || !writable_)
        throw EDbfError("The tables in " + folder_ + " were not changed: " +
                        (notWritable_.empty() ? "the journal " + path_ + " cannot be had: " + std::strerror(errno)
                                              : notWritable_) +
                        ".");
    const std::vector<uint8_t> record = Encode(redo);
    try {
        dbfdisk::WriteAt(fd_, 0, record, path_);
        dbfdisk::Flush(fd_, path_);
    } catch (const EDbfDiskError& e) {
        // Nothing of the change is written yet: a record cut short by a
        // full disk is no record.
        if (e.Error() == ENOSPC || e.Error() == EDQUOT)
            throw EDbfError("The tables in " + folder_ + " were not changed: " +
                            DbfNoRoomFor("the journal " + path_) + ".");
        throw;
    }
    pendingStamp_ = redo.Stamp;
}

bool TDbfJournal::Clear()
{
    pendingStamp_ = 0;
    if (fd_ < 0 || !writable_)
        return false;
    const uint8_t none[4] = {0, 0, 0, 0};
    try {
        dbfdisk::WriteAt(fd_, 0, none, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        return false;
    }
    return true;
}

void TDbfJournal::Recover(const std::function<void(const std::vector<std::string>&)>& count, uint64_t serial)
{
    if (!Pending(serial))
        return;
    Reading r(fd_, dirFd_, own_, true);
    const Fit fit = r.Weigh();
    if (fit == Fit::Blocked) {
        pendingStamp_ = r.Redo.Stamp;
        throw EDbfError("The tables in " + folder_ + " cannot be changed or read: " + BlockedWhy(folder_, r) + ".");
    }
    // Cut short while it was written (its change had not begun), of a form
    // not ours, or past: nothing to finish. Its tables' marks, where they
    // show its change, show a change cut short that nothing finishes.
    if (fit == Fit::Foreign || fit == Fit::Past) {
        Clear();
        return;
    }
    pendingStamp_ = r.Redo.Stamp;
    // The tables as the steps of a change take them (dbf_change_write.h),
    // each header as it was read. A header still stamped as before the
    // change and marked shows a change cut short before it, whose mark
    // the change was carrying.
    std::vector<TDbfChangeTable> tables;
    for (size_t i = 0; i < r.Targets.size(); ++i) {
        const TDbfHeaderStart& h = r.Targets[i].Head;
        const TDbfRedoTable& t = r.Redo.Tables[i];
        TDbfChangeTable table;
        table.Path = JoinPath(folder_, t.Name);
        table.Fd = r.Targets[i].Fd;
        table.Byte15 = h.Byte15;
        table.Mark = {h.Unfinished, h.ChangeStamp, h.ChangeFirst, h.Carried};
        table.Carries = h.Carried || (h.Unfinished && h.ChangeStamp != r.Redo.Stamp);
        table.Head = r.Targets[i].Raw;
        table.Counted = r.Targets[i].Counted;
        tables.push_back(std::move(table));
    }
    if (fit == Fit::After) {
        // Only its marks are left, let go where this program may write
        // them; one it may not keeps the record, so no mark left unfinished
        // is taken for a change whose record is gone.
        TDbfChangeWrite(r.Redo, std::move(tables), {}).Release({{}, [this] { return Clear(); }});
        return;
    }
    for (size_t i = 0; i < r.Targets.size(); ++i)
        if (!r.Targets[i].Writable)
            throw EDbfError("The tables in " + folder_ + " cannot be changed: another copy of the program stopped in "
                            "the middle of a change to them, and it cannot be finished, because " +
                            r.Redo.Tables[i].Name + " cannot be written (" + std::strerror(r.Targets[i].Error) +
                            "). The change is finished as soon as a user who may write every table of the folder "
                            "opens the loan database.");
    // Every program reads the finished tables again. Nothing that decides
    // whether the record applies is changed but to a state it binds as
    // well (a table's count moves with the change's stamp, a record's bytes
    // go from before to after): a program stopped while it finishes the
    // change leaves it to the next one.
    std::vector<std::string> names;
    for (const TDbfRedoTable& t : r.Redo.Tables)
        names.push_back(t.Name);
    count(names);
    TDbfChangeWrite(r.Redo, std::move(tables), r.WritesLeft()).Finish({{}, [this] { return Clear(); }});
}

std::string TDbfJournal::LeavesTablesWhole(const std::string& notWritable)
{
    if (!Pending())
        return {};
    Reading r(fd_, dirFd_, own_, false);
    const Fit fit = r.Weigh();
    pendingStamp_ = fit == Fit::Foreign || fit == Fit::Past ? 0 : r.Redo.Stamp;
    switch (fit) {
    case Fit::Half: break;
    case Fit::Blocked: return BlockedWhy(folder_, r);
    default: return {};
    }
    return "another copy of the program stopped in the middle of a change to them, and only a copy that can write "
           "the folder can finish it (" +
           notWritable +
           "). The change is finished, and the tables can be read again, as soon as a user who may write the folder "
           "opens the loan database";
}

} // namespace kelro
