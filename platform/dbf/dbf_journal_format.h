#pragma once
// The journal's file as bytes (dbf_journal.h tells its life; how a record
// read back stands to the tables is dbf_record_weighing.h).
//
// The record: "RED5", the number of tables, of patches and of finished
// marks, the payload's length and its check (OwnCheck, over the header's
// first 24 bytes, then the payload); the payload: the change's stamp, each
// table (record count, first record rewritten, stamp before, records
// appended, their check, whether it carries an earlier change's mark, name
// length, name), each patch (table, length,
// offset, the number of records it repeats in, the bytes before, the bytes
// after, the check of each of those records as it was before), each
// finished mark (stamp, name length, name). The records a change appends
// are written after its record is on the disk ("RED5"), so any part of them
// past their table's count, from their first byte, is that change's; a
// record of the form before ("RED4", laid out alike) was written after the
// records it appends, which were then whole. A record that holds the
// records appended themselves ("RED6", a change that only appends a few)
// is laid out as "RED5", the byte of a table that carries a mark holding
// 2 besides where the record holds that table's records, which follow the
// finished marks, each table's as their length and their bytes. Records
// of the forms before are read as well ("RED4"; "RED3": no finished marks,
// no checks of the records patched; "RED2": besides, no records appended
// and each patch in one record): a copy stopped before this one was put in
// its place leaves one.
//
// A record done or dropped is cleared in two writes: first its header from
// byte 4 on and the start of its payload give way to the note of finished
// marks ("FIN4" in bytes 4-7, zeros to byte 31, then the note at byte 32:
// "FIN4", their number, a zero, the payload's length and its check, then
// each (stamp, name length, name)), flushed where the change was done: the
// record no longer reads whole, so it is never applied again, also where a
// power cut loses what follows; then its first four bytes zeroed, which is
// what every form reads as no record. A look for a record reads the first
// few hundred bytes and finds there the note too, however long the record
// was. Journals cleared by earlier builds hold the note right after the
// record (where bytes 16-23 of the cleared header say), or none; a record
// followed by a note that names its own stamp was done.
//
// Forms to come. Each form's number says which builds can finish its
// record: one of forms 2 to 6 is finished by a build that knows that form.
// A later form begins "RED" and its number as one byte ('7' for form 7,
// and so on), keeps the frame (the header's first twelve bytes as above,
// the payload's length in bytes 16-23 and its check in 24-31) and the way
// a record is cleared, and gives in its header's byte 14 the oldest form
// whose builds can finish it: its payload is laid out as that form's, with
// what the later form adds after it (the length and the check cover it);
// bytes 12 and 13 count its finished marks, and byte 15 is its own. A
// record of a later form that names a form this build knows is finished
// here as that form, its additions passed over; one that names none this
// build knows (0, or a form past this build's) is never dropped, finished
// or written over: the folder is refused until a build that knows it
// opens it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_redo.h"

namespace kelro::dbfjournal {

inline constexpr uint32_t kRedoMark6 = 0x36444552;  // "RED6"
inline constexpr uint32_t kRedoMark = 0x35444552;   // "RED5"
inline constexpr uint32_t kRedoMark4 = 0x34444552;  // "RED4"
inline constexpr uint32_t kRedoMark3 = 0x33444552;  // "RED3"
inline constexpr uint32_t kRedoMark2 = 0x32444552;  // "RED2"
inline constexpr uint32_t kNoteMark = 0x344E4946;   // "FIN4"
inline constexpr size_t kHeader = 32;
inline constexpr uint64_t kMostTables = 64;
inline constexpr size_t kTableBytesForm2 = 4 + 4 + 8 + 2;
inline constexpr size_t kTableBytesForm3 = kTableBytesForm2 + 4 + 8;
inline constexpr size_t kTableBytes = kTableBytesForm3 + 1;
inline constexpr size_t kMostName = 255;
inline constexpr size_t kPatchBytesForm2 = 16;
inline constexpr size_t kPatchBytes = kPatchBytesForm2 + 4;
inline constexpr size_t kFinishedBytes = 8 + 2;
// The byte of a table (form 6) that says the record holds its records
// appended; 1 in it says the table carries an earlier change's mark.
inline constexpr uint8_t kRowsInRecordFlag = 2;

// The form of a record by its first word: 6, 5, 4, 3 or 2; 0 for none of
// ours.
inline int FormOf(uint64_t mark)
{
    return mark == kRedoMark6   ? 6
           : mark == kRedoMark  ? 5
           : mark == kRedoMark4 ? 4
           : mark == kRedoMark3 ? 3
           : mark == kRedoMark2 ? 2
                                : 0;
}
// The newest form this build knows; a later one is a later build's.
inline constexpr int kNewestForm = 6;
// A record's first word of a form later than kNewestForm: "RED" and the
// form's number as a byte.
inline bool OfLaterForm(uint64_t mark)
{
    return (mark & 0xFFFFFF) == (kRedoMark & 0xFFFFFF) && (mark >> 24) > uint64_t('0' + kNewestForm) &&
           (mark >> 24) <= 0xFF;
}
// Where the header of a record of a later form says the oldest form whose
// builds can finish it, and counts its finished marks (two bytes).
inline constexpr size_t kReadAsAt = 14;
inline constexpr int kLaterFinishedBytes = 2;
// The form this build reads a record of a later form as (its header,
// kHeader bytes): one it knows, else 0.
inline int ReadAsOf(const uint8_t* header)
{
    const int form = header[kReadAsAt];
    return form >= 2 && form <= kNewestForm ? form : 0;
}

// The record of a change, carrying the note it replaces (redo.Finished).
std::vector<uint8_t> Encode(const TDbfRedo& redo);
// The note of finished marks, written where a record done or dropped was.
std::vector<uint8_t> EncodeNote(const std::vector<TDbfFinishedMark>& finished);
// A name a record may hold: not empty, not too long, no folder part.
bool ValidName(const std::string& name);
// count finished marks from at in bytes; false where they are not whole.
bool ReadFinished(std::span<const uint8_t> bytes, size_t& at, uint64_t count, std::vector<TDbfFinishedMark>& out);
// The note of finished marks at offset of the journal open as fd (bytes:
// what was read of it from offset 0, the file's first bytes); none where
// there is no whole note there.
std::optional<std::vector<TDbfFinishedMark>> NoteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes);
// What clears a record, written at byte kClearedAt: its header from there
// on, then the note of finished marks at byte kHeader.
inline constexpr uint64_t kClearedAt = 4;
std::vector<uint8_t> EncodeCleared(const std::vector<TDbfFinishedMark>& finished);
// The note of a record cleared (its first word zeroed or not yet), where the
// journal's first bytes (start, read from the file open as fd) show one.
std::optional<std::vector<TDbfFinishedMark>> ClearedNote(int fd, std::span<const uint8_t> start);

} // namespace kelro::dbfjournal
