#pragma once
// One row of the dated (flexible) amortization schedule: the origination row
// or one payment. The same 344 bytes are the schedule line of the .amo case
// file and the row of the loan database's transaction table, so the record
// has an exact little-endian codec with its alignment gaps zeroed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/binary_io.h"

namespace kelro {

// A short text of at most N characters, held in place in UTF-8 (room for N
// characters of at most three bytes each) so that a row copies as plain
// bytes, which matters to schedules of thousands of rows. It reads like a
// std::string: it converts to std::string and std::string_view and compares
// with text. It keeps every letter of the Basic Multilingual Plane, so a
// line read from a table in a DOS code page goes back with the letters that
// code page holds and Windows-1252 lacks; a character beyond it (four bytes
// in UTF-8) or a byte that is no UTF-8 becomes '?', and text longer than N
// characters is cut to N. The binary record (Encode) holds Windows-1252.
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

    // The text's storage: room for N characters of three bytes each and a
    // terminating zero.
    using Storage = char[3 * N + 1];

    // Takes `size` characters of plain ASCII, at most eight and at most N,
    // gathered in a word (the first in the lowest byte, the bytes after the
    // last zero), as they are: a few stores of fixed size, for callers that
    // write such texts by the thousand.
    void AssignAsciiWord(uint64_t chars, std::size_t size)
    {
        static_assert(N >= 8 || N == 0, "a word holds eight characters");
        size_ = static_cast<uint8_t>(size);
        std::memcpy(text_, &chars, sizeof chars);
        std::fill(std::begin(text_) + sizeof chars, std::end(text_), '\0');
    }

    // Bytes of the UTF-8 text, as std::string counts them.
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return text_; }
    std::string str() const { return std::string(text_, size_); }
    std::string substr(std::size_t pos, std::size_t count = std::string::npos) const
    {
        return str().substr(pos, count);
    }
    operator std::string_view() const { return {text_, size_}; }
    operator std::string() const { return str(); }

    friend bool operator==(const TShortString& a, const TShortString& b)
    {
        return std::string_view(a) == std::string_view(b);
    }
    friend bool operator==(const TShortString& a, std::string_view text) { return std::string_view(a) == text; }

private:
    void Assign(std::string_view utf8)
    {
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) {
            Keep(utf8.substr(0, N));
            return;
        }
        std::string kept;
        for (std::size_t at = 0, chars = 0; at < utf8.size() && chars < N; ++chars) {
            const std::size_t length = Utf8Length(utf8.substr(at));
            if (length >= 1 && length <= 3) {
                kept.append(utf8.substr(at, length));
                at += length;
            } else {
                kept += '?';
                at += length == 0 ? 1 : length;
            }
        }
        Keep(kept);
    }
    // The bytes of the well-formed UTF-8 character text begins with, 0 when
    // it begins with none.
    static std::size_t Utf8Length(std::string_view text)
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(0);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead < 0x80)
            return 1;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return 0;
        }
        if (text.size() < length || byte(1) < low || byte(1) > high)
            return 0;
        for (std::size_t i = 2; i < length; ++i)
            if ((byte(i) & 0xC0) != 0x80)
                return 0;
        return length;
    }
    void Keep(std::string_view utf8)
    {
        size_ = static_cast<uint8_t>(utf8.size());
        std::fill(std::copy_n(utf8.data(), size_, text_), text_ + sizeof text_, '\0');
    }

    uint8_t size_ = 0;
    Storage text_ = {};
};

// Prints the text, so test failures show it.
template <std::size_t N>
std::ostream& operator<<(std::ostream& out, const TShortString<N>& text)
{
    return out << text.str();
}

// What a schedule line holds besides the figures a schedule works out: its
// due and penalty dates, the money advanced on it, escrow, late charges and
// balances, the kind of transaction, and its texts (user, client reference,
// comment). Other dBASE tools keep them in the loan database's transaction
// table, and Period Details sets the advance. No amortizing method reads
// or works out any of them beyond the defaults of a new row (due dates, the
// origination's advance), so every recalculation gives each line back its
// own (TschFlexAmort::LoadTransactions), whatever the method rebuilds.
struct TFlexAmortNotes {
    static constexpr size_t UserIDCapacity = 10;
    static constexpr size_t ClientRefCapacity = 8;
    static constexpr size_t CommentCapacity = 31;

    int32_t DueDate = 0;
    bool CalcDueDt = true;
    int32_t PenaltyDt = 0;
    bool CalcPenDt = true;
    double Advance = 0;          // money advanced (the amount on the origination row)
    int32_t DaysLate = 0;
    double MinPmtDue = 0;
    double Escrow = 0;
    double LatePenal = 0;
    bool CalcLatePn = false;
    double Other = 0;
    double EscrowBal = 0;
    double PenBal = 0;
    int16_t Actual = 0;
    uint8_t TransType = 1;
    int32_t TransFlag = 0;
    TShortString<UserIDCapacity> UserID;
    TShortString<ClientRefCapacity> ClientRef;
    TShortString<CommentCapacity> Comment;

    bool operator==(const TFlexAmortNotes&) const = default;
};

// The row: its notes (the base, reached as Notes()) and the figures.
struct TFlexAmortRow : TFlexAmortNotes {
    static constexpr size_t Size = 344;
    // Capacities of the short-string fields (characters, without the length byte).
    static constexpr size_t PmtNoYrCapacity = 8;

    int16_t NumYears = 0;        // loan year, 1 for the first year
    int32_t TransDate = 0;       // date of the row (day number)
    int16_t TransNo = 0;         // 0 origination, 1 first payment, ...
    int16_t PmtNo = 0;           // payment count
    using PmtNoYrText = TShortString<PmtNoYrCapacity>;
    PmtNoYrText PmtNoYr; // row label
    double Pmt = 0;              // payment
    bool CalcPmt = true;         // the schedule computes this row's payment
    bool PmtTrans = true;
    double ExtraPmt = 0;         // extra principal payment
    double Principal = 0;
    bool CalcPrin = true;
    double Interest = 0;
    double AccruedInt = 0;       // interest deferred in the row: + unpaid, - repaid
    bool IntTrans = true;
    double PrinBal = 0;          // balance after the row
    int16_t DaysSince = 0;       // days covered by the row
    double PerSince = 1.0;       // periods covered by the row
    double Rate = 0;             // annual rate in effect, percent
    bool RateChng = false;
    double AccrualRt = 0;        // annual accrual rate to the next row, percent
    double AccPerRt = 0;         // periodic accrual rate, fraction
    double AccDlyRt = 0;         // daily accrual rate, fraction
    bool AccRtChng = false;
    double RunPmt = 0;
    double RunExtra = 0;
    double RunPrincipal = 0;
    double RunInterest = 0;
    double RunAccrued = 0;       // deferred interest outstanding
    uint8_t PmtFreq = 0;
    uint8_t CmpFreq = 0;

    TFlexAmortNotes& Notes() { return *this; }
    const TFlexAmortNotes& Notes() const { return *this; }

    // The 344 bytes: 16-bit booleans as -1/0, short strings in Windows-1252
    // cut to their capacity, reserved and alignment bytes zero.
    std::array<uint8_t, Size> Encode() const;
    void EncodeTo(std::span<uint8_t, Size> out) const;
    // Reads one record from the first 344 bytes. Raises EBinaryFormat when
    // fewer bytes are given or a real is NaN or infinite; string lengths are
    // clamped to their field. Any non-zero boolean reads as true.
    static TFlexAmortRow Decode(std::span<const uint8_t> bytes);

    bool operator==(const TFlexAmortRow&) const = default;
};

// Schedules copy rows by the thousand: keep them plain bytes.
static_assert(std::is_trivially_copyable_v<TFlexAmortRow>);

using TFlexAmortRows = std::vector<TFlexAmortRow>;

// A line whose figures another program worked out and this one keeps as
// they are: an older version's database marks neither its payments nor its
// interest as transactions (PmtTrans, IntTrans), where every line this
// program builds marks both. Its interest, principal and balance are never
// worked out again while nothing of it is edited.
inline bool HasOwnFigures(const TFlexAmortRow& line) { return !line.PmtTrans && !line.IntTrans; }
// The loan's payment was solved by the calculation that made the lines:
// Calc marks each payment it works out as calculated, and none where the
// user gave the payment.
inline bool PaymentSolvedIn(const TFlexAmortRows& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const TFlexAmortRow& l) { return l.TransNo > 0 && l.CalcPmt; });
}
// The line's figures from now on this program's to work out (an edit of it).
inline void WorkedOutHere(TFlexAmortRow& line)
{
    line.PmtTrans = true;
    line.IntTrans = true;
}
// The two lines hold the same edits: the date, payment, calculation mark,
// extra payment, advance and rates a recalculation takes from a line.
inline bool SameLineEdits(const TFlexAmortRow& a, const TFlexAmortRow& b)
{
    return a.TransDate == b.TransDate && a.Pmt == b.Pmt && a.CalcPmt == b.CalcPmt && a.ExtraPmt == b.ExtraPmt &&
           a.Advance == b.Advance && a.Rate == b.Rate && a.AccrualRt == b.AccrualRt;
}

} // namespace kelro
