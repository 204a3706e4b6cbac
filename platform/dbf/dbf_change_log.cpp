#include "platform/dbf/dbf_change_log.h"

#include <algorithm>
#include <array>

#include "platform/dbf/dbf_bytes.h"

namespace kelro {

using namespace dbfbytes;

std::vector<TDbfRecordRange> JoinDbfRanges(std::vector<TDbfRecordRange> ranges, size_t most)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TDbfRecordRange& a, const TDbfRecordRange& b) { return a.First < b.First; });
    std::vector<TDbfRecordRange> joined;
    for (const TDbfRecordRange& r : ranges) {
        if (r.Count == 0)
            continue;
        if (!joined.empty() && uint64_t(r.First) <= uint64_t(joined.back().First) + joined.back().Count) {
            TDbfRecordRange& last = joined.back();
            last.Count = uint32_t(std::max<uint64_t>(last.Count, uint64_t(r.First) + r.Count - last.First));
        } else {
            joined.push_back(r);
        }
    }
    while (joined.size() > most && joined.size() > 1) {
        size_t closest = 0;
        uint64_t gap = ~0ull;
        for (size_t i = 0; i + 1 < joined.size(); ++i) {
            const uint64_t g = uint64_t(joined[i + 1].First) - joined[i].First - joined[i].Count;
            if (g < gap) {
                gap = g;
                closest = i;
            }
        }
        joined[closest].Count = joined[closest + 1].First + joined[closest + 1].Count - joined[closest].First;
        joined.erase(joined.begin() + long(closest) + 1);
    }
    return joined;
}

namespace {

// The check of an entry's bytes, its own four taken as zeros.
uint32_t EntryCheck(const uint8_t* b)
{
    const uint8_t zeros[4] = {};
    return uint32_t(OwnCheck({b + 24, TDbfChangeLog::EntryBytes - 24}, OwnCheck({zeros, 4}, OwnCheck({b, 20}))));
}

} // namespace

// An entry: the slot's count after the change, the table's name hash, the
// slot, whether the records are not listed, how many ranges, a check of the
// entry's bytes (a torn write is no entry), the ranges.
std::vector<uint8_t> TDbfChangeLog::Encode(const Entry& e)
{
    std::vector<uint8_t> b;
    PutLE(b, e.Count, 8);
    PutLE(b, e.NameHash, 8);
    b.push_back(uint8_t(e.Slot));
    b.push_back(e.Whole ? 1 : 0);
    b.push_back(uint8_t(e.Whole ? 0 : std::min(e.Ranges.size(), RangesPerEntry)));
    b.push_back(0);
    PutLE(b, 0, 4);
    for (size_t i = 0; i < RangesPerEntry; ++i) {
        const bool listed = !e.Whole && i < e.Ranges.size();
        PutLE(b, listed ? e.Ranges[i].First : 0, 4);
        PutLE(b, listed ? e.Ranges[i].Count : 0, 4);
    }
    const uint32_t check = EntryCheck(b.data());
    for (int i = 0; i < 4; ++i)
        b[20 + size_t(i)] = uint8_t(check >> (8 * i));
    return b;
}

std::optional<TDbfChangeLog::Entry> TDbfChangeLog::Decode(const uint8_t* b)
{
    Entry e;
    e.Count = GetLE(b, 8);
    e.NameHash = GetLE(b + 8, 8);
    e.Slot = b[16];
    e.Whole = b[17] != 0;
    const size_t n = b[18];
    if (e.Count == 0 || EntryCheck(b) != uint32_t(GetLE(b + 20, 4)) || e.Slot >= DbfCountSlots ||
        n > RangesPerEntry)
        return std::nullopt;
    for (size_t i = 0; i < n; ++i)
        e.Ranges.push_back({uint32_t(GetLE(b + 24 + 8 * i, 4)), uint32_t(GetLE(b + 28 + 8 * i, 4))});
    return e;
}

std::optional<std::vector<TDbfRecordRange>> TDbfChangeLog::ChangedSince(size_t slot, uint64_t nameHash,
                                                                        uint64_t seen, uint64_t now) const
{
    // Counts that went back belong to another lock file; an unseen table
    // was never read.
    if (seen >= now || now - seen > Entries)
        return std::nullopt;
    // The entry of each change after seen, found by its slot and count
    // before its bytes are checked (a catch-up looks at every table).
    std::array<const uint8_t*, Entries> of{};
    for (size_t i = 0; i < Entries; ++i) {
        const uint8_t* b = &bytes_[i * EntryBytes];
        const uint64_t count = GetLE(b, 8);
        if (b[16] == slot % DbfCountSlots && count > seen && count <= now)
            of[count - seen - 1] = b;
    }
    std::vector<TDbfRecordRange> records;
    for (uint64_t k = 0; k < now - seen; ++k) {
        const std::optional<Entry> e = of[k] ? Decode(of[k]) : std::nullopt;
        if (!e || e->Whole)
            return std::nullopt;
        if (e->NameHash == nameHash)
            records.insert(records.end(), e->Ranges.begin(), e->Ranges.end());
    }
    return JoinDbfRanges(std::move(records), ~size_t(0));
}

} // namespace kelro
