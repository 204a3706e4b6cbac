#pragma once
// One open table file, shared by every view (TDbfTable) of it in this
// process: its records in memory, its index tags, its lock. Views that open
// the same file (under any spelling of its name) get the same object, so
// each sees the others' writes at once.
//
// The file itself is locked with flock: shared by shared openers, exclusive
// by an exclusive one, so maintenance cannot start while another window or
// program has the table open. Changes go through the folder's lock
// (dbf_folder.h): every write happens under its exclusive lock, after the
// records were read again if another program changed them; the records in
// memory follow another program's changes on the next Refresh.
//
// Writes are ordered so that an interrupted one loses nothing: appended
// records are flushed to the disk before the header counts them (a failure
// in between leaves the old count and the old end), and records rewritten in
// place go through the folder's redo record (TDbfChange), as do records a
// change appends to be shown with it (counted by the change). A table this
// program writes anew (made, packed) bears a stamp of its own
// (dbf_journal.h).
//
// An append writes where the header, read again under the folder's lock
// just before, says the records end, and a change or a pack writes a table
// only while its header (count and mark) and its file are as the change
// read them, looked at again just before: a program whose lock does not
// reach this one's (through another mount of the folder, whose locks do not
// meet) that wrote meanwhile has the change refused, never written over.
//
// Index tags are built in memory from their key expressions when first asked
// for and kept up to date by every write; no index file is written. A
// stale .nsx index beside a table we write is deleted, so no other program
// trusts an index that no longer matches the rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_record.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

enum class TDbfShare { Shared, Exclusive };

// Progress of a long step in percent, 0..100.
using TDbfProgress = std::function<void(int percent)>;

struct TDbfTagDef {
    std::string Name;
    std::string Expression;
};

class TDbfTag {
public:
    struct Entry {
        std::string Key;
        uint32_t RecNo = 0;
    };
    // Key order; equal keys in record order, so rows with one key keep the
    // order in which they were written.
    struct Less {
        bool operator()(const Entry& a, const Entry& b) const
        {
            const int c = a.Key.compare(b.Key);
            return c < 0 || (c == 0 && a.RecNo < b.RecNo);
        }
    };
    using Entries = std::set<Entry, Less>;

    TDbfTag(std::string name, std::string expressionText, TDbfExpression expression)
        : Name(std::move(name)), ExpressionText(std::move(expressionText)), Expression(std::move(expression)),
          Canonical(Expression.Canonical())
    {
    }

    // The records (from 0) whose key is key, in order; and whether any is.
    std::vector<uint32_t> RecordsOf(const std::string& key) const;
    bool Has(const std::string& key) const;

    std::string Name;
    std::string ExpressionText;
    TDbfExpression Expression;
    std::string Canonical;  // the expression in one spelling
    Entries Items;
};

class TDbfFile : public TDbfFolderTable, public TDbfChangeHolder {
public:
    // Opens path (the exact name; see ResolveTablePath) or joins the object
    // already open. Raises EDbfError when the file is missing, unreadable,
    // not a table we can trust, or open in a way that conflicts with share.
    static std::shared_ptr<TDbfFile> Open(const std::string& path, TDbfShare share);
    // Writes an empty table. Raises EDbfError when a file of that name (any
    // case) exists already: a table is never created over another file.
    static void Create(const std::string& path, const TDbfStructure& structure);

    ~TDbfFile() override;
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Name() const override;
    const std::shared_ptr<TDbfFolder>& Folder() const { return folder_; }
    const std::shared_ptr<const TDbfStructure>& Structure() const { return structure_; }
    TDbfShare Share() const { return share_; }
    bool ReadOnly() const { return !readOnlyWhy_.empty(); }

    // Records by number from 0, deleted ones included.
    uint32_t RecordCount() const { return count_; }
    std::span<const uint8_t> Record(uint32_t recNo) const;
    bool Deleted(uint32_t recNo) const { return Record(recNo)[0] == '*'; }
    // The records flagged deleted (from 0), in order: what no tag holds, and
    // what another program may take the flag off again (RECALL).
    const std::set<uint32_t>& DeletedRecords() const { return deleted_; }
    // Changes with every write, so views notice writes of other views.
    uint64_t Version() const { return version_; }

    // Reads the records again when another program changed the table (a
    // look at the folder's change count when it did not). False when
    // another program holds the folder, which is not waited for: the records
    // are as before.
    bool Refresh();

    // Each write below takes the folder's exclusive lock (or joins the one
    // held), so it writes where the latest records end.
    //
    // Appends records (their deletion flags kept); returns the number of the
    // first. Written and flushed, then the header's count. Refused, with
    // nothing written, when the header's count moved since the folder's
    // lock was taken.
    uint32_t Append(std::span<const TDbfRecord> records);
    // Replaces a record's fields; its deletion flag stays. Raises when the
    // record was deleted meanwhile (by another view or program).
    void Update(uint32_t recNo, const TDbfRecord& record);
    // Raises when the record being saved was deleted meanwhile (by another
    // view or program).
    void NeedUndeleted(uint32_t recNo) const;
    // Marks a record deleted; it leaves every tag at once.
    void Delete(uint32_t recNo);
    // Writes the undeleted records to a new file and renames it over this
    // one. Only for a table opened exclusively. Rows past the count that no
    // record names (another program's, not counted) are waited for a moment
    // (AwaitRowsCounted): counted, they are packed with the others. Where
    // they stay uncounted, the pack is refused, unless removeUncounted (the
    // user asked for the pack) and this program has found them exactly as
    // they are for a minute (DbfRowsStillEnough, since a pack or a change
    // first found them so) and no other process is found to have the table
    // open (DbfFileUsedElsewhere): then the pack removes them, keeping their
    // whole rows in a table of their own beside this one (its name in
    // keptIn).
    // Returns how many such rows it removed (a part of one counting as one).
    uint64_t Pack(const TDbfProgress& progress = {}, bool removeUncounted = false, std::string* keptIn = nullptr);
    // Under the folder's exclusive lock, before records are appended: rows
    // past the count that no record names (another program writes its rows
    // first and counts them last) are waited for a moment; counted, they are
    // read, and the records go after them. Raises, with nothing written,
    // where they are still there uncounted, saying which table another
    // program is adding rows to.
    void AwaitRowsCounted();

    // Under the folder's exclusive lock, before anything of a change is
    // written: raises when the table may not be written (read-only, a link)
    // or its name no longer shows the file open here as the folder's own
    // (moved, replaced or given a second name by another program). A change
    // checks every table it will write before it writes any.
    void CheckWritable();
    // Raises when the disk of the table has no room for records more rows
    // (and a little besides): what a change can tell of a full disk before
    // it writes.
    void CheckRoomFor(uint64_t records) const;

    // For the folder (dbf_folder.cpp) and TDbfChange.
    TDbfCatchUp PlanCatchUp(uint64_t count, const TDbfChangeLog* log) override;
    void CatchUp(const TDbfCatchUp& plan, uint64_t count) override;
    void ChangesSeen(uint64_t count) override { seenChanges_ = count; }
    TDbfChangeMark Mark() const override { return mark_; }
    void LetGoMark(const TDbfChangeMark& mark) override;
    // The record a mark of a change of ours names (its first record) where
    // the table holds it and it is that very record by the check the mark
    // keeps of its name (a mark of an earlier build keeps none: the record
    // at that place); none where another record stands there now (another
    // program packed the table, or wrote it anew).
    std::optional<uint32_t> RecordNamedBy(const TDbfChangeMark& mark) const;
    // DbfNameCheck of a record's name (its first field).
    uint16_t NameCheckOf(std::span<const uint8_t> record) const;
    size_t Slot() const override { return slot_; }
    uint64_t NameHash() const override { return nameHash_; }
    uint64_t OffsetOf(uint32_t recNo) const { return headerSize_ + uint64_t(recNo) * recordSize_; }

    // The tag named def.Name, built now when it is not yet built. Raises when
    // a tag of that name exists with another expression.
    TDbfTag& Tag(const TDbfTagDef& def, const TDbfProgress& progress = {});
    // A tag to build when it is first asked for: a table of 100,000 rows
    // opens without building the tags no window orders or searches by.
    // Raises as Tag does, and for an expression that does not compile.
    void DefineTag(const TDbfTagDef& def);
    // The tag of that name, built now when it was only defined; null when
    // there is none.
    TDbfTag* FindTag(std::string_view name);
    // The same, but only a tag already built.
    TDbfTag* BuiltTag(std::string_view name);
    // Builds a tag again from the rows (re-index).
    void RebuildTag(TDbfTag& tag, const TDbfProgress& progress = {});

private:
    friend class TDbfChange;
    TDbfFile() = default;
    void Load(const std::string& what);
    // Rows past the count that no record names waited for a moment
    // (DbfAwaitCounted): those still there.
    uint64_t AwaitCounted();
    // What names this file for DbfRowsStillFor: its path and the file.
    std::string StillKey() const;
    // Reads the records listed (none: every record) and those appended
    // since, keeping the tags.
    void ReadRecords(const std::optional<std::vector<TDbfRecordRange>>& ranges);
    // A write of the header's bytes 1 to 7 (written: the date and the
    // count) failed: where the header holds some first bytes of it and the
    // rest as they were (was: the header's first bytes before), what was
    // there is written back, and flushed.
    void PutBackHeader(const uint8_t* was, const uint8_t* written);
    // Raises, saying that another program changed the tables while this
    // one held them, unless the header's record count on the disk is still
    // count_ (and the file holds rowsEnd bytes) and the folder's name still
    // shows this file. Keeps the header's first bytes in raw.
    void NeedCountUnmoved(uint64_t rowsEnd, uint8_t* raw);
    // TDbfChangeHolder: the folder's name still shows this file; another
    // program whose lock does not meet ours changed the table (what of it)
    // meanwhile: before this program wrote any of its change, or after
    // (written: EDbfChangeTakenOver).
    std::optional<uint64_t> NamedFileSize() const override;
    [[noreturn]] void ChangedMeanwhile(TDbfTableChange what, bool written) override;
    void AppendEndMark(uint64_t at) override;
    // Records are appended from count_ on under the folder's exclusive lock
    // held now (see appendedFrom_).
    void NoteAppending();
    // The keys of whole records to be written from record first (their
    // deletion flags included), or appended from there (the end); raises
    // for a record that cannot be one.
    std::vector<std::vector<std::string>> KeysOf(uint32_t first, std::span<const uint8_t> records,
                                                 bool appended = false) const;
    // The records written on the disk from record first (rewritten or
    // appended), taken here with their keys.
    void TakeRecords(uint32_t first, std::span<const uint8_t> records, std::vector<std::vector<std::string>> keys);
    // Decodes the header's first bytes (DbfHeaderStartBytes), keeping the
    // change mark they hold.
    TDbfHeaderStart NoteHeader(const uint8_t* head);
    void NoteMark(const TDbfHeaderStart& start);
    void BeforeWrite();
    void Unkey(uint32_t recNo);
    void Key(uint32_t recNo);
    void Fill(TDbfTag& tag, const TDbfProgress& progress);
    uint8_t* RecordAt(uint32_t recNo);
    // Blocks for count records; with ahead, the memory of the next rows put
    // in place besides.
    void Reserve(uint32_t count, bool ahead = true);

    std::string path_;
    std::string key_;
    std::shared_ptr<TDbfFolder> folder_;
    std::string name_;
    size_t slot_ = 0;  // of the name in the folder's change counts
    uint64_t nameHash_ = 0;
    uint64_t seenChanges_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    int fd_ = -1;
    std::string readOnlyWhy_;  // why it is read-only (a sentence); empty when it is not
    TDbfShare share_ = TDbfShare::Shared;
    std::shared_ptr<const TDbfStructure> structure_;
    size_t headerSize_ = 0;
    size_t recordSize_ = 0;
    uint32_t count_ = 0;
    // The records in blocks of kBlockRecords: appending never moves the rows
    // already read, and a large table needs no single huge buffer.
    static constexpr uint32_t kBlockShift = 12;
    static constexpr uint32_t kBlockRecords = 1u << kBlockShift;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    uint64_t ready_ = 0;  // records whose memory is in place (see Reserve)
    std::vector<std::unique_ptr<TDbfTag>> tags_;
    std::set<uint32_t> deleted_;  // kept with the tags: Key, Unkey, TakeRecords
    std::vector<TDbfTagDef> defined_;  // not built until asked for
    uint64_t version_ = 0;
    bool staleIndexGone_ = false;
    uint64_t checkedUnder_ = 0;  // the folder's lock serial CheckWritable last passed under
    TDbfChangeMark mark_;        // as the header showed it when last read, or as we wrote it
    // Records from appendedFrom_ on were appended by this program under the
    // folder's exclusive lock of serial appendedUnder_: the disk holds them
    // as they are here while that lock is held.
    uint64_t appendedUnder_ = 0;
    uint32_t appendedFrom_ = 0;
};

// Records of one folder's tables rewritten in place, and records appended,
// as one change: the tables hold all of it or none of it, also when the
// program is stopped half way (the folder's redo record finishes it). Used
// for every in-place write: a change of several records (a loan saved with
// its new schedule lines appended and the old ones hidden) and a single
// Update or Delete alike.
class TDbfChange {
public:
    // The record's new bytes, its deletion flag included. A record this
    // change appends is changed before it is written.
    void Put(TDbfFile& file, uint32_t recNo, std::span<const uint8_t> record);
    void SetDeleted(TDbfFile& file, uint32_t recNo, bool deleted);
    // Under the folder's exclusive lock, held until the commit: records
    // appended to file by the change, as they are (their deletion flags
    // kept). No program sees them before the change is whole. Returns the
    // number of the first.
    uint32_t Append(TDbfFile& file, std::span<const TDbfRecord> records);
    bool Empty() const { return patches_.empty() && added_.empty(); }
    // Writes the change under the folder's exclusive lock (taken or joined).
    // A failure after the redo record is on the disk leaves the change to be
    // finished when the folder is next locked; the error says so.
    void Commit();

private:
    struct Item {
        TDbfFile* File;
        uint32_t RecNo;
        size_t At;
        std::vector<uint8_t> Bytes;
    };
    // Records appended to one table, from First on.
    struct Added {
        TDbfFile* File;
        uint32_t First;
        std::vector<uint8_t> Bytes;
    };
    // Records of one table next to each other, written in one write: the
    // bytes as the change leaves them (Items: the change's, in order).
    struct Run {
        TDbfFile* File;
        size_t Table;
        uint32_t First;
        uint32_t Count;
        std::vector<const Item*> Items;
        dbfbytes::ReadBytes Bytes;  // read over from the disk, never zeroed first
    };
    void Note(TDbfFile& file);
    Added* AddedTo(const TDbfFile& file, uint32_t recNo);
    size_t TableOf(const TDbfFile* f) const;
    // The steps of Commit, in their order.
    void NeedCommittable(const TDbfFolder& folder) const;
    std::vector<Run> MakeRuns() const;
    std::vector<TDbfFile*> ReadRuns(std::vector<Run>& runs, uint64_t lockSerial) const;
    void PutOnto(std::vector<Run>& runs, const std::vector<TDbfFile*>& stale) const;
    TDbfRedo MakeRedo(const std::vector<Run>& runs, std::vector<uint32_t>& firstOf) const;
    void HandOver(TDbfFolder& folder, TDbfRedo redo, std::vector<Run>& runs, const std::vector<uint32_t>& firstOf);
    std::vector<TDbfFile*> files_;  // in the order the change first names them
    std::vector<Item> patches_;
    std::vector<Added> added_;
};

} // namespace kelro
