#pragma once
// One row of the dated (flexible) amortization schedule: the origination row
// or one payment. The same 344 bytes are the schedule line of the .amo case
// file and the row of the loan database's transaction table, so the record
// has an exact little-endian codec with its alignment gaps zeroed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/binary_io.h"

namespace kelro {

// A short text of at most N characters held as the record holds it: the
// characters in Windows-1252, one byte each, in place. The row then copies
// as plain bytes, which matters to schedules of thousands of rows. Text goes
// in and comes out as UTF-8; a character with no Windows-1252 form becomes
// '?', and text longer than N characters is cut to N.
template <std::size_t N>
class TShortString {
public:
    static constexpr std::size_t Capacity = N;

    TShortString() = default;
    explicit TShortString(std::string_view utf8) { Assign(utf8); }
    TShortString& operator=(std::string_view utf8)
    {
        Assign(utf8);
        return *this;
    }

    // Characters held (Windows-1252 bytes).
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    // The text in UTF-8.
    std::string str() const { return Cp1252ToUtf8(Bytes()); }
    operator std::string() const { return str(); }
    // The Windows-1252 bytes as the record holds them.
    std::string_view Bytes() const { return {bytes_, length_}; }
    // Takes Windows-1252 bytes as a record holds them, cut to N.
    void AssignBytes(std::string_view cp1252)
    {
        length_ = static_cast<uint8_t>(std::min(cp1252.size(), N));
        std::fill(std::copy_n(cp1252.data(), length_, bytes_), bytes_ + N, '\0');
    }

    friend bool operator==(const TShortString& a, const TShortString& b) { return a.Bytes() == b.Bytes(); }
    friend bool operator==(const TShortString& a, std::string_view utf8) { return a.str() == utf8; }

private:
    void Assign(std::string_view utf8)
    {
        // Plain ASCII is the same in both encodings.
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii)
            AssignBytes(utf8);
        else
            AssignBytes(Utf8ToCp1252(utf8));
    }

    uint8_t length_ = 0;
    char bytes_[N] = {};
};

// Prints the text (UTF-8), so test failures show it.
template <std::size_t N>
std::ostream& operator<<(std::ostream& out, const TShortString<N>& text)
{
    return out << text.str();
}

struct TFlexAmortRow {
    static constexpr size_t Size = 344;
    // Capacities of the short-string fields (characters, without the length byte).
    static constexpr size_t PmtNoYrCapacity = 8;
    static constexpr size_t UserIDCapacity = 10;
    static constexpr size_t ClientRefCapacity = 8;
    static constexpr size_t CommentCapacity = 31;

    int16_t NumYears = 0;        // loan year, 1 for the first year
    int32_t TransDate = 0;       // date of the row (day number)
    int16_t TransNo = 0;         // 0 origination, 1 first payment, ...
    int16_t PmtNo = 0;           // payment count
    TShortString<PmtNoYrCapacity> PmtNoYr; // row label
    int32_t DueDate = 0;
    bool CalcDueDt = true;
    int32_t PenaltyDt = 0;
    bool CalcPenDt = true;
    double Pmt = 0;              // payment
    bool CalcPmt = true;         // the schedule computes this row's payment
    bool PmtTrans = true;
    double ExtraPmt = 0;         // extra principal payment
    double Advance = 0;          // money advanced (the amount on the origination row)
    double Principal = 0;
    bool CalcPrin = true;
    double Interest = 0;
    double AccruedInt = 0;       // interest deferred in the row: + unpaid, - repaid
    bool IntTrans = true;
    double PrinBal = 0;          // balance after the row
    int32_t DaysLate = 0;
    int16_t DaysSince = 0;       // days covered by the row
    double PerSince = 1.0;       // periods covered by the row
    double Rate = 0;             // annual rate in effect, percent
    bool RateChng = false;
    double AccrualRt = 0;        // annual accrual rate to the next row, percent
    double AccPerRt = 0;         // periodic accrual rate, fraction
    double AccDlyRt = 0;         // daily accrual rate, fraction
    bool AccRtChng = false;
    double MinPmtDue = 0;
    double Escrow = 0;
    double LatePenal = 0;
    bool CalcLatePn = false;
    double Other = 0;
    double EscrowBal = 0;
    double PenBal = 0;
    double RunPmt = 0;
    double RunExtra = 0;
    double RunPrincipal = 0;
    double RunInterest = 0;
    double RunAccrued = 0;       // deferred interest outstanding
    uint8_t PmtFreq = 0;
    uint8_t CmpFreq = 0;
    int16_t Actual = 0;
    uint8_t TransType = 1;
    int32_t TransFlag = 0;
    TShortString<UserIDCapacity> UserID;
    TShortString<ClientRefCapacity> ClientRef;
    TShortString<CommentCapacity> Comment;

    // The 344 bytes: 16-bit booleans as -1/0, short strings as they are held
    // (Windows-1252, cut to their capacity), reserved and alignment bytes zero.
    std::array<uint8_t, Size> Encode() const;
    void EncodeTo(std::span<uint8_t, Size> out) const;
    // Reads one record from the first 344 bytes. Raises EBinaryFormat when
    // fewer bytes are given or a real is NaN or infinite; string lengths are
    // clamped to their field and the characters kept as they are. Any
    // non-zero boolean reads as true.
    static TFlexAmortRow Decode(std::span<const uint8_t> bytes);

    bool operator==(const TFlexAmortRow&) const = default;
};

// Schedules copy rows by the thousand: keep them plain bytes.
static_assert(std::is_trivially_copyable_v<TFlexAmortRow>);

using TFlexAmortRows = std::vector<TFlexAmortRow>;

} // namespace kelro
