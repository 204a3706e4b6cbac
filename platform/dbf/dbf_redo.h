#pragma once
// What a change in place writes of itself (dbf_journal.h tells the whole
// story): the mark in each table's header, and the redo record that holds
// the change until it is whole.
#include <cstddef>
#include <cstdint>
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

// One record's bytes in the redo record: file offset, the bytes there
// before the change and after it.
struct TDbfRedoPatch {
    size_t Table = 0;  // index into the record's tables
    uint64_t Offset = 0;
    std::vector<uint8_t> Before;
    std::vector<uint8_t> After;
};

// A table of the redo record.
struct TDbfRedoTable {
    std::string Name;         // in the folder
    uint32_t Records = 0;     // its header's record count as the change leaves it
    uint64_t StampBefore = 0; // the stamp its header bore before the change
    uint32_t First = 0;       // the first record the change rewrites
};

struct TDbfRedo {
    uint64_t Stamp = 0;
    std::vector<TDbfRedoTable> Tables;
    std::vector<TDbfRedoPatch> Patches;
};

} // namespace kelro
