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

// Why a table carries the mark of a change cut short that no record
// finishes: byte 14 of its header (1 is a change under way).
enum class TDbfCutShortWhy : uint8_t {
    RecordGone = 2,     // a change of ours whose record was removed, cut or replaced
    AnotherProgram = 3, // another program's transaction, which names no record of ours
    TablesChanged = 4,  // a change of ours whose record found the tables changed since by another program
    RecordDamaged = 5,  // a change of ours whose record was found damaged (its check fails): never finished
};

// A table's mark of a change in place, as its header holds it.
struct TDbfChangeMark {
    bool Unfinished = false;
    uint64_t Stamp = 0;
    uint32_t First = 0;  // the first record the change rewrites
    // Byte 14 is not 1: the table carries the mark of an earlier change
    // cut short that no record finishes (First is that change's), which
    // stays set when the change that carries it is whole; Why says whose
    // it is and why it is told rather than finished.
    bool Carried = false;
    TDbfCutShortWhy Why = TDbfCutShortWhy::RecordGone;
    // The check of the name of record First (DbfNameCheck of its first
    // field) as the change leaves it: a record another program moved into
    // that place since (a pack) is not taken for it. 0: none kept (a mark
    // of an earlier build, or of no record known).
    uint16_t NameCheck = 0;
    bool operator==(const TDbfChangeMark&) const = default;
    // Why the mark would be told as a change cut short: a mark carried says
    // so itself; any other is another program's where it bears no stamp of
    // ours (stamp 0), else a change of ours whose record is gone.
    TDbfCutShortWhy WhyCutShort() const
    {
        return Carried ? Why : Stamp == 0 ? TDbfCutShortWhy::AnotherProgram : TDbfCutShortWhy::RecordGone;
    }
    bool OfAnotherProgram() const { return WhyCutShort() == TDbfCutShortWhy::AnotherProgram; }
};
// First of a carried mark whose first record is not known (the mark of
// another program, which names none of ours).
inline constexpr uint32_t DbfNoFirstRecord = ~0u;
// The mark in the header: its flag (byte 14), the change's stamp (16 to
// 23) and first record (24 to 27), and the check of that record's name (30
// and 31, which dBASE keeps reserved as well, and which the tools that keep
// bytes 14 to 27 keep too). Bytes 15, 28 and 29 (the code page) lie
// between and are written as the header had them.
inline constexpr uint64_t DbfChangeMarkAt = 14;
inline constexpr size_t DbfChangeMarkBytes = 18;
// The header bytes from DbfChangeMarkAt for a mark; head: the header's
// first 32 bytes as last read, whose bytes 15, 28 and 29 are kept.
std::vector<uint8_t> EncodeDbfChangeMark(const TDbfChangeMark& mark, const uint8_t* head);
// The check a mark keeps of the name of the record it names: its first
// field's bytes (a loan or account number, the last loan number given),
// the blanks and zeros at either end left out. Never 0.
uint16_t DbfNameCheck(std::span<const uint8_t> name);

// Bytes of the records in the redo record: file offset, the bytes there
// before the change and after it; the same bytes at the same place of each
// of Repeat records one after another (a run of a loan's lines marked
// deleted is one patch). Checks: of each of those records, DbfBytesCheck of
// the whole record as it was before the change: the patch applies to that
// very record only, never to another one that a pack, an append or a
// restore put in its place with the same bytes where the patch writes
// (empty in a record of an older form).
struct TDbfRedoPatch {
    size_t Table = 0;  // index into the record's tables
    uint64_t Offset = 0;
    std::vector<uint8_t> Before;
    std::vector<uint8_t> After;
    uint32_t Repeat = 1;
    std::vector<uint64_t> Checks;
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
    // DbfBytesCheck of their bytes: the record binds the table before its
    // count moved only while they are there as written.
    uint32_t Appended = 0;
    uint64_t AppendedCheck = 0;
    // The table showed the mark of an earlier change cut short, which the
    // change carries on (TDbfChangeMark::Carried).
    bool CarriesEarlierMark = false;
    // The record holds the records appended themselves, as the change
    // leaves them (a change that only appends a few rows): written after the
    // record, they share the flush of the count that shows them, and a
    // program that finds the count on the disk without them writes them
    // from here (dbf_change_write.h).
    bool RowsInRecord = false;
    std::vector<uint8_t> Rows;
};

// A table whose mark of a change, its flag let go unflushed, may still be
// set on the disk: that change was whole (dbf_change_write.h).
struct TDbfFinishedMark {
    std::string Table;
    uint64_t Stamp = 0;
    bool operator==(const TDbfFinishedMark&) const = default;
};

struct TDbfRedo {
    uint64_t Stamp = 0;
    std::vector<TDbfRedoTable> Tables;
    std::vector<TDbfRedoPatch> Patches;
    // The marks of changes made whole before this one that may still be
    // set on the disk of tables (one a table).
    std::vector<TDbfFinishedMark> Finished;
};

// The check of bytes a redo record holds: of records appended, and of each
// record a patch rewrites, as it was before.
uint64_t DbfBytesCheck(std::span<const uint8_t> bytes);
// The check of records appended a record of the form before holds.
uint64_t DbfAppendedCheck(std::span<const uint8_t> bytes);

} // namespace kelro
