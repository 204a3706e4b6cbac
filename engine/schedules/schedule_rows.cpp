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

template <class Row>
void WriteLabel(ByteWriter& w, const Row& row)
{
    w.ShortString(row.Label, Row::LabelCapacity);
}

} // namespace

std::string CutLabel(std::string label, size_t capacity)
{
    if (label.size() > capacity)
        label.resize(capacity);
    return label;
}

void WriteScheduleRow(ByteWriter& w, const TFVScheduleRow& row)
{
    const size_t start = w.Size();
    WriteLabel(w, row);
    WriteDate(w, start, row.Date);
    w.F64(row.Amount);
    w.F64(row.Interest);
    w.F64(row.Rate);
    w.F64(row.RunningAmount);
    w.F64(row.RunningInterest);
    w.F64(row.FutureValue);
    w.F64(row.Tax);
    w.F64(row.LostPurchasingPower);
    w.F64(row.RealFutureValue);
    w.U8(row.PaymentFrequency);
    w.U8(row.Compounding);
    w.Zeros(2);
    w.I32(row.YearIndex);
}

void WriteScheduleRow(ByteWriter& w, const TPVScheduleRow& row)
{
    const size_t start = w.Size();
    WriteLabel(w, row);
    WriteDate(w, start, row.Date);
    w.F64(row.Amount);
    w.F64(row.RunningAmount);
    w.F64(row.PresentValue);
    w.F64(row.RunningPV);
    w.U8(row.PaymentFrequency);
    w.U8(row.Compounding);
    w.Zeros(2);
    w.I32(row.YearIndex);
}

void WriteScheduleRow(ByteWriter& w, const TAnnuityScheduleRow& row)
{
    const size_t start = w.Size();
    WriteLabel(w, row);
    WriteDate(w, start, row.Date);
    w.F64(row.Withdrawal);
    w.F64(row.Interest);
    w.F64(row.Rate);
    w.F64(row.RunningWithdrawals);
    w.F64(row.RunningInterest);
    w.F64(row.Balance);
    w.F64(row.AfterTaxWithdrawals);
    w.U8(row.PaymentFrequency);
    w.U8(row.Compounding);
    w.Zeros(2);
    w.I32(row.YearIndex);
}

TFVScheduleRow ReadFVScheduleRow(ByteReader& r)
{
    TFVScheduleRow row;
    row.Label = r.ShortString(TFVScheduleRow::LabelCapacity);
    r.Skip(1);
    row.Date = ReadDate(r);
    row.Amount = r.FiniteF64();
    row.Interest = r.FiniteF64();
    row.Rate = r.FiniteF64();
    row.RunningAmount = r.FiniteF64();
    row.RunningInterest = r.FiniteF64();
    row.FutureValue = r.FiniteF64();
    row.Tax = r.FiniteF64();
    row.LostPurchasingPower = r.FiniteF64();
    row.RealFutureValue = r.FiniteF64();
    row.PaymentFrequency = r.U8();
    row.Compounding = r.U8();
    r.Skip(2);
    row.YearIndex = ReadYearIndex(r);
    return row;
}

TPVScheduleRow ReadPVScheduleRow(ByteReader& r)
{
    TPVScheduleRow row;
    row.Label = r.ShortString(TPVScheduleRow::LabelCapacity);
    r.Skip(1);
    row.Date = ReadDate(r);
    row.Amount = r.FiniteF64();
    row.RunningAmount = r.FiniteF64();
    row.PresentValue = r.FiniteF64();
    row.RunningPV = r.FiniteF64();
    row.PaymentFrequency = r.U8();
    row.Compounding = r.U8();
    r.Skip(2);
    row.YearIndex = ReadYearIndex(r);
    return row;
}

TAnnuityScheduleRow ReadAnnuityScheduleRow(ByteReader& r)
{
    TAnnuityScheduleRow row;
    row.Label = r.ShortString(TAnnuityScheduleRow::LabelCapacity);
    row.Date = ReadDate(r);
    row.Withdrawal = r.FiniteF64();
    row.Interest = r.FiniteF64();
    row.Rate = r.FiniteF64();
    row.RunningWithdrawals = r.FiniteF64();
    row.RunningInterest = r.FiniteF64();
    row.Balance = r.FiniteF64();
    row.AfterTaxWithdrawals = r.FiniteF64();
    row.PaymentFrequency = r.U8();
    row.Compounding = r.U8();
    r.Skip(2);
    row.YearIndex = ReadYearIndex(r);
    return row;
}

} // namespace kelro
