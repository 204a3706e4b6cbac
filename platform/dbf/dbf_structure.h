#pragma once
// The layout of a dBASE III table: its fields in file order, the offset of
// each field inside a record, and the file header that describes them.
//
// File form (little-endian):
//   0      version byte 0x03
//   1..3   date of the last update: year - 1900, month, day
//   4..7   number of records, deleted ones included
//   8..9   header size: 32 + 32 x fields + 1
//   10..11 record size: 1 + the sum of the field widths
//   29     the code page of the text (dbf_code_page.h): 0x03 (Windows-1252)
//          in the tables made here, and kept as another writer left it
//   32..   one 32-byte descriptor per field: name (11 bytes, zero filled),
//          type, 4 reserved, width, decimals, 14 reserved
//   then   0x0D, the records (deletion flag ' ' or '*', then the fields as
//          text), and the end byte 0x1A.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dates/st_date.h"
#include "platform/dbf/dbf_code_page.h"
#include "platform/dbf/dbf_redo.h"

namespace kelro {

// Character, Numeric, Date (width 8, "YYYYMMDD"), Logical (width 1).
enum class TDbfFieldType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

struct TDbfFieldDef {
    std::string Name;  // at most 10 characters, kept in upper case
    TDbfFieldType Type = TDbfFieldType::Character;
    uint8_t Width = 0;
    uint8_t Decimals = 0;

    bool operator==(const TDbfFieldDef&) const = default;
};

// Shorthands for table definitions.
TDbfFieldDef CharField(std::string name, uint8_t width);
TDbfFieldDef NumField(std::string name, uint8_t width, uint8_t decimals = 0);
TDbfFieldDef DateField(std::string name);
TDbfFieldDef LogicalField(std::string name);

inline constexpr uint8_t DbfVersion = 0x03;
inline constexpr uint8_t DbfEndOfFile = 0x1A;
inline constexpr uint8_t DbfHeaderEnd = 0x0D;
inline constexpr uint8_t DbfLanguageWindows1252 = 0x03;
inline constexpr size_t DbfMaxFields = 254;

class TDbfStructure {
public:
    TDbfStructure() = default;
    // Raises EDbfError for an empty list, a bad name or a repeated one, or a
    // width the type does not allow.
    explicit TDbfStructure(std::vector<TDbfFieldDef> fields);

    size_t FieldCount() const { return fields_.size(); }
    const TDbfFieldDef& Field(size_t i) const { return fields_.at(i); }
    const std::vector<TDbfFieldDef>& Fields() const { return fields_; }
    // Offset of field i inside a record (the deletion flag is at 0).
    size_t Offset(size_t i) const { return offsets_.at(i); }
    size_t RecordSize() const { return recordSize_; }
    size_t HeaderSize() const { return 32 + 32 * fields_.size() + 1; }

    // Index of the field named name (any case), -1 when there is none.
    int FindField(std::string_view name) const;
    // As FindField; raises EDbfError naming the field when there is none.
    size_t FieldIndex(std::string_view name) const;

    // The header bytes for a table of recordCount records.
    std::vector<uint8_t> EncodeHeader(uint32_t recordCount, TStDate lastUpdate) const;

    // The code page of the text (byte 29 of the header), Windows-1252 unless
    // set. Raises EDbfError for a mark of a code page this program cannot
    // convert.
    uint8_t CodePageMark() const { return codePageMark_; }
    const TDbfCodePage& CodePage() const { return *codePage_; }
    void SetCodePageMark(uint8_t mark);

    // The same fields (whatever code page each holds its text in).
    bool operator==(const TDbfStructure& o) const { return fields_ == o.fields_; }

private:
    std::vector<TDbfFieldDef> fields_;
    uint8_t codePageMark_ = DbfLanguageWindows1252;
    const TDbfCodePage* codePage_ = &TDbfCodePage::Windows1252();
    std::vector<size_t> offsets_;
    size_t recordSize_ = 1;
};

// The fixed first bytes of a table's header, which the table layer reads at
// every look besides the structure: the record count and sizes, and the
// mark of a change in place (dbf_journal.h) in bytes 14 to 31: dBASE's
// flag of a transaction not finished (14), and in the bytes dBASE kept for
// its network versions, which readers pass over, the change's stamp (16 to
// 23), the first record it rewrites (24 to 27) and the check of that
// record's name (30 and 31, reserved as well).
inline constexpr size_t DbfHeaderStartBytes = 32;
struct TDbfHeaderStart {
    uint32_t Records = 0;
    size_t HeaderSize = 0;
    size_t RecordSize = 0;
    bool Unfinished = false;
    bool Carried = false;      // byte 14 is 2 to 5 (TDbfChangeMark::Carried)
    uint8_t CarriedWhy = 2;    // then byte 14 (TDbfCutShortWhy)
    uint8_t Byte15 = 0;        // dBASE's encryption flag, kept as it is
    uint8_t CodePageMark = 0;  // byte 29
    uint64_t ChangeStamp = 0;
    uint32_t ChangeFirst = 0;
    uint16_t NameCheck = 0;  // bytes 30 and 31 (TDbfChangeMark::NameCheck)
    TDbfChangeMark Mark() const
    {
        return {Unfinished, ChangeStamp, ChangeFirst, Carried, TDbfCutShortWhy(CarriedWhy), NameCheck};
    }
};
// bytes: at least DbfHeaderStartBytes.
TDbfHeaderStart DecodeDbfHeaderStart(std::span<const uint8_t> bytes);
// The first bytes of the header of the table open as fd, read now (kept in
// raw when given); none when the file is shorter or cannot be read.
std::optional<TDbfHeaderStart> ReadDbfHeaderStart(int fd, uint8_t* raw = nullptr);
// The width of a table's first field (the name a row goes by) from the
// header's first bytes as read (start: the fixed bytes and as much of the
// first field's descriptor as was read); 0 where none is read, or where the
// table has no field.
uint8_t DbfFirstFieldWidth(std::span<const uint8_t> start);
// The header's date of the last update (bytes 1 to 3) at `at`; 1 January
// 1980 for a date that is none.
void PutDbfUpdateDate(uint8_t* at, TStDate date);

// What the header of a table file says.
struct TDbfHeader {
    TDbfStructure Structure;
    uint32_t RecordCount = 0;
    size_t HeaderSize = 0;
    TDbfHeaderStart Mark;  // the fixed first bytes, the change mark among them
};

// Reads and checks the header at the start of bytes (the file's first
// bytes, at least its whole header) of a file of fileSize bytes: the
// version, sizes that agree with the fields, field types and widths we know,
// and a file long enough for every record it declares. Raises EDbfError
// naming `what` (the file) for anything else.
TDbfHeader DecodeDbfHeader(std::span<const uint8_t> bytes, uint64_t fileSize, const std::string& what);

// ASCII upper case; the field names and the keys of UPPER() use it.
std::string AsciiUpper(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace kelro
