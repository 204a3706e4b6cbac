#pragma once
// Key and query expressions over one table, compiled once against its
// fields. The language is the small part of xBase the tables use:
//   field names (any case), string literals "..." or '...', numbers,
//   UPPER(e), LEFT(e, n), e = e, e AND e (also .AND.), and ? placeholders.
// A placeholder takes the next bound value: user text is never made part of
// the expression, so a name holding a quote or the word AND is just a value.
//
// Text compares exactly, byte for byte in Windows-1252, ignoring trailing
// blanks ("SMITH" equals "SMITH     "; no prefix matching).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"

namespace kelro {

struct TDbfValue {
    enum class Kind { Text, Number, Logical };
    Kind Type = Kind::Text;
    std::string Text;  // Windows-1252 bytes, trailing blanks removed
    double Number = 0;
    bool Logical = false;

    // User text in UTF-8.
    static TDbfValue FromUtf8(std::string_view utf8);
    static TDbfValue FromNumber(double v);
    static TDbfValue FromBool(bool v);
};

class TDbfExpression {
public:
    TDbfExpression() = default;
    // Raises EDbfError for text that does not parse, an unknown field or
    // function, a type mismatch, or a placeholder count that differs from
    // the values given.
    static TDbfExpression Compile(const TDbfStructure& structure, std::string_view text,
                                  std::vector<TDbfValue> params = {});

    bool Empty() const { return root_ == nullptr; }
    TDbfValue::Kind ResultType() const;
    TDbfValue Evaluate(std::span<const uint8_t> record) const;
    // A logical expression's answer for a record.
    bool Test(std::span<const uint8_t> record) const;
    // The sort key of a record: bytes whose order is the order of the values
    // (text without trailing blanks; numbers and dates so they sort as such).
    std::string Key(std::span<const uint8_t> record) const;
    // The key of a value as this expression would give it for a record
    // whose field holds that value (the seek key of a master's value).
    std::string KeyOf(const TDbfValue& fieldValue) const;
    // The expression in one spelling, for comparing two expressions.
    std::string Canonical() const;
    // How a logical expression "a = b AND c = d ..." can be answered from a
    // tag on the expression key: one of its terms fixes key to a constant
    // (Kind::Key, the constant's key), or LEFT(key, n) to a text (Kind::Prefix,
    // the keys that start with that text hold every row it can be true for).
    struct Seek {
        enum class Kind { None, Key, Prefix };
        Kind Type = Kind::None;
        std::string Key;
    };
    Seek SeekOn(const TDbfExpression& key) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
};

// The sort key of a single value (see TDbfExpression::Key).
std::string DbfKeyOf(const TDbfValue& value);
// Windows-1252 upper case of text (the accented letters too).
std::string DbfUpper(std::string_view cp1252);

} // namespace kelro
