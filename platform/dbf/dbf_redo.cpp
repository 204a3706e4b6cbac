#include "platform/dbf/dbf_redo.h"

#include "platform/dbf/dbf_bytes.h"

namespace kelro {

std::vector<uint8_t> EncodeDbfChangeMark(const TDbfChangeMark& mark, const uint8_t* head)
{
    std::vector<uint8_t> b;
    b.reserve(DbfChangeMarkBytes);
    b.push_back(!mark.Unfinished ? 0 : mark.Carried ? uint8_t(mark.Why) : 1);
    b.push_back(head[15]);
    dbfbytes::PutLE(b, mark.Stamp, 8);
    dbfbytes::PutLE(b, mark.First, 4);
    b.push_back(head[28]);
    b.push_back(head[29]);
    dbfbytes::PutLE(b, mark.NameCheck, 2);
    return b;
}

namespace {

uint64_t WordAt(const uint8_t* b)
{
    // Little-endian on every machine.
    return uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24 |
           uint64_t(b[4]) << 32 | uint64_t(b[5]) << 40 | uint64_t(b[6]) << 48 | uint64_t(b[7]) << 56;
}

uint64_t Mix(uint64_t h, uint64_t w)
{
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
}

} // namespace

uint64_t DbfAppendedCheck(std::span<const uint8_t> bytes)
{
    // Eight bytes a step, each word mixed in by a multiply and a shift: a
    // record cut short, a byte changed or records moved give another check.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8)
        h = Mix(h, WordAt(bytes.data() + i));
    for (; i < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

uint16_t DbfNameCheck(std::span<const uint8_t> name)
{
    size_t from = 0, to = name.size();
    while (from < to && (name[from] == ' ' || name[from] == 0))
        ++from;
    while (to > from && (name[to - 1] == ' ' || name[to - 1] == 0))
        --to;
    const uint64_t h = DbfBytesCheck(name.subspan(from, to - from));
    const uint16_t folded = uint16_t(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48));
    return folded == 0 ? 1 : folded;
}

uint64_t DbfBytesCheck(std::span<const uint8_t> bytes)
{
    // As DbfAppendedCheck, in four lanes of eight bytes that do not wait for
    // each other (a change checks every record it rewrites: a loan's 361
    // lines are 160 KB), folded together at the end.
    uint64_t lane[4] = {0x9E3779B97F4A7C15ull ^ bytes.size(), 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                        0x27D4EB2F165667C5ull};
    size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32)
        for (int k = 0; k < 4; ++k)
            lane[k] = Mix(lane[k], WordAt(bytes.data() + i + 8 * size_t(k)));
    uint64_t h = Mix(Mix(Mix(lane[0], lane[1]), lane[2]), lane[3]);
    for (; i + 8 <= bytes.size(); i += 8)
        h = Mix(h, WordAt(bytes.data() + i));
    for (; i < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

} // namespace kelro
