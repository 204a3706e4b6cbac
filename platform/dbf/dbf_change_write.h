#pragma once
// How a change that rewrites records in place reaches the disk: its whole
// life, in the order the disk sees it, so that a program stopped at any
// moment (or a power cut, which keeps of each file's writes since its last
// flush any few) leaves what the next program can finish or tell.
//
//   0. A table whose header bears no stamp of ours (stamp 0) is stamped
//      anew, and flushed: the record below names a stamp before the change
//      that no other state of a table bears.
//   1. The redo record (dbf_journal.h), flushed. From here on the next
//      program that locks the folder finishes the change.
//   2. Each table's header marked with the change.
//   3. The records.
//   4. The tables flushed: the change is whole on the disk.
//   5. The marks let go (the flag cleared; a mark carried for the telling
//      kept).
//   6. The tables flushed: no program that finds the record cleared finds
//      a mark of this change still set, and takes it for one cut short.
//   7. The record cleared.
//
// TDbfChange::Commit builds the change (the records as it leaves them, read
// onto the disk's, and its record) and hands it over to Write; a program
// that finds a record not finished (TDbfJournal::Recover) hands it to
// Finish, which takes the same steps from 2 on, writing only what the disk
// does not bear yet; and to Release where the records are all written and
// only marks are left (from 5 on).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_redo.h"

namespace kelro {

// A table a change writes, open for writing.
struct TDbfChangeTable {
    std::string Path;     // in messages
    int Fd = -1;
    uint8_t Byte15 = 0;   // the header's byte 15, kept as it is
    TDbfChangeMark Mark;  // as the header bears it (followed by the steps)
    // The header shows an earlier change cut short that no record
    // finishes: its mark is carried (TDbfChangeMark::Carried), never
    // written over unseen.
    bool Carries = false;
};

// Bytes of the change at a table's file offset.
struct TDbfChangeBytes {
    size_t Table = 0;
    uint64_t Offset = 0;
    std::span<const uint8_t> Bytes;
};

// Where the change's record is kept (the folder's journal): written and
// flushed (raising EDbfError, saying why, when it is not), and cleared
// (false when it could not be).
struct TDbfRecordKeeping {
    std::function<void(const TDbfRedo&)> Write;
    std::function<bool()> Clear;
};

class TDbfChangeWrite {
public:
    // redo.Tables and tables side by side. The stamp before the change and
    // the first record of a table that carries a mark are the room's to
    // fill (step 0).
    TDbfChangeWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables, std::vector<TDbfChangeBytes> writes);

    // A new change, under the folder's exclusive lock: every step. Raises
    // EDbfError: before the record is on the disk nothing of the change
    // was written (Recorded() false); after, the record finishes it when
    // the folder is next locked, and the error says so. Once the change is
    // whole it never fails (a mark or record left is the next program's).
    void Write(const TDbfRecordKeeping& record);
    // A change its record holds, not finished: from step 2 on. Raises
    // EDbfError when a step up to 4 fails (the record stays).
    void Finish(const TDbfRecordKeeping& record);
    // A change whole on the disk whose marks are left: from step 5 on.
    void Release(const TDbfRecordKeeping& record);

    bool Recorded() const { return recorded_; }
    const TDbfRedo& Redo() const { return redo_; }
    // The tables with their marks as the steps left them on the disk.
    const std::vector<TDbfChangeTable>& Tables() const { return tables_; }

private:
    void StampAnew();
    void MarkTables();
    void WriteRecords();
    void FlushTables();
    // Steps 5 to 7; nothing raises but a stop.
    void LetGoAndClear(const TDbfRecordKeeping& record);
    TDbfChangeMark MarkOf(size_t table) const;

    TDbfRedo redo_;
    std::vector<TDbfChangeTable> tables_;
    std::vector<TDbfChangeBytes> writes_;
    bool recorded_ = false;
};

} // namespace kelro
