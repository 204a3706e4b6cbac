#pragma once
// What the programs that use one folder of tables share, and the states of
// its lock in this program.
//
// Locking. A change to the tables (TDbfTransaction) holds the folder's lock
// exclusively from its first read to its last write; reading a table from
// the disk (TDbfReadLock) holds it shared, so no half-made change is ever
// read. The lock is flock on the lock file (dbf_lock_file.h): it belongs to
// the open file, and the system drops it when a program ends in any way, so
// a crash never leaves the folder locked. A whole-folder lock rather than
// one per table: a change writes several tables at once, and one lock taken
// in one place cannot deadlock. Programs that must wait for it wait in turn
// (dbf_wait.h, dbf_queue.h), and one that cannot get it in time (a few
// seconds) gets an error and changes nothing.
//
// Every program must lock the same file, whatever another tool does to it.
// After taking the lock a program checks that the file it locked is still
// the one the name shows, and whole: when another tool cut it short, removed
// it or put another file in its place meanwhile, the lock holds nothing, and
// the program lets go, opens the file the name shows and locks that one.
// Where the file system has locks on folders, the folder itself is locked
// besides (after the lock file, in the same mode): no tool can take that one
// away in the middle of a change.
//
// A lock is never let go unseen. The system changes a lock from shared to
// exclusive (and back) by letting go first: a change that fails leaves
// nothing held. Where that happens the program takes the lock again from
// nothing (the mode it wanted, else the one it held) and reads the tables
// again under it; where it cannot, it says that it no longer holds the lock
// (Locked() is false and the action is refused), never reads on as if it
// did.
//
// Change counts. For each table (by a hash of its name: 64 slots) the lock
// file counts the changes made to it. A program compares the count with the
// one it last read the table at, so it sees another's change on its next
// move and reads nothing when nothing changed. A change is counted before
// its first write to the table, not after its last: a program killed in
// between has still told every other one to read the table again, and none
// writes from record counts it may have moved. Each lock file is made with
// a number of its own; a program that finds another file under the name
// reads every table again, since the counts it knew were those of the old
// one.
//
// Change log (dbf_change_log.h). Before letting go, a change writes beside
// the counts which records of each table it appended or rewrote. A program
// behind by a few changes reads only those records; one further behind, or
// that finds a change missing from the log, reads everything. A program
// that finds the log at odds with the tables (a table gained records no
// entry lists, or lists records it did not gain) or with what it read before
// (the log's sequence gone back, or moved on by writes of a file restored in
// place), believes it for no table and reads them all whole.
//
// Redo record (dbf_journal.h). A change that rewrites records in place
// (TDbfChange) keeps them, as they were and as they will be, in a file of
// its own until they are all written (dbf_change_write.h); the next program
// that locks the folder finishes a change cut short, and the tables'
// headers show a change cut short whose record is gone, until a program
// that told its user of it lets it go: a change of a table that shows one
// carries its mark on (never writes over it unseen).
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/dbf_change_log.h"
#include "platform/dbf/dbf_change_write.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_journal.h"
#include "platform/dbf/dbf_lock_file.h"
#include "platform/dbf/dbf_queue.h"
#include "platform/dbf/dbf_wait.h"

namespace kelro {

// A change count no table was read at: the table is read whole next time.
inline constexpr uint64_t DbfCountUnseen = ~0ull;
// What a look at a change count without the lock gives when it cannot tell
// (the lock file gone, replaced or unreadable): never a count a table was
// read at, so whoever follows the counts reads again.
inline constexpr uint64_t DbfCountUnknown = ~0ull - 1;

// What one table must read to catch up (TDbfFolderTable::PlanCatchUp).
struct TDbfCatchUp {
    bool Needed = false;
    bool Whole = false;                   // every record
    std::vector<TDbfRecordRange> Ranges;  // else these, and those appended
    bool AtOdds = false;                  // the table contradicts the log
};

// An open table as the folder sees it (TDbfFile is one).
class TDbfFolderTable {
public:
    virtual ~TDbfFolderTable() = default;
    // The file's name in the folder, and its slot in the change counts.
    virtual std::string Name() const = 0;
    virtual size_t Slot() const = 0;
    // TDbfFolder::NameHash of the name, which the change log goes by.
    virtual uint64_t NameHash() const = 0;
    // Under the lock, what catching up with other programs' changes takes:
    // nothing when the table's change count (given, as just read) did not
    // move and its header counts the records known; the records the log
    // lists (log null: the log is not believed), or all of them. AtOdds
    // when the table contradicts the log. Reads the header's change mark.
    virtual TDbfCatchUp PlanCatchUp(uint64_t count, const TDbfChangeLog* log) = 0;
    // Reads what the plan says and is then current as of count.
    virtual void CatchUp(const TDbfCatchUp& plan, uint64_t count) = 0;
    // The table is current as of this change count.
    virtual void ChangesSeen(uint64_t count) = 0;
    // The mark of a change in place its header bore when last read.
    virtual TDbfChangeMark Mark() const = 0;
    // Under the exclusive lock: clears the header's flag of an unfinished
    // change while the header still bears that mark.
    virtual void LetGoMark(const TDbfChangeMark& mark) = 0;
};

// True while this program holds the lock of any folder (a message must never
// wait for the user then: every other program would wait with it).
bool DbfAnyFolderLocked();

class TDbfFolder {
public:
    // The one object of the folder in this program (any spelling of it).
    static std::shared_ptr<TDbfFolder> For(const std::string& folder);
    ~TDbfFolder();
    TDbfFolder(const TDbfFolder&) = delete;
    TDbfFolder& operator=(const TDbfFolder&) = delete;

    // The tables of the folder (names in any case) that a redo record may
    // name, for this program's life: a record naming another file is not
    // ours, and is cleared. Until it is said, any table of the folder.
    static void DeclareTables(const std::string& folder, const std::vector<std::string>& names);
    // The table of that name is one of those said to be the folder's own:
    // every row this program writes past its count is named by a record
    // first (a new change), and any other rows there are another program's.
    bool NamesTable(const std::string& name) const { return journal_.Names(name); }

    const std::string& Path() const { return path_; }
    // The folder itself, open: files of the folder are opened inside it by
    // their names. Opened again when it could not be before; -1 when it
    // cannot be opened.
    int Dir();
    // Moves on at every exclusive lock taken: what was checked under one
    // lock need not be checked again under it.
    uint64_t LockSerial() const { return lockSerial_; }

    // Open tables of the folder, refreshed when the folder is locked.
    void Attach(TDbfFolderTable* file);
    void Detach(TDbfFolderTable* file);

    // The change count of the table named name, and the same by the slot of
    // the name: a look without the lock, which tells whether to lock and
    // read again. A count no table is ever read at when the lock file is no
    // longer the one the name shows, or cannot be read.
    uint64_t ChangeCount(const std::string& name) const { return ChangeCountAt(SlotOf(name)); }
    static size_t SlotOf(const std::string& name);
    static uint64_t NameHash(const std::string& name);
    uint64_t ChangeCountAt(size_t slot) const;
    // Under the lock: the count as read when the lock was taken (and moved
    // on by our own change since). What decides.
    uint64_t LockedChangeCount(size_t slot) const;
    // Under the lock: the change log as read when the lock was taken.
    const TDbfChangeLog& Log() const { return log_; }

    // Locks; nested uses count. Raise EDbfError when the lock cannot be had
    // in time (at once, without wait: saying that it was not waited for) or
    // the lock file cannot be made, and when a lock held by an outer use
    // was lost.
    void LockShared(bool wait = true);
    void LockExclusive(bool wait = true);
    void Unlock();
    bool Exclusive() const { return depth_ > 0 && exclusive_ && !lost_; }
    // False also where the lock of an outer use was lost (the system let go
    // of it while it was changed) and could not be had again.
    bool Locked() const { return depth_ > 0 && !lost_; }
    // Why this program may read the tables but not change them (who or
    // what refuses, and what to do: a clause that speaks of no save), empty
    // when it may change them. A look: it takes no lock.
    std::string ReadOnlyWhy();

    // Under the exclusive lock, before the tables are first written: their
    // change counts go up (once a lock each), in one write. Raises when the
    // counts cannot be written; the tables must then not be written either.
    void Written(const std::vector<TDbfFolderTable*>& files);
    void Written(TDbfFolderTable* file) { Written(std::vector<TDbfFolderTable*>{file}); }
    // Under the exclusive lock, before records of a table are written: the
    // records the change log lists for this change (Whole: the table is
    // written anew).
    void Touched(TDbfFolderTable* file, TDbfRecordRange records);
    void TouchedWhole(TDbfFolderTable* file);

    // Under the lock: every open table catches up with other programs'
    // changes, all of them read whole when one contradicts the log.
    void CatchUpAll();

    // Under the exclusive lock: a change in place, every step of it
    // (TDbfNewChangeWrite::Write).
    void WriteChange(TDbfNewChangeWrite& change);

    // The mark of the table shows a change cut short that no redo record
    // finishes: set, not the mark of the record pending (as last weighed or
    // written), nor one a change made whole let go (the journal's note).
    bool ShowsCutShort(const std::string& table, const TDbfChangeMark& mark) const;
    // The open tables whose headers show a change in place cut short that
    // no redo record finishes (its record removed, cut, or an older one put
    // back; the mark of another program), as read when they were last read
    // under the lock: on opening, or by a change of this program, which
    // carried the mark on.
    std::vector<TDbfCutShort> CutShort() const;
    // Under an exclusive lock of its own: the flags of those changes are
    // let go, where the tables still bear them (the user has been told).
    void ForgetCutShort(const std::vector<TDbfCutShort>& told);

private:
    explicit TDbfFolder(std::string path);
    // This program holds the folder itself locked (with the lock file).
    bool FolderLockHeld() const;
    bool OpenLockFile(bool wait);
    bool TryLock(bool exclusive);
    // Takes the lock in that mode from nothing held; false when it could
    // not be had in time (at once, without wait). Raises when the lock file
    // cannot be had at all.
    bool Take(bool exclusive, bool wait);
    // Changes the lock held to the other mode; false when it could not be
    // had: the mode held before is then held again and the tables read
    // again under it, or lost_ is set.
    bool Convert(bool toExclusive, bool wait);
    bool LockFolder(bool exclusive, std::chrono::steady_clock::time_point end);
    void LetGo();
    // The lock could not be had: waited says whether it was waited for.
    std::string BusyText(bool exclusive, bool waited) const;
    std::string LostText() const;
    // LockShared from nothing held: why the tables cannot be read now
    // (nothing is then held), or empty.
    std::string TakeShared(bool wait);
    bool ReadHeader();
    void Recover();
    // Under the exclusive lock: the marks of changes made whole that the
    // open tables still show (their letting go lost to a power cut) are
    // let go, in silence.
    void LetGoFinished();
    void ReleaseExclusive();
    void WriteLog();
    void CountChanges(const std::vector<size_t>& slots);

    // What one change wrote of the tables of one slot.
    struct Pending {
        uint64_t NameHash = 0;  // 0: tables of two names
        bool Whole = false;
        std::vector<TDbfRecordRange> Ranges;
    };

    std::string path_;
    std::string key_;
    TDbfQueue queue_;
    TDbfLockFile lockFile_;
    TDbfJournal journal_;
    int dirFd_ = -1;           // the folder itself, locked with the lock file
    bool folderLocks_ = true;  // its file system has locks on folders
    // A look without the lock found another file under the name (looked at
    // again from nextNameLook_ on).
    mutable bool nameMoved_ = false;
    mutable std::chrono::steady_clock::time_point nextNameLook_{};
    // The counts the last look without the lock read, and when.
    mutable bool looked_ = false;
    mutable std::chrono::steady_clock::time_point lookedAt_{};
    mutable std::array<uint64_t, DbfCountSlots> lookedCounts_{};
    mutable bool lookedOtherLog_ = false;  // it read another log than the one last read under the lock
    int depth_ = 0;
    bool exclusive_ = false;
    bool lost_ = false;  // the lock of an outer use was let go by the system and not had again
    std::array<uint64_t, DbfCountSlots> counts_{};  // as read under the lock, and counted since
    uint64_t logSequence_ = 0;                       // log entries ever written, as read under the lock
    uint64_t logStamp_ = 0;                          // a number each change writes with the sequence
    // The sequence and stamp last read (or written) under a lock: a log
    // read later that went back, or moved on from another history, is not
    // believed.
    bool logKnown_ = false;
    uint64_t knownSequence_ = 0, knownStamp_ = 0, knownGeneration_ = 0;
    uint64_t lockSerial_ = 0;
    TDbfChangeLog log_;
    std::set<TDbfFolderTable*> files_;
    // The slots counted under the lock held (each once), with what was written.
    std::map<size_t, Pending> pending_;
};

// The folder's exclusive lock for the life of the object: the tables' latest
// state is read first, and other programs see the change when it ends.
class TDbfTransaction {
public:
    explicit TDbfTransaction(std::shared_ptr<TDbfFolder> folder);
    explicit TDbfTransaction(const std::string& folder) : TDbfTransaction(TDbfFolder::For(folder)) {}
    ~TDbfTransaction();
    TDbfTransaction(const TDbfTransaction&) = delete;
    TDbfTransaction& operator=(const TDbfTransaction&) = delete;

private:
    std::shared_ptr<TDbfFolder> folder_;
};

// The folder's shared lock for the life of the object: reads see no change
// half made. Without wait it is had at once or raises.
class TDbfReadLock {
public:
    explicit TDbfReadLock(std::shared_ptr<TDbfFolder> folder, bool wait = true);
    ~TDbfReadLock();
    TDbfReadLock(const TDbfReadLock&) = delete;
    TDbfReadLock& operator=(const TDbfReadLock&) = delete;

private:
    std::shared_ptr<TDbfFolder> folder_;
};

} // namespace kelro
