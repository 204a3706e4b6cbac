#include "platform/dbf/dbf_redo.h"

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

std::vector<uint8_t> EncodeDbfChangeMark(const TDbfChangeMark& mark, uint8_t byte15)
{
    std::vector<uint8_t> b;
    b.push_back(!mark.Unfinished ? 0 : mark.Carried ? uint8_t(mark.Why) : 1);
    b.push_back(byte15);
    dbfbytes::PutLE(b, mark.Stamp, 8);
    dbfbytes::PutLE(b, mark.First, 4);
    return b;
}

uint64_t DbfBytesCheck(std::span<const uint8_t> bytes)
{
    // Eight bytes a step (the records of a save are hundreds of KB), each
    // word mixed in by a multiply and a shift: a record cut short, a byte
    // changed or records moved give another check.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const uint8_t* b = bytes.data() + i;  // little-endian on every machine
        const uint64_t w = uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24 |
                           uint64_t(b[4]) << 32 | uint64_t(b[5]) << 40 | uint64_t(b[6]) << 48 | uint64_t(b[7]) << 56;
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

std::vector<TDbfFinishedMark> DbfFinishedAfter(const TDbfRedo& redo, const std::vector<TDbfFinishedMark>& earlier)
{
    std::vector<TDbfFinishedMark> out;
    for (const TDbfRedoTable& t : redo.Tables)
        out.push_back({t.Name, redo.Stamp});
    for (const TDbfFinishedMark& f : earlier) {
        bool mine = false;
        for (const TDbfRedoTable& t : redo.Tables)
            mine = mine || EqualsNoCase(t.Name, f.Table);
        if (!mine)
            out.push_back(f);
    }
    return out;
}

} // namespace kelro
