/*
 * Provides a cursor over one TDbfFile: it opens the file named by DatabaseFolder and TableName,
 * can order rows by an index tag, hides rows by deletion, by a query and by a one-key range, and
 * edits rows through a record buffer. Rows are walked either in record-number order or in tag
 * order. In tag order the items are sorted by key and then record number, so a range is one
 * contiguous run. Before acting, each public move posts a pending edit (CheckBrowse) and catches
 * up (Sync) with writes made through other views, which it detects from the file's version, and
 * with moves of the master table, which it detects from moveStamp_. State goes from Browse to Edit
 * or Insert and back through Post, Cancel or Delete; most calls need Open first and raise
 * EDbfError otherwise.
 */
#include "platform/dbf/dbf_table.h"

#include <algorithm>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace {

// The largest record number, so upper_bound of {key, kLastRecNo} lands just past every item with
// that key.
constexpr uint32_t kLastRecNo = 0xFFFFFFFFu;

} // namespace

TDbfTable::~TDbfTable()
{
    // Close drops any unposted buffer without writing it.
    Close();
}

std::string TDbfTable::FilePath() const
{
    // A closed table still reports the path Open would use.
    return file_ ? file_->Path() : ResolveTablePath(DatabaseFolder, TableName);
}

void TDbfTable::NeedActive() const
{
    if (!file_)
        throw EDbfError("the table " + (TableName.empty() ? std::string("(no name)") : TableName) + " is not open");
}

const TDbfStructure& TDbfTable::Structure() const
{
    NeedActive();
    return *file_->Structure();
}

TDbfFile& TDbfTable::File() const
{
    NeedActive();
    return *file_;
}

TDbfState TDbfTable::State() const
{
    return file_ ? state_ : TDbfState::Inactive;
}

void TDbfTable::Open()
{
    // Opening a table that is already open does nothing; its tag and settings stay as they are.
    if (file_)
        return;
    if (TableName.empty())
        throw EDbfError("a table without a name cannot be opened");
    const std::string path = ResolveTablePath(DatabaseFolder, TableName);
    auto file = TDbfFile::Open(path, Exclusive ? TDbfShare::Exclusive : TDbfShare::Shared);
    for (const TDbfTagDef& def : Tags)
        file->DefineTag(def);
    // The tag is looked up while the new file is still local, so a missing tag throws and leaves
    // the table closed.
    TDbfTag* tag = nullptr;
    if (!IndexTag.empty()) {
        tag = file->FindTag(IndexTag);
        if (!tag)
            throw EDbfError("the table " + file->Name() + " has no index tag " + IndexTag);
    }
    file_ = std::move(file);
    tag_ = tag;
    state_ = TDbfState::Browse;
    seenVersion_ = file_->Version();
    // ~0 never matches a real moveStamp_, so the next SyncMaster works out the range again.
    masterSeen_ = ~0ull;
    First();
}

void TDbfTable::Close()
{
    buffer_.reset();
    file_.reset();
    tag_ = nullptr;
    state_ = TDbfState::Inactive;
    pos_ = {};
    eof_ = bof_ = true;
    hasRange_ = rangeNone_ = false;
    ++moveStamp_;
}

void TDbfTable::SetIndexTag(const std::string& name)
{
    // The name is kept even while the table is closed, so the next Open uses it.
    IndexTag = name;
    if (!file_)
        return;
    CheckBrowse();
    TDbfTag* tag = nullptr;
    if (!name.empty()) {
        tag = file_->FindTag(name);
        if (!tag)
            throw EDbfError("the table " + file_->Name() + " has no index tag " + name);
    }
    tag_ = tag;
    // The range key was made by the old tag's expression, so it is dropped; with a master,
    // resetting masterSeen_ makes First's Sync rebuild it under the new tag.
    hasRange_ = false;
    masterSeen_ = ~0ull;
    First();
}

// ------------------------------------------------------------------ order

std::string TDbfTable::KeyOf(uint32_t recNo) const
{
    // Without a tag the key is empty, and unindexed walks use only RecNo.
    return tag_ ? tag_->Expression.Key(file_->Record(recNo)) : std::string();
}

bool TDbfTable::InRange(const std::string& key) const
{
    // rangeNone_ is a range that holds nothing, as when the master has no current row or its value
    // has no key.
    return !hasRange_ || (!rangeNone_ && key == rangeKey_);
}

bool TDbfTable::Accept(uint32_t recNo) const
{
    // Deleted rows are never shown; a query, when one is set, is tested on the stored record.
    if (file_->Deleted(recNo))
        return false;
    return !hasQuery_ || query_.Test(file_->Record(recNo));
}

bool TDbfTable::SetTo(uint32_t recNo)
{
    return SetTo(recNo, KeyOf(recNo));
}

bool TDbfTable::SetTo(uint32_t recNo, const std::string& key)
{
    // Always returns true, so the walkers can end with return SetTo(...).
    pos_.Valid = true;
    pos_.RecNo = recNo;
    pos_.Key = key;
    eof_ = bof_ = false;
    return true;
}

bool TDbfTable::FirstRow()
{
    // A range's items stand together, so the walk starts at the first item with the range key and
    // stops at the first key outside it.
    if (tag_) {
        if (hasRange_ && rangeNone_)
            return false;
        auto it = hasRange_ ? tag_->Items.lower_bound({rangeKey_, 0}) : tag_->Items.begin();
        for (; it != tag_->Items.end() && InRange(it->Key); ++it)
            if (Accept(it->RecNo))
                return SetTo(it->RecNo, it->Key);
        return false;
    }
    // Without a tag the order is physical. On failure pos_ is left unchanged and the callers set
    // eof_ and bof_.
    for (uint32_t r = 0; r < file_->RecordCount(); ++r)
        if (Accept(r))
            return SetTo(r);
    return false;
}

bool TDbfTable::LastRow()
{
    if (tag_) {
        if (hasRange_ && rangeNone_)
            return false;
        // Starts just past the last item with the range key, or at the end of the tag when there
        // is no range, and steps backwards.
        auto it = hasRange_ ? tag_->Items.upper_bound({rangeKey_, kLastRecNo}) : tag_->Items.end();
        while (it != tag_->Items.begin()) {
            --it;
            if (!InRange(it->Key))
                break;
            if (Accept(it->RecNo))
                return SetTo(it->RecNo, it->Key);
        }
        return false;
    }
    // r-- > 0 tests before decrementing, so record 0 is visited and the unsigned counter never
    // wraps.
    for (uint32_t r = file_->RecordCount(); r-- > 0;)
        if (Accept(r))
            return SetTo(r);
    return false;
}

bool TDbfTable::RowAfter(const Position& p)
{
    if (tag_) {
        // upper_bound on {key, recNo} finds the item strictly after the current one, even when
        // that item has left the tag, because the Position keeps the old key.
        for (auto it = tag_->Items.upper_bound({p.Key, p.RecNo}); it != tag_->Items.end() && InRange(it->Key); ++it)
            if (Accept(it->RecNo))
                return SetTo(it->RecNo, it->Key);
        return false;
    }
    for (uint32_t r = p.RecNo + 1; r < file_->RecordCount(); ++r)
        if (Accept(r))
            return SetTo(r);
    return false;
}

bool TDbfTable::RowBefore(const Position& p)
{
    if (tag_) {
        // lower_bound followed by one step back gives the item strictly before the position,
        // whether or not the position's own item still exists.
        auto it = tag_->Items.lower_bound({p.Key, p.RecNo});
        while (it != tag_->Items.begin()) {
            --it;
            if (!InRange(it->Key))
                break;
            if (Accept(it->RecNo))
                return SetTo(it->RecNo, it->Key);
        }
        return false;
    }
    // min guards against a record count that shrank after the position was taken: with a count of
    // 5 and RecNo 9 the walk starts at record 4.
    for (uint32_t r = std::min(p.RecNo, file_->RecordCount()); r-- > 0;)
        if (Accept(r))
            return SetTo(r);
    return false;
}

void TDbfTable::Moved()
{
    // moveStamp_ counts this table's moves; a detail compares it with its masterSeen_ to decide
    // when to work out its range again.
    ++moveStamp_;
}

// ------------------------------------------------------------------ sync

void TDbfTable::SyncMaster(bool fromDisk)
{
    // Only a detail that has both a master and a tag has a range to follow.
    if (!master_ || !tag_)
        return;
    // The master is synced first, so the row read below is its current one.
    master_->Sync(fromDisk);
    if (master_->moveStamp_ == masterSeen_)
        return;
    masterSeen_ = master_->moveStamp_;
    const bool hadRange = hasRange_;
    const bool wasNone = rangeNone_;
    const std::string oldKey = rangeKey_;
    hasRange_ = true;
    // A closed master, or one past its last row, gives the detail an empty range rather than no
    // range.
    if (!master_->file_ || master_->Eof()) {
        rangeNone_ = true;
    } else {
        const TDbfRecord row = master_->Current();
        const size_t f = row.Structure().FieldIndex(masterField_);
        TDbfValue v;
        switch (row.Structure().Field(f).Type) {
        // Numbers and logicals are passed as values; other types take the stored bytes, as
        // described below.
        case TDbfFieldType::Numeric: v = TDbfValue::FromNumber(row.GetNumber(f)); break;
        case TDbfFieldType::Logical: v = TDbfValue::FromBool(row.GetBool(f)); break;
        default: {
            // The stored bytes in the master's code page, not a round trip
            // through UTF-8: a detail of the same code page compares them as
            // they are, one of another by their letters.
            const auto raw = dbf::TrimRight(row.Bytes().subspan(row.Structure().Offset(f), row.Structure().Field(f).Width));
            v.Text.assign(reinterpret_cast<const char*>(raw.data()), raw.size());
            v.Page = &row.Structure().CodePage();
        }
        }
        // A value the tag's expression cannot turn into a key makes the range empty.
        const std::optional<std::string> key = tag_->Expression.KeyOf(v);
        rangeNone_ = !key;
        rangeKey_ = key.value_or(std::string());
    }
    // Only a new master key moves the detail: posting or re-reading the
    // same master row leaves the detail where it stands.
    if (hadRange && wasNone == rangeNone_ && (rangeNone_ || oldKey == rangeKey_))
        return;
    if (state_ == TDbfState::Edit || state_ == TDbfState::Insert)
        return;  // the row being edited stays until it is posted
    // The key changed: the detail goes to the first row of the new range and signals a move for
    // its own details.
    pos_ = {};
    eof_ = bof_ = !FirstRow();
    Moved();
}

void TDbfTable::Sync(bool fromDisk)
{
    if (!file_)
        return;
    // fromDisk makes the file refresh itself first; Sync(false) only compares versions already
    // loaded.
    if (fromDisk)
        file_->Refresh();
    SyncMaster(fromDisk);
    // The master is followed even when this file is unchanged, because the master can move on its
    // own.
    if (file_->Version() == seenVersion_)
        return;
    seenVersion_ = file_->Version();
    // Only a shown row in Browse is repositioned; at either end, or while editing, nothing moves.
    if (!pos_.Valid || eof_ || bof_ || state_ != TDbfState::Browse)
        return;
    // Another view wrote: a current row that went (deleted, packed away, or
    // out of the range or query) gives way to the row that followed it.
    const bool stillThere = pos_.RecNo < file_->RecordCount() && Accept(pos_.RecNo) &&
                            InRange(KeyOf(pos_.RecNo));
    if (stillThere) {
        // The row is still shown but its key may have changed, and RowAfter and RowBefore search
        // from the stored key.
        pos_.Key = KeyOf(pos_.RecNo);
        return;
    }
    const Position old = pos_;
    // The view lands on the row that followed the one that went; if there is none, it is at end of
    // file.
    if (!RowAfter(old))
        eof_ = true;
    Moved();
}

void TDbfTable::Refresh()
{
    NeedActive();
    Sync();
}

void TDbfTable::CheckBrowse()
{
    // Moving away posts a pending edit; if Post throws, the move does not happen.
    if (state_ == TDbfState::Edit || state_ == TDbfState::Insert)
        Post();
}

// ------------------------------------------------------------------ navigation

void TDbfTable::First()
{
    NeedActive();
    CheckBrowse();
    Sync();
    // pos_ is cleared first, so an empty view has no valid row, and then eof_ and bof_ are both
    // true.
    pos_ = {};
    eof_ = bof_ = !FirstRow();
    Moved();
}

void TDbfTable::Last()
{
    NeedActive();
    CheckBrowse();
    Sync();
    pos_ = {};
    eof_ = bof_ = !LastRow();
    Moved();
}

void TDbfTable::Next()
{
    NeedActive();
    CheckBrowse();
    Sync();
    // At the end Next stays put; from before the start, or with no row, it goes to the first row.
    if (eof_)
        return;
    if (bof_ || !pos_.Valid) {
        eof_ = bof_ = !FirstRow();
    } else {
        const Position old = pos_;
        if (!RowAfter(old))
            eof_ = true;
    }
    Moved();
}

void TDbfTable::Prior()
{
    NeedActive();
    CheckBrowse();
    Sync();
    if (bof_)
        return;
    // At the start Prior stays put; from past the end, or with no row, it goes to the last row.
    if (eof_ || !pos_.Valid) {
        eof_ = bof_ = !LastRow();
    } else {
        const Position old = pos_;
        if (!RowBefore(old))
            bof_ = true;
    }
    Moved();
}

bool TDbfTable::Eof()
{
    if (!file_)
        return true;
    Sync();
    // While inserting, the new row is the current one, so neither end is reported.
    if (state_ == TDbfState::Insert)
        return false;
    return eof_ || !pos_.Valid;
}

bool TDbfTable::Bof()
{
    if (!file_)
        return true;
    Sync();
    if (state_ == TDbfState::Insert)
        return false;
    return bof_ || !pos_.Valid;
}

bool TDbfTable::IsEmpty()
{
    NeedActive();
    Sync();
    // FirstRow moves pos_, so the position and both flags are saved and put back, and no move is
    // signalled.
    Position saved = pos_;
    const bool savedEof = eof_, savedBof = bof_;
    const bool any = FirstRow();
    pos_ = saved;
    eof_ = savedEof;
    bof_ = savedBof;
    return !any;
}

uint32_t TDbfTable::ShownRecNo()
{
    if (!file_)
        return 0;
    // Sync(false) does not read the file. Numbers are 1-based, and 0 means no shown row, which
    // includes while inserting.
    Sync(false);
    return pos_.Valid && !eof_ && state_ != TDbfState::Insert ? pos_.RecNo + 1 : 0;
}

uint32_t TDbfTable::RecNo()
{
    // Eof() also syncs; the result is 1-based, with 0 for no row.
    if (!file_ || Eof() || state_ == TDbfState::Insert)
        return 0;
    return pos_.RecNo + 1;
}

void TDbfTable::GoToRecord(uint32_t recNo)
{
    NeedActive();
    CheckBrowse();
    Sync();
    // recNo is 1-based; 0, a number past the count, and a deleted row or one outside the query are
    // refused.
    if (recNo == 0 || recNo > file_->RecordCount() || !Accept(recNo - 1))
        throw EDbfError("record " + std::to_string(recNo) + " of " + file_->Name() + " is not shown");
    SetTo(recNo - 1);
    Moved();
}

// Returns the 1-based numbers of the rows a walk would show, in the order it would show them.
std::vector<uint32_t> TDbfTable::VisibleRecords()
{
    NeedActive();
    Sync();
    std::vector<uint32_t> out;
    if (tag_) {
        if (hasRange_ && rangeNone_)
            return out;
        auto it = hasRange_ ? tag_->Items.lower_bound({rangeKey_, 0}) : tag_->Items.begin();
        for (; it != tag_->Items.end() && InRange(it->Key); ++it)
            if (Accept(it->RecNo))
                out.push_back(it->RecNo + 1);
        return out;
    }
    for (uint32_t r = 0; r < file_->RecordCount(); ++r)
        if (Accept(r))
            out.push_back(r + 1);
    return out;
}

size_t TDbfTable::RecordCount()
{
    NeedActive();
    Sync();
    // Counts the same rows a walk would show; without a query, each tag item in range is counted
    // without reading its record.
    if (tag_) {
        if (hasRange_ && rangeNone_)
            return 0;
        size_t n = 0;
        auto it = hasRange_ ? tag_->Items.lower_bound({rangeKey_, 0}) : tag_->Items.begin();
        for (; it != tag_->Items.end() && InRange(it->Key); ++it)
            n += (!hasQuery_ || Accept(it->RecNo)) ? 1 : 0;
        return n;
    }
    size_t n = 0;
    for (uint32_t r = 0; r < file_->RecordCount(); ++r)
        n += Accept(r) ? 1 : 0;
    return n;
}

// ------------------------------------------------------------------ editing

TDbfRecord TDbfTable::NewRecord() const
{
    NeedActive();
    // Returns a blank record of the table's structure; state and position are untouched.
    return TDbfRecord(file_->Structure());
}

void TDbfTable::Append()
{
    NeedActive();
    CheckBrowse();
    Sync();
    buffer_ = std::make_unique<TDbfRecord>(file_->Structure());
    state_ = TDbfState::Insert;
    // Any failure while filling the new row, whether from the master link or from OnNewRecord,
    // cancels the insert before the error is raised again.
    try {
        // With a master link, the detail field takes the master's current value, so the new row
        // falls inside the detail's range.
        if (master_ && master_->file_ && !master_->Eof() && !detailField_.empty()) {
            // The new row belongs to the master's current row.
            const std::string value = master_->GetString(masterField_);
            Named([&] { buffer_->SetString(detailField_, value); });
        }
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        // A row that could not be made as it should be is not made.
        Cancel();
        throw;
    }
}

void TDbfTable::Edit()
{
    NeedActive();
    if (state_ == TDbfState::Edit || state_ == TDbfState::Insert)
        return;
    if (Eof())
        throw EDbfError("there is no current row of " + file_->Name() + " to edit");
    // The snapshot lets Merged keep other programs' changes to fields this edit did not touch, and
    // lets ChangedSinceEdit detect those changes.
    buffer_ = std::make_unique<TDbfRecord>(file_->Structure(), file_->Record(pos_.RecNo));
    original_ = std::make_unique<TDbfRecord>(*buffer_);
    state_ = TDbfState::Edit;
}

bool TDbfTable::ChangedSinceEdit()
{
    NeedActive();
    if (state_ != TDbfState::Edit || !original_)
        return false;
    // Compares the record as stored now with the snapshot taken at Edit, byte for byte.
    const auto now = file_->Record(pos_.RecNo), was = original_->Bytes();
    return !std::equal(now.begin(), now.end(), was.begin(), was.end());
}

TDbfRecord TDbfTable::Merged()
{
    NeedActive();
    if (!buffer_ || (state_ != TDbfState::Edit && state_ != TDbfState::Insert))
        throw EDbfError("no row of " + file_->Name() + " is being edited");
    if (state_ == TDbfState::Insert || !original_)
        return *buffer_;
    // Field by field: a field the user left as it was keeps what another
    // program wrote there since.
    const TDbfStructure& s = *file_->Structure();
    // Starts from the stored bytes and, for each field whose edited bytes differ from the
    // snapshot, takes the edited bytes. A field changed here and another changed elsewhere since
    // Edit both survive.
    const auto now = file_->Record(pos_.RecNo), edited = buffer_->Bytes(), was = original_->Bytes();
    std::vector<uint8_t> bytes(now.begin(), now.end());
    for (size_t i = 0; i < s.FieldCount(); ++i) {
        const size_t at = s.Offset(i), width = s.Fields()[i].Width;
        if (!std::equal(edited.begin() + long(at), edited.begin() + long(at + width), was.begin() + long(at)))
            std::copy(edited.begin() + long(at), edited.begin() + long(at + width), bytes.begin() + long(at));
    }
    return TDbfRecord(file_->Structure(), bytes);
}

void TDbfTable::Post()
{
    NeedActive();
    if (state_ != TDbfState::Edit && state_ != TDbfState::Insert)
        return;
    // The handler's checks and numbers and the write see the same tables.
    TDbfTransaction lock(file_->Folder());
    if (BeforePost)
        BeforePost(*this);
    // An insert moves to the appended record. An update writes the merged row and takes its new
    // key, since keyed fields may have changed.
    if (state_ == TDbfState::Insert) {
        const uint32_t r = file_->Append(std::span<const TDbfRecord>(buffer_.get(), 1));
        SetTo(r);
    } else {
        file_->Update(pos_.RecNo, Merged());
        pos_.Key = KeyOf(pos_.RecNo);
    }
    // Taking the version after this write stops the next Sync from treating the write as another
    // view's.
    seenVersion_ = file_->Version();
    buffer_.reset();
    state_ = TDbfState::Browse;
    Moved();
}

uint32_t TDbfTable::PostInto(TDbfChange& change)
{
    NeedActive();
    if (state_ != TDbfState::Edit && state_ != TDbfState::Insert)
        return ShownRecNo();
    // The caller must already hold the folder's exclusive lock; the row goes into change, not into
    // the file.
    if (!file_->Folder()->Exclusive())
        throw EDbfError("a row of " + file_->Name() + " was posted without the lock of its folder");
    const TDbfRecord before = *buffer_;
    // Whatever BeforePost did to the buffer is undone on every exit, normal or thrown, so the
    // buffer keeps what was entered and the state stays Edit or Insert.
    struct Restore {
        std::unique_ptr<TDbfRecord>& buffer;
        const TDbfRecord& before;
        ~Restore() { *buffer = before; }
    } restore{buffer_, before};
    if (BeforePost)
        BeforePost(*this);
    if (state_ == TDbfState::Insert) {
        // Past the count, named by the change's record, counted by it.
        TDbfRecord row = *buffer_;
        row.SetDeleted(false);
        // change.Append returns a 0-based record number, which is made 1-based here.
        return change.Append(*file_, std::span<const TDbfRecord>(&row, 1)) + 1;
    }
    file_->NeedUndeleted(pos_.RecNo);
    TDbfRecord row = Merged();
    // Written rows are marked live, whatever the buffer's deletion flag says.
    row.SetDeleted(false);
    change.Put(*file_, pos_.RecNo, row.Bytes());
    return pos_.RecNo + 1;
}

void TDbfTable::Cancel()
{
    // Only drops the buffer; the position stays, and outside editing the call does nothing.
    if (state_ == TDbfState::Edit || state_ == TDbfState::Insert) {
        buffer_.reset();
        state_ = TDbfState::Browse;
    }
}

void TDbfTable::Delete()
{
    NeedActive();
    if (state_ == TDbfState::Insert) {
        // An unposted insert has no stored row, so deleting it just cancels it.
        Cancel();
        return;
    }
    Cancel();
    // The row shown goes: no catching up with other programs first, which
    // could move the view to another row.
    if (eof_ || !pos_.Valid)
        throw EDbfError("there is no current row of " + file_->Name() + " to delete");
    const Position old = pos_;
    {
        TDbfTransaction lock(file_->Folder());
        // Under the lock, a row that is already deleted is left alone and BeforeDelete is not
        // called.
        if (!file_->Deleted(old.RecNo)) {
            if (BeforeDelete)
                BeforeDelete(*this, TDbfRecord(file_->Structure(), file_->Record(old.RecNo)));
            file_->Delete(old.RecNo);
        }
    }
    seenVersion_ = file_->Version();
    // The view moves to the following row; if there is none, it keeps the old position but at end
    // of file.
    if (!RowAfter(old)) {
        pos_ = old;
        eof_ = true;
    }
    Moved();
}

void TDbfTable::AppendRecords(std::span<const TDbfRecord> records)
{
    NeedActive();
    CheckBrowse();
    Sync();
    if (records.empty())
        return;
    // first is the 0-based number of the first appended record; the view lands on the last one
    // appended.
    const uint32_t first = file_->Append(records);
    seenVersion_ = file_->Version();
    SetTo(first + uint32_t(records.size()) - 1);
    Moved();
}

TDbfRecord TDbfTable::Current()
{
    NeedActive();
    // While editing, the current row is the buffer, not the stored record.
    if (state_ == TDbfState::Edit || state_ == TDbfState::Insert)
        return *buffer_;
    if (Eof())
        throw EDbfError("there is no current row of " + file_->Name());
    return TDbfRecord(file_->Structure(), file_->Record(pos_.RecNo));
}

TDbfRecord& TDbfTable::Buffer()
{
    NeedActive();
    if (!buffer_ || (state_ != TDbfState::Edit && state_ != TDbfState::Insert))
        throw EDbfError("the table " + file_->Name() + " is not being edited");
    return *buffer_;
}

template <class F> auto TDbfTable::Named(F&& f) -> decltype(f())
{
    // Errors gain the table's file name; an error for text outside the code page keeps its type
    // through WithTable.
    try {
        return f();
    } catch (const EDbfTextOutsideCodePage& e) {
        throw e.WithTable(FileNameOf(FilePath()));
    } catch (const EDbfError& e) {
        throw EDbfError(FileNameOf(FilePath()) + ": " + e.what());
    }
}

bool TDbfTable::IsBlank(std::string_view field) { return Named([&] { return Current().IsBlank(field); }); }
std::string TDbfTable::GetString(std::string_view field) { return Named([&] { return Current().GetString(field); }); }
double TDbfTable::GetNumber(std::string_view field) { return Named([&] { return Current().GetNumber(field); }); }
int64_t TDbfTable::GetInteger(std::string_view field) { return Named([&] { return Current().GetInteger(field); }); }
bool TDbfTable::GetBool(std::string_view field) { return Named([&] { return Current().GetBool(field); }); }
TStDate TDbfTable::GetDate(std::string_view field) { return Named([&] { return Current().GetDate(field); }); }
void TDbfTable::SetString(std::string_view field, std::string_view utf8)
{
    // Its refusal names the table it gives, not this one.
    if (BeforeSetText)
        BeforeSetText(*this, field, utf8);
    Named([&] { Buffer().SetString(field, utf8); });
}
void TDbfTable::SetNumber(std::string_view field, double v) { Named([&] { Buffer().SetNumber(field, v); }); }
void TDbfTable::SetInteger(std::string_view field, int64_t v) { Named([&] { Buffer().SetInteger(field, v); }); }
void TDbfTable::SetBool(std::string_view field, bool v) { Named([&] { Buffer().SetBool(field, v); }); }
void TDbfTable::SetDate(std::string_view field, TStDate d) { Named([&] { Buffer().SetDate(field, d); }); }
void TDbfTable::SetBlank(std::string_view field) { Named([&] { Buffer().SetBlank(field); }); }

// ------------------------------------------------------------------ searching

TDbfExpression TDbfTable::Compile(std::string_view text, std::vector<TDbfValue> values) const
{
    NeedActive();
    return TDbfExpression::Compile(*file_->Structure(), text, std::move(values));
}

bool TDbfTable::Locate(const TDbfExpression& condition)
{
    NeedActive();
    CheckBrowse();
    Sync();
    if (tag_) {
        // A condition that fixes the tag's key is answered by a seek; so is
        // LEFT(key, n) = text, the search that follows typing: every row it
        // can hold has a key that starts with the text, and those keys stand
        // together in the tag.
        const TDbfExpression::Seek seek = condition.SeekOn(tag_->Expression);
        // Nothing means the condition can hold for no key, so no row is searched.
        if (seek.Type == TDbfExpression::Seek::Kind::Nothing)
            return false;
        if (seek.Type != TDbfExpression::Seek::Kind::None) {
            const bool prefix = seek.Type == TDbfExpression::Seek::Kind::Prefix;
            const std::string& key = seek.Key;
            // An exact key outside the range cannot match any shown row.
            if (!prefix && !InRange(key))
                return false;
            for (auto it = tag_->Items.lower_bound({key, 0}); it != tag_->Items.end(); ++it) {
                // Items with the key or prefix are contiguous, so the first item that differs ends
                // the search; each candidate must also pass the range, deletion, query and the
                // whole condition.
                if (prefix ? it->Key.compare(0, key.size(), key) != 0 : it->Key != key)
                    break;
                if (InRange(it->Key) && Accept(it->RecNo) && condition.Test(file_->Record(it->RecNo))) {
                    SetTo(it->RecNo, it->Key);
                    Moved();
                    return true;
                }
            }
            // A failed seek leaves the position where it was.
            return false;
        }
    }
    // With no usable seek, every shown row is scanned in the current order, moving pos_ along the
    // way; if nothing matches, the position and flags are restored.
    const Position saved = pos_;
    const bool savedEof = eof_, savedBof = bof_;
    for (bool ok = FirstRow(); ok;) {
        if (condition.Test(file_->Record(pos_.RecNo))) {
            Moved();
            return true;
        }
        const Position p = pos_;
        ok = RowAfter(p);
    }
    pos_ = saved;
    eof_ = savedEof;
    bof_ = savedBof;
    return false;
}

bool TDbfTable::LocateNext(const TDbfExpression& condition)
{
    NeedActive();
    CheckBrowse();
    Sync();
    if (Eof())
        return false;
    const Position saved = pos_;
    // Searching starts at the row after the current one. On failure the view returns to the saved
    // row, which Eof() showed to be a real row, so both flags are cleared.
    for (bool ok = RowAfter(saved); ok;) {
        if (condition.Test(file_->Record(pos_.RecNo))) {
            Moved();
            return true;
        }
        const Position p = pos_;
        ok = RowAfter(p);
    }
    pos_ = saved;
    eof_ = bof_ = false;
    return false;
}

bool TDbfTable::FindKey(const TDbfValue& value)
{
    NeedActive();
    if (!tag_)
        throw EDbfError("the table " + file_->Name() + " has no index tag to search");
    CheckBrowse();
    Sync();
    // A value the tag cannot turn into a key finds nothing.
    const std::optional<std::string> key = tag_->Expression.KeyOf(value);
    // The move is signalled before searching, because a failure also moves the view, to no row at
    // end of file.
    Moved();
    if (key && InRange(*key))
        for (auto it = tag_->Items.lower_bound({*key, 0}); it != tag_->Items.end() && it->Key == *key; ++it)
            if (Accept(it->RecNo))
                return SetTo(it->RecNo, it->Key);
    pos_ = {};
    eof_ = true;
    return false;
}

void TDbfTable::SetQuery(TDbfExpression condition)
{
    NeedActive();
    // Only a logical expression can act as a filter.
    if (condition.ResultType() != TDbfValue::Kind::Logical)
        throw EDbfError("the query " + condition.Canonical() + " is not a condition");
    query_ = std::move(condition);
    hasQuery_ = true;
    First();
}

void TDbfTable::ClearQuery()
{
    hasQuery_ = false;
    query_ = {};
    // On a closed table only the query is dropped.
    if (file_)
        First();
}

void TDbfTable::SetRange(const TDbfValue& value)
{
    NeedActive();
    if (!tag_)
        throw EDbfError("a range of " + file_->Name() + " needs an index tag");
    const std::optional<std::string> key = tag_->Expression.KeyOf(value);
    // A value without a key sets a range that holds nothing, so the view is empty.
    rangeKey_ = key.value_or(std::string());
    hasRange_ = true;
    rangeNone_ = !key;
    First();
}

void TDbfTable::CancelRange()
{
    hasRange_ = rangeNone_ = false;
    if (file_)
        First();
}

void TDbfTable::SetMaster(TDbfTable* master, std::string masterField, std::string detailField)
{
    master_ = master;
    masterField_ = std::move(masterField);
    // An empty detailField means the detail field has the same name as the master field.
    detailField_ = detailField.empty() ? masterField_ : std::move(detailField);
    // The range is dropped and masterSeen_ reset; the next Sync derives the range from the
    // master's current row.
    masterSeen_ = ~0ull;
    hasRange_ = rangeNone_ = false;
}

// ------------------------------------------------------------------ maintenance

uint64_t TDbfTable::Pack(const TDbfProgress& progress, bool removeUncounted, std::string* keptIn)
{
    NeedActive();
    // A pending edit is discarded, not posted, before the file is packed.
    Cancel();
    const uint64_t removed = file_->Pack(progress, removeUncounted, keptIn);
    seenVersion_ = file_->Version();
    pos_ = {};
    // Record numbers change in a pack, so the view restarts at its first row.
    eof_ = bof_ = !FirstRow();
    Moved();
    return removed;
}

void TDbfTable::BuildTag(const TDbfTagDef& def, const TDbfProgress& progress)
{
    NeedActive();
    // A built tag with this name whose stored canonical form matches def's compiled expression is
    // rebuilt in place; every other case goes to Tag.
    if (TDbfTag* tag = file_->BuiltTag(def.Name)) {
        if (tag->Canonical == TDbfExpression::Compile(*file_->Structure(), def.Expression).Canonical()) {
            file_->RebuildTag(*tag, progress);
            return;
        }
    }
    file_->Tag(def, progress);
}

} // namespace kelro
