#pragma once
// The change log the lock file keeps beside the tables' change counts: which
// records of each table the last changes appended or rewrote, so that a
// program behind by a few changes reads only those records, not the whole
// table. It is a hint, written by whoever shares the folder: a program that
// finds it at odds with the tables believes it for no table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelro {

// The change counts are kept per slot, a slot per hash of a table's name.
inline constexpr size_t DbfCountSlots = 64;

// Records from First, Count of them.
struct TDbfRecordRange {
    uint32_t First = 0;
    uint32_t Count = 0;
    bool operator==(const TDbfRecordRange&) const = default;
};

// Ranges in record order, those that overlap or touch joined; then, while
// there are more than most, the two closest joined (with the records
// between them).
std::vector<TDbfRecordRange> JoinDbfRanges(std::vector<TDbfRecordRange> ranges, size_t most);

// The change log as read under the lock.
class TDbfChangeLog {
public:
    static constexpr size_t Entries = 48;
    static constexpr size_t EntryBytes = 64;
    static constexpr size_t RangesPerEntry = 5;
    TDbfChangeLog() : bytes_(Entries * EntryBytes, 0) {}
    // The records of the table of that slot and name hash that the changes
    // after count `seen` up to `now` appended or rewrote, in order, joined
    // where they touch; none when the log does not hold every one of those
    // changes (the table must then be read whole).
    std::optional<std::vector<TDbfRecordRange>> ChangedSince(size_t slot, uint64_t nameHash, uint64_t seen,
                                                            uint64_t now) const;
    // One change of one slot as the log keeps it: nameHash 0 (every table of
    // the slot) or whole means the records are not listed.
    struct Entry {
        uint64_t Count = 0;
        uint64_t NameHash = 0;
        size_t Slot = 0;
        bool Whole = false;
        std::vector<TDbfRecordRange> Ranges;
    };
    static std::vector<uint8_t> Encode(const Entry& e);
    static std::optional<Entry> Decode(const uint8_t* bytes);
    uint8_t* Data() { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace kelro
