#include "finance/case_layout.h"

#include <cmath>
#include <limits>

namespace kelro {

TCaseLayout& TCaseLayout::Add(Kind what, void* target, size_t bytes)
{
    fields_.push_back({what, target, bytes});
    return *this;
}

TCaseLayout& TCaseLayout::Reserved(size_t bytes) { return Add(Kind::Reserved, nullptr, bytes); }
TCaseLayout& TCaseLayout::Double(double& value) { return Add(Kind::Double, &value); }
TCaseLayout& TCaseLayout::Single(float& value) { return Add(Kind::Single, &value); }
TCaseLayout& TCaseLayout::SingleAsDouble(float& value) { return Add(Kind::SingleAsDouble, &value); }
TCaseLayout& TCaseLayout::Integer(int16_t& value) { return Add(Kind::Integer, &value); }
TCaseLayout& TCaseLayout::Date(TStDate& value) { return Add(Kind::Date, &value); }
TCaseLayout& TCaseLayout::Choice(TComboSlot& combo) { return Add(Kind::Choice, &combo); }
TCaseLayout& TCaseLayout::ShortString(std::string& value, size_t capacity)
{
    return Add(Kind::ShortString, &value, capacity);
}
TCaseLayout& TCaseLayout::RowCount() { return Add(Kind::RowCount, nullptr); }

size_t TCaseLayout::Size() const
{
    size_t size = 0;
    for (const Field& f : fields_) {
        switch (f.What) {
        case Kind::Reserved: size += f.Bytes; break;
        case Kind::Double:
        case Kind::SingleAsDouble: size += 8; break;
        case Kind::Single:
        case Kind::Date:
        case Kind::RowCount: size += 4; break;
        case Kind::Integer:
        case Kind::Choice: size += 2; break;
        case Kind::ShortString: size += 1 + f.Bytes; break;
        }
    }
    return size;
}

void TCaseLayout::Write(ByteWriter& out, int32_t rowCount) const
{
    for (const Field& f : fields_) {
        switch (f.What) {
        case Kind::Reserved: out.Zeros(f.Bytes); break;
        case Kind::Double: out.F64(*static_cast<const double*>(f.Target)); break;
        case Kind::Single: out.F32(*static_cast<const float*>(f.Target)); break;
        case Kind::SingleAsDouble: out.F64(*static_cast<const float*>(f.Target)); break;
        case Kind::Integer: out.I16(*static_cast<const int16_t*>(f.Target)); break;
        case Kind::Date: out.I32(*static_cast<const TStDate*>(f.Target)); break;
        case Kind::Choice:
            out.I16(static_cast<int16_t>(static_cast<const TComboSlot*>(f.Target)->ItemIndex));
            break;
        case Kind::ShortString: out.ShortString(*static_cast<const std::string*>(f.Target), f.Bytes); break;
        case Kind::RowCount: out.I32(rowCount); break;
        }
    }
}

std::optional<int64_t> TCaseLayout::Read(ByteReader& in) const
{
    std::optional<int64_t> rows;
    for (const Field& f : fields_) {
        switch (f.What) {
        case Kind::Reserved: in.Skip(f.Bytes); break;
        case Kind::Double: *static_cast<double*>(f.Target) = in.FiniteF64(); break;
        case Kind::Single: *static_cast<float*>(f.Target) = in.FiniteF32(); break;
        case Kind::SingleAsDouble: {
            const double value = in.FiniteF64();
            if (std::fabs(value) > std::numeric_limits<float>::max())
                throw EBinaryFormat("a single value out of range");
            *static_cast<float*>(f.Target) = static_cast<float>(value);
            break;
        }
        case Kind::Integer: *static_cast<int16_t*>(f.Target) = in.I16(); break;
        case Kind::Date: {
            const TStDate date = in.I32();
            if (date != BadDate && !IsValidStDate(date))
                throw EBinaryFormat("date outside the calendar");
            *static_cast<TStDate*>(f.Target) = date;
            break;
        }
        case Kind::Choice: {
            auto* combo = static_cast<TComboSlot*>(f.Target);
            const int index = in.I16();
            if (index < 0 || index >= static_cast<int>(combo->Items.size()))
                throw EBinaryFormat("choice outside its list");
            combo->Select(index);
            break;
        }
        case Kind::ShortString: *static_cast<std::string*>(f.Target) = in.ShortString(f.Bytes); break;
        case Kind::RowCount: rows = in.I32(); break;
        }
    }
    return rows;
}

} // namespace kelro
