#pragma once
// How a change that rewrites records in place, and appends records shown
// by it, reaches the disk: its whole life, in the order the disk sees it,
// so that a program stopped at any moment (or a power cut, which keeps of
// each file's writes since its last flush any few) leaves what the next
// program can finish or tell.
//
//   0. A table whose header bears no stamp of ours (stamp 0) is stamped
//      anew, and flushed: the record below names a stamp before the change
//      that no other state of a table bears.
//   1. The records appended, in their final form, past the end their
//      table's header counts (read again just before: refused where it
//      moved), and flushed. No program sees them: the count is as before.
//   2. The redo record (dbf_journal.h), flushed. From here on the next
//      program that locks the folder finishes the change; the records
//      appended are bound by their check until they are counted.
//   3. Each table's header marked with the change; a table appended to
//      takes its new count with its mark, in one write (its count read
//      again just before, every table's before any is written).
//   4. The records in place.
//   5. The tables flushed: the change is whole on the disk.
//   6. The marks let go (the flag cleared; a mark carried for the telling
//      kept).
//   7. The tables flushed: no program that finds the record cleared finds
//      a mark of this change still set, and takes it for one cut short.
//   8. The record cleared.
//
// So the rows appended are written once, shown or hidden by the change as
// a whole: a program stopped after they are counted and before the rows in
// place are written leaves the record, which finishes the change.
//
// TDbfChange::Commit builds the change (the records as it leaves them, read
// onto the disk's, and its record) and hands it over to Write; a program
// that finds a record not finished (TDbfJournal::Recover) hands it to
// Finish, which takes the same steps from 3 on, writing only what the disk
// does not bear yet; and to Release where the records are all written and
// only marks are left (from 6 on).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_redo.h"
#include "platform/dbf/dbf_structure.h"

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
    // A table the change appends to (its redo table's Appended records).
    // Head: the header's first bytes as last read, whose count and mark
    // the change writes; Counted once the header counts the records.
    std::array<uint8_t, DbfHeaderStartBytes> Head{};
    bool Counted = false;
    // For a new change: the records' bytes (the end-of-file byte after
    // them), written where the records end; and what raises, saying so,
    // when the header no longer counts as many records as before the
    // change (a program whose lock does not meet ours appended meanwhile).
    std::span<const uint8_t> Rows;
    uint64_t RowsAt = 0;
    std::function<void()> CountMoved;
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
    // was written (Recorded() false; records appended are taken away
    // again), nor where a count moved; after, the record finishes it when
    // the folder is next locked, and the error says so. Once the change is
    // whole it never fails (a mark or record left is the next program's).
    void Write(const TDbfRecordKeeping& record);
    // A change its record holds, not finished: from step 3 on. Raises
    // EDbfError when a step up to 5 fails (the record stays).
    void Finish(const TDbfRecordKeeping& record);
    // A change whole on the disk whose marks are left: from step 6 on.
    void Release(const TDbfRecordKeeping& record);

    bool Recorded() const { return recorded_; }
    const TDbfRedo& Redo() const { return redo_; }
    // The tables with their marks as the steps left them on the disk.
    const std::vector<TDbfChangeTable>& Tables() const { return tables_; }

private:
    bool Appends(size_t table) const { return redo_.Tables[table].Appended > 0; }
    void StampAnew();
    // Step 1; raises with nothing of the change on the disk.
    void AppendRows();
    // The records appended taken away again (a change that failed before
    // its record was written), where the count is still as before.
    void TakeBackRows();
    void CheckCounts();
    // Reads table's header again (the appending tables'): false where its
    // count is no longer the one the change was made on; else keeps the
    // header read, whose count and mark the change then writes.
    bool CountUnmoved(size_t table);
    void MarkTables();
    void WriteRecords();
    void FlushTables();
    // Steps 6 to 8; nothing raises but a stop.
    void LetGoAndClear(const TDbfRecordKeeping& record);
    TDbfChangeMark MarkOf(size_t table) const;

    TDbfRedo redo_;
    std::vector<TDbfChangeTable> tables_;
    std::vector<TDbfChangeBytes> writes_;
    bool recorded_ = false;
};

} // namespace kelro
