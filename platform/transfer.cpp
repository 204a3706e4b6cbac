#include "platform/transfer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/binary_io.h"

namespace kelro {

namespace {
constexpr size_t kCaptionLength = 255;
constexpr size_t kComboListBytes = 4;

template <typename T>
T& As(const TTransferSlot& slot)
{
    return *static_cast<T*>(slot.Field);
}

void Write(const TTransferSlot& s, ByteWriter& w)
{
    switch (s.Kind) {
    case SlotKind::Label: w.ShortString(As<std::string>(s), kCaptionLength); break;
    case SlotKind::Check:
    case SlotKind::Radio:
    case SlotKind::YesNo: w.Bool(As<bool>(s)); break;
    case SlotKind::Combo: {
        const auto& c = As<TComboSlot>(s);
        w.I32(c.ItemIndex);
        w.ShortString(c.Text, kCaptionLength);
        w.Zeros(kComboListBytes);
        break;
    }
    case SlotKind::Memo: w.Zeros(4); break;
    case SlotKind::Double: w.F64(As<double>(s)); break;
    case SlotKind::Extended: w.Extended(As<long double>(s)); break;
    case SlotKind::Single: w.F32(As<float>(s)); break;
    case SlotKind::Integer: w.I16(As<int16_t>(s)); break;
    case SlotKind::LongInt: w.I32(As<int32_t>(s)); break;
    case SlotKind::Word: w.U16(As<uint16_t>(s)); break;
    case SlotKind::ShortInt: w.U8(static_cast<uint8_t>(As<int8_t>(s))); break;
    case SlotKind::Date: w.I32(As<TStDate>(s)); break;
    case SlotKind::String: w.ShortString(As<std::string>(s), s.MaxLength); break;
    }
}

// Reads one slot; assigns it only when commit is set, so a first pass
// checks the whole image before a second one changes anything.
void Read(const TTransferSlot& s, ByteReader& r, bool commit)
{
    switch (s.Kind) {
    case SlotKind::Label: {
        std::string v = r.ShortString(kCaptionLength);
        if (commit)
            As<std::string>(s) = std::move(v);
        break;
    }
    case SlotKind::Check:
    case SlotKind::Radio:
    case SlotKind::YesNo: {
        const bool v = r.Bool();
        if (commit)
            As<bool>(s) = v;
        break;
    }
    case SlotKind::Combo: {
        auto& c = As<TComboSlot>(s);
        const int32_t index = r.I32();
        std::string text = r.ShortString(kCaptionLength);
        r.Skip(kComboListBytes);
        if (index < -1 || (!c.Items.empty() && index >= static_cast<int32_t>(c.Items.size())))
            throw EBinaryFormat("item index " + std::to_string(index) + " of " + s.Control + " is out of range");
        if (commit) {
            c.ItemIndex = index;
            c.Text = std::move(text);
        }
        break;
    }
    case SlotKind::Memo: r.Skip(4); break;
    case SlotKind::Double: {
        const double v = r.FiniteF64();
        if (commit)
            As<double>(s) = v;
        break;
    }
    case SlotKind::Extended: {
        const long double v = r.FiniteExtended();
        if (commit)
            As<long double>(s) = v;
        break;
    }
    case SlotKind::Single: {
        const float v = r.FiniteF32();
        if (commit)
            As<float>(s) = v;
        break;
    }
    case SlotKind::Integer: {
        const int16_t v = r.I16();
        if (commit)
            As<int16_t>(s) = v;
        break;
    }
    case SlotKind::LongInt: {
        const int32_t v = r.I32();
        if (commit)
            As<int32_t>(s) = v;
        break;
    }
    case SlotKind::Word: {
        const uint16_t v = r.U16();
        if (commit)
            As<uint16_t>(s) = v;
        break;
    }
    case SlotKind::ShortInt: {
        const auto v = static_cast<int8_t>(r.U8());
        if (commit)
            As<int8_t>(s) = v;
        break;
    }
    case SlotKind::Date: {
        const TStDate v = r.I32();
        if (v != BadDate && (v < 0 || v > DMYtoStDate(31, 12, MaxYear, 0)))
            throw EBinaryFormat("date of " + s.Control + " is out of range");
        if (commit)
            As<TStDate>(s) = v;
        break;
    }
    case SlotKind::String: {
        std::string v = r.ShortString(s.MaxLength);
        if (commit)
            As<std::string>(s) = std::move(v);
        break;
    }
    }
}
} // namespace

std::string TComboSlot::Selected() const
{
    if (ItemIndex >= 0 && ItemIndex < static_cast<int32_t>(Items.size()))
        return Items[static_cast<size_t>(ItemIndex)];
    return Text;
}

void TComboSlot::Select(int32_t index)
{
    if (index < -1 || index >= static_cast<int32_t>(Items.size()))
        index = -1;
    ItemIndex = index;
    Text = index >= 0 ? Items[static_cast<size_t>(index)] : std::string();
}

size_t TTransferSlot::ByteSize() const
{
    switch (Kind) {
    case SlotKind::Label: return kCaptionLength + 1;
    case SlotKind::Check:
    case SlotKind::Radio:
    case SlotKind::YesNo:
    case SlotKind::ShortInt: return 1;
    case SlotKind::Combo: return 4 + kCaptionLength + 1 + kComboListBytes;
    case SlotKind::Memo: return 4;
    case SlotKind::Double: return 8;
    case SlotKind::Extended: return 10;
    case SlotKind::Single: return 4;
    case SlotKind::Integer:
    case SlotKind::Word: return 2;
    case SlotKind::LongInt:
    case SlotKind::Date: return 4;
    case SlotKind::String: return MaxLength + 1;
    }
    return 0;
}

TTransferList& TTransferList::Add(std::string control, SlotKind kind, void* field, size_t maxLength)
{
    if (maxLength > kCaptionLength)
        throw std::logic_error("string field " + control + " longer than 255 characters");
    TTransferSlot slot;
    slot.Control = std::move(control);
    slot.Kind = kind;
    slot.Field = field;
    slot.MaxLength = maxLength;
    slots_.push_back(std::move(slot));
    return *this;
}

TTransferList& TTransferList::Label(std::string c, std::string& v) { return Add(std::move(c), SlotKind::Label, &v, kCaptionLength); }
TTransferList& TTransferList::Check(std::string c, bool& v) { return Add(std::move(c), SlotKind::Check, &v); }
TTransferList& TTransferList::Radio(std::string c, bool& v) { return Add(std::move(c), SlotKind::Radio, &v); }
TTransferList& TTransferList::Combo(std::string c, TComboSlot& v) { return Add(std::move(c), SlotKind::Combo, &v); }
TTransferList& TTransferList::Memo(std::string c, std::vector<std::string>& v) { return Add(std::move(c), SlotKind::Memo, &v); }
TTransferList& TTransferList::Double(std::string c, double& v) { return Add(std::move(c), SlotKind::Double, &v); }
TTransferList& TTransferList::Extended(std::string c, long double& v) { return Add(std::move(c), SlotKind::Extended, &v); }
TTransferList& TTransferList::Single(std::string c, float& v) { return Add(std::move(c), SlotKind::Single, &v); }
TTransferList& TTransferList::Integer(std::string c, int16_t& v) { return Add(std::move(c), SlotKind::Integer, &v); }
TTransferList& TTransferList::LongInt(std::string c, int32_t& v) { return Add(std::move(c), SlotKind::LongInt, &v); }
TTransferList& TTransferList::Word(std::string c, uint16_t& v) { return Add(std::move(c), SlotKind::Word, &v); }
TTransferList& TTransferList::ShortInt(std::string c, int8_t& v) { return Add(std::move(c), SlotKind::ShortInt, &v); }
TTransferList& TTransferList::Date(std::string c, TStDate& v) { return Add(std::move(c), SlotKind::Date, &v); }
TTransferList& TTransferList::YesNo(std::string c, bool& v) { return Add(std::move(c), SlotKind::YesNo, &v); }
TTransferList& TTransferList::String(std::string c, std::string& v, size_t maxLength)
{
    return Add(std::move(c), SlotKind::String, &v, maxLength);
}

TTransferList& TTransferList::StoredUnder(const std::string& labelCaption)
{
    if (slots_.empty())
        throw std::logic_error("StoredUnder before any slot");
    slots_.back().NameField = &labelCaption;
    return *this;
}

TTransferList& TTransferList::StoredAs(std::string name)
{
    if (slots_.empty())
        throw std::logic_error("StoredAs before any slot");
    slots_.back().FixedName = std::move(name);
    return *this;
}

const TTransferSlot* TTransferList::Find(const std::string& control) const
{
    for (const auto& s : slots_)
        if (s.Control == control)
            return &s;
    return nullptr;
}

size_t TTransferList::ByteSize() const
{
    size_t n = 0;
    for (const auto& s : slots_)
        n += s.ByteSize();
    return n;
}

std::vector<uint8_t> TTransferList::Image() const
{
    ByteWriter w(ByteSize());
    for (const auto& s : slots_)
        Write(s, w);
    return w.Take();
}

void TTransferList::SetImage(std::span<const uint8_t> bytes) const
{
    if (bytes.size() != ByteSize())
        throw EBinaryFormat("record of " + std::to_string(bytes.size()) + " bytes where " +
                            std::to_string(ByteSize()) + " are expected");
    for (bool commit : {false, true}) {
        ByteReader r(bytes);
        for (const auto& s : slots_)
            Read(s, r, commit);
    }
}

TTransferList TTransferList::ChangedSince(std::span<const uint8_t> image) const
{
    if (image.size() != ByteSize())
        throw std::logic_error("an image of another record layout");
    TTransferList changed;
    size_t at = 0;
    for (const auto& s : slots_) {
        const size_t size = s.ByteSize();
        ByteWriter now(size);
        Write(s, now);
        if (s.Kind == SlotKind::Memo || !std::equal(now.Data().begin(), now.Data().end(), image.begin() + at))
            changed.slots_.push_back(s);
        at += size;
    }
    return changed;
}

TTransferList TTransferList::Without(const std::string& control) const
{
    TTransferList rest;
    for (const auto& s : slots_)
        if (s.Control != control)
            rest.slots_.push_back(s);
    return rest;
}

void TTransferList::CopyValuesFrom(const TTransferList& source) const
{
    if (source.slots_.size() != slots_.size())
        throw std::logic_error("records of different layouts");
    for (size_t i = 0; i < slots_.size(); ++i) {
        const TTransferSlot& from = source.slots_[i];
        const TTransferSlot& to = slots_[i];
        if (from.Kind != to.Kind || from.MaxLength != to.MaxLength)
            throw std::logic_error("records of different layouts at " + to.Control);
        if (from.Field == to.Field)
            continue;
        switch (to.Kind) {
        case SlotKind::Label: break;
        case SlotKind::Combo: As<TComboSlot>(to).Select(As<TComboSlot>(from).ItemIndex); break;
        case SlotKind::Memo: As<std::vector<std::string>>(to) = As<std::vector<std::string>>(from); break;
        case SlotKind::Check:
        case SlotKind::Radio:
        case SlotKind::YesNo: As<bool>(to) = As<bool>(from); break;
        case SlotKind::Double: As<double>(to) = As<double>(from); break;
        case SlotKind::Extended: As<long double>(to) = As<long double>(from); break;
        case SlotKind::Single: As<float>(to) = As<float>(from); break;
        case SlotKind::Integer: As<int16_t>(to) = As<int16_t>(from); break;
        case SlotKind::LongInt: As<int32_t>(to) = As<int32_t>(from); break;
        case SlotKind::Word: As<uint16_t>(to) = As<uint16_t>(from); break;
        case SlotKind::ShortInt: As<int8_t>(to) = As<int8_t>(from); break;
        case SlotKind::Date: As<TStDate>(to) = As<TStDate>(from); break;
        case SlotKind::String: As<std::string>(to) = As<std::string>(from); break;
        }
    }
}

} // namespace kelro
