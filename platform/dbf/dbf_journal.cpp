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

// The record: "RED4", the number of tables, of patches and of finished
// marks, the payload's length and its FNV-1a check (over the header's
// first 24 bytes, then the payload); the payload: the change's stamp, each
// table (record count, first record rewritten, stamp before, records
// appended, their check, whether it carries an earlier change's mark, name
// length, name), each patch (table, length,
// offset, the number of records it repeats in, the bytes before, the bytes
// after, the check of each of those records as it was before), each
// finished mark (stamp, name length, name). Records of the forms before
// are read as well ("RED3": no finished marks, no checks of the records
// patched; "RED2": besides, no records appended and each patch in one
// record): a copy stopped before this one was put in its place leaves one.
//
// Right after the record, once it is done or dropped, the note of finished
// marks: "FIN4", their number, a zero, the payload's length and its check,
// then each (stamp, name length, name); written (and flushed) before the
// record's first four bytes are zeroed, which is what every form before
// reads as no record. A record followed by a note that names its own stamp
// was done: it is never applied again.
constexpr uint32_t kRedoMark = 0x34444552;   // "RED4"
constexpr uint32_t kRedoMark3 = 0x33444552;  // "RED3"
constexpr uint32_t kRedoMark2 = 0x32444552;  // "RED2"
constexpr uint32_t kNoteMark = 0x344E4946;   // "FIN4"
constexpr size_t kHeader = 32;
constexpr uint64_t kMostTables = 64;
constexpr size_t kTableFixed2 = 4 + 4 + 8 + 2;
constexpr size_t kTableFixed3 = kTableFixed2 + 4 + 8;
constexpr size_t kTableFixed = kTableFixed3 + 1;
constexpr size_t kMostName = 255;
constexpr size_t kPatchFixed2 = 16;
constexpr size_t kPatchFixed = kPatchFixed2 + 4;
constexpr size_t kFinishedFixed = 8 + 2;
// What a look at a record reads first: the whole of most records.
constexpr size_t kFirstRead = 16 * 1024;
// What a look for a record reads: with no record, mostly the note after
// the one cleared besides.
constexpr size_t kNoteRead = 4096;

void PutFinished(std::vector<uint8_t>& out, const std::vector<TDbfFinishedMark>& finished)
{
    for (const TDbfFinishedMark& f : finished) {
        PutLE(out, f.Stamp, 8);
        PutLE(out, f.Table.size(), 2);
        out.insert(out.end(), f.Table.begin(), f.Table.end());
    }
}

// The header (its first word mark at `at`: 0 or 4) and the payload, the
// check over both.
std::vector<uint8_t> Framed(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                            const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    out.reserve(kHeader + payload.size());
    PutLE(out, first, 4);
    PutLE(out, second, 4);
    PutLE(out, third, 4);
    PutLE(out, fourth, 4);
    PutLE(out, payload.size(), 8);
    PutLE(out, Fnv(payload, Fnv({out.data(), 24})), 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> Encode(const TDbfRedo& redo)
{
    std::vector<uint8_t> payload;
    PutLE(payload, redo.Stamp, 8);
    for (const TDbfRedoTable& t : redo.Tables) {
        PutLE(payload, t.Records, 4);
        PutLE(payload, t.First, 4);
        PutLE(payload, t.StampBefore, 8);
        PutLE(payload, t.Appended, 4);
        PutLE(payload, t.AppendedCheck, 8);
        PutLE(payload, t.Carries ? 1 : 0, 1);
        PutLE(payload, t.Name.size(), 2);
        payload.insert(payload.end(), t.Name.begin(), t.Name.end());
    }
    for (const TDbfRedoPatch& p : redo.Patches) {
        PutLE(payload, p.Table, 4);
        PutLE(payload, p.After.size(), 4);
        PutLE(payload, p.Offset, 8);
        PutLE(payload, p.Repeat, 4);
        payload.insert(payload.end(), p.Before.begin(), p.Before.end());
        payload.insert(payload.end(), p.After.begin(), p.After.end());
        for (uint32_t k = 0; k < p.Repeat; ++k)
            PutLE(payload, k < p.Checks.size() ? p.Checks[k] : 0, 8);
    }
    PutFinished(payload, redo.Finished);
    return Framed(kRedoMark, uint32_t(redo.Tables.size()), uint32_t(redo.Patches.size()),
                  uint32_t(redo.Finished.size()), payload);
}

std::vector<uint8_t> EncodeNote(const std::vector<TDbfFinishedMark>& finished)
{
    std::vector<uint8_t> payload;
    PutFinished(payload, finished);
    return Framed(kNoteMark, uint32_t(finished.size()), 0, 0, payload);
}

bool ValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMostName)
        return false;
    for (char c : name)
        if (c == '/' || c == '\0')
            return false;
    return true;
}

// count finished marks from at in bytes; false where they are not whole.
bool ReadFinished(std::span<const uint8_t> bytes, size_t& at, uint64_t count, std::vector<TDbfFinishedMark>& out)
{
    if (count > kMostTables)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        if (bytes.size() - at < kFinishedFixed)
            return false;
        TDbfFinishedMark f;
        f.Stamp = GetLE(&bytes[at], 8);
        const size_t len = size_t(GetLE(&bytes[at + 8], 2));
        at += kFinishedFixed;
        if (bytes.size() - at < len)
            return false;
        f.Table.assign(reinterpret_cast<const char*>(&bytes[at]), len);
        at += len;
        if (!ValidName(f.Table))
            return false;
        out.push_back(std::move(f));
    }
    return true;
}

// The note of finished marks at offset of the journal open as fd (bytes:
// what was read of it from offset 0, the file's first bytes); none where
// there is no whole note there.
std::optional<std::vector<TDbfFinishedMark>> NoteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes)
{
    struct stat st {};
    if (offset + kHeader > bytes.size() &&
        (::fstat(fd, &st) != 0 || offset > uint64_t(st.st_size) || uint64_t(st.st_size) - offset < kHeader))
        return std::nullopt;
    uint8_t head[kHeader];
    if (offset + kHeader <= bytes.size())
        std::copy(bytes.begin() + long(offset), bytes.begin() + long(offset + kHeader), head);
    else if (!ReadAll(fd, offset, head, kHeader))
        return std::nullopt;
    const uint64_t count = GetLE(head + 4, 4), size = GetLE(head + 16, 8);
    if (GetLE(head, 4) != kNoteMark || count > kMostTables || size > count * (kFinishedFixed + kMostName))
        return std::nullopt;
    std::vector<uint8_t> payload(static_cast<size_t>(size));
    const uint64_t from = offset + kHeader;
    if (from + size <= bytes.size())
        std::copy(bytes.begin() + long(from), bytes.begin() + long(from + size), payload.begin());
    else if (!ReadAll(fd, from, payload.data(), payload.size()))
        return std::nullopt;
    size_t at = 0;
    std::vector<TDbfFinishedMark> finished;
    if (Fnv(payload, Fnv({head, 24})) != GetLE(head + 24, 8) || !ReadFinished(payload, at, count, finished) ||
        at != payload.size())
        return std::nullopt;
    return finished;
}

// The marks a change leaves as it is made whole: its own tables' at its
// stamp, and of the earlier ones (earlier), those of the other tables.
std::vector<TDbfFinishedMark> FinishedAfter(const TDbfRedo& redo, const std::vector<TDbfFinishedMark>& earlier)
{
    std::vector<TDbfFinishedMark> out;
    for (const TDbfRedoTable& t : redo.Tables)
        out.push_back({t.Name, redo.Stamp});
    for (const TDbfFinishedMark& f : earlier) {
        bool mine = false;
        for (const TDbfRedoTable& t : redo.Tables)
            mine = mine || EqualsNoCase(t.Name, f.Table);
        if (!mine)
            out.push_back(f);
    }
    return out;
}

// A name the record may give a table: a file of the folder itself (no
// folder part, no way up), a table by its extension, not one of the hidden
// files of ours; one of the folder's own tables where they are known.
bool IsTableName(const std::string& name, const std::set<std::string>& own)
{
    if (!ValidName(name) || name[0] == '.' || name.size() < 5)
        return false;
    if (!EqualsNoCase(name.substr(name.size() - 4), ".dbf"))
        return false;
    return own.empty() || own.count(AsciiUpper(name)) > 0;
}

// How the tables stand to a redo record.
enum class Fit {
    Foreign,   // it names no table of the folder's, or writes outside a table's records
    Past,      // later changes were made, or nothing of it was: it must never be applied
    Finished,  // a table bears the change let go: it was whole, and only marks may be left
    After,     // the tables hold the whole change
    Before,    // none of it
    Half,      // part of it
    Torn,      // another program changed a table since the change began: it cannot be finished
    Blocked,   // a table it wrote is out of the folder's hands now (see Blocked)
};

// One table of a record, opened inside the folder.
struct Target {
    int Fd = -1;
    bool Writable = false;
    int Error = 0;  // why it could not be opened for writing
    TDbfHeaderStart Head;
    std::array<uint8_t, DbfHeaderStartBytes> Raw{};  // the header's first bytes as read
    // A table the change appends to: its header counts the records appended
    // (they are there as the change wrote them), else they lie past its end.
    bool Counted = false;
    // Its header was written anew by another program (stamp 0).
    bool Rewritten = false;
    // Its count, or the records appended, are not as the change left them
    // or found them: another program appended, packed or cut it.
    bool Misfit = false;
    // The first record the change rewrites is that very record, as the
    // change found it or left it: it names what the change was.
    bool FirstKnown = false;
    std::string Blocked;  // why it may not be written: the file is reached through a link
    Target() = default;
    Target(Target&& o) noexcept
        : Fd(o.Fd), Writable(o.Writable), Error(o.Error), Head(o.Head), Raw(o.Raw), Counted(o.Counted),
          Rewritten(o.Rewritten), Misfit(o.Misfit), FirstKnown(o.FirstKnown), Blocked(std::move(o.Blocked))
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

// Records of one table whose patches lie next to each other, read in one
// call (one trip to the server on a share, however many patches): every
// record from the first patched to the last.
struct PatchRun {
    size_t Table = 0;
    uint64_t Offset = 0;  // the first record's
    uint64_t LastRecord = 0;
    std::vector<size_t> Patches;  // into the record's patches, by offset
    std::vector<uint8_t> Bytes;
};

// now holds the first bytes (in the file's order, the low ones first) of
// newer and the rest of older, some of newer's that older lacks among
// them: what a write of newer over older leaves where it stopped part way.
bool PrefixOf(uint64_t now, uint64_t newer, uint64_t older, int bytes)
{
    if (now == older)
        return false;
    int i = 0;
    while (i < bytes && uint8_t(now >> (8 * i)) == uint8_t(newer >> (8 * i)))
        ++i;
    for (; i < bytes; ++i)
        if (uint8_t(now >> (8 * i)) != uint8_t(older >> (8 * i)))
            return false;
    return true;
}

// How one record a patch rewrites stands.
enum class Place { Before, After, Between, Other };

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
    int Form() const { return form_; }
    // Where the record ends in the file, where it was read whole (0: not).
    uint64_t End() const { return Parsed ? kHeader + size_ : 0; }
    TDbfRedo Redo;
    // The record's tables were read whole (its finished marks among them).
    bool Parsed = false;
    std::vector<Target> Targets;
    std::vector<PatchRun> Runs;  // as the disk holds them (not through a link)
    uint64_t RecordSizeOf(size_t table) const { return Targets[table].Head.RecordSize; }
    // The bytes of each run the change has yet to write, as it leaves them:
    // from the first patch the disk does not bear to the last one.
    std::vector<TDbfChangeBytes> WritesLeft();

private:
    // Each place of run a patch of it writes (a patch repeats in records one
    // after another): each(patch, its k-th record, its file offset, the
    // record's bytes in run.Bytes), until each returns false; false then.
    template <class Each>
    bool ForEachPlace(PatchRun& run, Each each) const
    {
        const uint64_t size = RecordSizeOf(run.Table);
        for (size_t i : run.Patches) {
            const TDbfRedoPatch& p = Redo.Patches[i];
            const uint64_t within = (p.Offset - Targets[run.Table].Head.HeaderSize) % size;
            for (uint64_t k = 0; k < p.Repeat; ++k) {
                const uint64_t offset = p.Offset + k * size;
                if (!each(p, k, offset, run.Bytes.data() + (offset - within - run.Offset)))
                    return false;
            }
        }
        return true;
    }
    // The payload's first upTo bytes (read, and those after what was read).
    bool ReadPayload(uint64_t upTo);
    bool ReadTables(uint64_t& tableBytes);
    Fit OpenTargets();
    Fit WeighTable(const TDbfRedoTable& t, Target& target);
    // Whether the records the change appends to t are in the table at
    // first, as it wrote them.
    bool RowsThere(const TDbfRedoTable& t, const Target& target, uint64_t first) const;
    Place PlaceOf(const TDbfRedoPatch& p, uint64_t k, const uint8_t* record, uint64_t within);
    Fit WeighPatches();

    int fd_, dir_;
    const std::set<std::string>& own_;
    bool wantWrite_;
    int form_ = 4;
    uint8_t header_[kHeader] = {};
    uint64_t size_ = 0;
    std::vector<uint8_t> payload_;
    // What the tables show of the change: a table marked by it, counting
    // its records, or holding a record it wrote; and a table that bears its
    // stamp or the one before it.
    bool begun_ = false;
    bool borne_ = false;
    std::vector<uint8_t> was_;  // a record as it was before, to be checked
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
    const size_t fixed = form_ == 2 ? kTableFixed2 : form_ == 3 ? kTableFixed3 : kTableFixed;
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
        if (form_ != 2) {
            t.Appended = uint32_t(GetLE(&payload_[at + 16], 4));
            t.AppendedCheck = GetLE(&payload_[at + 20], 8);
        }
        if (form_ >= 4)
            t.Carries = payload_[at + 28] != 0;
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

bool Reading::RowsThere(const TDbfRedoTable& t, const Target& target, uint64_t first) const
{
    const uint64_t size = target.Head.RecordSize, at = target.Head.HeaderSize + first * size;
    struct stat file {};
    if (size == 0 || ::fstat(target.Fd, &file) != 0 || uint64_t(file.st_size) < at + uint64_t(t.Appended) * size)
        return false;
    std::vector<uint8_t> rows(size_t(uint64_t(t.Appended) * size));
    return ReadAll(target.Fd, at, rows.data(), rows.size()) &&
           (form_ >= 4 ? DbfBytesCheck(rows) : DbfAppendedCheck(rows)) == t.AppendedCheck;
}

Fit Reading::WeighTable(const TDbfRedoTable& t, Target& target)
{
    const TDbfHeaderStart& head = target.Head;
    // Stamped by a later change of ours, or written anew by a pack: past.
    // Stamp 0 is borne by every table another program made or rewrote: it
    // binds only where the table's records bear the change out (a record
    // of an older form, which holds no check of the records it rewrites,
    // never binds it). A write of the change's mark that stopped part way
    // (a full copy-on-write file system, a share) leaves the first bytes
    // of the change's stamp before those of the stamp it had: the change
    // had begun there.
    const bool torn = form_ >= 4 && t.StampBefore != 0 && head.ChangeStamp != t.StampBefore &&
                      PrefixOf(head.ChangeStamp, Redo.Stamp, t.StampBefore, 8);
    const bool ours = head.ChangeStamp == Redo.Stamp || torn;
    const bool before = t.StampBefore != 0 && head.ChangeStamp == t.StampBefore;
    target.Rewritten = head.ChangeStamp == 0 && !before && !ours;
    if (!ours && !before && !(target.Rewritten && form_ >= 4))
        return Fit::Past;
    // Let go: the change was whole on the disk before any of its marks was
    // let go. What another program wrote since is never undone.
    if (ours && !head.Unfinished)
        return Fit::Finished;
    borne_ = borne_ || !target.Rewritten;
    begun_ = begun_ || ours;
    if (t.Appended == 0) {
        target.Misfit = head.Records != t.Records;
        return Fit::After;
    }
    const uint32_t from = t.Records - t.Appended;
    if (head.Records == t.Records) {
        // Counted: in a header the change wrote (its stamp and count), or
        // one whose count another writer set (a write of the count that
        // stopped before the mark, a repair that counts from the file's
        // size, another program's header written anew), where the records
        // are there as the change wrote them.
        target.Counted = ours || RowsThere(t, target, from);
        target.Misfit = !target.Counted;
    } else {
        // Not counted: bound while the records lie past the end as the
        // change wrote them, flushed before its record. A write of the
        // count that stopped part way (its first bytes the new count's):
        // the change had begun, and writes the count whole.
        const bool counting = form_ >= 4 && PrefixOf(head.Records, t.Records, from, 4);
        begun_ = begun_ || counting;
        target.Misfit = (head.Records != from && !counting) || !RowsThere(t, target, from);
    }
    // Its records counted where another program's pack moved them down:
    // the change had begun, and cannot be finished.
    begun_ = begun_ || target.Counted ||
             (target.Misfit && head.Records >= t.Appended && RowsThere(t, target, head.Records - t.Appended));
    return Fit::After;
}

Fit Reading::OpenTargets()
{
    bool blocked = false, finished = false;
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
                head = ReadDbfHeaderStart(through);
                ::close(through);
            }
            if (!head || !head->Unfinished || head->ChangeStamp != Redo.Stamp)
                return Fit::Past;
            target.Head = *head;
            target.Counted = true;
            target.Blocked = link ? "is a link to a file outside the folder"
                                  : "has a second name outside the folder (a hard link)";
            blocked = true;
            begun_ = borne_ = true;
            Targets.push_back(std::move(target));
            continue;
        }
        // Gone, or no file to be had: past the change.
        if (target.Fd < 0)
            return Fit::Past;
        const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(target.Fd, target.Raw.data());
        if (!head)
            return Fit::Past;
        target.Head = *head;
        const Fit fit = WeighTable(t, target);
        if (fit == Fit::Past)
            return Fit::Past;
        finished = finished || fit == Fit::Finished;
        Targets.push_back(std::move(target));
    }
    return finished ? Fit::Finished : blocked ? Fit::Blocked : Fit::After;
}

Place Reading::PlaceOf(const TDbfRedoPatch& p, uint64_t k, const uint8_t* record, uint64_t within)
{
    const uint8_t* now = record + within;
    if (p.Checks.empty()) {
        // A record of an older form: its bytes alone.
        if (std::equal(p.After.begin(), p.After.end(), now))
            return Place::After;
        return std::equal(p.Before.begin(), p.Before.end(), now) ? Place::Before : Place::Other;
    }
    // That very record: as it was before, but for the bytes the patch
    // writes, each of which is the one from before or the one after (a
    // write stopped in the middle of the record leaves some of each).
    bool before = true, after = true;
    for (size_t i = 0; i < p.After.size(); ++i) {
        before = before && now[i] == p.Before[i];
        after = after && now[i] == p.After[i];
        if (now[i] != p.Before[i] && now[i] != p.After[i])
            return Place::Other;
    }
    const size_t size = size_t(Targets[p.Table].Head.RecordSize);
    was_.assign(record, record + size);
    std::copy(p.Before.begin(), p.Before.end(), was_.begin() + long(within));
    if (DbfBytesCheck(was_) != p.Checks[size_t(k)])
        return Place::Other;
    return after ? Place::After : before ? Place::Before : Place::Between;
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
            Runs.back().LastRecord = std::max(Runs.back().LastRecord, last);
        } else {
            Runs.push_back({p.Table, headerSize + record * recordSize, last, {}, {}});
        }
        Runs.back().Patches.push_back(i);
    }
    // A record whose table is cut before it is read as far as it goes: it
    // is no record of the change's any more.
    size_t after = 0, before = 0, between = 0, other = 0;
    for (PatchRun& run : Runs) {
        Target& target = Targets[run.Table];
        const uint64_t size = target.Head.RecordSize;
        run.Bytes.assign(size_t((run.LastRecord + 1) * size + target.Head.HeaderSize - run.Offset), 0);
        const ssize_t got = ReadUpTo(target.Fd, run.Offset, run.Bytes.data(), run.Bytes.size());
        if (got < 0)
            return Fit::Past;
        const uint64_t whole = uint64_t(got) / size;  // records read whole
        const uint32_t first = Redo.Tables[run.Table].First;
        ForEachPlace(run, [&](const TDbfRedoPatch& p, uint64_t k, uint64_t offset, const uint8_t* rec) {
            const uint64_t at = (offset - target.Head.HeaderSize) / size;
            const uint64_t within = (offset - target.Head.HeaderSize) % size;
            const Place place =
                (offset - within - run.Offset) / size < whole ? PlaceOf(p, k, rec, within) : Place::Other;
            ++(place == Place::After    ? after
               : place == Place::Before   ? before
               : place == Place::Between ? between
                                          : other);
            if (at == first && place != Place::Other)
                target.FirstKnown = true;
            return true;
        });
    }
    // Records appended count once their header counts them.
    bool misfit = false;
    for (size_t i = 0; i < Targets.size(); ++i) {
        misfit = misfit || Targets[i].Misfit;
        if (Redo.Tables[i].Appended > 0 && Targets[i].Blocked.empty() && !Targets[i].Misfit) {
            ++(Targets[i].Counted ? after : before);
            // What the change shows first of a table it only appends to.
            if (Redo.Tables[i].First == Redo.Tables[i].Records - Redo.Tables[i].Appended)
                Targets[i].FirstKnown = true;
        }
    }
    begun_ = begun_ || after > 0 || between > 0;
    if (misfit || other > 0)
        return begun_ ? Fit::Torn : Fit::Past;
    // Every table written anew by another program: nothing shows whether the
    // change was whole once and undone since by a later change, or never
    // made. Records as before it or as after it are left as they are;
    // records between are told.
    if (!borne_)
        return between == 0 && (before == 0 || after == 0) ? (before == 0 ? Fit::After : Fit::Past) : Fit::Torn;
    if (before == 0 && between == 0)
        return Fit::After;
    return after == 0 && between == 0 ? Fit::Before : Fit::Half;
}

std::vector<TDbfChangeBytes> Reading::WritesLeft()
{
    std::vector<TDbfChangeBytes> writes;
    for (PatchRun& run : Runs) {
        uint64_t from = ~0ull, to = 0;
        ForEachPlace(run, [&](const TDbfRedoPatch& p, uint64_t, uint64_t offset, uint8_t* rec) {
            const uint64_t within = (offset - Targets[run.Table].Head.HeaderSize) % RecordSizeOf(run.Table);
            uint8_t* now = rec + within;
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
    const uint64_t mark = GetLE(header_, 4);
    form_ = mark == kRedoMark ? 4 : mark == kRedoMark3 ? 3 : mark == kRedoMark2 ? 2 : 0;
    if (form_ == 0)
        return Fit::Foreign;
    size_ = GetLE(header_ + 16, 8);
    const uint64_t tables = GetLE(header_ + 4, 4), patches = GetLE(header_ + 8, 4);
    const uint64_t finished = form_ >= 4 ? GetLE(header_ + 12, 4) : 0;
    if (tables == 0 || tables > kMostTables || (!own_.empty() && tables > own_.size()) || finished > kMostTables)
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
    if (tablesFit != Fit::After && tablesFit != Fit::Blocked && tablesFit != Fit::Finished)
        return tablesFit;
    // No more patches, and no more bytes, than a change of ours to these
    // tables writes: one patch a record, none longer than its record.
    const size_t patchFixed = form_ == 2 ? kPatchFixed2 : kPatchFixed;
    const uint64_t checkBytes = form_ >= 4 ? 8 : 0;
    uint64_t mostPatches = 0, mostBytes = tableBytes + finished * (kFinishedFixed + kMostName);
    for (const Target& t : Targets) {
        mostPatches += t.Head.Records;
        mostBytes += uint64_t(t.Head.Records) * (patchFixed + checkBytes + 2 * uint64_t(t.Head.RecordSize));
    }
    if (patches > mostPatches || size_ > mostBytes)
        return Fit::Foreign;
    // The rest, and the check of the whole: a record cut short while it was
    // written is no record.
    if (!ReadPayload(size_) || Fnv(payload_, Fnv({header_, 24})) != GetLE(header_ + 24, 8))
        return Fit::Foreign;
    size_t at = size_t(tableBytes);
    auto has = [&](uint64_t n) { return n <= payload_.size() - at; };
    uint64_t repeats = 0;
    for (uint64_t i = 0; i < patches; ++i) {
        if (!has(patchFixed))
            return Fit::Foreign;
        TDbfRedoPatch p;
        p.Table = size_t(GetLE(&payload_[at], 4));
        const size_t len = size_t(GetLE(&payload_[at + 4], 4));
        p.Offset = GetLE(&payload_[at + 8], 8);
        if (form_ != 2)
            p.Repeat = uint32_t(GetLE(&payload_[at + 16], 4));
        at += patchFixed;
        if (p.Table >= Redo.Tables.size() || len == 0 || len > 0xFFFF || !has(2 * uint64_t(len)))
            return Fit::Foreign;
        repeats += p.Repeat;
        if (repeats > mostPatches || !has(2 * uint64_t(len) + checkBytes * p.Repeat))
            return Fit::Foreign;
        p.Before.assign(payload_.begin() + long(at), payload_.begin() + long(at + len));
        p.After.assign(payload_.begin() + long(at + len), payload_.begin() + long(at + 2 * len));
        at += 2 * len;
        if (form_ >= 4)
            for (uint32_t k = 0; k < p.Repeat; ++k, at += 8)
                p.Checks.push_back(GetLE(&payload_[at], 8));
        Redo.Patches.push_back(std::move(p));
    }
    if (!ReadFinished(payload_, at, finished, Redo.Finished) || at != payload_.size())
        return Fit::Foreign;
    Parsed = true;
    // Done, by the note after it: its clearing was lost, or the record was
    // put back after it was done. What was written since is never undone.
    if (const std::optional<std::vector<TDbfFinishedMark>> note = NoteAt(fd_, kHeader + size_, start))
        for (const TDbfFinishedMark& f : *note)
            if (f.Stamp == Redo.Stamp)
                return Fit::Finished;
    if (tablesFit == Fit::Finished)
        return Fit::Finished;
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

// Records past the count of the record's tables that no record claims now
// are cut off, the end mark put back, and that is flushed: a dBASE repair
// that counts from the file's size never makes them rows.
void CutPastTheEnd(const Reading& r, const std::string& folder)
{
    for (size_t i = 0; i < r.Targets.size(); ++i) {
        const Target& t = r.Targets[i];
        if (t.Fd < 0 || !t.Writable || !t.Blocked.empty())
            continue;
        const std::string path = JoinPath(folder, r.Redo.Tables[i].Name);
        try {
            const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(t.Fd);
            if (!head || head->RecordSize == 0)
                continue;
            const uint64_t end = head->HeaderSize + uint64_t(head->Records) * head->RecordSize;
            if (!DbfRowsPastRecords(t.Fd, end))
                continue;
            DbfCutAfterRecords(t.Fd, end, path);
            dbfdisk::Flush(t.Fd, path);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            // Left for the next program: no record claims them, no reader
            // counts them.
        }
    }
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
    // One read: the first word says whether a record is there; where none
    // is, the rest of the one cleared says where the note after it lies,
    // mostly within what was read.
    std::vector<uint8_t> start(kNoteRead);
    const ssize_t got = OpenFile(false, serial, false) ? ReadOnce(fd_, 0, start.data(), start.size()) : -1;
    if (got >= 4 && GetLE(start.data(), 4) != 0)
        return true;
    finished_.clear();
    recordEnd_ = 0;
    if (got < ssize_t(kHeader))
        return false;
    start.resize(size_t(got));
    const uint64_t end = kHeader + GetLE(&start[16], 8);
    if (end >= kHeader)
        if (std::optional<std::vector<TDbfFinishedMark>> note = NoteAt(fd_, end, start))
            finished_ = std::move(*note);
    return false;
}

bool TDbfJournal::Finished(const std::string& table, uint64_t stamp) const
{
    for (const TDbfFinishedMark& f : finished_)
        if (f.Stamp == stamp && EqualsNoCase(f.Table, table))
            return true;
    return false;
}

void TDbfJournal::Write(const TDbfRedo& redo, uint64_t serial, bool folderHeld)
{
    if (!OpenFile(true, serial, folderHeld) || !writable_)
        throw EDbfError("The tables in " + folder_ + " were not changed: " +
                        (notWritable_.empty() ? "the journal " + path_ + " cannot be had: " + std::strerror(errno)
                                              : notWritable_) +
                        ".");
    TDbfRedo carrying = redo;
    carrying.Finished = finished_;
    const std::vector<uint8_t> record = Encode(carrying);
    recordEnd_ = record.size();
    try {
        dbfdisk::WriteAt(fd_, 0, record, path_);
        dbfdisk::Flush(fd_, path_);
    } catch (const EDbfDiskError& e) {
        // Any byte of the record may be in the file, where every program of
        // this machine reads it, whole, though it never reached the disk:
        // the note it replaced goes back in its place, flushed, before the
        // change is refused. A change refused is a change of nothing, also
        // at the next opening.
        const bool full = e.Error() == ENOSPC || e.Error() == EDQUOT;
        const std::string cause =
            full ? "there is no room on the disk for the journal " + path_
                 : "the journal " + path_ + ", which keeps a change until it is whole, could not be written (" +
                       std::strerror(e.Error()) + ")";
        // A record not whole in the file is none (its check fails): only
        // one that is can still be made by the next program.
        std::vector<uint8_t> there(record.size());
        const bool whole = ReadAll(fd_, 0, there.data(), there.size()) && there == record;
        if (Put(finished_, false, true) || !whole)
            throw EDbfError("The tables in " + folder_ + " were not changed: " +
                            (full ? DbfNoRoomFor("the journal " + path_) : cause + ". Nothing was saved or changed") +
                            ".");
        throw EDbfError("The change to the tables in " + folder_ + " was not made now: " + cause +
                        ", and its record could not be taken back out of the journal. The next copy of the program "
                        "that opens the tables may make it all the same: look at them there before making it again.");
    }
    pendingStamp_ = redo.Stamp;
}

bool TDbfJournal::Put(const std::vector<TDbfFinishedMark>& finished, bool noteFlushed, bool flush)
{
    if (fd_ < 0 || !writable_)
        return false;
    const uint8_t none[4] = {0, 0, 0, 0};
    try {
        // The note where the record ends (none where that is not known: a
        // record that was never ours to read), then the record's first
        // word cleared.
        if (recordEnd_ != 0) {
            dbfdisk::WriteAt(fd_, recordEnd_, EncodeNote(finished), path_);
            if (noteFlushed)
                dbfdisk::Flush(fd_, path_);
        }
        dbfdisk::WriteAt(fd_, 0, none, path_);
        if (flush)
            dbfdisk::Flush(fd_, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        return false;
    }
    return true;
}

bool TDbfJournal::Done(const TDbfRedo& redo)
{
    // The note that names the change as done is on the disk before the
    // record is cleared: a power cut that loses the clearing (and the marks
    // let go) but keeps what another program wrote after the change brings
    // back a record that is never applied again.
    pendingStamp_ = 0;
    finished_ = FinishedAfter(redo, finished_);
    return Put(finished_, true, false);
}

bool TDbfJournal::Drop(bool flush)
{
    pendingStamp_ = 0;
    return Put(finished_, false, flush);
}

bool TDbfJournal::Holds(uint64_t stamp)
{
    uint8_t start[kHeader + 8];
    return fd_ >= 0 && ReadAll(fd_, 0, start, sizeof start) && GetLE(start, 4) == kRedoMark &&
           GetLE(start + kHeader, 8) == stamp;
}

void TDbfJournal::Recover(const std::function<void(const std::vector<std::string>&)>& count, uint64_t serial)
{
    if (!Pending(serial))
        return;
    Reading r(fd_, dirFd_, own_, true);
    const Fit fit = r.Weigh();
    recordEnd_ = r.End();
    if (fit == Fit::Blocked) {
        pendingStamp_ = r.Redo.Stamp;
        throw EDbfError("The tables in " + folder_ + " cannot be changed or read: " + BlockedWhy(folder_, r) + ".");
    }
    if (r.Parsed)
        finished_ = r.Redo.Finished;
    // Cut short while it was written (its change had not begun), of a form
    // not ours, or past: nothing to finish. Its tables' marks, where they
    // show its change, show a change cut short that nothing finishes.
    if (fit == Fit::Foreign || fit == Fit::Past) {
        Drop(false);
        CutPastTheEnd(r, folder_);
        return;
    }
    pendingStamp_ = r.Redo.Stamp;
    std::vector<std::string> names;
    for (const TDbfRedoTable& t : r.Redo.Tables)
        names.push_back(t.Name);
    if (fit == Fit::Torn) {
        // Another program changed a table since the change began: finishing
        // it would write over what that program wrote, and dropping it in
        // silence would leave it half made. Its tables are marked for the
        // telling (where the record names their first record, that very
        // record), flushed before the record goes.
        count(names);
        std::vector<size_t> marked;
        for (size_t i = 0; i < r.Targets.size(); ++i) {
            const Target& t = r.Targets[i];
            const bool ours = t.Head.Unfinished && t.Head.ChangeStamp == r.Redo.Stamp;
            if (t.Fd >= 0 && t.Writable && !t.Head.Carried && (ours || t.FirstKnown))
                marked.push_back(i);
        }
        if (marked.empty())
            for (size_t i = 0; i < r.Targets.size() && marked.empty(); ++i)
                if (r.Targets[i].Fd >= 0 && r.Targets[i].Writable && !r.Targets[i].Head.Carried)
                    marked.push_back(i);
        for (size_t i : marked) {
            const Target& t = r.Targets[i];
            const std::string path = JoinPath(folder_, r.Redo.Tables[i].Name);
            const TDbfChangeMark mark{true, r.Redo.Stamp, t.FirstKnown ? r.Redo.Tables[i].First : DbfNoFirstRecord,
                                      true, TDbfCutShortWhy::TablesChanged};
            dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(mark, t.Head.Byte15), path);
            dbfdisk::Flush(t.Fd, path);
        }
        pendingStamp_ = 0;
        Drop(true);
        CutPastTheEnd(r, folder_);
        return;
    }
    // The tables as the steps of a change take them (dbf_change_write.h),
    // each header as it was read. A header still stamped as before the
    // change and marked shows a change cut short before it, whose mark
    // the change was carrying, unless the mark is one of a change made
    // whole (the note the record carries).
    std::vector<TDbfChangeTable> tables;
    for (size_t i = 0; i < r.Targets.size(); ++i) {
        const TDbfHeaderStart& h = r.Targets[i].Head;
        const TDbfRedoTable& t = r.Redo.Tables[i];
        TDbfChangeTable table;
        table.Path = JoinPath(folder_, t.Name);
        table.Fd = r.Targets[i].Fd;
        table.Byte15 = h.Byte15;
        table.Mark = h.Mark();
        // The record says whether the change carried a mark; one of an
        // older form is told by the header.
        table.Carries = t.Carries || (r.Form() < 4 && (h.Carried || (h.Unfinished && h.ChangeStamp != r.Redo.Stamp &&
                                                                      !Finished(t.Name, h.ChangeStamp))));
        table.Head = r.Targets[i].Raw;
        table.Counted = r.Targets[i].Counted;
        tables.push_back(std::move(table));
    }
    const TDbfRecordKeeping keeping{{}, [this](const TDbfRedo& redo) { return Done(redo); },
                                    [this](bool flush) { return Drop(flush); }, {}};
    if (fit == Fit::After || fit == Fit::Finished) {
        // Only its marks are left, let go where this program may write
        // them; one it may not keeps the record, so no mark left unfinished
        // is taken for a change whose record is gone.
        TDbfChangeWrite(r.Redo, std::move(tables), {}).Release(keeping);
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
    count(names);
    TDbfChangeWrite(r.Redo, std::move(tables), r.WritesLeft()).Finish(keeping);
}

std::string TDbfJournal::LeavesTablesWhole(const std::string& notWritable)
{
    if (!Pending())
        return {};
    Reading r(fd_, dirFd_, own_, false);
    const Fit fit = r.Weigh();
    pendingStamp_ = fit == Fit::Foreign || fit == Fit::Past || fit == Fit::Torn ? 0 : r.Redo.Stamp;
    switch (fit) {
    case Fit::Half:
    case Fit::Torn: break;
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
