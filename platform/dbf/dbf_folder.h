#pragma once
// What the programs that use one folder of tables share: a lock file of
// ours in the folder, ".kelro55-tables.lock".
//
// Locking. A change to the tables (TDbfTransaction) holds the lock file
// exclusively from its first read to its last write; reading a table from
// the disk (TDbfReadLock) holds it shared, so no half-made change is ever
// read. The lock is flock on the lock file: it belongs to the open file, and
// the system drops it when a program ends in any way, so a crash never
// leaves the folder locked. A whole-folder lock rather than one per table:
// a change writes several tables at once, and one lock taken in one place
// cannot deadlock. Programs that must wait for it wait in turn
// (dbf_queue.h), and one that cannot get it in time (a few seconds) gets an
// error and changes nothing. An action of the user waits once: every wait
// within one TDbfWaitBudget ends with the first one's time, and a refresh of
// what a window shows does not wait at all.
//
// Every program must lock the same file, whatever another tool does to it.
// A whole lock file of ours is never replaced by us. One that is not (empty
// or short, as a copy or restore of the folder by another tool may leave
// it, not ours at all, or no regular file) holds nothing anyone needs: it is
// replaced in one step by a whole one, under its own exclusive lock and only
// while it still bears the name, so two programs mending it at once end on
// the same file. After taking the lock a program checks that the file it
// locked is still the one the name shows, and whole: when another tool cut
// it short, removed it or put another file in its place meanwhile, the lock
// holds nothing, and the program lets go, opens the file the name shows and
// locks that one. Where the file system has locks on folders, the folder
// itself is locked besides (after the lock file, in the same mode): no tool
// can take that one away in the middle of a change. Nothing is read through
// a mapping of the lock file, which a file cut short would pull away: every
// read is a read of its bytes.
//
// Change counts. For each table (by a hash of its name: 64 slots) the file
// counts the changes made to it. A program compares the count with the one
// it last read the table at, so it sees another's change on its next move
// and reads nothing when nothing changed. A change is counted before its
// first write to the table, not after its last: a program killed in between
// has still told every other one to read the table again, and none writes
// from record counts it may have moved. Each lock file is made with a
// number of its own; a program that finds another file under the name reads
// every table again, since the counts it knew were those of the old one.
//
// Change log. Before letting go, a change writes beside the counts which
// records of each table it appended or rewrote (the last 48 changes are
// kept). A program behind by a few changes reads only those records, not
// the whole table; one further behind, or that finds a change missing from
// the log (its program was killed before writing it), reads everything.
// The log is a hint, written by whoever shares the folder: a program that
// finds it at odds with the tables (a table gained records no entry lists,
// or lists records it did not gain) or with what it read before (the log's
// sequence gone back, or moved on by writes of a file restored in place),
// believes it for no table and reads them all whole.
//
// Redo record. A change that rewrites records in place (TDbfChange) first
// writes every one of them, the bytes before the change and after, into a
// file of its own (".kelro55-tables.journal": removing the lock file, as a
// clean-up after a crash may, does not lose it) and flushes it, then writes
// the records. A change interrupted while it writes them is finished from
// the record by the next program that locks the folder, so the tables hold
// the whole change or none of it. The record is input like the rest of the
// folder: it is applied only to the folder's own tables (a plain name, a
// regular file of one name, the very file the change wrote, opened inside
// the folder without following a link), only while its change is still the
// last one made to them, as the tables bear out (each table's record count
// as the change left it, each record it rewrites holding its bytes from
// before the change or from after), and never beyond a table's records. A
// record that is past, or names anything else, is never applied.
//
// Waiting in line (dbf_queue.h): the first in line tries for the lock; one
// further back that has waited a moment (kDbfLineGrace) while the tables
// were free tries it too, so a program stopped in line (by a debugger, or
// Ctrl+Z) keeps no one out. An action of the user waits that moment once:
// its later locks take the tables as soon as they are free. A refresh,
// which does not wait, reads whenever the tables are free.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_queue.h"

namespace kelro {

// A change count no table was read at: the table is read whole next time.
inline constexpr uint64_t DbfCountUnseen = ~0ull;

// Records from First, Count of them.
struct TDbfRecordRange {
    uint32_t First = 0;
    uint32_t Count = 0;
    bool operator==(const TDbfRecordRange&) const = default;
};

// The change log as read under the lock.
class TDbfChangeLog {
public:
    static constexpr size_t Entries = 48;
    static constexpr size_t EntryBytes = 64;
    static constexpr size_t RangesPerEntry = 5;
    TDbfChangeLog() : bytes_(Entries * EntryBytes, 0) {}
    // The records of the table of that slot and name hash that the changes
    // after count `seen` up to `now` appended or rewrote, in order, joined
    // where they touch; none when the log does not hold every one of those
    // changes (the table must then be read whole).
    std::optional<std::vector<TDbfRecordRange>> ChangedSince(size_t slot, uint64_t nameHash, uint64_t seen,
                                                            uint64_t now) const;
    // One change of one slot as the log keeps it: nameHash 0 (every table of
    // the slot) or whole means the records are not listed.
    struct Entry {
        uint64_t Count = 0;
        uint64_t NameHash = 0;
        size_t Slot = 0;
        bool Whole = false;
        std::vector<TDbfRecordRange> Ranges;
    };
    static std::vector<uint8_t> Encode(const Entry& e);
    static std::optional<Entry> Decode(const uint8_t* bytes);
    uint8_t* Data() { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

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
    // when the table contradicts the log.
    virtual TDbfCatchUp PlanCatchUp(uint64_t count, const TDbfChangeLog* log) = 0;
    // Reads what the plan says and is then current as of count.
    virtual void CatchUp(const TDbfCatchUp& plan, uint64_t count) = 0;
    // The table is current as of this change count.
    virtual void ChangesSeen(uint64_t count) = 0;
};

// How long a program further back in line waits while the tables are free
// before it tries for them itself (shorter when the whole wait is short).
inline constexpr std::chrono::milliseconds kDbfLineGrace{200};

// True while this program holds the lock of any folder (a message must never
// wait for the user then: every other program would wait with it).
bool DbfAnyFolderLocked();

// How long a program waits for another to finish its change (5 s unless a
// test sets it).
void SetDbfLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds DbfLockWait();

// One action of the user for the life of the object (nested ones join the
// outermost): the first time it must wait for another program the wait's
// time starts, and every later wait within it ends with that time. A user
// thus waits at most once before being told, however many tables and locks
// the action goes through.
class TDbfWaitBudget {
public:
    TDbfWaitBudget();
    ~TDbfWaitBudget();
    TDbfWaitBudget(const TDbfWaitBudget&) = delete;
    TDbfWaitBudget& operator=(const TDbfWaitBudget&) = delete;
};

inline constexpr const char* DbfLockFileName = ".kelro55-tables.lock";
inline constexpr const char* DbfJournalFileName = ".kelro55-tables.journal";

// One record's bytes in the redo record: file offset, the bytes there
// before the change and after it.
struct TDbfRedoPatch {
    size_t Table = 0;  // index into the change's tables
    uint64_t Offset = 0;
    std::vector<uint8_t> Before;
    std::vector<uint8_t> After;
};

// A table of the redo record: its name in the folder, which file it was (a
// table packed or replaced since is a file of another identity), and how
// many records its header counts as the change leaves it.
struct TDbfRedoTable {
    std::string Name;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint32_t Records = 0;
    uint64_t ChangeCount = 0;  // the table's change count with this change
};

class TDbfFolder {
public:
    // The one object of the folder in this program (any spelling of it).
    static std::shared_ptr<TDbfFolder> For(const std::string& folder);
    ~TDbfFolder();
    TDbfFolder(const TDbfFolder&) = delete;
    TDbfFolder& operator=(const TDbfFolder&) = delete;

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
    std::array<uint64_t, 64> LockedChangeCounts() const { return counts_; }
    // Under the lock: the change log as read when the lock was taken.
    const TDbfChangeLog& Log() const { return log_; }

    // Locks; nested uses count. Raise EDbfError when the lock cannot be had
    // in time (at once, for a shared lock without wait) or the lock file
    // cannot be made.
    void LockShared(bool wait = true);
    void LockExclusive();
    void Unlock();
    bool Exclusive() const { return depth_ > 0 && exclusive_; }
    bool Locked() const { return depth_ > 0; }
    // Why this program may read the tables but not change them (who or
    // what refuses, and what to do: a clause that speaks of no save), empty
    // when it may change them. A look: it takes no lock.
    std::string ReadOnlyWhy();

    // Under the exclusive lock, before the table is first written: its
    // change count goes up (once a lock). Raises when the count cannot be
    // written; the table must then not be written either.
    void Written(TDbfFolderTable* file);
    // Under the exclusive lock, before records of a table are written: the
    // records the change log lists for this change (Whole: the table is
    // written anew).
    void Touched(TDbfFolderTable* file, TDbfRecordRange records);
    void TouchedWhole(TDbfFolderTable* file);

    // Under the lock: every open table catches up with other programs'
    // changes, all of them read whole when one contradicts the log.
    void CatchUpAll();

    // Under the exclusive lock: writes and flushes the redo record, clears
    // it after the records are written.
    void WriteRedo(const std::vector<TDbfRedoTable>& tables, const std::vector<TDbfRedoPatch>& patches);
    void ClearRedo();

private:
    explicit TDbfFolder(std::string path);
    // Opens the lock file, making it when there is none and replacing one
    // that is not a whole lock file of ours; on failure fd_ stays -1 and
    // lockProblem_ says why and what to do. A file another program holds is
    // waited for when wait is set.
    void OpenLockFile(bool wait);
    void CloseLockFile();
    bool MakeLockFile(bool replaceRegular);
    // This program holds the folder itself locked (with the lock file).
    bool FolderLockHeld() const;
    enum class Replacement { Replaced, Moved, Held, Failed };
    Replacement ReplaceLockFile(int fd);
    bool TryLock(bool exclusive);
    void Acquire(bool exclusive, bool wait);
    void WaitInLine(bool exclusive, bool wait);
    bool HeldFileIsCurrent();
    bool LockFolder(bool exclusive, std::chrono::steady_clock::time_point end);
    void LetGo(bool toShared);
    EDbfError Busy(bool exclusive) const;
    bool ReadHeader();
    // Why this program cannot change the tables (the lock file open for
    // reading only), and what to do: a clause.
    std::string NotWritableWhy(bool refused = true) const;
    // The journal file open (made when make is set and it is missing or
    // not a file of its own); false when there is none to be had.
    bool OpenJournal(bool make);
    // True when the journal holds a redo record (whole or not).
    bool RedoPending();
    void Recover();
    // A redo record found by a program that cannot finish it: empty when
    // the tables may be read all the same (the record is past, or the
    // tables hold the whole change or none of it), else why not and what
    // to do (a clause).
    std::string RedoLeavesTablesWhole();
    void ReleaseExclusive();
    void WriteLog();
    void CountChange(size_t slot);

    // What one change wrote of the tables of one slot.
    struct Pending {
        uint64_t NameHash = 0;  // 0: tables of two names
        bool Whole = false;
        std::vector<TDbfRecordRange> Ranges;
    };

    std::string path_;
    std::string key_;
    std::string lockPath_;
    TDbfQueue queue_;
    int fd_ = -1;
    int dirFd_ = -1;          // the folder itself, locked with the lock file
    bool folderLocks_ = true;  // its file system has locks on folders
    int journalFd_ = -1;
    uint64_t journalDevice_ = 0, journalInode_ = 0;
    bool journalWritable_ = false;
    uint64_t journalCheckedUnder_ = 0;  // the exclusive lock it was last looked at under
    bool writable_ = false;
    int notWritable_ = 0;  // the errno of opening the lock file for writing
    std::string lockProblem_;  // why there is no lock file, when there is none (a clause)
    // The lock file open: which file, and the number it was made with.
    uint64_t device_ = 0, inode_ = 0, generation_ = 0;
    bool readAny_ = false;  // a lock file was open before (the identity above)
    // A look without the lock found another file under the name (looked at
    // again from nextNameLook_ on).
    mutable bool nameMoved_ = false;
    mutable std::chrono::steady_clock::time_point nextNameLook_{};
    // The counts the last look without the lock read, and when.
    mutable bool looked_ = false;
    mutable std::chrono::steady_clock::time_point lookedAt_{};
    mutable std::array<uint64_t, 64> lookedCounts_{};
    mutable bool lookedOtherLog_ = false;  // it read another log than the one last read under the lock
    int depth_ = 0;
    bool exclusive_ = false;
    std::array<uint64_t, 64> counts_{};  // as read under the lock, and counted since
    uint64_t logSequence_ = 0;            // log entries ever written, as read under the lock
    uint64_t logStamp_ = 0;               // a number each change writes with the sequence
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
