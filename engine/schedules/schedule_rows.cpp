#include "engine/schedules/schedule_rows.h"

namespace kelro {
namespace {

constexpr int kMaxYearIndex = MaxYear - MinYear + 1;

TStDate LastDay() { return DMYtoStDate(31, 12, MaxYear, 0); }

// Every row starts at a position of its own inside a larger file, so the
// gaps are padded relative to that start, not to the file.
void WriteDate(ByteWriter& w, size_t start, TStDate date)
{
    w.PadTo(start + 8);
    w.I32(date);
    w.Zeros(4);
}

TStDate ReadDate(ByteReader& r)
{
    const TStDate d = r.I32();
    if (d < 0 || d > LastDay())
        throw EBinaryFormat("schedule row date out of range");
    r.Skip(4);
    return d;
}

int32_t ReadYearIndex(ByteReader& r)
{
    const int32_t y = r.I32();
    if (y < 0 || y > kMaxYearIndex)
        throw EBinaryFormat("schedule row year number out of range");
    return y;
}

// Every row: label, the date at offset 8, the money fields of its layout,
// the two code bytes, two spare bytes, the year number.
template <class Row>
void WriteRow(ByteWriter& w, const Row& row)
{
    const size_t start = w.Size();
    w.ShortString(row.Label, Row::LabelCapacity);
    WriteDate(w, start, row.Date);
    for (double Row::*field : TScheduleRowLayout<Row>::Money)
        w.F64(row.*field);
    w.U8(row.PaymentFrequency);
    w.U8(row.Compounding);
    w.Zeros(2);
    w.I32(row.YearIndex);
}

} // namespace

template <class Row>
Row ReadScheduleRow(ByteReader& r)
{
    Row row;
    row.Label = r.ShortString(Row::LabelCapacity);
    r.Skip(8 - 1 - Row::LabelCapacity); // the date stands at offset 8
    row.Date = ReadDate(r);
    for (double Row::*field : TScheduleRowLayout<Row>::Money)
        row.*field = r.FiniteF64();
    row.PaymentFrequency = r.U8();
    row.Compounding = r.U8();
    r.Skip(2);
    row.YearIndex = ReadYearIndex(r);
    return row;
}

template TFVScheduleRow ReadScheduleRow<TFVScheduleRow>(ByteReader& r);
template TPVScheduleRow ReadScheduleRow<TPVScheduleRow>(ByteReader& r);
template TAnnuityScheduleRow ReadScheduleRow<TAnnuityScheduleRow>(ByteReader& r);

std::string CutLabel(std::string label, size_t capacity)
{
    if (label.size() > capacity)
        label.resize(capacity);
    return label;
}

void WriteScheduleRow(ByteWriter& w, const TFVScheduleRow& row) { WriteRow(w, row); }
void WriteScheduleRow(ByteWriter& w, const TPVScheduleRow& row) { WriteRow(w, row); }
void WriteScheduleRow(ByteWriter& w, const TAnnuityScheduleRow& row) { WriteRow(w, row); }

TFVScheduleRow ReadFVScheduleRow(ByteReader& r) { return ReadScheduleRow<TFVScheduleRow>(r); }
TPVScheduleRow ReadPVScheduleRow(ByteReader& r) { return ReadScheduleRow<TPVScheduleRow>(r); }
TAnnuityScheduleRow ReadAnnuityScheduleRow(ByteReader& r) { return ReadScheduleRow<TAnnuityScheduleRow>(r); }

} // namespace kelro
