#pragma once
// How a change that rewrites records in place, and appends records shown
// by it, reaches the disk: its whole life, in the order the disk sees it,
// so that a program stopped at any moment (or a power cut, which keeps of
// each file's writes since its last flush any few) leaves what the next
// program can finish or tell. dbf_journal.h says what binds the record to
// the tables.
//
//   0. A table whose header bears no stamp of ours (stamp 0) is stamped
//      anew, and flushed: the record below names a stamp before the change
//      that no other state of a table bears.
//   1. The records appended, in their final form, past the end their
//      table's header counts (read again just before: refused where it
//      moved), and flushed. No program sees them: the count is as before.
//   2. The redo record, carrying the journal's note of finished marks, and
//      flushed. From here on the next program that locks the folder
//      finishes the change; the records appended are bound by their check
//      until they are counted. A record that could not be written whole is
//      taken back out (the note put back, flushed) before the change is
//      refused; where that fails too, the refusal says the change may still
//      be made.
//   3. Every table's header read again: a table that another program whose
//      lock does not meet ours changed meanwhile (its count, its mark, or
//      the file its name shows) refuses the change, the record taken back.
//   4. Each table's header marked with the change; a table appended to
//      takes its new count with its mark, in one write (the tables appended
//      to first, right after they were read again).
//   5. The records in place, each table's read again just before.
//   6. The tables flushed: the change is whole on the disk.
//   7. The marks let go (the flag cleared; a mark carried for the telling
//      kept), not flushed.
//   8. The record replaced by the note of those marks, flushed: a mark the
//      disk still shows is known as finished, and the record never comes
//      back to undo what another program wrote after the change.
//
// So the rows appended are written once, shown or hidden by the change as
// a whole: a program stopped after they are counted and before the rows in
// place are written leaves the record, which finishes the change.
//
// TDbfChange::Commit builds the change (the records as it leaves them, read
// onto the disk's, and its record) and hands it over to Write; a program
// that finds a record not finished (TDbfJournal::Recover) hands it to
// Finish, which takes the same steps from 4 on, writing only what the disk
// does not bear yet; and to Release where the records are all written and
// only marks are left (from 7 on).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_redo.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

// What of a table another program changed while a change held it.
enum class TDbfTableChange { Count, Header, File };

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
    // them), written where the records end.
    std::span<const uint8_t> Rows;
    uint64_t RowsAt = 0;
    // For a new change: the header's record count it was made on; whether
    // the folder's name still shows the file open here; and what raises,
    // saying so, when the table is no longer as the change read it (a
    // program whose lock does not meet ours changed it meanwhile): written
    // says that some of the change was written after its record, which
    // that program then found and dealt with (EDbfChangeTakenOver).
    uint32_t Records = 0;
    std::function<bool()> SameFile;
    std::function<void(TDbfTableChange what, bool written)> Changed;
};

// Bytes of the change at a table's file offset.
struct TDbfChangeBytes {
    size_t Table = 0;
    uint64_t Offset = 0;
    std::span<const uint8_t> Bytes;
};

// Where the change's record is kept (the folder's journal): written and
// flushed (raising EDbfError, saying why, when it is not); replaced by the
// note of the marks the change let go, once it is whole; and taken back
// out, flushed when asked (false when it could not be).
struct TDbfRecordKeeping {
    std::function<void(const TDbfRedo&)> Write;
    std::function<bool(const TDbfRedo&)> Done;
    std::function<bool(bool flush)> Drop;
    // The journal still holds the record of the change of that stamp (no
    // program of ours has finished or dropped it since).
    std::function<bool(uint64_t stamp)> Holds;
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
    // again), nor where a table was changed meanwhile; after, the record
    // finishes it when the folder is next locked, and the error says so.
    // Once the change is whole it never fails (a mark or record left is
    // the next program's).
    void Write(const TDbfRecordKeeping& record);
    // A change its record holds, not finished: from step 4 on. Raises
    // EDbfError when a step up to 6 fails (the record stays).
    void Finish(const TDbfRecordKeeping& record);
    // A change whole on the disk whose marks are left: from step 7 on.
    void Release(const TDbfRecordKeeping& record);

    bool Recorded() const { return recorded_; }
    // The tables with their marks as the steps left them on the disk.
    const std::vector<TDbfChangeTable>& Tables() const { return tables_; }

private:
    bool Appends(size_t table) const { return redo_.Tables[table].Appended > 0; }
    void StampAnew();
    // Step 1; raises with nothing of the change on the disk.
    void AppendRows();
    // The records appended taken away again (a change refused), where the
    // table's count is still as before.
    void TakeBackRows();
    // Reads the table's header again (a new change's): raises through its
    // Changed unless its count and its mark (and, with sameFile, the file
    // its name shows) are as the change last left them. Keeps the header
    // read (Head).
    void NeedUnchanged(size_t table, bool sameFile = false);
    void MarkTables();
    void WriteRecords();
    void FlushTables();
    // Steps 7 and 8; nothing raises but a stop.
    void LetGo(const TDbfRecordKeeping& record);
    // A table changed after some of the change was written (e): another
    // program took the change over, or wrote over it. Returns where the
    // tables hold the change whole, else raises saying what became of it.
    void TakenOver(const TDbfRecordKeeping& record, const EDbfChangeTakenOver& e);
    // Every table written holds the change as it leaves it.
    bool InTables() const;
    TDbfChangeMark MarkOf(size_t table) const;

    TDbfRedo redo_;
    std::vector<TDbfChangeTable> tables_;
    std::vector<TDbfChangeBytes> writes_;
    bool recorded_ = false;
    bool begun_ = false;  // a table was written after the record
};

// Cuts the table open as fd back to its records, which end at end, and
// puts the end-of-file byte after them: what lies past them is no record.
void DbfCutAfterRecords(int fd, uint64_t end, const std::string& path);
// The table open as fd holds what a change wrote past its records, which
// end at end: bytes there, the first of them a record's deletion mark
// rather than the end-of-file byte (what another program keeps after its
// end mark is left alone).
bool DbfRowsPastRecords(int fd, uint64_t end);
// Lets go of the flag of the table's mark (byte 14), not flushed.
void DbfLetGoMark(int fd, const std::string& path);

} // namespace kelro
