#pragma once
// One record of a table as its bytes: the deletion flag, then every field as
// blank-padded text. Values are read and written by type:
//   C  text in the table's code page (UTF-8 in memory), cut to the width,
//      blank padded; read without its trailing blanks. Text with a letter
//      the code page has no byte for is refused (EDbfTextOutsideCodePage).
//   N  right-aligned decimal text with the field's decimals; a number too
//      wide is written with fewer decimals, and only an integer part that
//      does not fit is an error
//   D  "YYYYMMDD", blank when there is no date
//   L  'T' or 'F', blank ('?' or ' ') when unset
// A field that is blank reads as "", 0, false or BadDate.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dates/st_date.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

class TDbfRecord {
public:
    // A blank record (every field blank, not deleted).
    explicit TDbfRecord(std::shared_ptr<const TDbfStructure> structure);
    // A copy of stored bytes; raises EDbfError unless they are one record long.
    TDbfRecord(std::shared_ptr<const TDbfStructure> structure, std::span<const uint8_t> bytes);

    const TDbfStructure& Structure() const { return *structure_; }
    // Becomes a copy of other stored bytes of the same table (no new memory:
    // for reading many records through one object).
    void Assign(std::span<const uint8_t> bytes);
    std::span<const uint8_t> Bytes() const { return bytes_; }
    bool Deleted() const { return bytes_[0] == '*'; }
    void SetDeleted(bool deleted) { bytes_[0] = deleted ? '*' : ' '; }

    bool IsBlank(size_t field) const;
    std::string GetString(size_t field) const;
    double GetNumber(size_t field) const;
    // The number rounded to an integer; raises when it does not fit int64.
    int64_t GetInteger(size_t field) const;
    bool GetBool(size_t field) const;
    TStDate GetDate(size_t field) const;

    void SetString(size_t field, std::string_view utf8);
    void SetNumber(size_t field, double value);
    void SetInteger(size_t field, int64_t value);
    void SetBool(size_t field, bool value);
    // BadDate writes a blank; another day number outside 1600..3999 raises.
    void SetDate(size_t field, TStDate date);
    void SetBlank(size_t field);

    // The same by field name, any case.
    bool IsBlank(std::string_view name) const { return IsBlank(structure_->FieldIndex(name)); }
    std::string GetString(std::string_view name) const { return GetString(structure_->FieldIndex(name)); }
    double GetNumber(std::string_view name) const { return GetNumber(structure_->FieldIndex(name)); }
    int64_t GetInteger(std::string_view name) const { return GetInteger(structure_->FieldIndex(name)); }
    bool GetBool(std::string_view name) const { return GetBool(structure_->FieldIndex(name)); }
    TStDate GetDate(std::string_view name) const { return GetDate(structure_->FieldIndex(name)); }
    void SetString(std::string_view name, std::string_view utf8) { SetString(structure_->FieldIndex(name), utf8); }
    void SetNumber(std::string_view name, double v) { SetNumber(structure_->FieldIndex(name), v); }
    void SetInteger(std::string_view name, int64_t v) { SetInteger(structure_->FieldIndex(name), v); }
    void SetBool(std::string_view name, bool v) { SetBool(structure_->FieldIndex(name), v); }
    void SetDate(std::string_view name, TStDate d) { SetDate(structure_->FieldIndex(name), d); }
    void SetBlank(std::string_view name) { SetBlank(structure_->FieldIndex(name)); }

private:
    std::span<const uint8_t> Raw(size_t field) const;
    std::span<uint8_t> Raw(size_t field);
    const TDbfFieldDef& Def(size_t field, TDbfFieldType expected) const;

    std::shared_ptr<const TDbfStructure> structure_;
    std::vector<uint8_t> bytes_;
};

// Field codecs over the raw text of one field, shared by records, keys and
// expressions. Each raises EDbfError naming `field` for text it cannot read.
namespace dbf {
bool IsBlankText(std::span<const uint8_t> raw);
std::span<const uint8_t> TrimRight(std::span<const uint8_t> raw);
double ParseNumber(std::span<const uint8_t> raw, const std::string& field);
TStDate ParseDate(std::span<const uint8_t> raw, const std::string& field);
bool ParseLogical(std::span<const uint8_t> raw, const std::string& field);
// The text of value in width characters with at most `decimals` decimals;
// raises when even the integer part does not fit.
std::string FormatNumber(double value, uint8_t width, uint8_t decimals, const std::string& field);
} // namespace dbf

} // namespace kelro
