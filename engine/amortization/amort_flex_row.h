#pragma once
// One row of the dated (flexible) amortization schedule: the origination row
// or one payment. The same 344 bytes are the schedule line of the .amo case
// file and the row of the loan database's transaction table, so the record
// has an exact little-endian codec with its alignment gaps zeroed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelro {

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
    std::string PmtNoYr;         // row label, at most 8 characters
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
    std::string UserID;          // at most 10 characters
    std::string ClientRef;       // at most 8 characters
    std::string Comment;         // at most 31 characters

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

using TFlexAmortRows = std::vector<TFlexAmortRow>;

} // namespace kelro
