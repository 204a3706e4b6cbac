#include "platform/dbf/dbf_journal.h"

#include <algorithm>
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

// The record: "RED2", the number of tables and of patches, a zero, the
// payload's length and its FNV-1a check (over the header's first 24 bytes,
// then the payload); the payload: the change's stamp, each table (record
// count, first record rewritten, stamp before, name length, name), each
// patch (table, length, offset, the bytes before, the bytes after). Four
// zero bytes: no record.
constexpr uint32_t kRedoMark = 0x32444552;  // "RED2"
constexpr size_t kHeader = 32;
constexpr uint64_t kMostTables = 64;
constexpr size_t kTableFixed = 4 + 4 + 8 + 2;
constexpr size_t kMostName = 255;
constexpr size_t kPatchFixed = 16;

std::vector<uint8_t> Encode(const TDbfRedo& redo)
{
    std::vector<uint8_t> payload;
    PutLE(payload, redo.Stamp, 8);
    for (const TDbfRedoTable& t : redo.Tables) {
        PutLE(payload, t.Records, 4);
        PutLE(payload, t.First, 4);
        PutLE(payload, t.StampBefore, 8);
        PutLE(payload, t.Name.size(), 2);
        payload.insert(payload.end(), t.Name.begin(), t.Name.end());
    }
    for (const TDbfRedoPatch& p : redo.Patches) {
        PutLE(payload, p.Table, 4);
        PutLE(payload, p.After.size(), 4);
        PutLE(payload, p.Offset, 8);
        payload.insert(payload.end(), p.Before.begin(), p.Before.end());
        payload.insert(payload.end(), p.After.begin(), p.After.end());
    }
    std::vector<uint8_t> record;
    PutLE(record, kRedoMark, 4);
    PutLE(record, redo.Tables.size(), 4);
    PutLE(record, redo.Patches.size(), 4);
    PutLE(record, 0, 4);
    PutLE(record, payload.size(), 8);
    PutLE(record, Fnv(payload, Fnv(record)), 8);
    record.insert(record.end(), payload.begin(), payload.end());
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
    std::string Blocked;  // why it may not be written: the file is reached through a link
    Target() = default;
    Target(Target&& o) noexcept
        : Fd(o.Fd), Writable(o.Writable), Error(o.Error), Head(o.Head), Blocked(std::move(o.Blocked))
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

std::optional<TDbfHeaderStart> HeadOf(int fd)
{
    uint8_t head[DbfHeaderStartBytes];
    if (!ReadAll(fd, 0, head, sizeof head))
        return std::nullopt;
    return DecodeDbfHeaderStart(head);
}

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

private:
    bool ReadTables(uint64_t& tableBytes);
    Fit OpenTargets();
    Fit WeighPatches();

    int fd_, dir_;
    const std::set<std::string>& own_;
    bool wantWrite_;
    uint8_t header_[kHeader] = {};
    uint64_t size_ = 0;
    std::vector<uint8_t> payload_;
};

bool Reading::ReadTables(uint64_t& tableBytes)
{
    const uint64_t tables = GetLE(header_ + 4, 4);
    const uint64_t most = 8 + tables * (kTableFixed + kMostName);
    payload_.resize(size_t(std::min(size_, most)));
    if (!ReadAll(fd_, kHeader, payload_.data(), payload_.size()))
        return false;
    size_t at = 0;
    auto has = [&](size_t n) { return n <= payload_.size() - at; };
    if (!has(8))
        return false;
    Redo.Stamp = GetLE(&payload_[0], 8);
    at = 8;
    for (uint64_t i = 0; i < tables; ++i) {
        if (!has(kTableFixed))
            return false;
        TDbfRedoTable t;
        t.Records = uint32_t(GetLE(&payload_[at], 4));
        t.First = uint32_t(GetLE(&payload_[at + 4], 4));
        t.StampBefore = GetLE(&payload_[at + 8], 8);
        const size_t len = size_t(GetLE(&payload_[at + 16], 2));
        at += kTableFixed;
        if (!has(len))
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
            target.Blocked = link ? "is a link to a file outside the folder"
                                  : "has a second name outside the folder (a hard link)";
            blocked = true;
            Targets.push_back(std::move(target));
            continue;
        }
        // Gone, or no file to be had: past the change.
        if (target.Fd < 0)
            return Fit::Past;
        const std::optional<TDbfHeaderStart> head = HeadOf(target.Fd);
        if (!head)
            return Fit::Past;
        target.Head = *head;
        // Stamped by a later change, written anew (a pack, another
        // program), or appended to (or cut) since. Stamp 0 is borne by
        // every table another program made or rewrote, so the stamp
        // before the change binds the record only when it is one of ours.
        const bool stamped =
            head->ChangeStamp == Redo.Stamp || (t.StampBefore != 0 && head->ChangeStamp == t.StampBefore);
        if (!stamped || head->Records != t.Records)
            return Fit::Past;
        Targets.push_back(std::move(target));
    }
    return blocked ? Fit::Blocked : Fit::After;
}

Fit Reading::WeighPatches()
{
    size_t after = 0, before = 0;
    std::vector<uint8_t> now;
    for (const TDbfRedoPatch& p : Redo.Patches) {
        const Target& t = Targets[p.Table];
        if (!t.Blocked.empty())
            continue;  // not read through a link either
        const uint64_t headerSize = t.Head.HeaderSize, recordSize = t.Head.RecordSize, records = t.Head.Records;
        // Inside one record of the table, and its deletion mark left one.
        if (recordSize == 0 || p.Offset < headerSize)
            return Fit::Foreign;
        const uint64_t record = (p.Offset - headerSize) / recordSize;
        const uint64_t within = (p.Offset - headerSize) % recordSize;
        if (record >= records || within + p.After.size() > recordSize)
            return Fit::Foreign;
        if (within == 0 && p.After[0] != ' ' && p.After[0] != '*')
            return Fit::Foreign;
        now.resize(p.After.size());
        if (!ReadAll(t.Fd, p.Offset, now.data(), now.size()))
            return Fit::Past;
        if (now == p.After)
            ++after;
        else if (now == p.Before)
            ++before;
        else
            return Fit::Past;  // rewritten by a later change
    }
    return before == 0 ? Fit::After : after == 0 ? Fit::Before : Fit::Half;
}

Fit Reading::Weigh()
{
    // Cut short while it was written (its change had not begun), or not of
    // a form ours take: nothing to finish.
    struct stat st {};
    if (!ReadAll(fd_, 0, header_, kHeader) || GetLE(header_, 4) != kRedoMark || ::fstat(fd_, &st) != 0)
        return Fit::Foreign;
    size_ = GetLE(header_ + 16, 8);
    const uint64_t tables = GetLE(header_ + 4, 4), patches = GetLE(header_ + 8, 4);
    if (tables == 0 || tables > kMostTables || (!own_.empty() && tables > own_.size()) || patches == 0 ||
        uint64_t(st.st_size) < kHeader || size_ > uint64_t(st.st_size) - kHeader)
        return Fit::Foreign;
    uint64_t tableBytes = 0;
    if (!ReadTables(tableBytes))
        return Fit::Foreign;
    const Fit tablesFit = OpenTargets();
    if (tablesFit != Fit::After && tablesFit != Fit::Blocked)
        return tablesFit;
    // No more patches, and no more bytes, than a change of ours to these
    // tables writes: one patch a record, none longer than its record.
    uint64_t mostPatches = 0, mostBytes = tableBytes;
    for (const Target& t : Targets) {
        mostPatches += t.Head.Records;
        mostBytes += uint64_t(t.Head.Records) * (kPatchFixed + 2 * uint64_t(t.Head.RecordSize));
    }
    if (patches > mostPatches || size_ > mostBytes)
        return Fit::Foreign;
    // The rest, and the check of the whole: a record cut short while it was
    // written is no record.
    payload_.resize(size_t(size_));
    if (!ReadAll(fd_, kHeader + tableBytes, payload_.data() + tableBytes, size_t(size_ - tableBytes)) ||
        Fnv(payload_, Fnv({header_, 24})) != GetLE(header_ + 24, 8))
        return Fit::Foreign;
    size_t at = size_t(tableBytes);
    auto has = [&](size_t n) { return n <= payload_.size() - at; };
    for (uint64_t i = 0; i < patches; ++i) {
        if (!has(kPatchFixed))
            return Fit::Foreign;
        TDbfRedoPatch p;
        p.Table = size_t(GetLE(&payload_[at], 4));
        const size_t len = size_t(GetLE(&payload_[at + 4], 4));
        p.Offset = GetLE(&payload_[at + 8], 8);
        at += kPatchFixed;
        if (p.Table >= Redo.Tables.size() || len == 0 || len > 0xFFFF || !has(2 * len))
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

void TDbfJournal::Recover(const std::function<void(const std::string&)>& count, uint64_t serial)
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
    // whether the record applies (the tables' stamps, record counts, the
    // bytes before and after) is changed before the change is whole: a
    // program stopped while it finishes it leaves it to the next one.
    for (const TDbfRedoTable& t : r.Redo.Tables)
        count(t.Name);
    std::vector<TDbfChangeBytes> writes;
    std::vector<uint8_t> now;
    for (const TDbfRedoPatch& p : r.Redo.Patches) {
        now.resize(p.After.size());
        if (!(ReadAll(r.Targets[p.Table].Fd, p.Offset, now.data(), now.size()) && now == p.After))
            writes.push_back({p.Table, p.Offset, p.After});
    }
    TDbfChangeWrite(r.Redo, std::move(tables), std::move(writes)).Finish({{}, [this] { return Clear(); }});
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
