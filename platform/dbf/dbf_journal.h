#pragma once
// The redo journal of a folder of tables, ".kelro55-tables.journal": how a
// change that rewrites records in place is finished by the next program
// when the one that made it is stopped in the middle.
//
// A change (TDbfChange) draws a stamp, a number of its own, and before it
// writes any record in place it writes the redo record: for every table its
// name in the folder, its record count, the stamp its header bore before,
// the records it appends (their number and a check of their bytes), and
// for every record the bytes that change, as they are and as they will be
// (records one after another that change alike in one patch). The steps,
// in the order the disk sees them, are those of dbf_change_write.h: the
// records appended written past their table's end and flushed, unseen; the
// record flushed; each table's header marked with the change (dBASE's byte
// of a transaction not finished, at 14, set; the change's stamp and the
// first record it rewrites in the bytes after it, which dBASE kept for its
// network versions and readers pass over), a table appended to taking its
// new record count in the same write; the records written in place and
// flushed; the marks let go (the flag cleared, the stamp kept) and flushed;
// the record cleared.
//
// Every table this program writes anew (made, packed) bears a stamp never
// used before, and a table whose header bears none of ours (stamp 0: made
// by another program, or its bytes 14 to 27 zeroed by one) is stamped
// anew before a change's record names its stamp: the stamp before a change
// is the stamp of that one state of that table, never one another state
// may bear again.
//
// The record is finished by whichever program locks the folder next, on
// whichever machine, however often that program is itself stopped while it
// finishes it: nothing that decides whether a record applies changes but
// to a state it binds as well, until the tables hold the whole change. It
// applies to the tables it names while they bear it out: each a table of
// the folder's own (by its name, opened inside the folder without following
// a link, a regular file of one name), its header stamped by this change or
// still by the one before it (never by stamp 0, which any table another
// program wrote may bear), its record count as the change left it (a table
// the change appends to: counting the records appended in a header that
// bears the change's stamp, or still as before the change while those
// records lie past its end as the record's check has them), each record it
// rewrites holding its bytes from before the change or from after, and
// never beyond a table's records. A record that is past (a later change stamped a table, appended
// to it, or rewrote a record; a pack or another program wrote it anew) or
// names anything else is cleared, never applied. Device and inode numbers
// play no part: a share mounted anew, or reached from another machine,
// numbers the same files anew.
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

#include "platform/dbf/dbf_redo.h"

namespace kelro {

inline constexpr const char* DbfJournalFileName = ".kelro55-tables.journal";

// A table whose header shows a change in place cut short.
struct TDbfCutShort {
    std::string Table;
    TDbfChangeMark Mark;
};

class TDbfJournal {
public:
    explicit TDbfJournal(std::string folder);
    ~TDbfJournal();
    TDbfJournal(const TDbfJournal&) = delete;
    TDbfJournal& operator=(const TDbfJournal&) = delete;

    // The folder, open (its owner keeps it open): the file is opened inside it.
    void UseFolder(int dirFd) { dirFd_ = dirFd; }
    const std::string& Path() const { return path_; }
    // The only tables a record may name (any case); none given: any table
    // of the folder by its name.
    void OwnTables(std::set<std::string> upperNames) { own_ = std::move(upperNames); }

    // True when the journal holds a record (whole or not). Looks again
    // whether the file is still the one the name shows unless serial is the
    // one it was last looked at under (an exclusive lock's: no program of
    // ours replaces it then; 0: none).
    bool Pending(uint64_t serial = 0);
    // The stamp of the record that applies, as the last weighing found it
    // (0 when none does): its tables' marks are no change cut short.
    uint64_t PendingStamp() const { return pendingStamp_; }

    // Under the exclusive lock: writes and flushes the record (made when
    // there is no journal). Raises EDbfError saying why nothing was written.
    // The record's stamp is pending until it is cleared.
    void Write(const TDbfRedo& redo, uint64_t serial, bool folderHeld);
    // Clears the record; false when it could not be (it is then cleared by
    // the next program as done).
    bool Clear();

    // Under the exclusive lock: finishes the change the record holds where
    // the tables bear it out, clears it where not. count(names) is called
    // with the tables it writes before the first is written (raising stops
    // the recovery with nothing written). Raises EDbfError when the change cannot be
    // finished now (a table it wrote is out of the folder's hands, or
    // cannot be written): the tables must not be used. serial: the
    // exclusive lock's (Pending).
    void Recover(const std::function<void(const std::vector<std::string>&)>& count, uint64_t serial);
    // For a program that cannot finish a record: empty when the tables may
    // be read all the same (the record is past, or the tables hold the
    // whole change or none of it), else why not and what to do (a clause);
    // notWritable is the clause of why this program cannot write.
    std::string LeavesTablesWhole(const std::string& notWritable);

private:
    bool OpenFile(bool make, uint64_t serial, bool folderHeld);

    std::string folder_;
    std::string path_;
    int dirFd_ = -1;
    int fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;
    bool writable_ = false;
    uint64_t checkedUnder_ = 0;
    std::string notWritable_;
    std::set<std::string> own_;
    uint64_t pendingStamp_ = 0;
};

} // namespace kelro
