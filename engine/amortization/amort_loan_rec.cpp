#include "engine/amortization/amort_loan_rec.h"

#include <algorithm>

#include "engine/core/binary_io.h"

namespace kelro {

namespace {

template <size_t N>
void PutReserved(ByteWriter& w, const std::array<uint8_t, N>& bytes)
{
    w.Bytes(bytes);
}

template <size_t N>
void GetReserved(ByteReader& r, std::array<uint8_t, N>& bytes)
{
    const auto b = r.Bytes(N);
    std::copy(b.begin(), b.end(), bytes.begin());
}

} // namespace

std::vector<uint8_t> TAmortLoanRec::Encode() const
{
    ByteWriter w(ByteSize);
    w.ShortString(LoanNumber, LoanNumberChars);
    PutReserved(w, Reserved10);
    w.F64(Amount);
    w.U16(Periods);
    PutReserved(w, Reserved26);
    w.F32(Rate);
    w.F64(Payment);
    w.I32(OriginationDate);
    w.I32(FirstPaymentDate);
    w.U8(PaymentFrequency);
    w.U8(CompoundingCode);
    PutReserved(w, Reserved50);
    w.F32(Points);
    for (uint8_t b : {MethodCode, RateBasis, Advance, Acceleration, PointsPaidHow, TwiceMonthlyRule, WeekendAdjust,
                      LastPeriodAdjust, USRule, LastDayOfMonth, OddDaysPaidWhen, OddDaysCalc, ShortPeriodPaidHow,
                      ShortPeriodCalc})
        w.U8(b);
    PutReserved(w, Reserved70);
    w.F64(TotalPayments);
    w.F64(OddDaysInterest);
    w.I32(OddDays);
    w.I32(InterestOnlyPeriods);
    w.I32(BalloonPeriod);
    PutReserved(w, Reserved100);
    w.F64(OneTimeFees);
    w.F64(PointsAmount);
    w.I32(DaysToFirstPayment);
    w.I32(PeriodsToFirstPayment);
    w.F64(FractionToFirstPayment);
    w.I32(LoanDays);
    w.I32(IPYR);
    w.U8(ForcePayment);
    w.U8(RecalcAfterZeroPmt);
    w.U8(OptimizePayments);
    w.ShortString(Collateral, CollateralChars);
    w.ShortString(BlockNumber, BlockNumberChars);
    w.ShortString(LotNumber, LotNumberChars);
    w.ShortString(PropertyAddress, PropertyAddressChars);
    w.ShortString(PropertyCity, PropertyCityChars);
    w.ShortString(PropertyState, PropertyStateChars);
    w.ShortString(PropertyZip, PropertyZipChars);
    w.ShortString(PropertyCountry, PropertyCountryChars);
    w.ShortString(OtherCollateral, OtherCollateralChars);
    PutReserved(w, Reserved379);
    w.F64(BalloonAmount);
    w.I32(LineCount);
    PutReserved(w, Reserved396);
    return w.Take();
}

TAmortLoanRec TAmortLoanRec::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() < ByteSize)
        throw EBinaryFormat("loan record: " + std::to_string(bytes.size()) + " bytes, " + std::to_string(ByteSize) +
                            " needed");
    ByteReader r(bytes.first(ByteSize));
    TAmortLoanRec rec;
    rec.LoanNumber = r.ShortString(LoanNumberChars);
    GetReserved(r, rec.Reserved10);
    rec.Amount = r.FiniteF64();
    rec.Periods = r.U16();
    GetReserved(r, rec.Reserved26);
    rec.Rate = r.FiniteF32();
    rec.Payment = r.FiniteF64();
    rec.OriginationDate = r.I32();
    rec.FirstPaymentDate = r.I32();
    rec.PaymentFrequency = r.U8();
    rec.CompoundingCode = r.U8();
    GetReserved(r, rec.Reserved50);
    rec.Points = r.FiniteF32();
    for (uint8_t* b : {&rec.MethodCode, &rec.RateBasis, &rec.Advance, &rec.Acceleration, &rec.PointsPaidHow,
                       &rec.TwiceMonthlyRule, &rec.WeekendAdjust, &rec.LastPeriodAdjust, &rec.USRule,
                       &rec.LastDayOfMonth, &rec.OddDaysPaidWhen, &rec.OddDaysCalc, &rec.ShortPeriodPaidHow,
                       &rec.ShortPeriodCalc})
        *b = r.U8();
    GetReserved(r, rec.Reserved70);
    rec.TotalPayments = r.FiniteF64();
    rec.OddDaysInterest = r.FiniteF64();
    rec.OddDays = r.I32();
    rec.InterestOnlyPeriods = r.I32();
    rec.BalloonPeriod = r.I32();
    GetReserved(r, rec.Reserved100);
    rec.OneTimeFees = r.FiniteF64();
    rec.PointsAmount = r.FiniteF64();
    rec.DaysToFirstPayment = r.I32();
    rec.PeriodsToFirstPayment = r.I32();
    rec.FractionToFirstPayment = r.FiniteF64();
    rec.LoanDays = r.I32();
    rec.IPYR = r.I32();
    rec.ForcePayment = r.U8();
    rec.RecalcAfterZeroPmt = r.U8();
    rec.OptimizePayments = r.U8();
    rec.Collateral = r.ShortString(CollateralChars);
    rec.BlockNumber = r.ShortString(BlockNumberChars);
    rec.LotNumber = r.ShortString(LotNumberChars);
    rec.PropertyAddress = r.ShortString(PropertyAddressChars);
    rec.PropertyCity = r.ShortString(PropertyCityChars);
    rec.PropertyState = r.ShortString(PropertyStateChars);
    rec.PropertyZip = r.ShortString(PropertyZipChars);
    rec.PropertyCountry = r.ShortString(PropertyCountryChars);
    rec.OtherCollateral = r.ShortString(OtherCollateralChars);
    GetReserved(r, rec.Reserved379);
    rec.BalloonAmount = r.FiniteF64();
    rec.LineCount = r.I32();
    GetReserved(r, rec.Reserved396);
    return rec;
}

} // namespace kelro
