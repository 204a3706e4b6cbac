/*
 * Compiles a small xBase expression text against one table's structure into a tree of shared,
 * immutable nodes, then evaluates that tree over raw record bytes. Parser is a recursive descent
 * in which AND binds loosest, then a single '=', then terms, and it checks each node's result kind
 * as it builds it. Eval walks the tree, and FieldValue reads each field either from the record at
 * its offset or from one given value, which is how KeyOf turns a master's value into a seek key.
 * DbfKeyOf turns values into keys whose byte order is value order. FindSeek matches the terms of a
 * condition against a tag's key expression by comparing the trees node by node with SameNode.
 */
#include "platform/dbf/dbf_expression.h"

#include <bit>
#include <cctype>
#include <cstring>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_record.h"

namespace kelro {

// A single node type serves every operation: only the members listed for its Operation are
// meaningful, and Type is the result kind fixed at parse time.
struct TDbfExpression::Node {
    enum class Op { Field, Const, Upper, Left, Equal, And };
    Op Operation = Op::Const;
    TDbfValue::Kind Type = TDbfValue::Kind::Text;
    // Field
    TDbfFieldDef FieldDef;
    // The field's byte offset within a record, taken from the structure when the expression is
    // compiled.
    size_t Offset = 0;
    // Const
    TDbfValue Value;
    // Upper, Left (A only), Equal, And
    std::shared_ptr<const Node> A, B;
    // ParseFunction keeps this between 0 and 255, with any fraction dropped.
    size_t Count = 0;  // Left
    // The code page of the table's text (Field, Upper).
    const TDbfCodePage* Page = nullptr;
};

namespace {

using Node = TDbfExpression::Node;
using NodePtr = std::shared_ptr<const Node>;
using Kind = TDbfValue::Kind;

// Cuts trailing blanks and NULs alike: "AB \0" becomes "AB".
std::string TrimRightText(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// Used only in error messages; every kind other than Text and Number is named logical.
const char* KindName(Kind k)
{
    switch (k) {
    case Kind::Text: return "text";
    case Kind::Number: return "number";
    default: return "logical";
    }
}

// The value of a field: from the record, or the stand-in value given for
// every field when a seek key is made from a master's value.
TDbfValue FieldValue(const Node& n, std::span<const uint8_t> record, const TDbfValue* standIn)
{
    if (standIn)
        return *standIn;
    // KeyOf passes an empty record but always with standIn set, so this subspan is taken only from
    // a real record.
    const auto raw = record.subspan(n.Offset, n.FieldDef.Width);
    switch (n.FieldDef.Type) {
    case TDbfFieldType::Numeric:
        return TDbfValue::FromNumber(dbf::ParseNumber(raw, n.FieldDef.Name));
    case TDbfFieldType::Logical:
        return TDbfValue::FromBool(dbf::ParseLogical(raw, n.FieldDef.Name));
    // The date stays text; when ParseDate returns BadDate, the text is left empty, so such a date
    // compares like a blank one.
    case TDbfFieldType::Date: {
        TDbfValue v;
        v.Page = n.Page;
        if (dbf::ParseDate(raw, n.FieldDef.Name) != BadDate) {
            const auto t = dbf::TrimRight(raw);
            v.Text.assign(reinterpret_cast<const char*>(t.data()), t.size());
        }
        return v;
    }
    // Character and every other type: the record's own bytes with trailing blanks cut, tagged with
    // the table's page so that DbfValueIn leaves them as they are.
    default: {
        TDbfValue v;
        v.Page = n.Page;
        const auto t = dbf::TrimRight(raw);
        v.Text.assign(reinterpret_cast<const char*>(t.data()), t.size());
        return v;
    }
    }
}

// Only a's kind is switched on because the parser requires both sides of '=' to be of one kind.
// Text outside the page equals nothing, not even other such text: both would otherwise match on
// their empty Text.
bool ValuesEqual(const TDbfValue& a, const TDbfValue& b)
{
    switch (a.Type) {
    case Kind::Text: return !a.OutsidePage && !b.OutsidePage && a.Text == b.Text;  // both without trailing blanks
    case Kind::Number: return a.Number == b.Number;
    default: return a.Logical == b.Logical;
    }
}

TDbfValue Eval(const Node& n, std::span<const uint8_t> record, const TDbfValue* standIn)
{
    switch (n.Operation) {
    case Node::Op::Field:
        return FieldValue(n, record, standIn);
    case Node::Op::Const:
        return n.Value;
    case Node::Op::Upper: {
        TDbfValue v = Eval(*n.A, record, standIn);
        // Page is set for every Upper node by ParseFunction; the case is changed on the code
        // page's bytes in place.
        n.Page->Upper(v.Text);
        return v;
    }
    case Node::Op::Left: {
        TDbfValue v = Eval(*n.A, record, standIn);
        // The cut is in bytes, and a second trim follows: LEFT of "AB  CD" with 3 gives "AB " and
        // then "AB".
        if (v.Text.size() > n.Count)
            v.Text.resize(n.Count);
        v.Text = TrimRightText(std::move(v.Text));
        return v;
    }
    case Node::Op::Equal:
        return TDbfValue::FromBool(ValuesEqual(Eval(*n.A, record, standIn), Eval(*n.B, record, standIn)));
    case Node::Op::And:
        // '&&' skips evaluating B when A is false.
        return TDbfValue::FromBool(Eval(*n.A, record, standIn).Logical && Eval(*n.B, record, standIn).Logical);
    }
    return {};
}

// One spelling for comparing expressions: field names as the structure spells them, text constants
// in double quotes with embedded quotes doubled, and every '=' and AND in parentheses.
// std::to_string writes numbers with six decimals, so 5 becomes "5.000000".
std::string CanonicalOf(const Node& n)
{
    switch (n.Operation) {
    case Node::Op::Field: return n.FieldDef.Name;
    case Node::Op::Const: {
        switch (n.Value.Type) {
        case Kind::Text: {
            std::string s = "\"";
            for (char c : n.Value.Text)
                s += c == '"' ? std::string("\"\"") : std::string(1, c);
            return s + "\"";
        }
        case Kind::Number: return std::to_string(n.Value.Number);
        default: return n.Value.Logical ? ".T." : ".F.";
        }
    }
    case Node::Op::Upper: return "UPPER(" + CanonicalOf(*n.A) + ")";
    case Node::Op::Left: return "LEFT(" + CanonicalOf(*n.A) + "," + std::to_string(n.Count) + ")";
    case Node::Op::Equal: return "(" + CanonicalOf(*n.A) + "=" + CanonicalOf(*n.B) + ")";
    case Node::Op::And: return "(" + CanonicalOf(*n.A) + " AND " + CanonicalOf(*n.B) + ")";
    }
    return {};
}

// ------------------------------------------------------------------ parser

class Parser {
public:
    // pos_ moves left to right through text_, and nextParam_ counts the '?' placeholders read,
    // each taking the next value in params_.
    Parser(const TDbfStructure& s, std::string_view text, std::vector<TDbfValue> params)
        : s_(s), text_(text), params_(std::move(params))
    {
    }

    // Both too few and too many bound values fail here once the whole text is read.
    NodePtr Parse()
    {
        NodePtr n = ParseAnd();
        SkipBlanks();
        if (pos_ != text_.size())
            Fail("unexpected text \"" + std::string(text_.substr(pos_)) + "\"");
        if (nextParam_ != params_.size())
            Fail("it takes " + std::to_string(nextParam_) + " values, " + std::to_string(params_.size()) +
                 " were given");
        return n;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const
    {
        throw EDbfError("the expression " + std::string(text_) + " cannot be used: " + why);
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Skips blanks first, so callers never need to.
    bool Accept(char c)
    {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void Expect(char c)
    {
        if (!Accept(c))
            Fail(std::string("'") + c + "' expected");
    }

    // The bare word AND counts only when no letter, digit or '_' follows it: "X = 1 ANDY" leaves
    // "ANDY" unread, and Parse then fails on it.
    bool AcceptAnd()
    {
        SkipBlanks();
        const std::string_view rest = text_.substr(pos_);
        if (rest.size() >= 5 && EqualsNoCase(rest.substr(0, 5), ".AND.")) {
            pos_ += 5;
            return true;
        }
        if (rest.size() >= 3 && EqualsNoCase(rest.substr(0, 3), "AND") &&
            (rest.size() == 3 || !(std::isalnum(static_cast<unsigned char>(rest[3])) || rest[3] == '_'))) {
            pos_ += 3;
            return true;
        }
        return false;
    }

    // Left-associative: "A AND B AND C" builds And(And(A, B), C), and both sides of each AND must
    // be logical.
    NodePtr ParseAnd()
    {
        NodePtr left = ParseEqual();
        while (AcceptAnd()) {
            NodePtr right = ParseEqual();
            if (left->Type != Kind::Logical || right->Type != Kind::Logical)
                Fail("AND joins logical values only");
            auto n = std::make_shared<Node>();
            n->Operation = Node::Op::And;
            n->Type = Kind::Logical;
            n->A = left;
            n->B = right;
            left = n;
        }
        return left;
    }

    // Only one '=' is taken at this level, so "a = b = c" leaves "= c" unread and Parse fails;
    // parentheses are needed to chain comparisons.
    NodePtr ParseEqual()
    {
        NodePtr left = ParseTerm();
        if (Accept('=')) {
            Accept('=');  // "==" reads as "="
            NodePtr right = ParseTerm();
            if (left->Type != right->Type)
                Fail(std::string("a ") + KindName(left->Type) + " is compared with a " + KindName(right->Type));
            auto n = std::make_shared<Node>();
            n->Operation = Node::Op::Equal;
            n->Type = Kind::Logical;
            n->A = left;
            n->B = right;
            return n;
        }
        return left;
    }

    NodePtr Const(TDbfValue v)
    {
        auto n = std::make_shared<Node>();
        n->Operation = Node::Op::Const;
        n->Type = v.Type;
        n->Value = std::move(v);
        return n;
    }

    NodePtr ParseTerm()
    {
        SkipBlanks();
        if (pos_ >= text_.size())
            Fail("it ends too early");
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            NodePtr n = ParseAnd();
            Expect(')');
            return n;
        }
        // A bound value is brought into the table's code page here, once, so that no later
        // comparison has to convert it.
        if (c == '?') {
            ++pos_;
            if (nextParam_ >= params_.size())
                Fail("it has more ? than values given");
            TDbfValue v = DbfValueIn(params_[nextParam_++], s_.CodePage());
            if (v.Type == Kind::Text)
                v.Text = TrimRightText(std::move(v.Text));
            return Const(std::move(v));
        }
        // There are no escapes: text runs to the next quote of the same kind, so '...' can hold a
        // double quote but never a single one.
        if (c == '"' || c == '\'') {
            const size_t end = text_.find(c, pos_ + 1);
            if (end == std::string_view::npos)
                Fail("a text has no closing quote");
            TDbfValue v = DbfValueIn(TDbfValue::FromUtf8(text_.substr(pos_ + 1, end - pos_ - 1)), s_.CodePage());
            pos_ = end + 1;
            return Const(std::move(v));
        }
        // The literal is the first character followed by digits and dots only, with no exponent;
        // whether "-" alone or "1.2.3" is a number is left to ParseNumber.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            size_t end = pos_ + 1;
            while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.'))
                ++end;
            const std::string_view num = text_.substr(pos_, end - pos_);
            const double v = dbf::ParseNumber(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(num.data()), num.size()), "(constant)");
            pos_ = end;
            return Const(TDbfValue::FromNumber(v));
        }
        // A name followed by '(' is a function call; otherwise it must name a field of the
        // structure.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = pos_ + 1;
            while (end < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_'))
                ++end;
            const std::string name(text_.substr(pos_, end - pos_));
            pos_ = end;
            if (Accept('('))
                return ParseFunction(name);
            const int field = s_.FindField(name);
            if (field < 0)
                Fail("the table has no field " + name);
            auto n = std::make_shared<Node>();
            n->Operation = Node::Op::Field;
            n->Page = &s_.CodePage();
            n->FieldDef = s_.Field(size_t(field));
            n->Offset = s_.Offset(size_t(field));
            // Numeric maps to Number, Logical to Logical, and every other type, dates included, to
            // Text, matching FieldValue.
            n->Type = n->FieldDef.Type == TDbfFieldType::Numeric   ? Kind::Number
                      : n->FieldDef.Type == TDbfFieldType::Logical ? Kind::Logical
                                                                   : Kind::Text;
            return n;
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    // The first argument is parsed before the name is checked. Because a '?' becomes a Const, the
    // count of LEFT(NAME, ?) may be a bound value.
    NodePtr ParseFunction(const std::string& name)
    {
        auto n = std::make_shared<Node>();
        n->Page = &s_.CodePage();
        n->A = ParseAnd();
        if (EqualsNoCase(name, "UPPER")) {
            n->Operation = Node::Op::Upper;
        } else if (EqualsNoCase(name, "LEFT")) {
            n->Operation = Node::Op::Left;
            Expect(',');
            NodePtr count = ParseTerm();
            if (count->Operation != Node::Op::Const || count->Type != Kind::Number || count->Value.Number < 0 ||
                count->Value.Number > 255)
                Fail("LEFT takes a count from 0 to 255");
            // The conversion drops any fraction: a count of 2.7 becomes 2.
            n->Count = size_t(count->Value.Number);
        } else {
            Fail("the function " + name + " is not known");
        }
        if (n->A->Type != Kind::Text)
            Fail(name + " takes text");
        n->Type = Kind::Text;
        Expect(')');
        // Of a constant, the constant it gives: UPPER(?) compared with a
        // tag's key still seeks.
        if (n->A->Operation == Node::Op::Const)
            return Const(Eval(*n, {}, nullptr));
        return n;
    }

    const TDbfStructure& s_;
    std::string_view text_;
    std::vector<TDbfValue> params_;
    size_t pos_ = 0;
    size_t nextParam_ = 0;
};

// The same expression over the same fields, node by node.
bool SameNode(const Node& a, const Node& b)
{
    // Fields compare by offset and definition, not by how the text spelled them. Count is 0 for
    // Upper, Equal and And, so comparing it is harmless for those.
    if (a.Operation != b.Operation || a.Type != b.Type)
        return false;
    switch (a.Operation) {
    case Node::Op::Field: return a.Offset == b.Offset && a.FieldDef == b.FieldDef;
    case Node::Op::Const:
        return a.Value.Type == b.Value.Type && a.Value.Text == b.Value.Text &&
               a.Value.OutsidePage == b.Value.OutsidePage && a.Value.Number == b.Value.Number &&
               a.Value.Logical == b.Value.Logical;
    default:
        if (a.Count != b.Count || !SameNode(*a.A, *b.A))
            return false;
        return a.B ? (b.B && SameNode(*a.B, *b.B)) : !b.B;
    }
}

// Among the Equal terms under the ANDs, a Key or Nothing result is final, a Prefix is taken only
// while nothing was found, and a later Key replaces it. For example, with key NAME,
// "LEFT(NAME,3)='SMI' AND NAME='SMITH'" first finds Prefix "SMI", then Key "SMITH".
void FindSeek(const Node& n, const Node& key, TDbfExpression::Seek& out)
{
    using SeekKind = TDbfExpression::Seek::Kind;
    if (n.Operation == Node::Op::And) {
        FindSeek(*n.A, key, out);
        FindSeek(*n.B, key, out);
        return;
    }
    if (n.Operation != Node::Op::Equal || out.Type == SeekKind::Key || out.Type == SeekKind::Nothing)
        return;
    // Terms with two constants or none cannot fix the key.
    const bool constRight = n.B->Operation == Node::Op::Const && n.A->Operation != Node::Op::Const;
    const bool constLeft = n.A->Operation == Node::Op::Const && n.B->Operation != Node::Op::Const;
    if (!constRight && !constLeft)
        return;
    const Node& side = constRight ? *n.A : *n.B;
    const TDbfValue& value = constRight ? n.B->Value : n.A->Value;
    // A prefix seek needs a text key and LEFT applied to exactly the key expression.
    const bool prefix = side.Operation == Node::Op::Left && key.Type == Kind::Text && SameNode(*side.A, key);
    // Text the page cannot hold is in no row, so the condition needs no reading at all.
    if (value.OutsidePage && (prefix || SameNode(side, key)))
        out = {SeekKind::Nothing, {}};
    else if (SameNode(side, key))
        out = {SeekKind::Key, DbfKeyOf(value)};
    else if (out.Type == SeekKind::None && prefix)
        out = {SeekKind::Prefix, DbfKeyOf(value)};
}

} // namespace

// Page stays null, which marks the text as UTF-8 to DbfValueIn.
TDbfValue TDbfValue::FromUtf8(std::string_view utf8)
{
    TDbfValue v;
    v.Text = TrimRightText(std::string(utf8));
    return v;
}

// UTF-8 text is encoded directly, and bytes of another page are decoded to UTF-8 first. When
// encoding fails, the result is marked OutsidePage with empty text; text already outside a page
// stays so and only takes the new Page.
TDbfValue DbfValueIn(const TDbfValue& value, const TDbfCodePage& page)
{
    if (value.Type != Kind::Text || value.Page == &page)
        return value;
    TDbfValue v = value;
    v.Page = &page;
    v.Text.clear();
    if (value.OutsidePage)
        return v;
    // Bytes of another code page go through their letters.
    const std::string utf8 = value.Page ? value.Page->Decode(value.Text) : std::string();
    v.OutsidePage = !page.Encode(value.Page ? utf8 : value.Text, v.Text);
    if (v.OutsidePage)
        v.Text.clear();
    return v;
}

TDbfValue TDbfValue::FromNumber(double n)
{
    TDbfValue v;
    v.Type = Kind::Number;
    v.Number = n;
    return v;
}

TDbfValue TDbfValue::FromBool(bool b)
{
    TDbfValue v;
    v.Type = Kind::Logical;
    v.Logical = b;
    return v;
}

std::string DbfKeyOf(const TDbfValue& v)
{
    switch (v.Type) {
    case Kind::Text:
        return TrimRightText(v.Text);
    case Kind::Logical:
        return v.Logical ? "T" : "F";
    case Kind::Number: {
        // IEEE bits turned so that unsigned byte order is numeric order.
        const double d = v.Number == 0 ? 0.0 : v.Number;
        uint64_t bits = std::bit_cast<uint64_t>(d);
        // Negative values are inverted so that larger magnitudes sort lower; positive values gain
        // the sign bit so that they sort above every negative. For example, 1.0 (0x3FF0...)
        // becomes 0xBFF0..., and -1.0 (0xBFF0...) becomes 0x400F....
        bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        std::string key(8, '\0');
        // Most significant byte first, so string comparison follows numeric order.
        for (int i = 0; i < 8; ++i)
            key[i] = char((bits >> (56 - 8 * i)) & 0xFF);
        return key;
    }
    }
    return {};
}

TDbfExpression TDbfExpression::Compile(const TDbfStructure& structure, std::string_view text,
                                       std::vector<TDbfValue> params)
{
    TDbfExpression e;
    e.root_ = Parser(structure, text, std::move(params)).Parse();
    // KeyOf brings its value into this page.
    e.page_ = &structure.CodePage();
    return e;
}

TDbfValue::Kind TDbfExpression::ResultType() const
{
    // An empty expression reports Text.
    return root_ ? root_->Type : Kind::Text;
}

TDbfValue TDbfExpression::Evaluate(std::span<const uint8_t> record) const
{
    if (!root_)
        throw EDbfError("an empty expression has no value");
    return Eval(*root_, record, nullptr);
}

bool TDbfExpression::Test(std::span<const uint8_t> record) const
{
    if (!root_ || root_->Type != Kind::Logical)
        throw EDbfError("the expression " + Canonical() + " is not a condition");
    return Eval(*root_, record, nullptr).Logical;
}

std::string TDbfExpression::Key(std::span<const uint8_t> record) const
{
    // The keys of the tags of names and numbers as text, a character field
    // or its upper case, straight from the record's bytes: every tag is
    // built from every row when a table opens.
    if (root_) {
        // A bare Character field, or UPPER of one, is keyed straight from the record's bytes
        // without building a value; every other expression goes through Evaluate.
        const bool upper = root_->Operation == Node::Op::Upper && root_->A->Operation == Node::Op::Field;
        const Node& field = upper ? *root_->A : *root_;
        if (field.Operation == Node::Op::Field && field.FieldDef.Type == TDbfFieldType::Character) {
            const auto text = dbf::TrimRight(record.subspan(field.Offset, field.FieldDef.Width));
            std::string key(reinterpret_cast<const char*>(text.data()), text.size());
            if (upper)
                field.Page->Upper(key);
            return key;
        }
    }
    return DbfKeyOf(Evaluate(record));
}

std::optional<std::string> TDbfExpression::KeyOf(const TDbfValue& fieldValue) const
{
    if (!root_)
        throw EDbfError("an empty expression has no value");
    // Every Field node then yields this one converted value, so UPPER(NAME) given "smith" keys as
    // that name upper-cased in the table's page.
    const TDbfValue value = DbfValueIn(fieldValue, *page_);
    if (value.OutsidePage)
        return std::nullopt;
    return DbfKeyOf(Eval(*root_, {}, &value));
}

std::string TDbfExpression::Canonical() const
{
    return root_ ? CanonicalOf(*root_) : std::string();
}

TDbfExpression::Seek TDbfExpression::SeekOn(const TDbfExpression& key) const
{
    Seek out;
    // With either expression empty, the answer is Kind::None.
    if (root_ && key.root_)
        FindSeek(*root_, *key.root_, out);
    return out;
}

} // namespace kelro
