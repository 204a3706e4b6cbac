#include "platform/dbf/dbf_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

namespace fs = std::filesystem;

namespace {

// How long the counts one look read serve the looks that follow it.
constexpr std::chrono::microseconds kLookShared{200};

struct Registered {
    std::weak_ptr<TDbfFolder> folder;
    pid_t owner = 0;
};

std::map<std::string, Registered>& Folders()
{
    static std::map<std::string, Registered> folders;
    return folders;
}

// The tables each folder's redo records may name (DeclareTables), by key.
std::map<std::string, std::set<std::string>>& Declared()
{
    static std::map<std::string, std::set<std::string>> declared;
    return declared;
}

std::string FolderKey(const std::string& folder)
{
    // Every change finds its folder's object by the folder's path, and a
    // canonical path costs a call to the system for each of its parts: the
    // last absolute path asked for keeps its key (a relative one depends on
    // the current folder, and is worked out again).
    static std::string given, key;
    if (!folder.empty() && folder == given && folder[0] == '/')
        return key;
    std::error_code ec;
    std::string k = fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, ec), ec).string();
    given = folder;
    key = k;
    return k;
}

// This process's number, kept: a copy made by fork learns its own.
pid_t ThisProcess()
{
    static pid_t pid = 0;
    static const bool hooked = ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); }) == 0;
    if (!hooked || pid == 0)
        pid = ::getpid();
    return pid;
}

// Folders whose lock this program holds (DbfAnyFolderLocked).
int& LocksHeld()
{
    static int held = 0;
    return held;
}

} // namespace

std::shared_ptr<TDbfFolder> TDbfFolder::For(const std::string& folder)
{
    const std::string key = FolderKey(folder);
    auto& folders = Folders();
    // A copy made by fork shares the lock file's open description with its
    // parent, and with it the lock: it needs one of its own.
    if (auto it = folders.find(key); it != folders.end() && it->second.owner == ThisProcess())
        if (auto open = it->second.folder.lock())
            return open;
    std::shared_ptr<TDbfFolder> f(new TDbfFolder(folder));
    f->key_ = key;
    if (auto it = Declared().find(key); it != Declared().end())
        f->journal_.OwnTables(it->second);
    // Without waiting: a reader goes on without the lock file, and a change
    // tries again, waiting then.
    f->OpenLockFile(false);
    folders[key] = {f, ThisProcess()};
    return f;
}

void TDbfFolder::DeclareTables(const std::string& folder, const std::vector<std::string>& names)
{
    const std::string key = FolderKey(folder);
    std::set<std::string> upper;
    for (const std::string& n : names)
        upper.insert(AsciiUpper(n));
    Declared()[key] = upper;
    if (auto it = Folders().find(key); it != Folders().end() && it->second.owner == ThisProcess())
        if (auto open = it->second.folder.lock())
            open->journal_.OwnTables(upper);
}

TDbfFolder::TDbfFolder(std::string path)
    : path_(std::move(path)), queue_(path_), lockFile_(path_), journal_(path_)
{
    Dir();
}

TDbfFolder::~TDbfFolder()
{
    lockFile_.Close();
    if (dirFd_ >= 0)
        ::close(dirFd_);
    auto& folders = Folders();
    if (auto it = folders.find(key_); it != folders.end() && it->second.owner == ThisProcess() &&
                                      it->second.folder.expired())
        folders.erase(it);
}

bool TDbfFolder::FolderLockHeld() const
{
    return depth_ > 0 && !lost_ && dirFd_ >= 0 && folderLocks_;
}

int TDbfFolder::Dir()
{
    if (dirFd_ < 0) {
        dirFd_ = ::open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        queue_.UseFolder(dirFd_);
        lockFile_.UseFolder(dirFd_);
        journal_.UseFolder(dirFd_);
    }
    return dirFd_;
}

bool TDbfFolder::OpenLockFile(bool wait)
{
    Dir();
    if (lockFile_.Open(wait ? std::optional(DbfWaitEnd()) : std::nullopt, FolderLockHeld()))
        // Another file than the one the tables' counts were read from: those
        // counts say nothing of this one's.
        for (TDbfFolderTable* f : files_)
            f->ChangesSeen(DbfCountUnseen);
    nameMoved_ = false;
    looked_ = false;
    return lockFile_.IsOpen();
}

std::string TDbfFolder::ReadOnlyWhy()
{
    if (!lockFile_.IsOpen())
        OpenLockFile(false);
    if (lockFile_.IsOpen())
        return lockFile_.Writable() ? std::string() : lockFile_.NotWritableWhy(false);
    if (std::string why = DbfFolderRefusesWrites(dirFd_, false); !why.empty())
        return why;
    return lockFile_.Problem();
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
    return size_t(NameHash(name) % DbfCountSlots);
}

uint64_t TDbfFolder::NameHash(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    return dbfbytes::OwnCheck({reinterpret_cast<const uint8_t*>(upper.data()), upper.size()});
}

uint64_t TDbfFolder::ChangeCountAt(size_t slot) const
{
    if (!lockFile_.IsOpen())
        return 0;
    // Another tool may have removed the file or put another in its place:
    // its counts no longer move. That is looked at now and then, not at
    // every move (a look runs at each step through a table, and every
    // system call is a trip to the server on a share): a copy that only
    // reads follows within a moment, and a change checks under the lock.
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextNameLook_) {
        nextNameLook_ = now + std::chrono::milliseconds(50);
        nameMoved_ = !lockFile_.NameShowsIt();
    }
    if (nameMoved_)
        return DbfCountUnknown;
    // The steps of one action (a search moves to the first row, then
    // locates) come within microseconds of each other and share one read of
    // every table's count; the user's next action reads them again.
    if (!looked_ || now - lookedAt_ > kLookShared) {
        // The log's sequence and stamp come with the counts, in the same
        // read: a sequence gone back, or the one last read under the lock
        // with another stamp (the file put back, and written again since),
        // says nothing of any table's count, and every table is read again.
        TDbfLockFile::Header h;
        looked_ = lockFile_.ReadCounts(h);
        if (!looked_)
            return DbfCountUnknown;  // cut short
        lookedOtherLog_ = logKnown_ && (h.LogSequence < knownSequence_ ||
                                        (h.LogSequence == knownSequence_ && h.LogStamp != knownStamp_));
        lookedCounts_ = h.Counts;
        lookedAt_ = now;
    }
    return lookedOtherLog_ ? DbfCountUnknown : lookedCounts_[slot % DbfCountSlots];
}

uint64_t TDbfFolder::LockedChangeCount(size_t slot) const
{
    return counts_[slot % DbfCountSlots];
}

bool TDbfFolder::ReadHeader()
{
    TDbfLockFile::Header h;
    if (!lockFile_.Read(h, log_))
        return false;
    counts_ = h.Counts;
    logSequence_ = h.LogSequence;
    logStamp_ = h.LogStamp;
    // The file put back to an earlier state (a restore or sync in place),
    // perhaps written again since: its log and counts tell nothing of what
    // the tables went through meanwhile, so every table is read whole.
    if (logKnown_ && (h.Generation != knownGeneration_ || logSequence_ < knownSequence_ ||
                      (logSequence_ == knownSequence_ && logStamp_ != knownStamp_)))
        for (TDbfFolderTable* f : files_)
            f->ChangesSeen(DbfCountUnseen);
    logKnown_ = true;
    knownGeneration_ = h.Generation;
    knownSequence_ = logSequence_;
    knownStamp_ = logStamp_;
    looked_ = false;  // counts read under the lock are newer than any look
    return true;
}

void TDbfFolder::CountChanges(const std::vector<size_t>& slots)
{
    if (slots.empty())
        return;
    std::array<uint64_t, DbfCountSlots> counted = counts_;
    size_t first = DbfCountSlots, last = 0;
    for (size_t s : slots) {
        ++counted[s % DbfCountSlots];
        first = std::min(first, s % DbfCountSlots);
        last = std::max(last, s % DbfCountSlots);
    }
    // Raises with nothing counted here: the tables are then not written.
    lockFile_.WriteCounts(counted, first, last);
    counts_ = counted;
}

bool TDbfFolder::TryLock(bool exclusive)
{
    while (::flock(lockFile_.Fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return false;
        throw EDbfError("cannot lock the tables in " + path_ + ": " + std::strerror(errno));
    }
    return true;
}

std::string TDbfFolder::BusyText(bool exclusive, bool waited) const
{
    if (!waited)
        return "The tables in " + path_ +
               (exclusive ? " are in use by another program" : " are being changed by another program") +
               " at this moment, and this step does not wait for them: they could not be " +
               (exclusive ? "locked for a change" : "read") + " at once. Nothing was changed; try again in a moment.";
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(DbfTiming().LockWait).count();
    return "The tables in " + path_ + " are being changed by another program and could not be " +
           (exclusive ? "locked" : "read") + " within " + std::to_string(seconds) +
           " seconds. Nothing was changed; try again in a moment.";
}

std::string TDbfFolder::LostText() const
{
    return "The tables in " + path_ +
           " were being changed by another program while this one read them, and could not be read again in time. "
           "Nothing was changed; try again in a moment.";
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

void TDbfFolder::LetGo()
{
    if (dirFd_ >= 0 && folderLocks_)
        ::flock(dirFd_, LOCK_UN);
    if (lockFile_.IsOpen())
        ::flock(lockFile_.Fd(), LOCK_UN);
}

bool TDbfFolder::Take(bool exclusive, bool wait)
{
    for (int reopened = 0;; ++reopened) {
        // A refresh, which does not wait, reads whenever the tables are
        // free: it takes no one's turn, for it would not wait for its own.
        const bool had = wait ? DbfWaitInLine(
                                    queue_, [&] { return TryLock(exclusive); },
                                    [&] { ::flock(lockFile_.Fd(), LOCK_UN); }, lockFile_.Path())
                              : TryLock(exclusive);
        if (!had)
            return false;
        if (lockFile_.NameShowsIt() && ReadHeader()) {
            // The folder itself locked too, where its file system has locks
            // on folders: no tool can remove or replace that one, so a copy
            // that locked another lock file (put in place of the one we hold
            // in the middle of our change) waits for our change's end all
            // the same. Held for a moment at most by a copy of ours that is
            // mending a file of the folder, or still on a lock file replaced.
            if (LockFolder(exclusive, wait ? DbfWaitEnd() : DbfNow()))
                return true;
            LetGo();
            return false;
        }
        // Cut short, removed or replaced by another tool since it was
        // opened: the lock on it keeps no one out. The file the name shows
        // now (mended first, when it must be) is the one to lock.
        ::flock(lockFile_.Fd(), LOCK_UN);
        const std::string what = exclusive ? "changed" : "read";
        if (reopened == 100)
            throw EDbfError("The tables in " + path_ + " cannot be " + what +
                            ": another program keeps putting other files in the place of the lock file " +
                            lockFile_.Path() + ". Nothing was changed; try again when it has stopped.");
        if (!OpenLockFile(wait))
            throw EDbfError("The tables in " + path_ + " cannot be " + what + ": " + lockFile_.Problem() + ".");
        if (exclusive && !lockFile_.Writable())
            throw EDbfError("The tables in " + path_ + " cannot be changed: " + lockFile_.NotWritableWhy(true) +
                            ".");
    }
}

bool TDbfFolder::Convert(bool toExclusive, bool wait)
{
    bool had = TryLock(toExclusive);
    if (had && dirFd_ >= 0 && folderLocks_)
        had = LockFolder(toExclusive, DbfNow());
    if (had && lockFile_.NameShowsIt() && ReadHeader())
        return true;
    // The system changes a flock by letting go of it first: a change that
    // failed may have left nothing held, and another program may have
    // changed the tables in between. So the lock is taken again from
    // nothing, in the mode wanted or else in the mode held before, and the
    // tables are read again under it; without either, the lock is lost and
    // said to be.
    LetGo();
    if (Take(toExclusive, wait))
        return true;
    if (toExclusive && Take(false, wait)) {
        CatchUpAll();
        return false;
    }
    lost_ = true;
    return false;
}

void TDbfFolder::LockExclusive(bool wait)
{
    if (depth_ > 0 && lost_)
        throw EDbfError(LostText());
    if (depth_ > 0 && exclusive_) {
        ++depth_;
        return;
    }
    if (!lockFile_.IsOpen())
        OpenLockFile(true);  // the disk may have room now, or the file be mended
    if (!lockFile_.IsOpen())
        throw EDbfError("The tables in " + path_ + " cannot be changed: " + lockFile_.Problem() + ".");
    if (!lockFile_.Writable())
        throw EDbfError("The tables in " + path_ + " cannot be changed: " + lockFile_.NotWritableWhy(true) + ".");
    const bool wasShared = depth_ > 0;
    if (wasShared ? !Convert(true, wait) : !Take(true, wait))
        throw EDbfError(lost_ ? LostText() : BusyText(true, wait));
    exclusive_ = true;
    ++lockSerial_;
    if (depth_++ == 0)
        ++LocksHeld();
    try {
        Recover();
        CatchUpAll();
        LetGoFinished();
    } catch (...) {
        if (--depth_ == 0)
            --LocksHeld();
        exclusive_ = false;
        pending_.clear();
        if (!wasShared)
            LetGo();
        else if (!DbfDiskStopped())
            Convert(false, true);  // sets lost_ when the shared lock cannot be had again
        throw;
    }
}

void TDbfFolder::LockShared(bool wait)
{
    // Nested in a lock held, or taken from nothing; why not, when not.
    const std::string why = depth_ > 0 ? (lost_ ? LostText() : std::string()) : TakeShared(wait);
    if (!why.empty())
        throw EDbfError(why);
    if (depth_++ == 0)
        ++LocksHeld();
}

std::string TDbfFolder::TakeShared(bool wait)
{
    lost_ = false;
    if (!lockFile_.IsOpen() && !OpenLockFile(wait)) {
        // No lock file to be had (a folder that cannot be written): the
        // tables are read as they are, unless they hold half of a change.
        const std::string half = journal_.LeavesTablesWhole(lockFile_.Problem());
        return half.empty() ? half : "The tables in " + path_ + " cannot be read now: " + half + ".";
    }
    if (!Take(false, wait))
        return BusyText(false, wait);
    if (!journal_.Pending())
        return {};
    // A program ended in the middle of a change: finish it before reading,
    // where this program may, with the exclusive lock taken from nothing
    // (never changed from the shared one, which the system would let go of
    // first). Where it may not (a folder it cannot write), or cannot now
    // (another program reads them: a refresh never waits for it), the
    // tables are read all the same unless they hold half of the change.
    std::string unfinished;
    if (lockFile_.Writable()) {
        LetGo();
        try {
            LockExclusive(wait);  // finishes it
            Unlock();
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError& e) {
            unfinished = e.what();
        }
        if (!Take(false, wait))
            return BusyText(false, wait);
        if (!journal_.Pending())
            return {};
    }
    std::string half;
    try {
        half = journal_.LeavesTablesWhole(lockFile_.NotWritableWhy(true));
    } catch (const EDbfError& e) {
        half = e.what();
    }
    if (half.empty())
        return {};
    LetGo();
    return !unfinished.empty() ? unfinished : "The tables in " + path_ + " cannot be read now: " + half + ".";
}

void TDbfFolder::Unlock()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    --LocksHeld();
    if (exclusive_ && !lost_)
        ReleaseExclusive();
    exclusive_ = false;
    lost_ = false;
    pending_.clear();
    LetGo();
}

void TDbfFolder::Recover()
{
    journal_.Recover(
        [&](const std::vector<std::string>& tables) {
            std::vector<size_t> slots;
            for (const std::string& table : tables)
                if (std::find(slots.begin(), slots.end(), SlotOf(table)) == slots.end())
                    slots.push_back(SlotOf(table));
            CountChanges(slots);
        },
        lockSerial_);
}

void TDbfFolder::WriteChange(TDbfNewChangeWrite& change)
{
    if (!Exclusive())
        throw EDbfError("a change to the tables in " + path_ + " was made without their lock");
    journal_.UnderLock(lockSerial_, FolderLockHeld());
    change.Write(journal_);
}

bool TDbfFolder::ShowsCutShort(const std::string& table, const TDbfChangeMark& mark) const
{
    // Stamp 0 is no stamp of a record: a mark bearing it (another
    // program's) is cut short whatever the journal holds. A mark let go
    // by a change made whole, the letting go not yet on the disk, is no
    // change cut short.
    const uint64_t pending = journal_.PendingStamp();
    return mark.Unfinished && !(pending != 0 && mark.Stamp == pending) &&
           (mark.Carried || !journal_.Finished(table, mark.Stamp));
}

void TDbfFolder::LetGoFinished()
{
    for (TDbfFolderTable* f : std::vector<TDbfFolderTable*>(files_.begin(), files_.end())) {
        const TDbfChangeMark m = f->Mark();
        if (m.Unfinished && !m.Carried && journal_.Finished(f->Name(), m.Stamp)) {
            try {
                f->LetGoMark(m);
            } catch (const EDbfStopped&) {
                throw;
            } catch (const EDbfError&) {
                // A table this program may only read: the note still says it.
            }
        }
    }
}

std::vector<TDbfCutShort> TDbfFolder::CutShort() const
{
    std::vector<TDbfCutShort> found;
    for (TDbfFolderTable* f : files_) {
        const TDbfChangeMark m = f->Mark();
        if (ShowsCutShort(f->Name(), m))
            found.push_back({f->Name(), m});
    }
    std::sort(found.begin(), found.end(),
              [](const TDbfCutShort& a, const TDbfCutShort& b) { return a.Table < b.Table; });
    return found;
}

void TDbfFolder::ForgetCutShort(const std::vector<TDbfCutShort>& told)
{
    if (told.empty())
        return;
    LockExclusive();
    try {
        // The marks as read under this lock: a table written since bears
        // another, and keeps it.
        for (TDbfFolderTable* f : std::vector<TDbfFolderTable*>(files_.begin(), files_.end()))
            for (const TDbfCutShort& t : told)
                if (EqualsNoCase(f->Name(), t.Table) && f->Mark() == t.Mark && ShowsCutShort(t.Table, t.Mark))
                    f->LetGoMark(t.Mark);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void TDbfFolder::Written(const std::vector<TDbfFolderTable*>& files)
{
    std::vector<size_t> slots;
    for (TDbfFolderTable* file : files)
        if (!pending_.count(file->Slot()) && std::find(slots.begin(), slots.end(), file->Slot()) == slots.end())
            slots.push_back(file->Slot());
    CountChanges(slots);  // raises: nothing counted, nothing pending
    for (TDbfFolderTable* file : files) {
        const uint64_t hash = file->NameHash();
        const auto it = pending_.find(file->Slot());
        if (it == pending_.end())
            pending_.emplace(file->Slot(), Pending{hash, false, {}});
        else if (it->second.NameHash != hash)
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
        p.Ranges = JoinDbfRanges(std::move(p.Ranges), TDbfChangeLog::RangesPerEntry);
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
        std::vector<uint8_t> entries;
        for (const auto& [slot, p] : pending_) {
            TDbfChangeLog::Entry e;
            e.Count = counts_[slot];
            e.NameHash = p.NameHash;
            e.Slot = slot;
            e.Whole = p.Whole || p.NameHash == 0;
            if (!e.Whole)
                e.Ranges = JoinDbfRanges(p.Ranges, TDbfChangeLog::RangesPerEntry);
            const std::vector<uint8_t> bytes = TDbfChangeLog::Encode(e);
            entries.insert(entries.end(), bytes.begin(), bytes.end());
        }
        // The sequence with a number of this change's own: a copy that read
        // this sequence before finds another number under it when the file
        // was put back to an earlier state and written again since.
        const uint64_t sequence = logSequence_ + pending_.size();
        const uint64_t stamp = TDbfLockFile::NewNumber();
        lockFile_.WriteLog(logSequence_ % TDbfChangeLog::Entries, entries, sequence, stamp);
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
    if (!dbfdisk::Unlocking(lockFile_.Path()))
        return;
    // Every open table is current: read when the lock was taken and written
    // since by us.
    for (TDbfFolderTable* f : files_)
        f->ChangesSeen(counts_[f->Slot() % DbfCountSlots]);
}

void TDbfFolder::CatchUpAll()
{
    const std::vector<TDbfFolderTable*> files(files_.begin(), files_.end());
    std::vector<TDbfCatchUp> plans;
    plans.reserve(files.size());
    bool atOdds = false;
    for (TDbfFolderTable* f : files) {
        plans.push_back(f->PlanCatchUp(counts_[f->Slot() % DbfCountSlots], &log_));
        atOdds = atOdds || plans.back().AtOdds;
    }
    // One table at odds with the log: the log may have lost changes that
    // touched the others too (a table that gained records it does not list
    // was written by a change it does not hold), so none is believed.
    if (atOdds)
        for (size_t i = 0; i < files.size(); ++i) {
            files[i]->ChangesSeen(DbfCountUnseen);
            plans[i] = files[i]->PlanCatchUp(counts_[files[i]->Slot() % DbfCountSlots], nullptr);
        }
    for (size_t i = 0; i < files.size(); ++i)
        if (plans[i].Needed)
            files[i]->CatchUp(plans[i], counts_[files[i]->Slot() % DbfCountSlots]);
}

bool DbfAnyFolderLocked()
{
    return LocksHeld() > 0;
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
