#pragma once
// Key and query expressions over one table, compiled once against its
// fields. The language is the small part of xBase the tables use:
//   field names (any case), string literals "..." or '...', numbers,
//   UPPER(e), LEFT(e, n), e = e, e AND e (also .AND.), and ? placeholders.
// A placeholder takes the next bound value: user text is never made part of
// the expression, so a name holding a quote or the word AND is just a value.
//
// Text compares exactly, byte for byte in the table's code page, ignoring
// trailing blanks ("SMITH" equals "SMITH     "; no prefix matching). A
// value is brought into the table's code page when the expression is
// compiled (or a key is made of it): text of another code page or of the
// user compares by its letters, and text with a letter the table's code page
// cannot hold equals nothing the table holds.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"

namespace kelro {

struct TDbfValue {
    enum class Kind { Text, Number, Logical };
    Kind Type = Kind::Text;
    // Trailing blanks removed: UTF-8, or bytes in Page where it is set (a
    // field's own text).
    std::string Text;
    const TDbfCodePage* Page = nullptr;
    // Text with a letter the code page it was brought into has no byte for.
    bool OutsidePage = false;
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
    // whose field holds that value (the seek key of a master's value); none
    // when the table's code page cannot hold the text, which no record then
    // holds.
    std::optional<std::string> KeyOf(const TDbfValue& fieldValue) const;
    // The expression in one spelling, for comparing two expressions.
    std::string Canonical() const;
    // How a logical expression "a = b AND c = d ..." can be answered from a
    // tag on the expression key: one of its terms fixes key to a constant
    // (Kind::Key, the constant's key), or LEFT(key, n) to a text (Kind::Prefix,
    // the keys that start with that text hold every row it can be true for).
    // (Kind::Nothing: the constant is text the table cannot hold, and no
    // row meets the condition.)
    struct Seek {
        enum class Kind { None, Key, Prefix, Nothing };
        Kind Type = Kind::None;
        std::string Key;
    };
    Seek SeekOn(const TDbfExpression& key) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    const TDbfCodePage* page_ = &TDbfCodePage::Windows1252();
};

// The sort key of a single value (see TDbfExpression::Key).
std::string DbfKeyOf(const TDbfValue& value);
// A text value as bytes of page (OutsidePage when page lacks one of its
// letters); other values as they are.
TDbfValue DbfValueIn(const TDbfValue& value, const TDbfCodePage& page);

} // namespace kelro
