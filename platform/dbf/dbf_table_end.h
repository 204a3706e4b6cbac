#pragma once
// Where a table's records end, as a writer sees it just before it writes:
// the one look at a header (its count and mark) and at the file's length
// that guards a write; and the one place that decides to cut what lies
// past a table's count.
//
// Rows past the count are no rows to a reader that goes by the count, but
// they are not always ours to remove: a dBASE writer (GDAL's ogr2ogr
// -append, another tool, a copy of this program through another mount)
// writes its rows first and its count last, and an opening that cut them
// would leave that writer counting rows the file no longer holds. So they
// are cut only where they are named: rows this program itself wrote and
// takes back, or rows a redo record names by their check, by the program
// that drops or finishes that record. Rows no one names are left where
// they are (dbf_rows_still.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/dbf_redo.h"

namespace kelro {

// What of a table another program changed while a change held it.
enum class TDbfTableChange {
    Count,     // its record count
    Header,    // its mark (another program's change, or its header written anew)
    File,      // its name shows another file
    RowsGone,  // the rows this program wrote past its records are no longer in the file
    RowsOver,  // another program wrote its rows over those this program wrote past its records
    RowsPast,  // rows no record of this change names lie past its records (another program adds rows)
};

// What a writer last saw of a table, and expects to find again.
struct TDbfHeaderSeen {
    uint32_t Records = 0;
    // Compared where given.
    std::optional<TDbfChangeMark> Mark;
    // Where rows this program wrote past the records end: the file must
    // hold at least that much (0: no such rows).
    uint64_t RowsEnd = 0;
    // The file must hold no more than that (0: not looked at): where the
    // records (and the rows this program wrote after them) end, and the end
    // mark after them. More is rows another program is adding, which no
    // change of this one writes over.
    uint64_t MostBytes = 0;
};

// Reads the header's first bytes again (kept in raw when given) of the
// table open as fd (path: its name, for the test point of looks) and,
// where rows past the records are expected, the file's length: what
// differs from seen (the count first), none when all is as seen. A header
// that cannot be read is a header changed.
std::optional<TDbfTableChange> DbfLookAgain(int fd, const std::string& path, const TDbfHeaderSeen& seen,
                                            uint8_t* raw = nullptr);

// Rows written past a table's records and never counted, as the one who
// names them knows them.
struct TDbfNamedRows {
    uint64_t At = 0;    // where the table's records end: the rows' first byte
    uint64_t Size = 0;  // their bytes (whole records)
    // Their bytes as written, where known (the program that wrote them):
    // any part of them from the first byte is theirs, as a write stopped
    // part way leaves them. Else the check of the whole (a redo record's).
    std::span<const uint8_t> Bytes;
    uint64_t Check = 0;
    bool OlderCheck = false;  // the check of a record of an older form (DbfAppendedCheck)
    // Named before any of them was written (a record of the form that is
    // on the disk before its change's rows): a part of them from the first
    // byte, shorter than the whole, is theirs, as a write stopped part way
    // leaves it. The whole is theirs only by its check.
    bool NamedBeforeWritten = false;
};

// Cuts the named rows off the table open as fd, the end mark put back
// where they began, where the header (read now) still ends its records
// where they begin and the file holds those very rows and nothing after
// them but the end mark. Flushed when asked. True when they were cut;
// false where anything else is there (left as it is).
bool DbfCutNamedRows(int fd, const std::string& path, const TDbfNamedRows& rows, bool flush);

// A row another program wrote over in part: this program's row up to a
// block boundary of the file, the other's after it.
struct TDbfMixedRow {
    uint64_t Row = 0;  // its record number, from 0
    // The boundary lies within the row's first field, its name: the other
    // program's row may have begun as this program's did, and then the row
    // is that program's whole.
    bool SplitInName = false;
};

// What a take-back of rows (DbfTakeBackOwnRows) did.
struct TDbfTakenBack {
    bool Cut = false;  // cut off, the end mark put back
    // Rows that another program wrote over in part, flagged deleted: a row
    // that holds the start of one and the rest of another belongs to
    // neither.
    std::vector<TDbfMixedRow> Mixed;
    // Why the rows could not be cut off (the cut failed: they were flagged
    // deleted where they could be, and are left past the count); empty
    // where they were, or were never to be.
    std::string CutFailed;
};

// Takes back rows this program wrote past a table's count, named by their
// bytes as written, for a change refused or an append that failed: cut off
// as DbfCutNamedRows cuts them; where they cannot be (another program's
// rows follow them, or it counted them since: a writer that takes no lock,
// such as GDAL's ogr2ogr -append, that began in the moment between this
// program's look and its write), each row the file still holds byte for
// byte as written is flagged deleted instead, so that no reader shows it
// whether or not that program counts it, and so is a row that other program
// wrote over in part, which holds this program's row up to a block
// boundary and the other's after it, wherever the boundary lies past the
// row's deletion flag, within its first field too (GDAL writes a row that
// crosses a 4 KB block in two writes, and this program's row may land
// between them); the rest is left as it is. Only whole rows at the header's
// row boundaries. Flushed when asked. True when any was cut or flagged;
// what was done in outcome, where given. Where the cut fails, the rows are
// flagged as above and the cut's failure said in outcome (raised where no
// outcome is asked for, or where flagging fails too).
bool DbfTakeBackOwnRows(int fd, const std::string& path, const TDbfNamedRows& rows, bool flush,
                        TDbfTakenBack* outcome = nullptr);

// Cuts the table open as fd back to its records, which end at end, and
// puts the end mark after them. Only for what the caller has named.
void DbfCutAfterRecords(int fd, uint64_t end, const std::string& path);

// Puts the end mark at `at`, after rows appended to the table open as fd
// (name: its name in the folder open as dirFd), where the file ends there,
// by a write that appends (dbfdisk::AppendAt); nothing where the folder is
// not open.
void DbfAppendEndMark(int dirFd, const std::string& name, int fd, uint64_t at, const std::string& path);

} // namespace kelro
