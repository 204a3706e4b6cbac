#pragma once
// How a change that rewrites records in place, and appends records shown
// by it, reaches the disk: its whole life, in the order the disk sees it,
// so that a program stopped at any moment (or a power cut, which keeps of
// each file's writes since its last flush any few) leaves what the next
// program can finish or tell. dbf_journal.h says what binds the record to
// the tables. The steps of TDbfNewChangeWrite::Write, each a function:
//
//   StampAnew     A table whose header bears no stamp of ours (stamp 0) is
//                 stamped anew, and flushed: the record names a stamp before
//                 the change that no other state of a table bears.
//   KeepRecord    The redo record, carrying the journal's note of finished
//                 marks, and flushed, after a look that finds nothing past
//                 the counts of the tables appended to (rows another program
//                 is adding). From here on the next program that locks the
//                 folder finishes the change, or drops it and cuts what it
//                 appended; the rows it names lie past those counts. A
//                 record that could not be written whole is taken back out
//                 (the note put back, flushed) before the change is refused;
//                 where that fails too, the refusal says the change may still
//                 be made.
//   AppendRows    The records appended, in their final form, past the end
//                 their table's header counts (looked at again just before:
//                 refused, the record taken back, where it moved or another
//                 program began adding rows there), whole, then the end mark
//                 where the file ends as it lands (dbfdisk::AppendAt), and
//                 flushed. No program sees them: the count is as before.
//                 Every row this program writes past a count is named by a
//                 record on the disk before it is written, so rows past a
//                 count that no record names are another program's
//                 (dbf_table_end.h). A change that only appends a few rows
//                 holds them in its record (TDbfRedoTable::Rows): they are
//                 not flushed here but with their count (FlushTables), and a
//                 power cut that keeps the count and loses them leaves the
//                 record, from which the next program writes them.
//   LookAgain     Every table's header (and the rows appended, read back
//                 byte for byte) looked at again, the one written first
//                 last of all. A table that another program whose lock
//                 does not meet ours changed meanwhile refuses the change,
//                 the record taken back; unless that program found the
//                 record and dealt with it (the journal no longer holds
//                 it): then what the tables hold is told, saved or not. A
//                 table found as this change leaves it is being finished by
//                 such a program: the change goes on, writing what that one
//                 writes.
//   MarkRewritten Each table only rewritten has its header marked with
//                 the change.
//   CountAndMarkAppended
//                 Then each table appended to takes its new count with its
//                 mark, in one write (the rows read back just before: a
//                 program that takes no lock and began adding its own rows
//                 in the moment between the look and their write has
//                 written over them, its end mark in place of a row's
//                 deletion flag, and they are never counted so). A change
//                 that only appends takes its count with the mark's flag
//                 let go: nothing of it is left to let go after.
//   WriteRecords  The records in place.
//   FlushTables   The change is whole on the disk.
//   LetGo         Where the journal still holds the record: the marks let
//                 go (the flag cleared; a mark carried for the telling
//                 kept), not flushed (where it does not, only marks of this
//                 change written after the other program dealt with it);
//                 then the record replaced by the note of those marks,
//                 flushed (not where no mark was let go): a mark the disk
//                 still shows is known as finished, and the record never
//                 comes back to undo what another program wrote after the
//                 change.
//
// Every write to a table from MarkRewritten on has a look at that table's
// header right before it, with no other call between (the first one,
// LookAgain's last): another program whose lock does not meet ours that
// wrote the table since the write before (its mark, a count) is seen, and
// nothing more is written over its change.
//
// So the rows appended are written once, shown or hidden by the change as
// a whole: a program stopped after they are counted and before the rows in
// place are written leaves the record, which finishes the change.
//
// Two kinds of writer take these steps. TDbfNewChangeWrite is a new change
// of the program that holds its tables open (TDbfFile, TDbfChange::Commit
// builds it: the records as it leaves them, read onto the disk's, and its
// record): every step, each write after a look. TDbfFinishingWrite is a
// change a program found in the journal, not finished
// (TDbfJournal::Recover), its tables as the record was weighed: from
// MarkRewritten on, writing only what the disk does not bear yet (Finish), or
// only LetGo where the records are all written (Release); both put back an
// end mark the rows appended lack (EndMarks).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_redo.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/dbf_table_end.h"

namespace kelro {

// A table of a new change as the program making it holds it open
// (TDbfFile).
class TDbfChangeHolder {
public:
    virtual ~TDbfChangeHolder() = default;
    // The folder's name for the table still shows the file open here.
    bool NameShowsFile() const { return NamedFileSize().has_value(); }
    // The length of the file the folder's name shows, where it is the file
    // open here (one look at the name gives both); none where not.
    virtual std::optional<uint64_t> NamedFileSize() const = 0;
    // What one look at the name finds changed: another file in its place,
    // the file shorter than rowsEnd (the rows this program wrote past the
    // count cut away), or longer than mostBytes (0: not looked at; rows
    // another program is adding past the count); none where none is.
    std::optional<TDbfTableChange> NamedFileChange(uint64_t rowsEnd, uint64_t mostBytes = 0) const
    {
        const std::optional<uint64_t> size = NamedFileSize();
        if (!size)
            return TDbfTableChange::File;
        if (*size < rowsEnd)
            return TDbfTableChange::RowsGone;
        if (mostBytes != 0 && *size > mostBytes)
            return TDbfTableChange::RowsPast;
        return std::nullopt;
    }
    // Raises, saying that another program changed the table (what of it)
    // while this one held it: before any of the change was written after
    // its record, or after (written: EDbfChangeTakenOver).
    [[noreturn]] virtual void ChangedMeanwhile(TDbfTableChange what, bool written) = 0;
    // The end mark after rows this program wrote past the count, which end
    // at `at`: put at the file's end as it is when it lands, where the file
    // still ends there (dbfdisk::AppendAt).
    virtual void AppendEndMark(uint64_t at) = 0;
};

// A table a change writes, open for writing.
struct TDbfChangeTable {
    std::string Path;     // in messages
    int Fd = -1;
    TDbfChangeMark Mark;  // as the header bears it (followed by the steps)
    // DbfNameCheck of the name of the change's first record as the change
    // leaves it, which the change's mark keeps (0: not known).
    uint16_t FirstNameCheck = 0;
    // The header shows an earlier change cut short that no record
    // finishes: its mark is carried (TDbfChangeMark::Carried), never
    // written over unseen.
    bool CarriesEarlierMark = false;
    // Head: the header's first bytes as last read (its bytes between those
    // of a mark are written back as they are). A table the change appends
    // to (its redo table's Appended records) takes its count with its
    // mark; Counted once the header counts the records.
    std::array<uint8_t, DbfHeaderStartBytes> Head{};
    bool Counted = false;
};

// What a new change holds of each of its tables besides: the program that
// holds it open, the header's record count the change was made on, and the
// records it appends (their bytes with the end-of-file byte after them,
// written where the records end).
struct TDbfHeldTable {
    TDbfChangeHolder* Holder = nullptr;
    uint32_t Records = 0;
    std::span<const uint8_t> Rows;
    uint64_t RowsAt = 0;
};

// Bytes of the change at a table's file offset.
struct TDbfChangeBytes {
    size_t Table = 0;
    uint64_t Offset = 0;
    std::span<const uint8_t> Bytes;
};

// Where a change's record is kept until the change is whole (the folder's
// journal, dbf_journal.h).
class TDbfChangeRecord {
public:
    virtual ~TDbfChangeRecord() = default;
    // Written and flushed. Raises EDbfError saying why when it is not, and
    // whether it may be in the file all the same.
    virtual void Keep(const TDbfRedo& redo) = 0;
    // The change is whole and its marks let go: the record replaced by the
    // note of those marks, flushed where marks were let go (noteFlushed).
    // False when it could not be (the next program finds the change whole,
    // and does it then).
    virtual bool Done(const TDbfRedo& redo, bool noteFlushed = true) = 0;
    // The change is not to be made: the record taken back out (the note it
    // carried in its place), flushed when asked. False when it could not be.
    virtual bool Drop(bool flush) = 0;
    // The record of the change of that stamp is still kept: no program of
    // ours has finished or dropped it since (one whose lock does not meet
    // ours would have).
    virtual bool Holds(uint64_t stamp) = 0;
};

// The steps both kinds of writer take, from MarkRewritten on.
class TDbfChangeWrite {
public:
    virtual ~TDbfChangeWrite() = default;
    TDbfChangeWrite(const TDbfChangeWrite&) = delete;
    TDbfChangeWrite& operator=(const TDbfChangeWrite&) = delete;

    bool Recorded() const { return recorded_; }
    // The tables with their marks as the steps left them on the disk.
    const std::vector<TDbfChangeTable>& Tables() const { return tables_; }

protected:
    // redo.Tables and tables side by side.
    TDbfChangeWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables, std::vector<TDbfChangeBytes> writes);

    // The look at the table right before a write to it, once another was
    // written: before the count that shows the rows this change appended
    // to it (they must be in the file as written), or before any other
    // write (its mark, records in place). None for a change being
    // finished.
    virtual void LookBeforeCount(size_t table) = 0;
    virtual void LookBeforeWrite(size_t table) = 0;
    // The folder's name for the table still shows the file written.
    virtual bool NameShowsFile(size_t table) const = 0;

    bool Appends(size_t table) const { return redo_.Tables[table].Appended > 0; }
    // Nothing in place: the change only appends.
    bool AppendsOnly() const { return redo_.Patches.empty(); }
    TDbfChangeMark MarkOf(size_t table) const;
    // The steps from MarkRewritten on, in their order.
    void MarkRewritten();
    void CountAndMarkAppended();
    void WriteRecords();
    void FlushTables();
    void LetGo(TDbfChangeRecord& record);
    // Where the journal no longer holds the record: this change's marks
    // that the headers still bear, written after the other program dealt
    // with the change, let go. What could not be let go, as a sentence for
    // the user (empty where all were): the next opening takes such a mark
    // for a change cut short whose record is gone.
    std::string LetGoMarksWrittenSince();

    TDbfRedo redo_;
    std::vector<TDbfChangeTable> tables_;
    std::vector<TDbfChangeBytes> writes_;
    bool recorded_ = false;
    bool begun_ = false;  // a table was written after the record
};

// A new change, under the folder's exclusive lock, by the program that
// holds its tables open.
class TDbfNewChangeWrite : public TDbfChangeWrite {
public:
    // held: beside tables. The stamp before the change and the first record
    // of a table that carries a mark are StampAnew's to fill.
    TDbfNewChangeWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables, std::vector<TDbfHeldTable> held,
                       std::vector<TDbfChangeBytes> writes);

    // Every step. Raises EDbfError: before the record is kept nothing of the
    // change was written (Recorded() false), nor where a table was changed
    // meanwhile (the record taken back, and the records appended); after,
    // the record finishes it when the folder is next locked, and the error
    // says so. Once the change is whole it never fails (a mark or record
    // left is the next program's). Returns normally also where another
    // program found the record and made the change whole.
    void Write(TDbfChangeRecord& record);

private:
    void LookBeforeCount(size_t table) override { NeedUnchanged(table, BeforeCount(table)); }
    void LookBeforeWrite(size_t table) override { NeedUnchanged(table, BeforeWriteInPlace(table)); }
    bool NameShowsFile(size_t table) const override { return held_[table].Holder->NameShowsFile(); }

    // The steps before MarkRewritten, in their order.
    void StampAnew();
    void KeepRecord(TDbfChangeRecord& record);
    void AppendRows(TDbfChangeRecord& record);
    // True where another program found the record and made the change
    // whole: nothing is left to write.
    bool LookAgain(TDbfChangeRecord& record);

    // The record taken back before the change is refused for e (what
    // another program did meanwhile), the records appended with it;
    // raises.
    [[noreturn]] void Refuse(TDbfChangeRecord& record, const EDbfError& e);
    // The records appended taken away again (a change refused), where the
    // table still counts as before and its file holds them as written; with
    // hideWhatStays (no record names them any more), those that cannot be
    // taken away, another program's rows after them, flagged deleted, and
    // so is a row another program wrote over in part (DbfTakeBackOwnRows);
    // what the user is to be told of it kept (takenBack_).
    void TakeBackRows(bool hideWhatStays);
    // The text of a refusal once the rows were taken back: where rows of
    // the change were left past a count (the disk would not let them be
    // cut), not that nothing was saved, but which table they are in and
    // what removes them; and the rows another program wrote over in part.
    std::string Refusal(std::string what) const;
    // What one look at a table expects to find: its header (the count and
    // the mark as the change last left them, or as it leaves them: another
    // program of ours finishing it) and the file's length (Header.RowsEnd,
    // Header.MostBytes: nothing past the records but the rows this change
    // wrote there and the end mark); with Name, the file the folder's name
    // shows looked at too, its length by that look; with ReadBack, the rows
    // appended and not yet counted read back, byte for byte as written.
    struct TLook {
        TDbfHeaderSeen Header;
        bool Name = false;
        bool ReadBack = false;
    };
    // One function per look, in the order the steps take them: before the
    // record is kept and before the rows are written after it (name: the
    // file its name shows too, as StampAnew looks); after the rows, at the
    // last look (LookAgain); before the count that shows them; before a
    // write in place (a mark, records).
    TLook BeforeRecord(size_t table, bool name = false) const;
    TLook AfterRows(size_t table) const;
    TLook BeforeCount(size_t table) const;
    TLook BeforeWriteInPlace(size_t table) const;
    // The record count the table's header bears as the change last left it.
    uint32_t CountNow(size_t table) const;
    // The most the file may hold (0: not looked at, nothing appended).
    uint64_t MostBytes(size_t table) const;
    // Where the rows appended and not yet counted end (0: none).
    uint64_t RowsEnd(size_t table) const;
    // Reads the table's header again (kept in Head), and what look asks
    // besides: raises through its holder where anything differs, unless
    // another program of ours is finishing the change (BorneAlready).
    void NeedUnchanged(size_t table, const TLook& look);
    // The file holds the rows the change appended to the table byte for
    // byte as written.
    bool RowsAsWritten(size_t table) const;
    // The header read (raw) shows the table as this change leaves it:
    // another program of ours is finishing the change, or has; the table
    // is taken as written.
    bool BorneAlready(size_t table, const uint8_t* raw);
    // The table written first after LookAgain.
    size_t FirstWritten() const;
    // A table changed while the change held it (e), found where the
    // journal no longer holds the record: another program found it, and
    // finished the change or dropped it, perhaps writing its own change
    // since. Returns where the tables hold the change whole; else raises
    // saying what they hold.
    void TakenOver(const EDbfError& e);
    // Every table written holds the change as it leaves it; none of it.
    bool InTables() const;
    bool NoneInTables() const;

    std::vector<TDbfHeldTable> held_;
    std::vector<bool> rowsOut_;  // the records appended to each table were written (or begun)
    // What the last take-back of the rows appended did, to be told:
    // sentences, and whether rows of the change were left past a count.
    std::string takenBack_;
    bool rowsLeft_ = false;
};

// A change its record holds, not finished, found by a program that locked
// the folder; its tables opened inside the folder (dirFd) as the record
// was weighed.
class TDbfFinishingWrite : public TDbfChangeWrite {
public:
    TDbfFinishingWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables, std::vector<TDbfChangeBytes> writes,
                       int dirFd);

    // From MarkRewritten on. Raises EDbfError when a step up to FlushTables
    // fails (the record stays).
    void Finish(TDbfChangeRecord& record);
    // A change whole on the disk whose marks are left: LetGo.
    void Release(TDbfChangeRecord& record);

private:
    // The tables were read as the record was weighed, under the lock.
    void LookBeforeCount(size_t) override {}
    void LookBeforeWrite(size_t) override {}
    bool NameShowsFile(size_t table) const override;
    // The end mark after the records of a table the change appended to,
    // where its header counts them and its file ends with them (a program
    // stopped, or a power cut, between the rows and their end mark): readers
    // that go to the end mark read what the count shows.
    void EndMarks();

    int dirFd_;
};

// Lets go of the flag of the table's mark (byte 14), not flushed.
void DbfLetGoMark(int fd, const std::string& path);

} // namespace kelro
