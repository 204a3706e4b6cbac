#pragma once
// What a change in place writes of itself (dbf_journal.h tells the whole
// story): the mark in each table's header, and the redo record that holds
// the change until it is whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelro {

// A table's mark of a change in place, as its header holds it.
struct TDbfChangeMark {
    bool Unfinished = false;
    uint64_t Stamp = 0;
    uint32_t First = 0;  // the first record the change rewrites
    // Byte 14 is 2, not 1: the table carries the mark of an earlier change
    // cut short that no record finishes (First is that change's), which
    // stays set when the change that carries it is whole.
    bool Carried = false;
    bool operator==(const TDbfChangeMark&) const = default;
};
// First of a carried mark whose first record is not known (the mark of
// another program, which names none of ours).
inline constexpr uint32_t DbfNoFirstRecord = ~0u;
inline constexpr uint64_t DbfChangeMarkAt = 14;
inline constexpr size_t DbfChangeMarkBytes = 14;
// The header bytes from DbfChangeMarkAt for a mark (byte15: the header's
// byte 15, kept as it is).
std::vector<uint8_t> EncodeDbfChangeMark(const TDbfChangeMark& mark, uint8_t byte15);

// Bytes of the records in the redo record: file offset, the bytes there
// before the change and after it; the same bytes at the same place of each
// of Repeat records one after another (a run of a loan's lines marked
// deleted is one patch).
struct TDbfRedoPatch {
    size_t Table = 0;  // index into the record's tables
    uint64_t Offset = 0;
    std::vector<uint8_t> Before;
    std::vector<uint8_t> After;
    uint32_t Repeat = 1;
};

// A table of the redo record.
struct TDbfRedoTable {
    std::string Name;         // in the folder
    uint32_t Records = 0;     // its header's record count as the change leaves it
    uint64_t StampBefore = 0; // the stamp its header bore before the change
    uint32_t First = 0;       // the first record the change rewrites
    // The last Appended of those records the change appends: written past
    // the table's end and flushed before the record is, and counted by the
    // change's mark (the header's count and mark in one write), so that no
    // program sees them before the change is whole. AppendedCheck is
    // DbfAppendedCheck of their bytes: the record binds the table before
    // its count moved only while they are there as written.
    uint32_t Appended = 0;
    uint64_t AppendedCheck = 0;
};

struct TDbfRedo {
    uint64_t Stamp = 0;
    std::vector<TDbfRedoTable> Tables;
    std::vector<TDbfRedoPatch> Patches;
};

// The check of appended records' bytes a redo record holds.
uint64_t DbfAppendedCheck(std::span<const uint8_t> bytes);

} // namespace kelro
