#pragma once
// A view of one table: what a table component of a data module is. It has a
// folder and a table name, the index tags of the table and the one that sets
// its order, a current row, an edit buffer, and optionally a range (the rows
// of one key), a query (a compiled condition rows must meet) and a master
// view whose current row chooses the range (master-detail).
//
// Several views of one file share its records and tags (TDbfFile): a row
// posted or deleted through one is seen by the others at once; a view whose
// current row was deleted elsewhere moves on to the row that followed it.
// Rows marked deleted are invisible.
//
//   TDbfTable t("Trans.dbf");
//   t.DatabaseFolder = folder;
//   t.Tags = {{"LOANNO", "LOANNO"}};
//   t.IndexTag = "LOANNO";
//   t.Open();
//   if (t.Locate(t.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})))
//       for (; !t.Eof() && t.GetString("LOANNO") == loanNo; t.Next()) ...
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_file.h"

namespace kelro {

enum class TDbfState { Inactive, Browse, Edit, Insert };

class TDbfTable {
public:
    TDbfTable() = default;
    explicit TDbfTable(std::string tableName) : TableName(std::move(tableName)) {}
    ~TDbfTable();
    TDbfTable(const TDbfTable&) = delete;
    TDbfTable& operator=(const TDbfTable&) = delete;

    // Settings, read when the view opens.
    std::string DatabaseFolder;       // empty: the current folder
    std::string TableName;            // matched without regard to case
    bool Exclusive = false;
    std::vector<TDbfTagDef> Tags;     // built when the view opens
    std::string IndexTag;             // order; empty is record order

    // Handlers: OnNewRecord after Append made the blank row; BeforePost may
    // raise, and the row then stays unposted in its edit state; BeforeDelete
    // sees the row about to go and may raise to keep it. The last two run
    // under the folder's lock, with the tables as they are on the disk.
    std::function<void(TDbfTable&)> OnNewRecord;
    std::function<void(TDbfTable&)> BeforePost;
    std::function<void(TDbfTable&, const TDbfRecord& row)> BeforeDelete;
    // BeforeSetText sees a text about to be set in a field (SetString) and
    // may raise to refuse it: the row keeps what the field had.
    std::function<void(TDbfTable&, std::string_view field, std::string_view utf8)> BeforeSetText;

    void Open();
    void Close();
    bool Active() const { return file_ != nullptr; }
    // The file the view opens (or has open).
    std::string FilePath() const;
    const TDbfStructure& Structure() const;
    TDbfFile& File() const;
    TDbfState State() const;

    // Changes the order while open; the first row of the new order becomes
    // current. Raises when the table has no such tag.
    void SetIndexTag(const std::string& name);

    // Navigation in the view's order. Eof: no current row (empty, or moved
    // past the last); Bof likewise before the first.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof();
    bool Bof();
    bool IsEmpty();
    // The current row's record number from 1; 0 when there is none.
    uint32_t RecNo();
    // The record number (from 1) of the row the view stood on after its last
    // move, without catching up with other programs first: the row the user
    // was shown, which an operation must act on even when it has gone
    // meanwhile. 0 when there is none, or while a new row is inserted.
    // (Moves of a master view in this program are followed.)
    uint32_t ShownRecNo();
    // Makes record recNo (from 1) current; raises when it is deleted or not
    // in the file.
    void GoToRecord(uint32_t recNo);
    // Rows the view shows (range and query applied).
    size_t RecordCount();
    // Their record numbers (from 1) in the view's order.
    std::vector<uint32_t> VisibleRecords();
    // Catches up with writes of other views and programs and with the
    // master's row. Every move and search does so first.
    void Refresh();

    // Editing. Navigating while a row is edited posts it first. Post and
    // Delete are each one change under the folder's lock; Post raises when
    // the row edited was deleted meanwhile. An edited row is posted as the
    // fields changed since Edit written onto the row as the table holds it
    // then: another program's change of the other fields meanwhile stays.
    void Append();
    void Edit();
    void Post();
    // The row edited or inserted, as a part of change, which the caller
    // commits with the rest of its change: an inserted row is appended
    // hidden now and shown by the change, an edited one is rewritten by it.
    // BeforePost runs now, under the folder's lock the caller holds. The
    // view keeps its edit state and buffer (as before BeforePost): after the
    // commit the caller ends it with Cancel and moves to the row, whose
    // record number (from 1) this returns; after a failure it is as it was.
    uint32_t PostInto(TDbfChange& change);
    void Cancel();
    // Deletes the current row (the one shown, also when another program has
    // changed the table since); the row after it becomes current.
    void Delete();

    // The current row (the edit buffer while editing). Raises at Eof.
    TDbfRecord Current();
    // The edit buffer; raises unless editing.
    TDbfRecord& Buffer();
    // The row being edited as a post would write it now (see Edit); the
    // buffer while inserting.
    TDbfRecord Merged();
    // True when the row being edited is no longer as Edit read it (another
    // program changed or deleted it since); false while inserting. Under the
    // folder's lock it says so of the tables as they are.
    bool ChangedSinceEdit();
    // A blank record of this table, and rows appended as they are (no
    // handlers run; every value was set and checked by the caller). The
    // last becomes current.
    TDbfRecord NewRecord() const;
    void AppendRecords(std::span<const TDbfRecord> records);

    // Field access on the current row or the edit buffer; setters need
    // Edit or Insert.
    // Errors name the table's file.
    bool IsBlank(std::string_view field);
    std::string GetString(std::string_view field);
    double GetNumber(std::string_view field);
    int64_t GetInteger(std::string_view field);
    bool GetBool(std::string_view field);
    TStDate GetDate(std::string_view field);
    void SetString(std::string_view field, std::string_view utf8);
    void SetNumber(std::string_view field, double v);
    void SetInteger(std::string_view field, int64_t v);
    void SetBool(std::string_view field, bool v);
    void SetDate(std::string_view field, TStDate d);
    void SetBlank(std::string_view field);

    // A condition over this table; each ? takes the next value.
    TDbfExpression Compile(std::string_view text, std::vector<TDbfValue> values = {}) const;
    // Makes the first row (in the view's order) that meets the condition
    // current. False, and the position unchanged, when none does.
    bool Locate(const TDbfExpression& condition);
    // The next such row after the current one.
    bool LocateNext(const TDbfExpression& condition);
    // The first row of the current tag whose indexed field holds value (the
    // tag's expression applied to it); Eof when there is none.
    bool FindKey(const TDbfValue& value);

    // The query: only rows that meet condition are shown. Moves to the first.
    void SetQuery(TDbfExpression condition);
    void ClearQuery();
    // The range: only rows of the current tag whose indexed field holds
    // value. Moves to the first.
    void SetRange(const TDbfValue& value);
    void CancelRange();
    // Master-detail: the range follows the master's current row, whose
    // masterField gives the value; rows appended here take it in
    // detailField. Needs an index tag. Null ends the link.
    void SetMaster(TDbfTable* master, std::string masterField, std::string detailField = {});

    // Maintenance on a view opened exclusively: removes deleted rows for
    // good (and, with removeUncounted, rows another program left past the
    // count: TDbfFile::Pack, which says how many and where it kept them);
    // builds one tag again from the rows (or first, when new).
    uint64_t Pack(const TDbfProgress& progress = {}, bool removeUncounted = false, std::string* keptIn = nullptr);
    void BuildTag(const TDbfTagDef& tag, const TDbfProgress& progress = {});

private:
    struct Position {
        bool Valid = false;
        uint32_t RecNo = 0;
        std::string Key;  // the row's key in the current tag
    };

    void NeedActive() const;
    template <class F> auto Named(F&& f) -> decltype(f());
    // Catches up with this program's writes and master moves, and with
    // other programs' changes when fromDisk.
    void Sync(bool fromDisk = true);
    void SyncMaster(bool fromDisk);
    void CheckBrowse();
    void Moved();
    bool Accept(uint32_t recNo) const;
    std::string KeyOf(uint32_t recNo) const;
    bool InRange(const std::string& key) const;
    bool SetTo(uint32_t recNo);
    // The key given is the row's key in the current tag (read from the tag).
    bool SetTo(uint32_t recNo, const std::string& key);
    bool FirstRow();
    bool LastRow();
    bool RowAfter(const Position& p);
    bool RowBefore(const Position& p);

    std::shared_ptr<TDbfFile> file_;
    TDbfTag* tag_ = nullptr;
    TDbfState state_ = TDbfState::Inactive;
    std::unique_ptr<TDbfRecord> buffer_;
    std::unique_ptr<TDbfRecord> original_;  // the row as Edit read it
    Position pos_;
    bool eof_ = true;
    bool bof_ = true;
    uint64_t seenVersion_ = 0;
    uint64_t moveStamp_ = 0;

    bool hasQuery_ = false;
    TDbfExpression query_;
    bool hasRange_ = false;
    bool rangeNone_ = false;  // the master has no row: the range is empty
    std::string rangeKey_;

    TDbfTable* master_ = nullptr;
    std::string masterField_;
    std::string detailField_;
    uint64_t masterSeen_ = ~0ull;
};

} // namespace kelro
