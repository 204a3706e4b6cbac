#pragma once
// The journal's file as bytes (dbf_journal.h tells its life; how a record
// read back stands to the tables is dbf_record_weighing.h).
//
// A record: its header of 32 bytes (its form's mark, the number of tables,
// of patches and of finished marks, the payload's length and its check,
// dbfbytes::OwnCheck over the header's first 24 bytes, then the payload),
// then the payload: the change's stamp, each table (record count, first
// record rewritten, stamp before, records appended and their check, a byte
// of flags, name length, name), each patch (table, length, offset, the
// number of records it repeats in, the bytes before, the bytes after, the
// check of each of those records as it was before), each finished mark
// (stamp, name length, name), and the records appended of each table that
// holds them (their length, their bytes). What each form has of these is
// its row of the table of forms (TDbfJournalForm): a reader takes a record
// as its row says, and a change's record is written in the oldest form
// that holds it (Encode), so the builds that know that form finish it.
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
// Forms to come. A later form begins "RED" and its number as one byte ('7'
// for form 7, and so on), keeps the frame (the header's first twelve bytes
// as above, the payload's length in bytes 16-23 and its check in 24-31) and
// the way a record is cleared, and gives in its header's byte 14 the
// oldest form whose builds can finish it (ReadAs): its payload is laid out
// as that form's, with what the later form adds after it (the length and
// the check cover it); bytes 12 and 13 count its finished marks, and byte
// 15 is its own. A record of a later form that names a form this build
// knows is finished here as that form, its additions passed over; one that
// names none this build knows (0, or a form past this build's) is never
// dropped, finished or written over: the folder is refused until a build
// that knows it opens it. A record whose check fails is none of these: it
// is damaged (or was cut short while it was written), whatever its first
// word says.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_redo.h"

namespace kelro::dbfjournal {

inline constexpr uint32_t kNoteMark = 0x344E4946;  // "FIN4"
inline constexpr size_t kHeader = 32;
inline constexpr uint64_t kMostTables = 64;
inline constexpr size_t kMostName = 255;
inline constexpr size_t kFinishedBytes = 8 + 2;
// A table's fixed bytes: record count, first record, stamp before (and
// name length) in every form; records appended and their check from form
// 3 on; the byte of flags from form 4 on.
inline constexpr size_t kTableBytesWithoutAppended = 4 + 4 + 8 + 2;
inline constexpr size_t kTableBytesWithAppended = kTableBytesWithoutAppended + 4 + 8;
inline constexpr size_t kTableBytesWithFlags = kTableBytesWithAppended + 1;
// A patch's fixed bytes: table, length and offset in every form; the
// records it repeats in from form 3 on.
inline constexpr size_t kPatchBytesOneRecord = 16;
inline constexpr size_t kPatchBytesRepeated = kPatchBytesOneRecord + 4;
// The flags of a table: 1 it carries an earlier change's mark; 2 the
// record holds its records appended (a form that has rows in its record).
inline constexpr uint8_t kCarriesFlag = 1;
inline constexpr uint8_t kRowsInRecordFlag = 2;

// One form of the record, a row of the table of forms.
struct TDbfJournalForm {
    int Number = 0;         // its mark's digit
    uint32_t Mark = 0;      // its first word: "RED" and the digit
    size_t TableBytes = 0;  // a table's fixed bytes (kTableBytes...)
    size_t PatchBytes = 0;  // a patch's fixed bytes (kPatchBytes...)
    // The record names each record a patch rewrites by its check as it was
    // before (DbfBytesCheck), and its records appended by DbfBytesCheck;
    // without, by the patch's bytes alone, and the records appended by
    // DbfAppendedCheck.
    bool HasChecks = false;
    // Header bytes 12 on count finished marks, which follow the patches.
    bool HasFinishedMarks = false;
    // The record is on the disk before the rows it appends are written: any
    // part of them past their count, from their first byte, is its change's.
    // Without, the rows were written whole before it.
    bool NamedBeforeRows = false;
    // A table's flags may say the record holds its records appended.
    bool HasRowsInRecord = false;

    bool HasAppended() const { return TableBytes >= kTableBytesWithAppended; }
    bool HasFlags() const { return TableBytes >= kTableBytesWithFlags; }
    bool HasRepeats() const { return PatchBytes >= kPatchBytesRepeated; }
    // The check the record keeps of records appended.
    uint64_t AppendedCheckOf(std::span<const uint8_t> rows) const;
};

// The forms this build reads, oldest first.
std::span<const TDbfJournalForm> JournalForms();
// The form of that number (none: not one this build knows).
const TDbfJournalForm* JournalForm(int number);

// The form a record's header names, as its first word and (for a later
// form) its byte 14 say.
struct TDbfRecordForm {
    // The form it is read as: none where the header names none this build
    // knows (a later form's, or no record of ours).
    const TDbfJournalForm* ReadAs = nullptr;
    bool Later = false;  // its first word names a form after this build's newest
    // Bytes of the header that count its finished marks (from byte 12).
    int FinishedCountBytes = 4;
};
TDbfRecordForm RecordFormOf(const uint8_t* header);
// Where the header of a record of a later form says the oldest form whose
// builds can finish it.
inline constexpr size_t kReadAsAt = 14;
// A first word of ours: of a form this build knows, or of a later one.
bool IsRecordMark(uint64_t mark);

// The record of a change, carrying the note it replaces (redo.Finished), in
// the oldest form that holds it; and that form.
const TDbfJournalForm& FormFor(const TDbfRedo& redo);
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
// The check the header (its first 24 bytes) and the payload make, taken on
// from the bytes of the payload read (start: what was read from the
// journal's offset 0) through the rest in the file open as fd; none where
// the file ends before the payload does.
std::optional<uint64_t> RecordCheck(int fd, std::span<const uint8_t> start, uint64_t payloadSize);

} // namespace kelro::dbfjournal
