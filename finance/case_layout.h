#pragma once
// The fields of a case file after its 19-byte header, as one list bound to
// a record, in file order: the save writes the list, the load reads it into
// a copy of the record and checks every field on the way (a number that is
// not finite, a date outside the calendar, a choice outside its list, a
// string longer than its field), so a file is taken whole or not at all.
// Numbers are little-endian; reserved bytes are written as 0 and skipped
// when read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/binary_io.h"
#include "engine/dates/st_date.h"
#include "platform/transfer.h"

namespace kelro {

class TCaseLayout {
public:
    TCaseLayout& Reserved(size_t bytes);
    TCaseLayout& Double(double& value);
    TCaseLayout& Single(float& value);
    // A single-precision field kept in 8 bytes; a stored value beyond the
    // single range is refused.
    TCaseLayout& SingleAsDouble(float& value);
    TCaseLayout& Integer(int16_t& value);
    // A day number, or blank (BadDate).
    TCaseLayout& Date(TStDate& value);
    // The chosen item's index in 16 bits.
    TCaseLayout& Choice(TComboSlot& combo);
    // A length byte and capacity characters.
    TCaseLayout& ShortString(std::string& value, size_t capacity);
    // 32 bits: how many schedule rows follow the fields.
    TCaseLayout& RowCount();

    // Appends the fields; rowCount goes where RowCount() stands.
    void Write(ByteWriter& out, int32_t rowCount) const;
    // Reads the fields into the bound record; raises EBinaryFormat for a
    // short input or a field that fails its check (the record may then hold
    // some of the file's values: read into a copy). Returns the stored row
    // count when the layout has one.
    std::optional<int64_t> Read(ByteReader& in) const;
    // Bytes of the fields.
    size_t Size() const;

private:
    enum class Kind { Reserved, Double, Single, SingleAsDouble, Integer, Date, Choice, ShortString, RowCount };
    struct Field {
        Kind What;
        void* Target = nullptr;
        size_t Bytes = 0; // reserved bytes, or a string's capacity
    };
    TCaseLayout& Add(Kind what, void* target, size_t bytes = 0);

    std::vector<Field> fields_;
};

} // namespace kelro
