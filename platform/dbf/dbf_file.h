#pragma once
// One open table file, shared by every view (TDbfTable) of it in this
// process: its records in memory, its index tags, its lock. Views that open
// the same file (under any spelling of its name) get the same object, so
// each sees the others' writes at once.
//
// Every write goes to the file immediately. The file is locked with flock:
// shared by shared openers, exclusive by an exclusive one, so maintenance
// cannot start while another window or program has the table open.
//
// Index tags are built in memory from their key expressions when first asked
// for and kept up to date by every write; no index file is written. A
// stale .nsx index beside a table we write is deleted, so no other program
// trusts an index that no longer matches the rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_expression.h"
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
        : Name(std::move(name)), ExpressionText(std::move(expressionText)), Expression(std::move(expression))
    {
    }

    std::string Name;
    std::string ExpressionText;
    TDbfExpression Expression;
    Entries Items;
};

class TDbfFile {
public:
    // Opens path (the exact name; see ResolveTablePath) or joins the object
    // already open. Raises EDbfError when the file is missing, unreadable,
    // not a table we can trust, or open in a way that conflicts with share.
    static std::shared_ptr<TDbfFile> Open(const std::string& path, TDbfShare share);
    // Writes an empty table. Raises EDbfError when a file of that name (any
    // case) exists already: a table is never created over another file.
    static void Create(const std::string& path, const TDbfStructure& structure);

    ~TDbfFile();
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Name() const;
    const std::shared_ptr<const TDbfStructure>& Structure() const { return structure_; }
    TDbfShare Share() const { return share_; }
    bool ReadOnly() const { return readOnly_; }

    // Records by number from 0, deleted ones included.
    uint32_t RecordCount() const { return count_; }
    std::span<const uint8_t> Record(uint32_t recNo) const;
    bool Deleted(uint32_t recNo) const { return Record(recNo)[0] == '*'; }
    // Changes with every write, so views notice writes of other views.
    uint64_t Version() const { return version_; }

    // Appends records (their deletion flags kept); returns the number of the
    // first. Written in one go, then the header's count.
    uint32_t Append(std::span<const TDbfRecord> records);
    // Replaces a record's fields; its deletion flag stays.
    void Update(uint32_t recNo, const TDbfRecord& record);
    // Marks a record deleted; it leaves every tag at once.
    void Delete(uint32_t recNo);
    // Writes the undeleted records to a new file and renames it over this
    // one. Only for a table opened exclusively.
    void Pack(const TDbfProgress& progress = {});

    // The tag named def.Name, built now when it is not yet built. Raises when
    // a tag of that name exists with another expression.
    TDbfTag& Tag(const TDbfTagDef& def, const TDbfProgress& progress = {});
    TDbfTag* FindTag(std::string_view name);
    // Builds a tag again from the rows (re-index).
    void RebuildTag(TDbfTag& tag, const TDbfProgress& progress = {});

private:
    TDbfFile() = default;
    void Load(const std::string& what);
    void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
    void WriteHeaderCount();
    void BeforeWrite();
    void Fill(TDbfTag& tag, const TDbfProgress& progress);
    uint8_t* RecordAt(uint32_t recNo);
    void Reserve(uint32_t count);

    std::string path_;
    std::string key_;
    int fd_ = -1;
    bool readOnly_ = false;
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
    std::vector<std::unique_ptr<TDbfTag>> tags_;
    uint64_t version_ = 0;
    bool staleIndexGone_ = false;
};

} // namespace kelro
