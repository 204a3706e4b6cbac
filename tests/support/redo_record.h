#pragma once
// A redo record written by hand, as a record of the form before this one
// ("RED3") is written, which the table layer still reads: for tests of
// records forged, or left by a copy of an older build.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelro::testsupport {

// The journal's record as the file format has it: "RED3", the number of
// tables and of patches, a zero, the payload's length and its check
// (JournalCheck: over the header's first 24 bytes, then the payload); the payload: the
// change's stamp, each table (record count as the change leaves it, first
// record rewritten, the stamp its header bore before, records appended,
// their check, name length, name), each patch (table, length, offset, the
// number of records one after another it repeats in, the bytes before, the
// bytes after).
struct Table3 {
    std::string name;
    uint32_t records = 0;
    uint64_t stampBefore = 0;
    uint32_t appended = 0;
    uint64_t check = 0;
};
struct Patch3 {
    uint32_t table = 0;
    uint64_t offset = 0;
    uint32_t repeat = 1;
    std::vector<uint8_t> before, after;
};

inline void PutLE(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The journal's check, as its format has it: FNV-1a's step (a byte xored
// in, then a multiply by the 64-bit FNV prime, 1099511628211) from the
// offset basis 1469598103934665603, which is not FNV-1a's own.
inline uint64_t JournalCheck(const uint8_t* bytes, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

inline std::vector<uint8_t> Record3(const std::vector<Table3>& tables, const std::vector<Patch3>& patches,
                                    uint64_t stamp = 0x5EED)
{
    std::vector<uint8_t> payload;
    PutLE(payload, stamp, 8);
    for (const Table3& t : tables) {
        PutLE(payload, t.records, 4);
        PutLE(payload, 0, 4);
        PutLE(payload, t.stampBefore, 8);
        PutLE(payload, t.appended, 4);
        PutLE(payload, t.check, 8);
        PutLE(payload, t.name.size(), 2);
        payload.insert(payload.end(), t.name.begin(), t.name.end());
    }
    for (const Patch3& p : patches) {
        PutLE(payload, p.table, 4);
        PutLE(payload, p.after.size(), 4);
        PutLE(payload, p.offset, 8);
        PutLE(payload, p.repeat, 4);
        payload.insert(payload.end(), p.before.begin(), p.before.end());
        payload.insert(payload.end(), p.after.begin(), p.after.end());
    }
    std::vector<uint8_t> record;
    PutLE(record, 0x33444552, 4);
    PutLE(record, tables.size(), 4);
    PutLE(record, patches.size(), 4);
    PutLE(record, 0, 4);
    PutLE(record, payload.size(), 8);
    PutLE(record, JournalCheck(payload.data(), payload.size(), JournalCheck(record.data(), 24)), 8);
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

inline uint64_t GetLE(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes; i-- > 0;)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// A record as the journal holds it (its first bytes: the header, the
// payload, and whatever follows), written again as a build of a later
// form would write it: "RED" and the form's number as a byte, its
// finished marks counted in bytes 12 and 13, in byte 14 the oldest form
// whose builds can finish it (readAs: the record's own form, where the
// later one only adds; 0 or a later one, where it cannot be finished by
// earlier builds), what the later form adds after the payload, the
// payload's length and check made again. Only the record is kept.
inline std::vector<uint8_t> AsLaterForm(const std::vector<uint8_t>& journal, int form, int readAs,
                                        const std::vector<uint8_t>& additions = {})
{
    const size_t length = size_t(GetLE(journal, 16, 8));
    std::vector<uint8_t> payload(journal.begin() + 32, journal.begin() + long(32 + length));
    payload.insert(payload.end(), additions.begin(), additions.end());
    std::vector<uint8_t> record;
    PutLE(record, 0x444552 | uint64_t(uint8_t('0' + form)) << 24, 4);
    PutLE(record, GetLE(journal, 4, 4), 4);
    PutLE(record, GetLE(journal, 8, 4), 4);
    PutLE(record, GetLE(journal, 12, 4), 2);
    record.push_back(uint8_t(readAs));
    record.push_back(0);
    PutLE(record, payload.size(), 8);
    PutLE(record, JournalCheck(payload.data(), payload.size(), JournalCheck(record.data(), 24)), 8);
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

// The form a record's first word names ('5' for "RED5"), as a number.
inline int FormOfRecord(const std::vector<uint8_t>& journal)
{
    return journal.size() >= 4 ? journal[3] - '0' : 0;
}

} // namespace kelro::testsupport
