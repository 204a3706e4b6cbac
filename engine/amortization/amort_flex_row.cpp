#include "engine/amortization/amort_flex_row.h"

#include <algorithm>

#include "engine/core/binary_io.h"

namespace kelro {

namespace {

void Bool16(ByteWriter& w, bool v) { w.I16(v ? -1 : 0); }
bool Bool16(ByteReader& r) { return r.I16() != 0; }

// Length byte, the characters as held, zeros to the capacity.
template <std::size_t N>
void Text(ByteWriter& w, const TShortString<N>& text)
{
    const std::string_view bytes = text.Bytes();
    w.U8(static_cast<uint8_t>(bytes.size()));
    w.Bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    w.Zeros(N - bytes.size());
}

// The length byte clamped to the capacity; the characters kept as they are.
template <std::size_t N>
void Text(ByteReader& r, TShortString<N>& text)
{
    const std::size_t length = std::min<std::size_t>(r.U8(), N);
    const auto raw = r.Bytes(N);
    text.AssignBytes({reinterpret_cast<const char*>(raw.data()), length});
}

} // namespace

void TFlexAmortRow::EncodeTo(std::span<uint8_t, Size> out) const
{
    ByteWriter w(Size);
    w.I16(NumYears);
    w.PadTo(4);
    w.I32(TransDate);
    w.I16(TransNo);
    w.I16(PmtNo);
    Text(w, PmtNoYr);
    w.PadTo(24);
    w.I32(DueDate);
    Bool16(w, CalcDueDt);
    w.PadTo(32);
    w.I32(PenaltyDt);
    Bool16(w, CalcPenDt);
    w.PadTo(40);
    w.F64(Pmt);
    Bool16(w, CalcPmt);
    Bool16(w, PmtTrans);
    w.PadTo(56);
    w.F64(ExtraPmt);
    w.F64(Advance);
    w.F64(Principal);
    Bool16(w, CalcPrin);
    w.PadTo(88);
    w.F64(Interest);
    w.F64(AccruedInt);
    Bool16(w, IntTrans);
    w.PadTo(112);
    w.F64(PrinBal);
    w.I32(DaysLate);
    w.I16(DaysSince);
    w.PadTo(128);
    w.F64(PerSince);
    w.F64(Rate);
    Bool16(w, RateChng);
    w.PadTo(152);
    w.F64(AccrualRt);
    w.F64(AccPerRt);
    w.F64(AccDlyRt);
    Bool16(w, AccRtChng);
    w.PadTo(184);
    w.F64(MinPmtDue);
    w.F64(Escrow);
    w.F64(LatePenal);
    Bool16(w, CalcLatePn);
    w.PadTo(216);
    w.F64(Other);
    w.F64(EscrowBal);
    w.F64(PenBal);
    w.F64(RunPmt);
    w.F64(RunExtra);
    w.F64(RunPrincipal);
    w.F64(RunInterest);
    w.F64(RunAccrued);
    w.U8(PmtFreq);
    w.U8(CmpFreq);
    w.I16(Actual);
    w.U8(TransType);
    w.PadTo(288);
    w.I32(TransFlag);
    Text(w, UserID);
    Text(w, ClientRef);
    Text(w, Comment);
    w.PadTo(Size);
    std::copy(w.Data().begin(), w.Data().end(), out.begin());
}

std::array<uint8_t, TFlexAmortRow::Size> TFlexAmortRow::Encode() const
{
    std::array<uint8_t, Size> out{};
    EncodeTo(out);
    return out;
}

TFlexAmortRow TFlexAmortRow::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() < Size)
        throw EBinaryFormat("schedule row is shorter than 344 bytes");
    ByteReader r(bytes.first(Size));
    TFlexAmortRow row;
    row.NumYears = r.I16();
    r.Seek(4);
    row.TransDate = r.I32();
    row.TransNo = r.I16();
    row.PmtNo = r.I16();
    Text(r, row.PmtNoYr);
    r.Seek(24);
    row.DueDate = r.I32();
    row.CalcDueDt = Bool16(r);
    r.Seek(32);
    row.PenaltyDt = r.I32();
    row.CalcPenDt = Bool16(r);
    r.Seek(40);
    row.Pmt = r.FiniteF64();
    row.CalcPmt = Bool16(r);
    row.PmtTrans = Bool16(r);
    r.Seek(56);
    row.ExtraPmt = r.FiniteF64();
    row.Advance = r.FiniteF64();
    row.Principal = r.FiniteF64();
    row.CalcPrin = Bool16(r);
    r.Seek(88);
    row.Interest = r.FiniteF64();
    row.AccruedInt = r.FiniteF64();
    row.IntTrans = Bool16(r);
    r.Seek(112);
    row.PrinBal = r.FiniteF64();
    row.DaysLate = r.I32();
    row.DaysSince = r.I16();
    r.Seek(128);
    row.PerSince = r.FiniteF64();
    row.Rate = r.FiniteF64();
    row.RateChng = Bool16(r);
    r.Seek(152);
    row.AccrualRt = r.FiniteF64();
    row.AccPerRt = r.FiniteF64();
    row.AccDlyRt = r.FiniteF64();
    row.AccRtChng = Bool16(r);
    r.Seek(184);
    row.MinPmtDue = r.FiniteF64();
    row.Escrow = r.FiniteF64();
    row.LatePenal = r.FiniteF64();
    row.CalcLatePn = Bool16(r);
    r.Seek(216);
    row.Other = r.FiniteF64();
    row.EscrowBal = r.FiniteF64();
    row.PenBal = r.FiniteF64();
    row.RunPmt = r.FiniteF64();
    row.RunExtra = r.FiniteF64();
    row.RunPrincipal = r.FiniteF64();
    row.RunInterest = r.FiniteF64();
    row.RunAccrued = r.FiniteF64();
    row.PmtFreq = r.U8();
    row.CmpFreq = r.U8();
    row.Actual = r.I16();
    row.TransType = r.U8();
    r.Seek(288);
    row.TransFlag = r.I32();
    Text(r, row.UserID);
    Text(r, row.ClientRef);
    Text(r, row.Comment);
    return row;
}

} // namespace kelro
