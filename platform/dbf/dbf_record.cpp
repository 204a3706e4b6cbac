/*
 * Reads and writes one table record held as a byte vector exactly one record long, while the
 * functions in dbf decode and encode the text of a single field. Getters take a field's slice by
 * the structure's offset and width, check the field's type, and hand the slice to a parser.
 * Setters format a value into the field's width and copy it over that slice. Character fields pass
 * through the table's code page, and other types keep their ASCII text form. Unreadable or
 * unfitting values raise EDbfError naming the field.
 */
#include "platform/dbf/dbf_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/dbf/dbf_error.h"

namespace kelro {

namespace dbf {

// Blank means only spaces and NUL bytes, so an empty span counts as blank.
bool IsBlankText(std::span<const uint8_t> raw)
{
    for (uint8_t b : raw)
        if (b != ' ' && b != 0)
            return false;
    return true;
}

// Only trailing spaces and NULs are dropped; leading ones stay.
std::span<const uint8_t> TrimRight(std::span<const uint8_t> raw)
{
    size_t n = raw.size();
    while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == 0))
        --n;
    return raw.first(n);
}

namespace {

// Used for error messages: any byte outside printable ASCII shows as '?', so raw bytes never reach
// message text.
std::string Printable(std::span<const uint8_t> raw)
{
    std::string s;
    for (uint8_t b : raw)
        s += (b >= 0x20 && b < 0x7F) ? char(b) : '?';
    return s;
}

} // namespace

// A blank field reads as 0. Both ends are trimmed of spaces and NULs before the text is checked.
// For example, " -12.50 " passes the check, from_chars reads 12.5 from "12.50", and the leading
// '-' makes it -12.5. ".5" and "5." are accepted, but a lone "-" has no digits and raises.
double ParseNumber(std::span<const uint8_t> raw, const std::string& field)
{
    size_t i = 0, n = raw.size();
    while (i < n && (raw[i] == ' ' || raw[i] == 0))
        ++i;
    while (n > i && (raw[n - 1] == ' ' || raw[n - 1] == 0))
        --n;
    if (i == n)
        return 0;
    // Plain decimal text only: an optional sign, digits, a point, digits.
    // Anything else (overflow stars, exponents, NaN) is refused.
    const char* first = reinterpret_cast<const char*>(raw.data()) + i;
    const char* last = reinterpret_cast<const char*>(raw.data()) + n;
    const char* p = first;
    // After trimming, i < n, so first points at a real byte and *p is safe.
    if (*p == '+' || *p == '-')
        ++p;
    const char* digitsFrom = p;
    bool digits = false;
    while (p < last && *p >= '0' && *p <= '9') {
        ++p;
        digits = true;
    }
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') {
            ++p;
            digits = true;
        }
    }
    if (!digits || p != last)
        throw EDbfError("field " + field + " holds \"" + Printable(raw) + "\", which is not a number");
    double value = 0;
    // from_chars takes no '+' and no sign at all for the magnitude here.
    const auto res = std::from_chars(digitsFrom, last, value, std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(value))
        throw EDbfError("field " + field + " holds \"" + Printable(raw) + "\", which is not a number");
    // The sign is taken from the first trimmed byte, since the parsed text starts past it.
    return *first == '-' ? -value : value;
}

// Blank text and an all-'0' field both read as BadDate. Anything else must be exactly eight
// digits, read as year (4), month (2) and day (2).
TStDate ParseDate(std::span<const uint8_t> raw, const std::string& field)
{
    if (IsBlankText(raw))
        return BadDate;
    bool zeros = true;
    for (uint8_t b : raw)
        zeros = zeros && b == '0';
    if (zeros)  // some writers mark "no date" so
        return BadDate;
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    size_t at = 0;
    // The length check comes first, so a field of any other width never reaches raw[at].
    bool ok = raw.size() == 8;
    for (int k = 0; ok && k < 3; ++k)
        for (int j = 0; j < len[k]; ++j, ++at) {
            if (raw[at] < '0' || raw[at] > '9') {
                ok = false;
                break;
            }
            v[k] = v[k] * 10 + (raw[at] - '0');
        }
    // A combination the converter turns into BadDate raises as well, so a non-blank field never
    // returns BadDate.
    const TStDate d = ok ? DMYtoStDate(v[2], v[1], v[0]) : BadDate;
    if (d == BadDate)
        throw EDbfError("field " + field + " holds \"" + Printable(raw) + "\", which is not a date");
    return d;
}

// Only the first byte decides, and an empty span reads as false.
bool ParseLogical(std::span<const uint8_t> raw, const std::string& field)
{
    const uint8_t c = raw.empty() ? ' ' : raw[0];
    switch (c) {
    case 'T': case 't': case 'Y': case 'y':
        return true;
    case 'F': case 'f': case 'N': case 'n': case ' ': case '?': case 0:
        return false;
    default:
        throw EDbfError("field " + field + " holds \"" + Printable(raw) + "\", which is not a logical value");
    }
}

// Tries the field's decimals first, then one fewer at a time, and returns the first text that
// fits, padded on the left. For example, 1234.567 with width 6 and 2 decimals gives "1234.57" (7
// characters), which is too wide. With 1 decimal it gives "1234.6", which fits. A conversion that
// fails for the buffer also falls through to fewer decimals.
std::string FormatNumber(double value, uint8_t width, uint8_t decimals, const std::string& field)
{
    if (!std::isfinite(value))
        throw EDbfError("field " + field + " cannot hold a value that is not a finite number");
    char buf[400];
    for (int d = decimals; d >= 0; --d) {
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
        if (res.ec != std::errc())
            continue;
        std::string text(buf, res.ptr);
        // A value that rounds to zero is written without its sign.
        if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
            text.erase(0, 1);
        if (text.size() <= width)
            return std::string(width - text.size(), ' ') + text;
    }
    // Reached only when even zero decimals do not fit.
    throw EDbfError("the number " + std::to_string(value) + " is too large for field " + field + " (" +
                    std::to_string(width) + " characters)");
}

} // namespace dbf

// Every byte is a space, the deletion flag included, so the record reads as blank and not deleted.
TDbfRecord::TDbfRecord(std::shared_ptr<const TDbfStructure> structure)
    : structure_(std::move(structure)), bytes_(structure_->RecordSize(), ' ')
{
}

TDbfRecord::TDbfRecord(std::shared_ptr<const TDbfStructure> structure, std::span<const uint8_t> bytes)
    : structure_(std::move(structure)), bytes_(bytes.begin(), bytes.end())
{
    if (bytes_.size() != structure_->RecordSize())
        throw EDbfError("a record of this table must be " + std::to_string(structure_->RecordSize()) + " bytes");
}

// Reuses the existing storage, so the length must equal this record's own.
void TDbfRecord::Assign(std::span<const uint8_t> bytes)
{
    if (bytes.size() != bytes_.size())
        throw EDbfError("a record of this table must be " + std::to_string(bytes_.size()) + " bytes");
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

// Shared by every getter and setter. The slice is the field's offset and width within the record
// bytes.
std::span<const uint8_t> TDbfRecord::Raw(size_t field) const
{
    const TDbfFieldDef& f = structure_->Field(field);
    return std::span<const uint8_t>(bytes_).subspan(structure_->Offset(field), f.Width);
}

std::span<uint8_t> TDbfRecord::Raw(size_t field)
{
    const TDbfFieldDef& f = structure_->Field(field);
    return std::span<uint8_t>(bytes_).subspan(structure_->Offset(field), f.Width);
}

// Raises when the field is not of the expected type. The message names both type letters.
const TDbfFieldDef& TDbfRecord::Def(size_t field, TDbfFieldType expected) const
{
    const TDbfFieldDef& f = structure_->Field(field);
    if (f.Type != expected)
        throw EDbfError("field " + f.Name + " is of type " + std::string(1, char(f.Type)) + ", not " +
                        std::string(1, char(expected)));
    return f;
}

// Blankness depends on the type. For a date field it goes through ParseDate, so a non-blank date
// that cannot be read raises here instead of returning false.
bool TDbfRecord::IsBlank(size_t field) const
{
    const auto raw = Raw(field);
    if (structure_->Field(field).Type == TDbfFieldType::Logical)
        return raw[0] == ' ' || raw[0] == '?' || raw[0] == 0;
    if (structure_->Field(field).Type == TDbfFieldType::Date)
        return dbf::ParseDate(raw, structure_->Field(field).Name) == BadDate;
    return dbf::IsBlankText(raw);
}

// Works for any type with no type check. Character text is decoded from the code page after
// trailing blanks are cut. Other types also lose their leading spaces, so a numeric "   12.50"
// reads as "12.50".
std::string TDbfRecord::GetString(size_t field) const
{
    const auto raw = dbf::TrimRight(Raw(field));
    if (structure_->Field(field).Type == TDbfFieldType::Character) {
        std::string utf8;
        structure_->CodePage().Decode(raw, utf8);
        return utf8;
    }
    const std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
    // Numbers, dates and logicals as they stand in the file.
    size_t from = 0;
    while (from < text.size() && text[from] == ' ')
        ++from;
    return std::string(text.substr(from));
}

double TDbfRecord::GetNumber(size_t field) const
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Numeric);
    return dbf::ParseNumber(Raw(field), f.Name);
}

// std::round rounds halves away from zero, so "2.5" gives 3 and "-2.5" gives -3. The ±9.2e18 bound
// lies inside int64's range, which keeps the cast defined.
int64_t TDbfRecord::GetInteger(size_t field) const
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Numeric);
    const double v = std::round(dbf::ParseNumber(Raw(field), f.Name));
    if (!(v >= -9.2e18 && v <= 9.2e18))
        throw EDbfError("field " + f.Name + " holds a number too large for an integer");
    return int64_t(v);
}

bool TDbfRecord::GetBool(size_t field) const
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Logical);
    return dbf::ParseLogical(Raw(field), f.Name);
}

TStDate TDbfRecord::GetDate(size_t field) const
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Date);
    return dbf::ParseDate(Raw(field), f.Name);
}

// Has no type check, so it blanks a field of any type.
void TDbfRecord::SetBlank(size_t field)
{
    auto raw = Raw(field);
    std::fill(raw.begin(), raw.end(), uint8_t(' '));
}

// For a non-character field, the text is parsed as that field's own text form, and blank text
// blanks the field. Any type other than Numeric or Date goes to SetBool, whose type check raises
// unless the field is Logical.
void TDbfRecord::SetString(size_t field, std::string_view utf8)
{
    const TDbfFieldDef& f = structure_->Field(field);
    if (f.Type != TDbfFieldType::Character) {
        // Text for a typed column is read as that column's own text form.
        const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
        if (dbf::IsBlankText(text))
            return SetBlank(field);
        switch (f.Type) {
        case TDbfFieldType::Numeric: return SetNumber(field, dbf::ParseNumber(text, f.Name));
        case TDbfFieldType::Date: return SetDate(field, dbf::ParseDate(text, f.Name));
        default: return SetBool(field, dbf::ParseLogical(text, f.Name));
        }
    }
    // Refused whole when the table's code page lacks a letter of it: a
    // stand-in would change the text for every reader of the table.
    std::string bytes, outside;
    if (!structure_->CodePage().Encode(utf8, bytes, &outside))
        throw EDbfTextOutsideCodePage({}, f.Name, outside, structure_->CodePage().Number());
    auto raw = Raw(field);
    // Encoded text longer than the field is cut at the width, and shorter text is padded with
    // spaces.
    const size_t n = std::min(bytes.size(), raw.size());
    std::memcpy(raw.data(), bytes.data(), n);
    std::fill(raw.begin() + n, raw.end(), uint8_t(' '));
}

void TDbfRecord::SetNumber(size_t field, double value)
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Numeric);
    // FormatNumber returns exactly Width characters, so the copy covers the whole field.
    const std::string text = dbf::FormatNumber(value, f.Width, f.Decimals, f.Name);
    std::memcpy(Raw(field).data(), text.data(), text.size());
}

// Builds the text from the integer itself rather than through a double, so large values keep every
// digit. For example, 12345 with width 7 and 2 decimals gives "12345.00" (8 characters), which is
// too wide. Without decimals it is "12345", written as "  12345".
void TDbfRecord::SetInteger(size_t field, int64_t value)
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Numeric);
    std::string text = std::to_string(value);
    if (f.Decimals > 0)
        text += "." + std::string(f.Decimals, '0');
    if (text.size() > f.Width) {
        // Drop the decimals first, as for any number.
        text = std::to_string(value);
        if (text.size() > f.Width)
            throw EDbfError("the number " + std::to_string(value) + " is too large for field " + f.Name + " (" +
                            std::to_string(f.Width) + " characters)");
    }
    text = std::string(f.Width - text.size(), ' ') + text;
    std::memcpy(Raw(field).data(), text.data(), text.size());
}

void TDbfRecord::SetBool(size_t field, bool value)
{
    // Called only for its type check.
    Def(field, TDbfFieldType::Logical);
    Raw(field)[0] = value ? 'T' : 'F';
}

void TDbfRecord::SetDate(size_t field, TStDate date)
{
    const TDbfFieldDef& f = Def(field, TDbfFieldType::Date);
    // BadDate blanks the field instead of raising.
    if (date == BadDate)
        return SetBlank(field);
    if (!IsValidStDate(date))
        throw EDbfError("field " + f.Name + " cannot hold day number " + std::to_string(date) +
                        ", which is no calendar date");
    int d, m, y;
    StDateToDMY(date, d, m, y);
    char text[9];
    // The buffer has room for the terminating NUL, but only the eight digits are copied.
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    std::memcpy(Raw(field).data(), text, 8);
}

} // namespace kelro
