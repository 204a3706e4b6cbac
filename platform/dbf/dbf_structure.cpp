/*
 * Checks field lists, turns them into a table layout with each field's offset inside a record, and
 * converts between that layout and the bytes of a dBASE III header. TDbfStructure's constructor
 * runs FieldProblem on each field, upper-cases the names and places the fields after the one-byte
 * deletion flag. EncodeHeader writes the fields back as 32-byte descriptors. DecodeDbfHeader goes
 * the other way. It reads the fixed 32 bytes through DecodeDbfHeaderStart and collects descriptors
 * up to the 0x0D mark. It builds the structure with the same constructor, so tables read from disk
 * pass the same checks as tables made here, and then checks the code page, the record size and the
 * file length.
 */
#include "platform/dbf/dbf_structure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_error.h"

namespace kelro {

namespace {

// Room for a name inside a descriptor, its zero bytes included; names stop at 10 characters, so
// EncodeHeader always leaves at least one zero after them.
constexpr size_t kNameBytes = 11;
// dBASE III caps numbers at 19 digits and text at 254 characters; other
// writers stay inside these too.
constexpr uint8_t kMaxNumericWidth = 20;
constexpr uint8_t kMaxCharacterWidth = 254;

// ASCII letters are allowed anywhere, but digits and the underscore only after the first
// character: "A_2" passes, while "2X" and "_A" are refused.
bool ValidNameChar(char c, bool first)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '_');
}

// Why a field definition cannot be used, empty when it can.
std::string FieldProblem(const TDbfFieldDef& f)
{
    // The checks run in a fixed order and only the first failure is reported; the length test
    // comes first, so the character loop never sees an empty name.
    if (f.Name.empty() || f.Name.size() > 10)
        return "a field name must have 1 to 10 characters";
    for (size_t i = 0; i < f.Name.size(); ++i)
        if (!ValidNameChar(f.Name[i], i == 0))
            return "the field name \"" + f.Name + "\" holds a character dBASE does not allow";
    // Each type has its own width rule. TDbfFieldType is a char, so a byte outside the four enum
    // values can reach the default branch.
    switch (f.Type) {
    case TDbfFieldType::Character:
        if (f.Width < 1 || f.Width > kMaxCharacterWidth || f.Decimals != 0)
            return "field " + f.Name + " has a text width outside 1..254";
        break;
    case TDbfFieldType::Numeric:
        if (f.Width < 1 || f.Width > kMaxNumericWidth)
            return "field " + f.Name + " has a number width outside 1..20";
        // A numeric field with decimals needs room for a digit and the point as well: width 5
        // allows 3 decimals (3 + 2 = 5) but refuses 4 (6 > 5). A field with no decimals skips this
        // test.
        if (f.Decimals > 0 && f.Decimals + 2 > f.Width)
            return "field " + f.Name + " has more decimals than its width holds";
        break;
    case TDbfFieldType::Date:
        if (f.Width != 8 || f.Decimals != 0)
            return "date field " + f.Name + " is not 8 wide";
        break;
    case TDbfFieldType::Logical:
        if (f.Width != 1 || f.Decimals != 0)
            return "logical field " + f.Name + " is not 1 wide";
        break;
    default:
        return "field " + f.Name + " has a type other than C, N, D or L";
    }
    return {};
}

// Little-endian, low byte first: PutU16 of 0x1234 writes 0x34 and then 0x12.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t(v >> 8);
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

// These read back what the Put helpers write; the caller must supply at least at + 2 bytes (at + 4
// for GetU32).
uint16_t GetU16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

uint32_t GetU32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// Why a table of that code page mark is not read or written.
std::string UnconvertedCodePage(uint8_t mark)
{
    // Room for "0x", two hex digits and the terminating zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", unsigned(mark));
    // A zero from NumberOfMark is treated as a mark with no known code page number, and the
    // message says so.
    const int number = TDbfCodePage::NumberOfMark(mark);
    return "keeps its text in " +
           (number ? "code page " + std::to_string(number) : std::string("a code page this program does not know")) +
           " (byte 29 of its header is " + hex + "), which this program cannot read or write: it takes tables in "
           "code pages " + TDbfCodePage::Supported() + " only";
}

} // namespace

// Date and logical fields get fixed widths of 8 and 1, the only widths FieldProblem accepts for
// those types.
TDbfFieldDef CharField(std::string name, uint8_t width) { return {std::move(name), TDbfFieldType::Character, width, 0}; }
TDbfFieldDef NumField(std::string name, uint8_t width, uint8_t decimals)
{
    return {std::move(name), TDbfFieldType::Numeric, width, decimals};
}
TDbfFieldDef DateField(std::string name) { return {std::move(name), TDbfFieldType::Date, 8, 0}; }
TDbfFieldDef LogicalField(std::string name) { return {std::move(name), TDbfFieldType::Logical, 1, 0}; }

// Only a to z change; every other byte, including the high bytes of other code pages, passes
// through unchanged.
std::string AsciiUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// Folds case the same way as AsciiUpper without building strings; strings of different lengths
// never match.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Offsets grow from the default recordSize_ of 1, which is the deletion flag: fields 10 and 8 wide
// get offsets 1 and 11 and a record size of 19.
TDbfStructure::TDbfStructure(std::vector<TDbfFieldDef> fields) : fields_(std::move(fields))
{
    if (fields_.empty())
        throw EDbfError("a table needs at least one field");
    if (fields_.size() > DbfMaxFields)
        throw EDbfError("a table holds at most 254 fields");
    offsets_.reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        TDbfFieldDef& f = fields_[i];
        if (const std::string why = FieldProblem(f); !why.empty())
            throw EDbfError(why);
        // Names are upper-cased before the duplicate test, so "code" and "CODE" collide; each
        // field is compared only with earlier ones, so each pair is tested once.
        f.Name = AsciiUpper(f.Name);
        for (size_t j = 0; j < i; ++j)
            if (fields_[j].Name == f.Name)
                throw EDbfError("field " + f.Name + " appears twice");
        offsets_.push_back(recordSize_);
        recordSize_ += f.Width;
    }
    // The header stores the record size in two bytes (offset 10), so a longer record could not be
    // written.
    if (recordSize_ > 0xFFFF)
        throw EDbfError("a record of this table would be longer than 65535 bytes");
}

// The mark is checked before either member changes, so a refused mark leaves the previous code
// page in place.
void TDbfStructure::SetCodePageMark(uint8_t mark)
{
    const TDbfCodePage* page = TDbfCodePage::OfMark(mark);
    if (!page)
        throw EDbfError("a table " + UnconvertedCodePage(mark));
    codePageMark_ = mark;
    codePage_ = page;
}

// Linear search; names are stored in upper case and EqualsNoCase folds the argument, so callers
// may pass any case.
int TDbfStructure::FindField(std::string_view name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (EqualsNoCase(fields_[i].Name, name))
            return int(i);
    return -1;
}

size_t TDbfStructure::FieldIndex(std::string_view name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDbfError("the table has no field named " + std::string(name));
    return size_t(i);
}

std::vector<uint8_t> TDbfStructure::EncodeHeader(uint32_t recordCount, TStDate lastUpdate) const
{
    // Every byte starts at zero, which zero-fills the names and leaves the reserved bytes 12 to
    // 28, 30 and 31 at zero. With three fields the size is 32 + 96 + 1 = 129.
    std::vector<uint8_t> h(HeaderSize(), 0);
    h[0] = DbfVersion;
    PutDbfUpdateDate(&h[1], lastUpdate);
    PutU32(h, 4, recordCount);
    PutU16(h, 8, uint16_t(HeaderSize()));
    PutU16(h, 10, uint16_t(recordSize_));
    h[29] = codePageMark_;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const size_t at = 32 + 32 * i;
        const TDbfFieldDef& f = fields_[i];
        // At most 10 name bytes are copied, so byte 10 of each descriptor stays zero.
        std::memcpy(&h[at], f.Name.data(), std::min(f.Name.size(), kNameBytes - 1));
        h[at + 11] = uint8_t(f.Type);
        h[at + 16] = f.Width;
        h[at + 17] = f.Decimals;
    }
    // The last byte is the 0x0D mark that ends the field list.
    h[HeaderSize() - 1] = DbfHeaderEnd;
    return h;
}

void PutDbfUpdateDate(uint8_t* at, TStDate date)
{
    // The values written when the date is not valid.
    int d = 1, m = 1, y = 1980;
    if (IsValidStDate(date))
        StDateToDMY(date, d, m, y);
    // The year has one byte: its offset from 1900 is clamped to 0..255, so the year 1900 stores 0
    // and any year after 2155 stores 255.
    at[0] = uint8_t(std::clamp(y - 1900, 0, 255));
    at[1] = uint8_t(m);
    at[2] = uint8_t(d);
}

TDbfHeaderStart DecodeDbfHeaderStart(std::span<const uint8_t> bytes)
{
    TDbfHeaderStart h;
    h.Records = GetU32(bytes, 4);
    h.HeaderSize = GetU16(bytes, 8);
    h.RecordSize = GetU16(bytes, 10);
    // Any non-zero byte 14 counts as unfinished. Only the values 2 to 5 also count as carried and
    // keep the byte as the reason; otherwise CarriedWhy keeps its default of 2.
    h.Unfinished = bytes[14] != 0;
    h.Carried = bytes[14] >= 2 && bytes[14] <= 5;
    if (h.Carried)
        h.CarriedWhy = bytes[14];
    h.Byte15 = bytes[15];
    h.CodePageMark = bytes[29];
    // Two 32-bit halves, bytes 16..19 as the low half and 20..23 as the high half, form the 64-bit
    // stamp.
    h.ChangeStamp = uint64_t(GetU32(bytes, 16)) | uint64_t(GetU32(bytes, 20)) << 32;
    h.ChangeFirst = GetU32(bytes, 24);
    h.NameCheck = GetU16(bytes, 30);
    return h;
}

// The 32 fixed bytes plus 17 reach byte 16 of the first descriptor, so fewer than 49 bytes give 0;
// a 0x0D where the first descriptor would start means the table has no field.
uint8_t DbfFirstFieldWidth(std::span<const uint8_t> start)
{
    // A field's descriptor holds its width at byte 16.
    if (start.size() < DbfHeaderStartBytes + 17 || start[DbfHeaderStartBytes] == DbfHeaderEnd)
        return 0;
    return start[DbfHeaderStartBytes + 16];
}

std::optional<TDbfHeaderStart> ReadDbfHeaderStart(int fd, uint8_t* raw)
{
    // Only the fixed 32 bytes at offset 0 are read; a raw buffer, when given, must hold that many.
    uint8_t head[DbfHeaderStartBytes];
    if (!dbfbytes::ReadAll(fd, 0, head, sizeof head))
        return std::nullopt;
    if (raw)
        std::copy(std::begin(head), std::end(head), raw);
    return DecodeDbfHeaderStart(head);
}

TDbfHeader DecodeDbfHeader(std::span<const uint8_t> bytes, uint64_t fileSize, const std::string& what)
{
    // Every refusal carries the file's name and the same opening words, so callers always get one
    // form of message.
    auto refuse = [&](const std::string& why) -> EDbfError {
        return EDbfError(what + " is not a dBASE table that can be read: " + why + ".");
    };
    // 65 bytes is the smallest possible header: 32 fixed bytes, one 32-byte descriptor and the end
    // mark.
    if (bytes.size() < 32 + 32 + 1)
        throw refuse("the file is shorter than a table header");
    // dBASE III and its descendants keep 3 in the low bits (0x83 marks memo
    // fields, which we refuse below by their type).
    if ((bytes[0] & 0x07) != 0x03)
        throw refuse("its version byte is not that of dBASE III");
    TDbfHeader out;
    const TDbfHeaderStart start = DecodeDbfHeaderStart(bytes);
    out.RecordCount = start.Records;
    out.HeaderSize = start.HeaderSize;
    out.Mark = start;
    const size_t recordSize = start.RecordSize;
    // The declared size must be at least that minimum and must lie inside the given bytes, so the
    // descriptor loop below never reads past the end of bytes.
    if (out.HeaderSize < 65 || out.HeaderSize > bytes.size())
        throw refuse("its header size does not fit the file");

    std::vector<TDbfFieldDef> fields;
    size_t at = 32;
    // Walks the 32-byte descriptors until the 0x0D mark; reaching the declared end of the header
    // without that mark is a refusal.
    for (;;) {
        if (at >= out.HeaderSize)
            throw refuse("its field list has no end mark");
        if (bytes[at] == DbfHeaderEnd)
            break;
        if (at + 32 > out.HeaderSize)
            throw refuse("a field descriptor runs past the header");
        TDbfFieldDef f;
        size_t len = 0;
        // A name fills up to 11 bytes and ends at the first zero; its characters are checked later
        // by the constructor.
        while (len < kNameBytes && bytes[at + len] != 0)
            ++len;
        f.Name.assign(reinterpret_cast<const char*>(&bytes[at]), len);
        const char type = char(bytes[at + 11]);
        if (type == 'F')  // dBASE IV's float is stored as a numeric
            f.Type = TDbfFieldType::Numeric;
        else if (type == 'C' || type == 'N' || type == 'D' || type == 'L')
            f.Type = TDbfFieldType(type);
        else
            throw refuse("field " + f.Name + " has the type '" + std::string(1, type) +
                         "', which is not C, N, D or L");
        f.Width = bytes[at + 16];
        f.Decimals = bytes[at + 17];
        fields.push_back(std::move(f));
        // Counting while reading stops a header with a huge declared size from building a long
        // list.
        if (fields.size() > DbfMaxFields)
            throw refuse("it declares more than 254 fields");
        at += 32;
    }
    try {
        // The constructor applies the same checks as for tables made here, and its message is
        // raised again in the file's wording.
        out.Structure = TDbfStructure(std::move(fields));
    } catch (const EDbfError& e) {
        throw refuse(e.what());
    }
    // Text in a code page this program cannot convert would be read wrong,
    // and a write would mix two character sets in one table.
    if (!TDbfCodePage::OfMark(start.CodePageMark))
        throw EDbfError(what + " " + UnconvertedCodePage(start.CodePageMark) + ".");
    // The mark was checked just above, so this call only records the mark and its code page.
    out.Structure.SetCodePageMark(start.CodePageMark);
    // This is compared after the structure is built, so both sizes include the deletion byte the
    // constructor counts.
    if (recordSize != out.Structure.RecordSize())
        throw refuse("its record size does not match its fields");
    // 64-bit arithmetic, because a 32-bit record count times a record size of up to 65535 can
    // exceed 32 bits.
    const uint64_t needed = uint64_t(out.HeaderSize) + uint64_t(out.RecordCount) * recordSize;
    // The message counts whole records present: a 1000-byte file with a 97-byte header and
    // 100-byte records holds 9.
    if (needed > fileSize)
        throw refuse("the file ends before its last record (it holds " +
                     std::to_string((fileSize - out.HeaderSize) / recordSize) + " of " +
                     std::to_string(out.RecordCount) + ")");
    return out;
}

} // namespace kelro
