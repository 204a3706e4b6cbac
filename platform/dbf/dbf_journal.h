#pragma once
// The redo journal of a folder of tables, ".kelro55-tables.journal": the
// record of a change that rewrites records in place (or appends records
// shown with it) while the change is not whole, and what the next program
// that locks the folder does with it. How a change reaches the disk, step
// by step, is dbf_change_write.h; here is what binds a record to the
// tables (weighed by dbf_record_weighing.h), and what the file holds
// between changes (its bytes: dbf_journal_format.h).
//
// Between changes the file holds no record (its first four bytes zero) but,
// behind the header of the one cleared, a note of the marks the last
// changes let go without flushing them: a table whose header still shows such a mark set
// was changed whole, and the mark is let go in silence (TDbfFinishedMark).
// Each record carries the note it replaces, so no power cut leaves a mark
// set that nothing explains; and the note that names a record's change as
// done is on the disk, in the record's place, before its first word is
// cleared, so a record whose clearing a power cut loses, while it keeps
// what another program wrote after the change, is never applied.
//
// A record applies to the tables it names while they bear it out, and only
// then: each a table of the folder's own (by its name, opened inside the
// folder without following a link, a regular file of one name); its header
// stamped by the change, or still by the one before it, or by another
// program that wrote it anew (stamp 0) where another table shows the
// change under way; its record count as the change left it or as before it
// (the records appended then lying past the end as the record's check has
// them); each record the change rewrites being that very record, as it was
// before the change or after it (or between, where a write stopped in it),
// by the check of the whole record as it was before, so no record another
// program put in its place is ever written (a pack or an append that kept
// bytes 14 to 27, a restore). Device and inode numbers play no part: a
// share mounted anew, or reached from another machine, numbers the same
// files anew. Then:
//
//   - a table stamped by a later change of ours (or written anew by a
//     pack): the record is past and is dropped, never applied;
//   - a table that bears the change's stamp with its flag let go: the
//     change was whole once, and later changes (another program's that
//     kept the stamp: a recall, a pack) are never undone; its marks left
//     are let go;
//   - tables that bear the change out: it is finished, writing only what
//     the disk does not bear yet, however often the program finishing it
//     is itself stopped;
//   - a table found neither before nor after the change (another program
//     changed it since) where the change had begun (a table marked by it,
//     or counting its records, or a record written): it cannot be
//     finished; its tables are marked for the telling
//     (TDbfCutShortWhy::TablesChanged) and the record dropped; where the
//     change had not begun, it is dropped.
//
// A record whose own check fails (dbf_journal_format.h) is never applied,
// and never taken for a later build's, whatever its first word says. Where
// the tables show its change begun (a table marked by it or counting its
// rows, or its rows past a count as it names them by their own check), it
// was whole and is damaged since: nothing it says is written, its tables
// are marked for the telling (TDbfCutShortWhy::RecordDamaged), the rows it
// appended past a count are cut, and it is dropped. Where nothing shows
// its change, it was cut short while it was written, and goes in silence.
//
// A table that counts the records a change appended while its file ends
// before them (the record holds them, and they shared their count's flush:
// a power cut kept the count and not them) is finished from the record,
// which writes them.
//
// Records a change appended past a table's counted end are cut off, the
// end mark put back, by the program that drops its record, where they lie
// there as the record names them (their check). Rows past a count that no
// record names (a change cut short before its record was whole, or
// another program's, which writes its rows before its count) are left
// where they are (dbf_table_end.h).
//
// Where the record itself is gone (removed, cut, or an older one put back),
// the tables still show a change cut short by their marks: the folder
// reports them (TDbfFolder::CutShort), naming the first record each table's
// change rewrote, so the program can tell the user what may be half saved.
// A change that finds such a mark on a table it writes keeps it for the
// telling (TDbfChangeMark::Carried): its own mark takes the flag and the
// first record of the one cut short, and keeps them after it is whole,
// until a program that told its user lets them go.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/dbf_change_write.h"
#include "platform/dbf/dbf_redo.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

inline constexpr const char* DbfJournalFileName = ".kelro55-tables.journal";

// A table whose header shows a change in place cut short.
struct TDbfCutShort {
    std::string Table;
    TDbfChangeMark Mark;
};

class TDbfRecordWeighing;

class TDbfJournal : public TDbfChangeRecord {
public:
    explicit TDbfJournal(std::string folder);
    ~TDbfJournal() override;
    TDbfJournal(const TDbfJournal&) = delete;
    TDbfJournal& operator=(const TDbfJournal&) = delete;

    // The folder, open (its owner keeps it open): the file is opened inside it.
    void UseFolder(int dirFd) { dirFd_ = dirFd; }
    const std::string& Path() const { return path_; }
    // The only tables a record may name (any case); none given: any table
    // of the folder by its name.
    void OwnTables(std::set<std::string> upperNames) { own_ = std::move(upperNames); }
    // A record may name the table of that name: one of the tables said to
    // be the folder's own (none said: none is).
    bool Names(const std::string& table) const { return own_.count(AsciiUpper(table)) > 0; }

    // True when the journal holds a record (whole or not); else the note of
    // finished marks it holds is read (Finished). Looks again whether the
    // file is still the one the name shows unless serial is the one it was
    // last looked at under (an exclusive lock's: no program of ours
    // replaces it then; 0: none).
    bool Pending(uint64_t serial = 0);
    // The stamp of the record that applies, as the last weighing found it
    // (0 when none does): its tables' marks are no change cut short.
    uint64_t PendingStamp() const { return pendingStamp_; }
    // The mark of stamp on the table was let go by a change made whole (as
    // the journal was last read or written): it may still be set on the
    // disk, and is no change cut short.
    bool Finished(const std::string& table, uint64_t stamp) const;

    // The exclusive lock taken (its serial, see Pending), and whether the
    // folder itself is locked with it: what Keep makes the file under.
    void UnderLock(uint64_t serial, bool folderHeld)
    {
        serial_ = serial;
        folderHeld_ = folderHeld;
    }

    // TDbfChangeRecord, under the exclusive lock.
    // Writes and flushes the record (the file made when there is none),
    // carrying the note it replaces. Raises EDbfError saying why nothing
    // was changed; where the record may be in the file and could not be
    // taken back, saying that the next program may make the change. The
    // record's stamp is pending until it is done or dropped.
    void Keep(const TDbfRedo& redo) override;
    // The change is whole and its marks let go: the note of those marks in
    // the record's place, flushed where marks were let go, so the record
    // never comes back to find them set. False when it could not be
    // written (the next program finds the change whole, and does it then).
    bool Done(const TDbfRedo& redo, bool noteFlushed = true) override;
    // The record is not to be applied (a change refused): the note it
    // carried in its place, flushed when asked (where the record may have
    // reached the disk). False when that could not be done.
    bool Drop(bool flush) override;
    // The file holds the record of the change of that stamp (any form).
    bool Holds(uint64_t stamp) override;

    // Under the exclusive lock: finishes the change the record holds where
    // the tables bear it out, drops it where not (see above). count(names)
    // is called with the tables it writes before the first is written
    // (raising stops the recovery with nothing written). Raises EDbfError
    // when the change cannot be finished now (a table it wrote is out of
    // the folder's hands, or cannot be written): the tables must not be
    // used. serial: the exclusive lock's (Pending).
    void Recover(const std::function<void(const std::vector<std::string>&)>& count, uint64_t serial);
    // For a program that cannot finish a record: empty when the tables may
    // be read all the same (the record is past, or the tables hold the
    // whole change or none of it), else why not and what to do (a clause);
    // notWritable is the clause of why this program cannot write.
    std::string LeavesTablesWhole(const std::string& notWritable);

private:
    bool OpenFile(bool make, uint64_t serial, bool folderHeld);
    // A damaged record whose change the tables show begun: its tables
    // marked for the telling, the rows it appended cut, the record dropped.
    void MarkDamaged(const TDbfRecordWeighing& r);
    // The note of finished marks after the record (flushed when asked:
    // noteFlushed), then the record cleared (flushed when asked).
    bool ClearRecord(const std::vector<TDbfFinishedMark>& finished, bool noteFlushed, bool flush);

    std::string folder_;
    std::string path_;
    int dirFd_ = -1;
    int fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;
    bool writable_ = false;
    uint64_t checkedUnder_ = 0;
    uint64_t serial_ = 0;
    bool folderHeld_ = false;
    std::string notWritable_;
    std::set<std::string> own_;
    uint64_t pendingStamp_ = 0;
    uint64_t recordEnd_ = 0;  // where the record last written or read ends (0: none of ours)
    // The note of finished marks as last read or written; a record
    // carries it.
    std::vector<TDbfFinishedMark> finished_;
};

} // namespace kelro
