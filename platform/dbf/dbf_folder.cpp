#include "platform/dbf/dbf_folder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace fs = std::filesystem;

namespace {

// The lock file: a mark, the number the file was made with, how many log
// entries were ever written and a number the last change that wrote them
// drew, the change counts, the change log (a ring of entries from kLogAt).
// The journal file: the redo record from its start (its header, then the
// tables and the patches), or four zero bytes.
constexpr char kMark[16] = {'k', 'e', 'l', 'r', 'o', '5', '5', ' ', 't', 'a', 'b', 'l', 'e', 's', ' ', '1'};
constexpr size_t kGenerationAt = 16;
constexpr size_t kLogSequenceAt = 24;
constexpr size_t kLogStampAt = 32;
constexpr size_t kCountsAt = 64;
constexpr size_t kSlots = 64;
constexpr size_t kLogAt = 1024;
constexpr size_t kHeaderBytes = 4096;
static_assert(kLogAt + TDbfChangeLog::Entries * TDbfChangeLog::EntryBytes == kHeaderBytes);
// What a look without the lock gives when it cannot tell: never a count a
// table was read at.
constexpr uint64_t kCountUnknown = ~0ull - 1;
// How long the counts one look read serve the looks that follow it.
constexpr std::chrono::microseconds kLookShared{200};
constexpr uint32_t kRedoMark = 0x4F444552;  // "REDO"
constexpr size_t kRedoHeader = 32;
// Bounds of a redo record read back: more tables or bytes than any change
// of ours writes is not one of ours.
constexpr uint64_t kRedoMostTables = 64;
constexpr uint64_t kRedoMostBytes = uint64_t(1) << 30;

std::chrono::milliseconds& LockWait()
{
    static std::chrono::milliseconds wait{5000};
    return wait;
}

struct Registered {
    std::weak_ptr<TDbfFolder> folder;
    pid_t owner = 0;
};

std::map<std::string, Registered>& Folders()
{
    static std::map<std::string, Registered> folders;
    return folders;
}

std::string FolderKey(const std::string& folder)
{
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, ec), ec).string();
}

uint64_t Fnv(std::span<const uint8_t> bytes, uint64_t h = 1469598103934665603ull)
{
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
uint64_t GetLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

bool ReadAll(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// A lock file of ours, whole: a regular file of the full length that begins
// with the mark.
// Which file it is, and the number it was made with.
struct LockFileIdentity {
    uint64_t Device = 0, Inode = 0, Generation = 0;
};

std::optional<LockFileIdentity> WholeLockFile(int fd)
{
    struct stat st {};
    uint8_t head[kGenerationAt + 8];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < kHeaderBytes ||
        !ReadAll(fd, 0, head, sizeof head) || std::memcmp(head, kMark, sizeof kMark) != 0)
        return std::nullopt;
    return LockFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), GetLE(head + kGenerationAt, 8)};
}

// A number for a new lock file that no earlier one of the folder had.
uint64_t NewGeneration()
{
    static std::random_device random;
    uint64_t g = 0;
    while (g == 0)
        g = (uint64_t(random()) << 32) ^ random() ^
            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return g;
}

// Ranges in record order, those that overlap or touch joined; then, while
// there are more than most, the two closest joined (with the records
// between them).
std::vector<TDbfRecordRange> JoinRanges(std::vector<TDbfRecordRange> ranges, size_t most)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TDbfRecordRange& a, const TDbfRecordRange& b) { return a.First < b.First; });
    std::vector<TDbfRecordRange> joined;
    for (const TDbfRecordRange& r : ranges) {
        if (r.Count == 0)
            continue;
        if (!joined.empty() && uint64_t(r.First) <= uint64_t(joined.back().First) + joined.back().Count) {
            TDbfRecordRange& last = joined.back();
            last.Count = uint32_t(std::max<uint64_t>(last.Count, uint64_t(r.First) + r.Count - last.First));
        } else {
            joined.push_back(r);
        }
    }
    while (joined.size() > most && joined.size() > 1) {
        size_t closest = 0;
        uint64_t gap = ~0ull;
        for (size_t i = 0; i + 1 < joined.size(); ++i) {
            const uint64_t g = uint64_t(joined[i + 1].First) - joined[i].First - joined[i].Count;
            if (g < gap) {
                gap = g;
                closest = i;
            }
        }
        joined[closest].Count = joined[closest + 1].First + joined[closest + 1].Count - joined[closest].First;
        joined.erase(joined.begin() + long(closest) + 1);
    }
    return joined;
}

// The user's name: the account's login name, else its number.
std::string UserName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name)
        return pw->pw_name;
    return "user " + std::to_string(uid);
}

// Why a folder cannot be written (err from a write or an access check),
// what that means and what to do: a clause. Where the user asked for a
// change (refused), it says that nothing was saved; at a look before any
// (refused false), only that the database can be read but not changed.
std::string FolderNotWritable(int err, bool refused = true)
{
    const std::string elsewhere =
        "choose a database folder that can be written (Set database path... in the amortization schedule's File "
        "menu)";
    const std::string outcome = refused ? ". Nothing was saved or changed; loans can still be got from it. "
                                        : ". The loan database can be read, but not changed, by this user. ";
    if (err == EROFS)
        return "the folder is read-only (its file system is mounted read-only)" + outcome + "To save, " + elsewhere;
    return "this user (" + UserName(::geteuid()) + ") may not change files in the folder" + outcome +
           "Ask the folder's owner for permission to write it, or " + elsewhere;
}

// Why this user may not write the folder itself (FolderNotWritable); empty
// when it may.
std::string FolderRefusesWrites(int dirFd, bool refused = true)
{
    if (::faccessat(dirFd, ".", W_OK, AT_EACCESS) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        return FolderNotWritable(errno, refused);
    return {};
}

// Folders whose lock this program holds (DbfAnyFolderLocked).
int& LocksHeld()
{
    static int held = 0;
    return held;
}

} // namespace

// ------------------------------------------------------------------ change log

namespace {

// The check of an entry's bytes, its own four taken as zeros.
uint32_t EntryCheck(const uint8_t* b)
{
    const uint8_t zeros[4] = {};
    return uint32_t(Fnv({b + 24, TDbfChangeLog::EntryBytes - 24}, Fnv({zeros, 4}, Fnv({b, 20}))));
}

} // namespace

// An entry: the slot's count after the change, the table's name hash, the
// slot, whether the records are not listed, how many ranges, a check of the
// entry's bytes (a torn write is no entry), the ranges.
std::vector<uint8_t> TDbfChangeLog::Encode(const Entry& e)
{
    std::vector<uint8_t> b;
    PutU64(b, e.Count);
    PutU64(b, e.NameHash);
    b.push_back(uint8_t(e.Slot));
    b.push_back(e.Whole ? 1 : 0);
    b.push_back(uint8_t(e.Whole ? 0 : std::min(e.Ranges.size(), RangesPerEntry)));
    b.push_back(0);
    PutU32(b, 0);
    for (size_t i = 0; i < RangesPerEntry; ++i) {
        const bool listed = !e.Whole && i < e.Ranges.size();
        PutU32(b, listed ? e.Ranges[i].First : 0);
        PutU32(b, listed ? e.Ranges[i].Count : 0);
    }
    const uint32_t check = EntryCheck(b.data());
    for (int i = 0; i < 4; ++i)
        b[20 + size_t(i)] = uint8_t(check >> (8 * i));
    return b;
}

std::optional<TDbfChangeLog::Entry> TDbfChangeLog::Decode(const uint8_t* b)
{
    Entry e;
    e.Count = GetLE(b, 8);
    e.NameHash = GetLE(b + 8, 8);
    e.Slot = b[16];
    e.Whole = b[17] != 0;
    const size_t n = b[18];
    if (e.Count == 0 || EntryCheck(b) != uint32_t(GetLE(b + 20, 4)) || e.Slot >= kSlots || n > RangesPerEntry)
        return std::nullopt;
    for (size_t i = 0; i < n; ++i)
        e.Ranges.push_back({uint32_t(GetLE(b + 24 + 8 * i, 4)), uint32_t(GetLE(b + 28 + 8 * i, 4))});
    return e;
}

std::optional<std::vector<TDbfRecordRange>> TDbfChangeLog::ChangedSince(size_t slot, uint64_t nameHash,
                                                                        uint64_t seen, uint64_t now) const
{
    // Counts that went back belong to another lock file; an unseen table
    // was never read.
    if (seen >= now || now - seen > Entries)
        return std::nullopt;
    // The entry of each change after seen, found by its slot and count
    // before its bytes are checked (a catch-up looks at every table).
    std::array<const uint8_t*, Entries> of{};
    for (size_t i = 0; i < Entries; ++i) {
        const uint8_t* b = &bytes_[i * EntryBytes];
        const uint64_t count = GetLE(b, 8);
        if (b[16] == slot % kSlots && count > seen && count <= now)
            of[count - seen - 1] = b;
    }
    std::vector<TDbfRecordRange> records;
    for (uint64_t k = 0; k < now - seen; ++k) {
        const std::optional<Entry> e = of[k] ? Decode(of[k]) : std::nullopt;
        if (!e || e->Whole)
            return std::nullopt;
        if (e->NameHash == nameHash)
            records.insert(records.end(), e->Ranges.begin(), e->Ranges.end());
    }
    return JoinRanges(std::move(records), ~size_t(0));
}

void SetDbfLockWait(std::chrono::milliseconds wait)
{
    LockWait() = wait;
}

std::chrono::milliseconds DbfLockWait()
{
    return LockWait();
}

namespace {

struct Budget {
    int depth = 0;
    bool started = false;
    std::chrono::steady_clock::time_point end;
    // The action found the line held up by a program that does not take its
    // turn (stopped): it has waited that out once, and does not again.
    bool lineHeldUp = false;
};

thread_local Budget budget;

// When a wait that begins now must end: with the action's first wait.
std::chrono::steady_clock::time_point WaitEnd()
{
    const auto now = std::chrono::steady_clock::now();
    if (budget.depth == 0)
        return now + LockWait();
    if (!budget.started) {
        budget.started = true;
        budget.end = now + LockWait();
    }
    return budget.end;
}

} // namespace

TDbfWaitBudget::TDbfWaitBudget()
{
    if (budget.depth++ == 0) {
        budget.started = false;
        budget.lineHeldUp = false;
    }
}

TDbfWaitBudget::~TDbfWaitBudget()
{
    --budget.depth;
}

std::shared_ptr<TDbfFolder> TDbfFolder::For(const std::string& folder)
{
    const std::string key = FolderKey(folder);
    auto& folders = Folders();
    // A copy made by fork shares the lock file's open description with its
    // parent, and with it the lock: it needs one of its own.
    if (auto it = folders.find(key); it != folders.end() && it->second.owner == ::getpid())
        if (auto open = it->second.folder.lock())
            return open;
    std::shared_ptr<TDbfFolder> f(new TDbfFolder(folder));
    f->key_ = key;
    folders[key] = {f, ::getpid()};
    return f;
}

TDbfFolder::TDbfFolder(std::string path) : path_(std::move(path)), queue_(path_)
{
    Dir();
    // Without waiting: a reader goes on without the lock file, and a change
    // tries again, waiting then.
    OpenLockFile(false);
}

TDbfFolder::~TDbfFolder()
{
    CloseLockFile();
    if (journalFd_ >= 0)
        ::close(journalFd_);
    if (dirFd_ >= 0)
        ::close(dirFd_);
    auto& folders = Folders();
    if (auto it = folders.find(key_); it != folders.end() && it->second.owner == ::getpid() &&
                                      it->second.folder.expired())
        folders.erase(it);
}

bool TDbfFolder::FolderLockHeld() const
{
    return depth_ > 0 && dirFd_ >= 0 && folderLocks_;
}

int TDbfFolder::Dir()
{
    if (dirFd_ < 0) {
        dirFd_ = ::open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        queue_.UseFolder(dirFd_);
    }
    return dirFd_;
}

bool TDbfFolder::MakeLockFile(bool replaceRegular)
{
    lockProblem_ = MakeOwnFile(
        Dir(), path_, DbfLockFileName,
        [](int fd, const std::string& name) {
            std::vector<uint8_t> bytes(kHeaderBytes, 0);
            std::memcpy(bytes.data(), kMark, sizeof kMark);
            const uint64_t generation = NewGeneration();
            for (int i = 0; i < 8; ++i)
                bytes[kGenerationAt + size_t(i)] = uint8_t(generation >> (8 * i));
            dbfdisk::WriteAt(fd, 0, bytes, name);
            dbfdisk::Flush(fd, name);
        },
        replaceRegular, FolderLockHeld());
    return lockProblem_.empty();
}

TDbfFolder::Replacement TDbfFolder::ReplaceLockFile(int fd)
{
    // Only a file no program holds: one that another copy is replacing this
    // moment stays its to replace.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Replacement::Held : Replacement::Failed;
    }
    // The name must still be this file's: the copy that held it may have
    // put a whole one in its place since.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::fstatat(Dir(), DbfLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev)
        return Replacement::Moved;
    // The flock is let go when the caller closes the file, after the rename.
    return MakeLockFile(true) ? Replacement::Replaced : Replacement::Failed;
}

void TDbfFolder::OpenLockFile(bool wait)
{
    CloseLockFile();
    lockPath_ = JoinPath(path_, DbfLockFileName);
    lockProblem_.clear();
    notWritable_ = 0;
    if (Dir() < 0) {
        lockProblem_ = "the folder cannot be opened: " + std::string(std::strerror(errno));
        return;
    }
    // Each pass that made or replaced the file counts: another program
    // that keeps putting a bad one in its place is not followed for ever.
    for (int made = 0;; ++made) {
        if (made > 100) {
            lockProblem_ = "another program keeps putting other files in the place of the lock file " + lockPath_ +
                           ". Nothing was changed; try again when it has stopped";
            return;
        }
        TOwnFileState state;
        bool writable = false;
        int why = 0;
        const int fd = OpenOwnFileAsAllowed(dirFd_, DbfLockFileName, true, writable, why, state);
        if (fd < 0 && (state == TOwnFileState::Missing || state == TOwnFileState::NotRegular)) {
            // None, or a link (perhaps to another user's file), a file with
            // a second name or the like in its place, which is never opened:
            // a whole file of ours takes the name.
            if (!MakeLockFile(false)) {
                const std::string refused = FolderRefusesWrites(dirFd_);
                lockProblem_ = !refused.empty() ? refused
                               : lockProblem_ == "a folder is in its place"
                                   ? "a folder named " + std::string(DbfLockFileName) +
                                         " stands where this program keeps its lock file. The tables can be "
                                         "changed once that folder is given another name"
                                   : "the lock file " + lockPath_ + " cannot be made: " + lockProblem_;
                return;
            }
            continue;
        }
        if (fd < 0) {
            lockProblem_ = "the lock file " + lockPath_ + " cannot be opened: " + std::strerror(errno);
            return;
        }
        if (const auto whole = WholeLockFile(fd)) {
            // Another file than the one the tables' counts were read from:
            // those counts say nothing of this one's.
            if (readAny_ && (whole->Device != device_ || whole->Inode != inode_ || whole->Generation != generation_))
                for (TDbfFolderTable* f : files_)
                    f->ChangesSeen(DbfCountUnseen);
            fd_ = fd;
            writable_ = writable;
            notWritable_ = writable ? 0 : why;
            nameMoved_ = false;
            looked_ = false;
            device_ = whole->Device;
            inode_ = whole->Inode;
            generation_ = whole->Generation;
            readAny_ = true;
            return;
        }
        // Not a whole lock file of ours: one that a copy or a restore of the
        // folder by another tool left empty or short. It holds nothing a
        // program needs, and without it no change could be made.
        const Replacement r = writable ? ReplaceLockFile(fd) : Replacement::Failed;
        ::close(fd);
        if (r == Replacement::Replaced || r == Replacement::Moved)
            continue;
        if (r == Replacement::Held && wait && std::chrono::steady_clock::now() < WaitEnd()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --made;
            continue;
        }
        lockProblem_ =
            r == Replacement::Held
                ? "another program is mending the lock file " + lockPath_ + ". Nothing was changed; try again in a moment"
            : !writable ? "the lock file " + lockPath_ + " is damaged, and " + FolderNotWritable(why)
                        : "the lock file " + lockPath_ + " is damaged and cannot be mended" +
                              (lockProblem_.empty() ? std::string() : ": " + lockProblem_);
        return;
    }
}

std::string TDbfFolder::NotWritableWhy(bool refused) const
{
    // The folder itself first: a read-only mount or a folder this user may
    // not write says more than the lock file in it.
    if (std::string why = FolderRefusesWrites(dirFd_, refused); !why.empty())
        return why;
    if (notWritable_ == EROFS)
        return FolderNotWritable(EROFS, refused);
    struct stat st {};
    const std::string owner = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? UserName(st.st_uid) : std::string("another user");
    return "the lock file " + lockPath_ + " belongs to " + owner + ", who has not let other users write it" +
           (refused ? ". Nothing was saved or changed. " : ". The loan database can be read, but not changed, by this user. ") +
           "Ask " + owner + " or the folder's administrator to let every user of the folder write it";
}

std::string TDbfFolder::ReadOnlyWhy()
{
    if (fd_ < 0)
        OpenLockFile(false);
    if (fd_ >= 0 && writable_)
        return {};
    if (fd_ < 0) {
        if (std::string why = FolderRefusesWrites(dirFd_, false); !why.empty())
            return why;
        return lockProblem_;
    }
    return NotWritableWhy(false);
}

void TDbfFolder::CloseLockFile()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
    fd_ = -1;
    writable_ = false;
}

void TDbfFolder::Attach(TDbfFolderTable* file)
{
    files_.insert(file);
}

void TDbfFolder::Detach(TDbfFolderTable* file)
{
    files_.erase(file);
}

size_t TDbfFolder::SlotOf(const std::string& name)
{
    return size_t(NameHash(name) % kSlots);
}

uint64_t TDbfFolder::NameHash(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    return Fnv({reinterpret_cast<const uint8_t*>(upper.data()), upper.size()});
}

uint64_t TDbfFolder::ChangeCountAt(size_t slot) const
{
    if (fd_ < 0)
        return 0;
    // Another tool may have removed the file or put another in its place:
    // its counts no longer move. That is looked at now and then, not at
    // every move (a look runs at each step through a table, and every
    // system call is a trip to the server on a share): a copy that only
    // reads follows within a moment, and a change checks under the lock.
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextNameLook_) {
        nextNameLook_ = now + std::chrono::milliseconds(50);
        struct stat named {};
        nameMoved_ = ::fstatat(dirFd_, DbfLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                     uint64_t(named.st_dev) != device_ || uint64_t(named.st_ino) != inode_;
    }
    if (nameMoved_)
        return kCountUnknown;
    // The steps of one action (a search moves to the first row, then
    // locates) come within microseconds of each other and share one read of
    // every table's count; the user's next action reads them again.
    if (!looked_ || now - lookedAt_ > kLookShared) {
        // The log's sequence and stamp come with the counts, in the same
        // read: a sequence gone back, or the one last read under the lock
        // with another stamp (the file put back, and written again since),
        // says nothing of any table's count, and every table is read again.
        uint8_t bytes[kCountsAt + 8 * kSlots - kLogSequenceAt];
        looked_ = ReadAll(fd_, kLogSequenceAt, bytes, sizeof bytes);
        if (!looked_)
            return kCountUnknown;  // cut short
        const uint64_t sequence = GetLE(bytes, 8), stamp = GetLE(bytes + kLogStampAt - kLogSequenceAt, 8);
        lookedOtherLog_ = logKnown_ && (sequence < knownSequence_ || (sequence == knownSequence_ && stamp != knownStamp_));
        for (size_t i = 0; i < kSlots; ++i)
            lookedCounts_[i] = GetLE(bytes + kCountsAt - kLogSequenceAt + 8 * i, 8);
        lookedAt_ = now;
    }
    return lookedOtherLog_ ? kCountUnknown : lookedCounts_[slot % kSlots];
}

uint64_t TDbfFolder::LockedChangeCount(size_t slot) const
{
    return counts_[slot % kSlots];
}

bool TDbfFolder::ReadHeader()
{
    uint8_t head[kHeaderBytes];
    if (!ReadAll(fd_, 0, head, sizeof head) || std::memcmp(head, kMark, sizeof kMark) != 0)
        return false;
    std::memcpy(log_.Data(), head + kLogAt, kHeaderBytes - kLogAt);
    for (size_t i = 0; i < kSlots; ++i)
        counts_[i] = GetLE(head + kCountsAt + 8 * i, 8);
    logSequence_ = GetLE(head + kLogSequenceAt, 8);
    logStamp_ = GetLE(head + kLogStampAt, 8);
    const uint64_t generation = GetLE(head + kGenerationAt, 8);
    // The file put back to an earlier state (a restore or sync in place),
    // perhaps written again since: its log and counts tell nothing of what
    // the tables went through meanwhile, so every table is read whole.
    if (logKnown_ && (generation != knownGeneration_ || logSequence_ < knownSequence_ ||
                      (logSequence_ == knownSequence_ && logStamp_ != knownStamp_)))
        for (TDbfFolderTable* f : files_)
            f->ChangesSeen(DbfCountUnseen);
    logKnown_ = true;
    knownGeneration_ = generation;
    knownSequence_ = logSequence_;
    knownStamp_ = logStamp_;
    looked_ = false;  // counts read under the lock are newer than any look
    return true;
}

void TDbfFolder::CountChange(size_t slot)
{
    // Written through the file: a network file system sends the write
    // before the lock is released.
    std::vector<uint8_t> bytes;
    PutU64(bytes, counts_[slot % kSlots] + 1);
    dbfdisk::WriteAt(fd_, kCountsAt + 8 * (slot % kSlots), bytes, lockPath_);
    ++counts_[slot % kSlots];
}

bool TDbfFolder::TryLock(bool exclusive)
{
    while (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return false;
        throw EDbfError("cannot lock the tables in " + path_ + ": " + std::strerror(errno));
    }
    return true;
}

void TDbfFolder::WaitInLine(bool exclusive, bool wait)
{
    // The shared lock held already is this program's turn: it waits for the
    // other readers only, never behind the programs that wait for it.
    const bool upgrading = depth_ > 0;
    // A refresh, which does not wait, reads whenever the tables are free:
    // it takes no one's turn, for it would not wait for its own.
    if (!wait) {
        if (TryLock(exclusive))
            return;
        throw Busy(exclusive);
    }
    // Not ahead of programs already waiting in line; but an action that
    // found the line held up has waited that out once already.
    const bool heldUp = budget.depth > 0 && budget.lineHeldUp;
    if ((upgrading || heldUp || !queue_.AnyWaiting()) && TryLock(exclusive))
        return;
    const auto end = WaitEnd();
    if (std::chrono::steady_clock::now() >= end)
        throw Busy(exclusive);
    std::optional<TDbfQueue::Ticket> ticket;
    if (!upgrading)
        ticket.emplace(queue_.Join(end));
    dbfdisk::Waiting(lockPath_);
    // The first in line tries the lock; it is had within a millisecond of
    // its release. One further back looks now and then whether the tables
    // are free: free for a moment is another's turn, but free all through
    // the grace means the ones before it are not taking their turn (stopped,
    // or frozen), and it takes the lock itself.
    const auto grace = heldUp ? std::chrono::steady_clock::duration::zero()
                              : std::min<std::chrono::steady_clock::duration>(kDbfLineGrace, LockWait() / 4);
    const auto every = grace / 8;
    bool free = false;  // at every look since freeSince
    std::chrono::steady_clock::time_point freeSince{};
    auto nextLook = std::chrono::steady_clock::now() + every;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!ticket || ticket->First()) {
            if (TryLock(exclusive))
                return;  // the ticket's end leaves the line
        } else if (now >= nextLook) {
            nextLook = now + every;
            if (!TryLock(exclusive)) {
                free = false;
            } else {
                if (!free)
                    freeSince = now;
                free = true;
                if (now - freeSince >= grace) {
                    if (budget.depth > 0)
                        budget.lineHeldUp = true;
                    return;
                }
                ::flock(fd_, LOCK_UN);  // a look only
            }
        }
        if (now >= end)
            throw Busy(exclusive);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

EDbfError TDbfFolder::Busy(bool exclusive) const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(LockWait()).count();
    return EDbfError("The tables in " + path_ + " are being changed by another program and could not be " +
                     (exclusive ? "locked" : "read") + " within " + std::to_string(seconds) +
                     " seconds. Nothing was changed; try again in a moment.");
}

bool TDbfFolder::LockFolder(bool exclusive, std::chrono::steady_clock::time_point end)
{
    if (dirFd_ < 0 || !folderLocks_)
        return true;
    const TFlockResult r = FlockUntil(dirFd_, exclusive ? LOCK_EX : LOCK_SH, end);
    // A file system without locks on folders (a network share): the lock
    // file's lock and its check are what there is.
    if (r == TFlockResult::Unsupported)
        folderLocks_ = false;
    return r != TFlockResult::Busy;
}

void TDbfFolder::LetGo(bool toShared)
{
    // Never waits: back to shared from our own exclusive lock is had at
    // once, and a shared lock lost to a refused upgrade is not waited for
    // behind another program (the reads of the outer scope go on without).
    const int op = (toShared ? LOCK_SH : LOCK_UN) | LOCK_NB;
    if (dirFd_ >= 0 && folderLocks_)
        ::flock(dirFd_, op);
    if (fd_ >= 0)
        ::flock(fd_, op);
}

bool TDbfFolder::HeldFileIsCurrent()
{
    struct stat named {};
    return ::fstatat(dirFd_, DbfLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
           uint64_t(named.st_dev) == device_ && uint64_t(named.st_ino) == inode_ && ReadHeader();
}

void TDbfFolder::Acquire(bool exclusive, bool wait)
{
    const bool upgrading = depth_ > 0;
    for (int reopened = 0;; ++reopened) {
        WaitInLine(exclusive, wait);
        if (HeldFileIsCurrent()) {
            // The folder itself locked too, where its file system has locks
            // on folders: no tool can remove or replace that one, so a copy
            // that locked another lock file (put in place of the one we hold
            // in the middle of our change) waits for our change's end all
            // the same. Held for a moment at most by a copy of ours that is
            // mending a file of the folder, or still on a lock file replaced.
            if (LockFolder(exclusive, wait ? WaitEnd() : std::chrono::steady_clock::now()))
                return;
            LetGo(upgrading);
            throw Busy(exclusive);
        }
        // Cut short, removed or replaced by another tool since it was
        // opened: the lock on it keeps no one out. The file the name shows
        // now (mended first, when it must be) is the one to lock.
        ::flock(fd_, LOCK_UN);
        if (reopened == 100)
            throw EDbfError("The tables in " + path_ + " cannot be " + (exclusive ? "changed" : "read") +
                            ": another program keeps putting other files in the place of the lock file " +
                            lockPath_ + ". Nothing was changed; try again when it has stopped.");
        OpenLockFile(wait);
        if (fd_ < 0)
            throw EDbfError("The tables in " + path_ + " cannot be " + (exclusive ? "changed" : "read") + ": " +
                            lockProblem_ + ".");
        if (exclusive && !writable_)
            throw EDbfError("The tables in " + path_ + " cannot be changed: " + NotWritableWhy() + ".");
    }
}

void TDbfFolder::LockExclusive()
{
    if (depth_ > 0 && exclusive_) {
        ++depth_;
        return;
    }
    if (fd_ < 0)
        OpenLockFile(true);  // the disk may have room now, or the file be mended
    if (fd_ < 0)
        throw EDbfError("The tables in " + path_ + " cannot be changed: " + lockProblem_ + ".");
    if (!writable_)
        throw EDbfError("The tables in " + path_ + " cannot be changed: " + NotWritableWhy() + ".");
    const bool wasShared = depth_ > 0;
    Acquire(true, true);  // from nothing, or from the shared lock held
    exclusive_ = true;
    ++lockSerial_;
    if (depth_++ == 0)
        ++LocksHeld();
    try {
        Recover();
        CatchUpAll();
    } catch (...) {
        if (--depth_ == 0)
            --LocksHeld();
        exclusive_ = false;
        LetGo(wasShared);
        throw;
    }
}

void TDbfFolder::LockShared(bool wait)
{
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    if (fd_ < 0)
        OpenLockFile(wait);
    if (fd_ < 0) {
        // No lock file to be had (a folder that cannot be written): the
        // tables are read as they are, unless they hold half of a change.
        const std::string half = RedoPending() ? RedoLeavesTablesWhole() : std::string();
        if (!half.empty())
            throw EDbfError("The tables in " + path_ + " cannot be read now: " + half + ".");
        ++depth_;
        ++LocksHeld();
        return;
    }
    Acquire(false, wait);
    ++depth_;
    ++LocksHeld();
    if (!RedoPending())
        return;
    // A program ended in the middle of a change: finish it before reading,
    // where this program may. Where it may not (a folder it cannot write),
    // or cannot now, the tables are read all the same unless they hold
    // half of the change.
    std::string why;
    if (writable_) {
        try {
            LockExclusive();
            ReleaseExclusive();
            exclusive_ = false;
            --depth_;
            LetGo(true);
            return;
        } catch (const EDbfStopped&) {
            --depth_;
            --LocksHeld();
            LetGo(false);
            throw;
        } catch (const EDbfError& e) {
            why = e.what();
        }
    }
    std::string half;
    try {
        half = RedoLeavesTablesWhole();
    } catch (const EDbfError& e) {
        half = e.what();
    }
    if (half.empty())
        return;
    --depth_;
    --LocksHeld();
    LetGo(false);
    if (!why.empty())
        throw EDbfError(why);
    throw EDbfError("The tables in " + path_ + " cannot be read now: " + half + ".");
}

void TDbfFolder::Unlock()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    --LocksHeld();
    if (exclusive_)
        ReleaseExclusive();
    exclusive_ = false;
    LetGo(false);
}

void TDbfFolder::Written(TDbfFolderTable* file)
{
    const uint64_t hash = file->NameHash();
    const auto it = pending_.find(file->Slot());
    if (it == pending_.end()) {
        CountChange(file->Slot());  // raises: nothing counted, nothing pending
        pending_.emplace(file->Slot(), Pending{hash, false, {}});
    } else if (it->second.NameHash != hash) {
        it->second.NameHash = 0;  // two tables of one slot: not listed
    }
}

void TDbfFolder::Touched(TDbfFolderTable* file, TDbfRecordRange records)
{
    const auto it = pending_.find(file->Slot());
    if (it == pending_.end() || it->second.Whole || records.Count == 0)
        return;
    Pending& p = it->second;
    // Records written one after another make one range.
    if (!p.Ranges.empty()) {
        TDbfRecordRange& last = p.Ranges.back();
        if (records.First >= last.First && records.First <= last.First + last.Count) {
            last.Count = std::max(last.Count, records.First + records.Count - last.First);
            return;
        }
    }
    p.Ranges.push_back(records);
    // Many scattered records: the log lists them joined, a few more read.
    if (p.Ranges.size() > 256)
        p.Ranges = JoinRanges(std::move(p.Ranges), TDbfChangeLog::RangesPerEntry);
}

void TDbfFolder::TouchedWhole(TDbfFolderTable* file)
{
    if (const auto it = pending_.find(file->Slot()); it != pending_.end()) {
        it->second.Whole = true;
        it->second.Ranges.clear();
    }
}

void TDbfFolder::WriteLog()
{
    // What other programs read instead of whole tables. Never a reason to
    // fail a change already made: without it they read the tables whole.
    try {
        if (pending_.empty())
            return;
        uint64_t sequence = logSequence_;
        std::vector<uint8_t> run;
        uint64_t runAt = 0;
        auto flush = [&] {
            if (!run.empty())
                dbfdisk::WriteAt(fd_, kLogAt + runAt * TDbfChangeLog::EntryBytes, run, lockPath_);
            run.clear();
        };
        for (const auto& [slot, p] : pending_) {
            TDbfChangeLog::Entry e;
            e.Count = counts_[slot];
            e.NameHash = p.NameHash;
            e.Slot = slot;
            e.Whole = p.Whole || p.NameHash == 0;
            if (!e.Whole)
                e.Ranges = JoinRanges(p.Ranges, TDbfChangeLog::RangesPerEntry);
            const uint64_t at = sequence++ % TDbfChangeLog::Entries;
            if (at == 0)
                flush();
            if (run.empty())
                runAt = at;
            const std::vector<uint8_t> bytes = TDbfChangeLog::Encode(e);
            run.insert(run.end(), bytes.begin(), bytes.end());
        }
        flush();
        // The sequence with a number of this change's own: a copy that read
        // this sequence before finds another number under it when the file
        // was put back to an earlier state and written again since.
        const uint64_t stamp = NewGeneration();
        std::vector<uint8_t> bytes;
        PutU64(bytes, sequence);
        PutU64(bytes, stamp);
        dbfdisk::WriteAt(fd_, kLogSequenceAt, bytes, lockPath_);
        logSequence_ = sequence;
        logStamp_ = stamp;
        knownSequence_ = sequence;
        knownStamp_ = stamp;
    } catch (const EDbfError&) {
    }
}

void TDbfFolder::ReleaseExclusive()
{
    WriteLog();
    pending_.clear();
    // A program stopped here has written all it wrote, counted included;
    // it reads the tables again should it go on.
    if (!dbfdisk::Unlocking(lockPath_))
        return;
    // Every open table is current: read when the lock was taken and written
    // since by us.
    for (TDbfFolderTable* f : files_)
        f->ChangesSeen(counts_[f->Slot() % kSlots]);
}

void TDbfFolder::CatchUpAll()
{
    const std::vector<TDbfFolderTable*> files(files_.begin(), files_.end());
    std::vector<TDbfCatchUp> plans;
    plans.reserve(files.size());
    bool atOdds = false;
    for (TDbfFolderTable* f : files) {
        plans.push_back(f->PlanCatchUp(counts_[f->Slot() % kSlots], &log_));
        atOdds = atOdds || plans.back().AtOdds;
    }
    // One table at odds with the log: the log may have lost changes that
    // touched the others too (a table that gained records it does not list
    // was written by a change it does not hold), so none is believed.
    if (atOdds)
        for (size_t i = 0; i < files.size(); ++i) {
            files[i]->ChangesSeen(DbfCountUnseen);
            plans[i] = files[i]->PlanCatchUp(counts_[files[i]->Slot() % kSlots], nullptr);
        }
    for (size_t i = 0; i < files.size(); ++i)
        if (plans[i].Needed)
            files[i]->CatchUp(plans[i], counts_[files[i]->Slot() % kSlots]);
}

bool DbfAnyFolderLocked()
{
    return LocksHeld() > 0;
}

// ------------------------------------------------------------------ redo

namespace {

// A name the redo record may give a table: a file of the folder itself
// (no folder part, no way up), a table by its extension, not one of the
// hidden files of ours.
bool IsTableName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.' || name.size() < 5)
        return false;
    for (char c : name)
        if (c == '/' || c == '\0')
            return false;
    return EqualsNoCase(name.substr(name.size() - 4), ".dbf");
}

// A redo record as read back from the journal: checked for its form only.
struct RedoRecord {
    std::vector<TDbfRedoTable> Tables;
    std::vector<TDbfRedoPatch> Patches;
};

std::optional<RedoRecord> DecodeRedo(const std::vector<uint8_t>& payload, uint64_t tableCount,
                                     uint64_t patchCount)
{
    if (tableCount == 0 || tableCount > kRedoMostTables)
        return std::nullopt;
    RedoRecord r;
    size_t at = 0;
    auto has = [&](size_t n) { return n <= payload.size() - at; };
    for (uint64_t i = 0; i < tableCount; ++i) {
        if (!has(30))
            return std::nullopt;
        TDbfRedoTable t;
        t.Device = GetLE(&payload[at], 8);
        t.Inode = GetLE(&payload[at + 8], 8);
        t.ChangeCount = GetLE(&payload[at + 16], 8);
        t.Records = uint32_t(GetLE(&payload[at + 24], 4));
        const size_t len = size_t(GetLE(&payload[at + 28], 2));
        at += 30;
        if (!has(len))
            return std::nullopt;
        t.Name.assign(reinterpret_cast<const char*>(&payload[at]), len);
        at += len;
        if (!IsTableName(t.Name))
            return std::nullopt;
        for (const TDbfRedoTable& other : r.Tables)
            if (EqualsNoCase(other.Name, t.Name))
                return std::nullopt;
        r.Tables.push_back(std::move(t));
    }
    for (uint64_t i = 0; i < patchCount; ++i) {
        if (!has(16))
            return std::nullopt;
        TDbfRedoPatch p;
        p.Table = size_t(GetLE(&payload[at], 4));
        const size_t len = size_t(GetLE(&payload[at + 4], 4));
        p.Offset = GetLE(&payload[at + 8], 8);
        at += 16;
        if (p.Table >= r.Tables.size() || len == 0 || len > 0xFFFF || !has(2 * len))
            return std::nullopt;
        p.Before.assign(payload.begin() + long(at), payload.begin() + long(at + len));
        p.After.assign(payload.begin() + long(at + len), payload.begin() + long(at + 2 * len));
        at += 2 * len;
        r.Patches.push_back(std::move(p));
    }
    if (at != payload.size())
        return std::nullopt;
    return r;
}

// How the tables stand to a redo record.
enum class RedoFit {
    Foreign,  // it names no file of the folder, or writes outside a table's records
    Past,     // later changes were made: it must never be applied
    After,    // the tables hold the whole change
    Before,   // none of it
    Half,     // part of it
    Blocked,  // a table it wrote is out of the folder's hands now (see Blocked)
};

// One table of a redo record, opened inside the folder.
struct RedoTarget {
    int Fd = -1;
    bool Writable = false;
    int Error = 0;  // why it could not be opened for writing
    uint64_t HeaderSize = 0, RecordSize = 0, Records = 0;
    std::string Blocked;  // why it may not be written: the file is reached through a link
    RedoTarget() = default;
    RedoTarget(RedoTarget&& o) noexcept
        : Fd(o.Fd), Writable(o.Writable), Error(o.Error), HeaderSize(o.HeaderSize), RecordSize(o.RecordSize),
          Records(o.Records), Blocked(std::move(o.Blocked))
    {
        o.Fd = -1;
    }
    RedoTarget& operator=(RedoTarget&&) = delete;
    ~RedoTarget()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

bool TDbfFolder::OpenJournal(bool make)
{
    if (journalFd_ >= 0) {
        // Looked at once a change: no other program replaces it under our
        // exclusive lock, save a tool that knows no lock.
        if (Exclusive() && journalCheckedUnder_ == lockSerial_ && (journalWritable_ || !make))
            return true;
        // Still the file the name shows: another tool may have removed or
        // replaced it (a record put in its place is read from the new one).
        struct stat named {};
        if (::fstatat(dirFd_, DbfJournalFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnFile(named) &&
            uint64_t(named.st_dev) == journalDevice_ && uint64_t(named.st_ino) == journalInode_ &&
            (journalWritable_ || !make)) {
            journalCheckedUnder_ = Exclusive() ? lockSerial_ : 0;
            return true;
        }
        ::close(journalFd_);
        journalFd_ = -1;
    }
    if (Dir() < 0)
        return false;
    // A link or another user's file in its place holds no record of ours,
    // and is never read or written through.
    bool writable = false;
    const int fd = OpenOrMakeOwnFile(dirFd_, path_, DbfJournalFileName, make, FolderLockHeld(), true, writable);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    journalFd_ = fd;
    journalWritable_ = writable;
    journalDevice_ = uint64_t(st.st_dev);
    journalInode_ = uint64_t(st.st_ino);
    journalCheckedUnder_ = Exclusive() ? lockSerial_ : 0;
    return true;
}

bool TDbfFolder::RedoPending()
{
    uint8_t mark[4] = {};
    return OpenJournal(false) && ReadAll(journalFd_, 0, mark, 4) && GetLE(mark, 4) == kRedoMark;
}

void TDbfFolder::WriteRedo(const std::vector<TDbfRedoTable>& tables, const std::vector<TDbfRedoPatch>& patches)
{
    if (!Exclusive())
        throw EDbfError("a change to the tables in " + path_ + " was made without their lock");
    const std::string journal = JoinPath(path_, DbfJournalFileName);
    if (!OpenJournal(true))
        throw EDbfError("The tables in " + path_ + " were not changed: the file " + journal +
                        ", which keeps a change until it is whole, cannot be made: " + std::strerror(errno) + ".");
    if (!journalWritable_)
        throw EDbfError("The tables in " + path_ + " cannot be changed: " + NotWritableWhy() + ".");
    std::vector<uint8_t> payload;
    for (const TDbfRedoTable& t : tables) {
        PutU64(payload, t.Device);
        PutU64(payload, t.Inode);
        PutU64(payload, t.ChangeCount);
        PutU32(payload, t.Records);
        PutU16(payload, uint16_t(t.Name.size()));
        payload.insert(payload.end(), t.Name.begin(), t.Name.end());
    }
    for (const TDbfRedoPatch& p : patches) {
        PutU32(payload, uint32_t(p.Table));
        PutU32(payload, uint32_t(p.After.size()));
        PutU64(payload, p.Offset);
        payload.insert(payload.end(), p.Before.begin(), p.Before.end());
        payload.insert(payload.end(), p.After.begin(), p.After.end());
    }
    std::vector<uint8_t> record;
    PutU32(record, kRedoMark);
    PutU32(record, uint32_t(tables.size()));
    PutU32(record, uint32_t(patches.size()));
    PutU32(record, 0);
    PutU64(record, payload.size());
    const uint64_t sum = Fnv(payload, Fnv(record));
    PutU64(record, sum);
    record.insert(record.end(), payload.begin(), payload.end());
    dbfdisk::WriteAt(journalFd_, 0, record, journal);
    dbfdisk::Flush(journalFd_, journal);
}

void TDbfFolder::ClearRedo()
{
    if (journalFd_ < 0 || !journalWritable_)
        return;
    const uint8_t none[4] = {0, 0, 0, 0};
    dbfdisk::WriteAt(journalFd_, 0, none, JoinPath(path_, DbfJournalFileName));
}

namespace {

// Reads the journal's record: nullopt with torn set when it is no whole
// record (cut short while it was written: its change had not begun), or
// with torn clear when it is whole but not of a form ours take.
std::optional<RedoRecord> ReadRedo(int fd, bool& torn)
{
    torn = false;
    uint8_t header[kRedoHeader];
    if (!ReadAll(fd, 0, header, kRedoHeader) || GetLE(header, 4) != kRedoMark) {
        torn = true;
        return std::nullopt;
    }
    const uint64_t size = GetLE(header + 16, 8);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) < kRedoHeader || size > kRedoMostBytes ||
        size > uint64_t(st.st_size) - kRedoHeader) {
        torn = true;
        return std::nullopt;
    }
    std::vector<uint8_t> payload(static_cast<size_t>(size));
    if (!ReadAll(fd, kRedoHeader, payload.data(), payload.size()) ||
        Fnv(payload, Fnv({header, 24})) != GetLE(header + 24, 8)) {
        torn = true;
        return std::nullopt;
    }
    return DecodeRedo(payload, GetLE(header + 4, 4), GetLE(header + 8, 4));
}

// Opens the record's tables inside the folder (writable where wanted and
// allowed) and weighs what they hold against the record. Counts are the
// folder's change counts as read under the lock.
RedoFit WeighRedo(int dirFd, const RedoRecord& r, const std::array<uint64_t, 64>& counts, bool wantWrite,
                  std::vector<RedoTarget>& targets)
{
    targets.clear();
    bool blocked = false;
    for (const TDbfRedoTable& t : r.Tables) {
        RedoTarget target;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        if (wantWrite) {
            target.Fd = ::openat(dirFd, t.Name.c_str(), O_RDWR | flags);
            target.Writable = target.Fd >= 0;
            target.Error = target.Fd >= 0 ? 0 : errno;
        }
        if (target.Fd < 0)
            target.Fd = ::openat(dirFd, t.Name.c_str(), O_RDONLY | flags);
        struct stat st {};
        if (target.Fd < 0 && errno == ELOOP) {
            // The very file the change wrote, moved out of the folder and
            // reached through a link in its place: the change is never
            // finished through the link, nor given up while the file is
            // out there.
            if (::fstatat(dirFd, t.Name.c_str(), &st, 0) != 0 || uint64_t(st.st_dev) != t.Device ||
                uint64_t(st.st_ino) != t.Inode)
                return RedoFit::Past;
            target.Blocked = "is a link to a file outside the folder";
            blocked = true;
            targets.push_back(std::move(target));
            continue;
        }
        // Gone, no file, or another file than the one the change wrote
        // (packed or put back since): past the change.
        if (target.Fd < 0 || ::fstat(target.Fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            uint64_t(st.st_dev) != t.Device || uint64_t(st.st_ino) != t.Inode)
            return RedoFit::Past;
        if (st.st_nlink != 1) {
            target.Blocked = "has a second name outside the folder (a hard link)";
            blocked = true;
            ::close(target.Fd);
            target.Fd = -1;
            targets.push_back(std::move(target));
            continue;
        }
        // A later change of ours counted itself after this one.
        if (counts[TDbfFolder::SlotOf(t.Name)] > t.ChangeCount)
            return RedoFit::Past;
        uint8_t head[12];
        if (!ReadAll(target.Fd, 0, head, sizeof head))
            return RedoFit::Past;
        // A record was appended (or the table cut) since the change.
        target.Records = GetLE(head + 4, 4);
        target.HeaderSize = GetLE(head + 8, 2);
        target.RecordSize = GetLE(head + 10, 2);
        if (target.Records != t.Records)
            return RedoFit::Past;
        targets.push_back(std::move(target));
    }
    size_t after = 0, before = 0;
    std::vector<uint8_t> now;
    for (const TDbfRedoPatch& p : r.Patches) {
        const RedoTarget& t = targets[p.Table];
        if (!t.Blocked.empty())
            continue;  // not read through a link either
        const int fd = t.Fd;
        const uint64_t headerSize = t.HeaderSize, recordSize = t.RecordSize, records = t.Records;
        // Inside one record of the table, and its deletion mark left one.
        if (recordSize == 0 || p.Offset < headerSize)
            return RedoFit::Foreign;
        const uint64_t record = (p.Offset - headerSize) / recordSize;
        const uint64_t within = (p.Offset - headerSize) % recordSize;
        if (record >= records || within + p.After.size() > recordSize)
            return RedoFit::Foreign;
        if (within == 0 && p.After[0] != ' ' && p.After[0] != '*')
            return RedoFit::Foreign;
        now.resize(p.After.size());
        if (!ReadAll(fd, p.Offset, now.data(), now.size()))
            return RedoFit::Past;
        if (now == p.After)
            ++after;
        else if (now == p.Before)
            ++before;
        else
            return RedoFit::Past;  // rewritten by a later change
    }
    if (blocked)
        return RedoFit::Blocked;
    return before == 0 ? RedoFit::After : after == 0 ? RedoFit::Before : RedoFit::Half;
}

// Why a change cut short cannot be finished now, because a table it wrote
// is reached through a link; and what to do.
std::string BlockedWhy(const std::string& folder, const RedoRecord& r, const std::vector<RedoTarget>& targets)
{
    for (size_t i = 0; i < targets.size(); ++i)
        if (!targets[i].Blocked.empty())
            return "another copy of the program stopped in the middle of a change to them, and it cannot be "
                   "finished, because " +
                   JoinPath(folder, r.Tables[i].Name) + " " + targets[i].Blocked +
                   ", which is not written through. Put the table itself back into the folder in the link's "
                   "place; the change is finished the next time the loan database is opened";
    return {};
}

} // namespace

void TDbfFolder::Recover()
{
    if (!RedoPending())
        return;
    bool torn = false;
    const std::optional<RedoRecord> r = ReadRedo(journalFd_, torn);
    std::vector<RedoTarget> targets;
    const RedoFit fit = r ? WeighRedo(dirFd_, *r, counts_, true, targets) : RedoFit::Foreign;
    if (fit == RedoFit::Blocked)
        throw EDbfError("The tables in " + path_ + " cannot be changed or read: " + BlockedWhy(path_, *r, targets) +
                        ".");
    // Cut short while it was written (its change had not begun), of a form
    // not ours, past, or done: nothing to finish.
    if (fit != RedoFit::Before && fit != RedoFit::Half) {
        ClearRedo();
        return;
    }
    for (size_t i = 0; i < targets.size(); ++i)
        if (!targets[i].Writable)
            throw EDbfError("The tables in " + path_ + " cannot be changed: another copy of the program stopped in "
                            "the middle of a change to them, and it cannot be finished, because " +
                            r->Tables[i].Name + " cannot be written (" + std::strerror(targets[i].Error) +
                            "). The change is finished as soon as a user who may write every table of the folder "
                            "opens the loan database.");
    // Counted first, as every change is: every program reads the finished
    // tables again, also when this one is stopped while it finishes them.
    for (const TDbfRedoTable& t : r->Tables)
        CountChange(SlotOf(t.Name));
    for (const TDbfRedoPatch& p : r->Patches)
        dbfdisk::WriteAt(targets[p.Table].Fd, p.Offset, p.After, JoinPath(path_, r->Tables[p.Table].Name));
    for (size_t i = 0; i < targets.size(); ++i)
        dbfdisk::Flush(targets[i].Fd, JoinPath(path_, r->Tables[i].Name));
    ClearRedo();
}

std::string TDbfFolder::RedoLeavesTablesWhole()
{
    bool torn = false;
    const std::optional<RedoRecord> r = ReadRedo(journalFd_, torn);
    if (!r)
        return {};
    std::vector<RedoTarget> targets;
    switch (WeighRedo(dirFd_, *r, counts_, false, targets)) {
    case RedoFit::Half: break;
    case RedoFit::Blocked: return BlockedWhy(path_, *r, targets);
    default: return {};
    }
    return "another copy of the program stopped in the middle of a change to them, and only a copy that can write "
           "the folder can finish it (" +
           NotWritableWhy() +
           "). The change is finished, and the tables can be read again, as soon as a user who may write the folder "
           "opens the loan database";
}

// ------------------------------------------------------------------ scopes

TDbfTransaction::TDbfTransaction(std::shared_ptr<TDbfFolder> folder) : folder_(std::move(folder))
{
    folder_->LockExclusive();
}

TDbfTransaction::~TDbfTransaction()
{
    folder_->Unlock();
}

TDbfReadLock::TDbfReadLock(std::shared_ptr<TDbfFolder> folder, bool wait) : folder_(std::move(folder))
{
    folder_->LockShared(wait);
}

TDbfReadLock::~TDbfReadLock()
{
    folder_->Unlock();
}

} // namespace kelro
