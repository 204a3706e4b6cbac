#pragma once
// How a redo record read back from the journal stands to the tables it
// names (dbf_journal.h says what binds it, and what the journal then does
// with it): each table opened inside the folder and its header weighed,
// then the records the change rewrites, each by the check of the whole
// record as it was before. The journal's file as bytes is
// dbf_journal_format.h.
#include <array>
#include <optional>
#include <cstdint>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_change_write.h"
#include "platform/dbf/dbf_journal_format.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_redo.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

// How the tables stand to a redo record.
enum class TDbfRecordFit {
    NotOurs,       // it names no table of the folder's, or writes outside a table's records
    NeverToApply,  // later changes were made, or nothing of it was: it must never be applied
    LetGo,         // a table bears the change let go, or the note names it done: it was whole, and
                   // only marks may be left
    AllWritten,    // the tables hold the whole change
    NoneWritten,   // none of it
    HalfWritten,   // part of it
    Torn,          // another program changed a table since the change began: it cannot be finished
    Blocked,       // a table it wrote is out of the folder's hands now (see Blocked)
    LaterForm,     // of a form a later build writes and this one cannot finish: never dropped, finished
                   // or written over (dbf_journal_format.h)
    Damaged,       // its check fails, while the tables show its change begun: it was whole once and is
                   // damaged since; it cannot be finished, and its change is told as cut short
};

// One table of a record, opened inside the folder.
struct TDbfWeighedTable {
    int Fd = -1;
    bool Writable = false;
    int Error = 0;  // why it could not be opened for writing
    TDbfHeaderStart Head;
    std::array<uint8_t, DbfHeaderStartBytes> Raw{};  // the header's first bytes as read
    // A table the change appends to: its header counts the records appended
    // (they are there as the change wrote them), else they lie past its end.
    bool Counted = false;
    // Its header counts the records appended (or has begun to: a write of
    // the count stopped part way) and its file ends before them: written
    // after their count, which shares their flush, they were lost to a power
    // cut. The record holds them (TDbfRedoTable::Rows): they are written
    // from there.
    bool RowsLost = false;
    // Its header counts the records the record holds and its file is long
    // enough for them: whether they are there as written is weighed once the
    // record's copy of them is read (ReadRowsInRecord). A power cut on a file
    // system that keeps a file's new length and loses its data (ext4 with
    // data=writeback, some network shares) leaves them zeroed in part or
    // whole: those rows (LostRows, by their place among the records
    // appended) are lost as well (RowsLost), and written from the record.
    bool RowsToCompare = false;
    std::vector<uint32_t> LostRows;
    // Its header bears the change's mark let go (TDbfRecordFit::LetGo).
    bool LetGoByHead = false;
    // Its header was written anew by another program (stamp 0).
    bool Rewritten = false;
    // Its count, or the records appended, are not as the change left them
    // or found them: another program appended, packed or cut it.
    bool Misfit = false;
    // The first record the change rewrites is that very record, as the
    // change found it or left it: it names what the change was; and the
    // check of its name as the change leaves it (DbfNameCheck), which its
    // mark keeps. NameWidth: the width of the table's first field, its
    // name (0: not known).
    bool FirstKnown = false;
    uint16_t FirstNameCheck = 0;
    uint8_t NameWidth = 0;
    std::string Blocked;  // why it may not be written: the file is reached through a link
    TDbfWeighedTable() = default;
    TDbfWeighedTable(TDbfWeighedTable&& o) noexcept
        : Fd(o.Fd), Writable(o.Writable), Error(o.Error), Head(o.Head), Raw(o.Raw), Counted(o.Counted),
          RowsLost(o.RowsLost), RowsToCompare(o.RowsToCompare), LostRows(std::move(o.LostRows)),
          LetGoByHead(o.LetGoByHead), Rewritten(o.Rewritten), Misfit(o.Misfit), FirstKnown(o.FirstKnown),
          FirstNameCheck(o.FirstNameCheck), NameWidth(o.NameWidth), Blocked(std::move(o.Blocked))
    {
        o.Fd = -1;
    }
    TDbfWeighedTable& operator=(TDbfWeighedTable&&) = delete;
    ~TDbfWeighedTable()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Records of one table whose patches lie next to each other, read in one
// call (one trip to the server on a share, however many patches): every
// record from the first patched to the last.
struct TDbfPatchRun {
    size_t Table = 0;
    uint64_t Offset = 0;  // the first record's
    uint64_t LastRecord = 0;
    std::vector<size_t> Patches;  // into the record's patches, by offset
    dbfbytes::ReadBytes Bytes;
};

// now holds the first bytes (in the file's order, the low ones first) of
// newer and the rest of older, some of newer's that older lacks among
// them: what a write of newer over older leaves where it stopped part way.
bool DbfPrefixOf(uint64_t now, uint64_t newer, uint64_t older, int bytes);

// How one record a patch rewrites stands.
enum class TDbfPlace {
    AsBefore,
    AsAfter,
    PartWritten,   // some bytes of each: a write stopped in the middle of the record
    AnotherRecord  // not that record (another program's), or gone
};

// A record read back from the journal, its tables weighed first: the
// patches are read only for a record whose tables bear it out, and only as
// many bytes as a change of ours to those tables could write.
class TDbfRecordWeighing {
public:
    TDbfRecordWeighing(int journalFd, int dirFd, const std::set<std::string>& own, bool wantWrite)
        : fd_(journalFd), dir_(dirFd), own_(own), wantWrite_(wantWrite)
    {
    }

    TDbfRecordFit Weigh();

    // What the weighing has read of the record and its tables, stage by
    // stage; the outcome is the first of its cases (a table in
    // dbf_record_weighing.cpp) that they bear out.
    enum class TStage { Record, Tables, Patches, Written };
    struct TFacts {
        bool LaterForm = false;  // of a later build's form that names none this build knows (its check holds)
        bool Damaged = false;    // its check fails: read as far as it reads, never applied
        bool Shown = false;      // the tables show its change begun (Damaged)
        bool Ours = true;  // a record of ours, whole, within what a change of ours writes
        TDbfRecordFit Tables = TDbfRecordFit::AllWritten;  // OpenTables: its tables as it names them
        bool DoneByNote = false;
        bool Unreadable = false;    // a record it writes could not be read
        bool ChangedSince = false;  // another program changed a table (a count, records in their places)
        bool Begun = false;         // a table shows the change begun
        bool Borne = false;         // a table bears its stamp or the one before (not all written anew)
        size_t After = 0, Before = 0, Between = 0;  // places as after the change, before it, part written
    };
    // Where another program moved or added rows since (a pack, an
    // append): the change is whole all the same, every table bearing its
    // mark, each record it rewrote found by its check as the change left it
    // (or, marked deleted, packed away), and the records it appended found
    // together where they were or at the table's end.
    bool WholeWhereRowsMoved();
    // The form it was read as (for a damaged record, the one whose layout
    // reads its tables as the folder's own).
    const dbfjournal::TDbfJournalForm& Form() const { return *form_; }
    bool Damaged() const { return facts_.Damaged; }
    // Where the record ends in the file, where it was read whole (0: not).
    uint64_t End() const { return Parsed ? dbfjournal::kHeader + size_ : 0; }
    TDbfRedo Redo;
    // The record's tables were read whole (its finished marks among them).
    bool Parsed = false;
    std::vector<TDbfWeighedTable> Weighed;
    std::vector<TDbfPatchRun> Runs;  // as the disk holds them (not through a link)
    uint64_t RecordSizeOf(size_t table) const { return Weighed[table].Head.RecordSize; }
    // The bytes of each run the change has yet to write, as it leaves them:
    // from the first patch the disk does not bear to the last one.
    std::vector<TDbfChangeBytes> WritesLeft();

private:
    // Each place of run a patch of it writes (a patch repeats in records one
    // after another): each(patch, its k-th record, its file offset, the
    // record's bytes in run.Bytes), until each returns false; false then.
    // run.Bytes holds no more than the file did: the first record past them
    // is given as none (nullptr), and the patch's later ones, further on
    // still, not at all.
    template <class Each>
    bool ForEachPlace(TDbfPatchRun& run, Each each) const
    {
        const uint64_t size = RecordSizeOf(run.Table);
        for (size_t i : run.Patches) {
            const TDbfRedoPatch& p = Redo.Patches[i];
            const uint64_t within = (p.Offset - Weighed[run.Table].Head.HeaderSize) % size;
            for (uint64_t k = 0; k < p.Repeat; ++k) {
                const uint64_t offset = p.Offset + k * size;
                const uint64_t from = offset - within - run.Offset;
                const bool read = from + size <= run.Bytes.size();
                if (!each(p, k, offset, read ? run.Bytes.data() + from : nullptr))
                    return false;
                if (!read)
                    break;
            }
        }
        return true;
    }
    // The payload's first upTo bytes (read, and those after what was read).
    bool ReadPayload(uint64_t upTo);
    // The change's tables as form lays them out, into out.
    bool ReadTables(const dbfjournal::TDbfJournalForm& form, std::vector<TDbfRedoTable>& out, uint64_t& tableBytes);
    // Each a table of the folder's own, by its own name, once.
    bool TablesOfTheFolder(const std::vector<TDbfRedoTable>& tables) const;
    // The form a damaged record is read as, where one reads its tables as
    // the folder's own.
    const dbfjournal::TDbfJournalForm* DamagedReadAs(const dbfjournal::TDbfRecordForm& named);
    // The patches, finished marks and rows in the record, after its tables
    // (tableBytes); false where they do not read whole.
    bool ReadRest(size_t tableBytes, uint64_t patches, uint64_t finished);
    // A damaged record's finished marks, as many as lie before the rows it
    // holds.
    bool ReadFinishedUpToRows(size_t& at);
    // The records appended that the record holds (form 6), from at: each a
    // whole record of its table, with its deletion flag, as its check has
    // them.
    bool ReadRowsInRecord(size_t& at);
    // Table i counts the records its record holds (t.Rows, read) and its
    // file is long enough for them: those the file holds zeroed in part or
    // whole, or without a deletion flag, are lost (LostRows); a row another
    // program wrote whole in their place since (deleted, or changed) is
    // that program's change, never undone.
    void WeighRowsInRecord(size_t i);
    // The tables' fit as OpenTables weighed them, rows in the record weighed since.
    TDbfRecordFit TablesFit() const;
    TDbfRecordFit OpenTables();
    TDbfRecordFit WeighTable(const TDbfRedoTable& t, TDbfWeighedTable& target);
    // Whether the records the change appends to t are in the table at
    // first, as it wrote them (the check of the first one's name kept in
    // firstName where given).
    bool RowsThere(const TDbfRedoTable& t, const TDbfWeighedTable& target, uint64_t first,
                   uint16_t* firstName = nullptr) const;
    // record: its bytes as read, the patch's bytes from before put in place
    // for its check and taken out again.
    TDbfPlace PlaceOf(const TDbfRedoPatch& p, uint64_t k, uint8_t* record, uint64_t within);
    // The places of the records it rewrites, as facts; an outcome only
    // where the record is found not to be ours.
    std::optional<TDbfRecordFit> WeighPatches();
    // The first case the facts read up to stage bear out.
    std::optional<TDbfRecordFit> Decided(TStage stage);
    // Not a record of ours, found at stage.
    std::optional<TDbfRecordFit> Refused(TStage stage);
    TFacts facts_;

    int fd_, dir_;
    const std::set<std::string>& own_;
    bool wantWrite_;
    const dbfjournal::TDbfJournalForm* form_ = nullptr;
    // Of a later form, read as form_: what it adds after the payload of
    // form_ is passed over.
    bool later_ = false;
    uint8_t header_[dbfjournal::kHeader] = {};
    uint64_t size_ = 0;
    std::vector<uint8_t> payload_;
    // What the tables show of the change: a table marked by it, counting
    // its records, or holding a record it wrote; and a table that bears its
    // stamp or the one before it.
    bool begun_ = false;
    bool borne_ = false;
    std::vector<uint8_t> now_;  // the bytes a patch writes, as the record holds them
};

// Why a change cut short cannot be finished now, because a table it wrote
// is reached through a link; and what to do.
std::string DbfBlockedWhy(const std::string& folder, const TDbfRecordWeighing& r);

// The rows the record's change appended past its tables' counts, where
// they lie there as it named them (their check; or, a record on the disk
// before its rows, any part of them begun from their first byte), and
// nothing after them: cut off, the end mark put back, flushed, as the
// change is dropped. Rows it does not name are left where they are
// (another program's, written before it counts them).
void DbfCutRowsNamedBy(const TDbfRecordWeighing& r, const std::string& folder);

} // namespace kelro
