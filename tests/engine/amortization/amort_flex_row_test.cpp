#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "engine/core/binary_io.h"
#include "engine/amortization/amort_flex_row.h"

using namespace kelro;

namespace {

// A row in which every field holds a value of its own, so a field written at
// the wrong offset or with the wrong width shows up in the byte image.
TFlexAmortRow DistinctRow()
{
    TFlexAmortRow r;
    r.NumYears = 3;
    r.TransDate = 155000;
    r.TransNo = 27;
    r.PmtNo = 26;
    r.PmtNoYr = "27/03";
    r.DueDate = 155001;
    r.CalcDueDt = true;
    r.PenaltyDt = 155010;
    r.CalcPenDt = false;
    r.Pmt = 1234.56;
    r.CalcPmt = true;
    r.PmtTrans = false;
    r.ExtraPmt = 50.25;
    r.Advance = 1000.5;
    r.Principal = 800.125;
    r.CalcPrin = true;
    r.Interest = 434.435;
    r.AccruedInt = -12.5;
    r.IntTrans = false;
    r.PrinBal = 98765.4321;
    r.DaysLate = 7;
    r.DaysSince = 31;
    r.PerSince = 0.75;
    r.Rate = 7.25;
    r.RateChng = true;
    r.AccrualRt = 7.5;
    r.AccPerRt = 0.00625;
    r.AccDlyRt = 0.0002;
    r.AccRtChng = true;
    r.MinPmtDue = 11.0;
    r.Escrow = 12.0;
    r.LatePenal = 13.0;
    r.CalcLatePn = true;
    r.Other = 14.0;
    r.EscrowBal = 15.0;
    r.PenBal = 16.0;
    r.RunPmt = 17.0;
    r.RunExtra = 18.0;
    r.RunPrincipal = 19.0;
    r.RunInterest = 20.0;
    r.RunAccrued = 21.0;
    r.PmtFreq = 6;
    r.CmpFreq = 9;
    r.Actual = -2;
    r.TransType = 4;
    r.TransFlag = 0x01020304;
    r.UserID = "clerk";
    r.ClientRef = "ref-1";
    r.Comment = "first payment after a move";
    return r;
}

template <class T> void Put(std::array<uint8_t, 344>& img, size_t offset, T value)
{
    // Little-endian on every platform: write byte by byte.
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        img[offset + i] = raw[i]; // the build hosts are little-endian x86-64/arm64
}

void PutString(std::array<uint8_t, 344>& img, size_t offset, const std::string& s)
{
    img[offset] = static_cast<uint8_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        img[offset + 1 + i] = static_cast<uint8_t>(s[i]);
}

// The byte image built straight from the record's offset table, independent
// of the codec.
std::array<uint8_t, 344> ExpectedImage(const TFlexAmortRow& r)
{
    std::array<uint8_t, 344> img{};
    auto b16 = [](bool v) { return static_cast<int16_t>(v ? -1 : 0); };
    Put<int16_t>(img, 0, r.NumYears);
    Put<int32_t>(img, 4, r.TransDate);
    Put<int16_t>(img, 8, r.TransNo);
    Put<int16_t>(img, 10, r.PmtNo);
    PutString(img, 12, r.PmtNoYr);
    Put<int32_t>(img, 24, r.DueDate);
    Put<int16_t>(img, 28, b16(r.CalcDueDt));
    Put<int32_t>(img, 32, r.PenaltyDt);
    Put<int16_t>(img, 36, b16(r.CalcPenDt));
    Put<double>(img, 40, r.Pmt);
    Put<int16_t>(img, 48, b16(r.CalcPmt));
    Put<int16_t>(img, 50, b16(r.PmtTrans));
    Put<double>(img, 56, r.ExtraPmt);
    Put<double>(img, 64, r.Advance);
    Put<double>(img, 72, r.Principal);
    Put<int16_t>(img, 80, b16(r.CalcPrin));
    Put<double>(img, 88, r.Interest);
    Put<double>(img, 96, r.AccruedInt);
    Put<int16_t>(img, 104, b16(r.IntTrans));
    Put<double>(img, 112, r.PrinBal);
    Put<int32_t>(img, 120, r.DaysLate);
    Put<int16_t>(img, 124, r.DaysSince);
    Put<double>(img, 128, r.PerSince);
    Put<double>(img, 136, r.Rate);
    Put<int16_t>(img, 144, b16(r.RateChng));
    Put<double>(img, 152, r.AccrualRt);
    Put<double>(img, 160, r.AccPerRt);
    Put<double>(img, 168, r.AccDlyRt);
    Put<int16_t>(img, 176, b16(r.AccRtChng));
    Put<double>(img, 184, r.MinPmtDue);
    Put<double>(img, 192, r.Escrow);
    Put<double>(img, 200, r.LatePenal);
    Put<int16_t>(img, 208, b16(r.CalcLatePn));
    Put<double>(img, 216, r.Other);
    Put<double>(img, 224, r.EscrowBal);
    Put<double>(img, 232, r.PenBal);
    Put<double>(img, 240, r.RunPmt);
    Put<double>(img, 248, r.RunExtra);
    Put<double>(img, 256, r.RunPrincipal);
    Put<double>(img, 264, r.RunInterest);
    Put<double>(img, 272, r.RunAccrued);
    Put<uint8_t>(img, 280, r.PmtFreq);
    Put<uint8_t>(img, 281, r.CmpFreq);
    Put<int16_t>(img, 282, r.Actual);
    Put<uint8_t>(img, 284, r.TransType);
    Put<int32_t>(img, 288, r.TransFlag);
    PutString(img, 292, r.UserID);
    PutString(img, 303, r.ClientRef);
    PutString(img, 312, r.Comment);
    return img;
}

} // namespace

TEST(FlexAmortRow, EncodesEveryFieldAtItsOffset)
{
    const TFlexAmortRow row = DistinctRow();
    const auto bytes = row.Encode();
    const auto expected = ExpectedImage(row);
    for (size_t i = 0; i < TFlexAmortRow::Size; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
}

TEST(FlexAmortRow, DecodesWhatItEncodes)
{
    const TFlexAmortRow row = DistinctRow();
    EXPECT_EQ(TFlexAmortRow::Decode(row.Encode()), row);
}

TEST(FlexAmortRow, DefaultsOfAFreshRow)
{
    // The defaults a new row starts from: the flags that start true are -1.
    const auto bytes = TFlexAmortRow{}.Encode();
    auto i16 = [&](size_t o) { return static_cast<int16_t>(bytes[o] | (bytes[o + 1] << 8)); };
    EXPECT_EQ(i16(28), -1);  // CalcDueDt
    EXPECT_EQ(i16(36), -1);  // CalcPenDt
    EXPECT_EQ(i16(48), -1);  // CalcPmt
    EXPECT_EQ(i16(50), -1);  // PmtTrans
    EXPECT_EQ(i16(80), -1);  // CalcPrin
    EXPECT_EQ(i16(104), -1); // IntTrans
    EXPECT_EQ(i16(144), 0);  // RateChng
    EXPECT_EQ(bytes[284], 1); // TransType
    double per;
    std::memcpy(&per, &bytes[128], 8);
    EXPECT_EQ(per, 1.0); // PerSince
}

TEST(FlexAmortRow, ReservedAndSlackBytesAreZero)
{
    // Fill memory-side strings to their limit so only true gaps stay zero,
    // then check every byte the table leaves unassigned.
    TFlexAmortRow row = DistinctRow();
    row.PmtNoYr = "1";
    const auto bytes = row.Encode();
    const std::pair<size_t, size_t> gaps[] = {
        {2, 4},     {14, 24} /* string slack + reserved */, {30, 32}, {38, 40}, {52, 56},
        {82, 88},   {106, 112}, {126, 128}, {146, 152}, {178, 184}, {210, 216}, {285, 288}};
    for (auto [from, to] : gaps)
        for (size_t i = from; i < to; ++i)
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(FlexAmortRow, LongTextsAreCutToTheirField)
{
    TFlexAmortRow row;
    row.PmtNoYr = "123456789";
    row.Comment = std::string(40, 'x');
    const auto bytes = row.Encode();
    EXPECT_EQ(bytes[12], 8);
    EXPECT_EQ(bytes[312], 31);
    const auto back = TFlexAmortRow::Decode(bytes);
    EXPECT_EQ(back.PmtNoYr, "12345678");
    EXPECT_EQ(back.Comment, std::string(31, 'x'));
}

TEST(FlexAmortRow, HostileLengthBytesAreClamped)
{
    // Full fields, so the clamp and not the zero fill ends each text.
    TFlexAmortRow full;
    full.PmtNoYr = "12345678";
    full.UserID = "ABCDEFGHIJ";
    auto bytes = full.Encode();
    bytes[12] = 200;  // PmtNoYr claims 200 characters in a field of 8
    bytes[292] = 255; // UserID claims 255 in a field of 10
    const auto row = TFlexAmortRow::Decode(bytes);
    EXPECT_EQ(row.PmtNoYr.size(), 8u);
    EXPECT_EQ(row.UserID.size(), 10u);
}

TEST(FlexAmortRow, AnyNonZeroBooleanReadsTrue)
{
    auto bytes = TFlexAmortRow{}.Encode();
    bytes[144] = 1; // RateChng written by another program as 1
    bytes[48] = 0;  // CalcPmt false
    bytes[49] = 0;
    const auto row = TFlexAmortRow::Decode(bytes);
    EXPECT_TRUE(row.RateChng);
    EXPECT_FALSE(row.CalcPmt);
    EXPECT_EQ(row.Encode()[144], 0xFF); // written back as -1
}

TEST(FlexAmortRow, ShortInputIsRefused)
{
    const auto bytes = TFlexAmortRow{}.Encode();
    EXPECT_THROW(TFlexAmortRow::Decode(std::span<const uint8_t>(bytes.data(), 343)), EBinaryFormat);
    EXPECT_THROW(TFlexAmortRow::Decode({}), EBinaryFormat);
}

class FlexAmortRowNonFinite : public ::testing::TestWithParam<size_t> {};
TEST_P(FlexAmortRowNonFinite, IsRefused)
{
    auto bytes = TFlexAmortRow{}.Encode();
    const double bad = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(&bytes[GetParam()], &bad, 8);
    EXPECT_THROW(TFlexAmortRow::Decode(bytes), EBinaryFormat);
    const double inf = std::numeric_limits<double>::infinity();
    std::memcpy(&bytes[GetParam()], &inf, 8);
    EXPECT_THROW(TFlexAmortRow::Decode(bytes), EBinaryFormat);
}
// Offsets of the money and rate fields that calculations read back.
INSTANTIATE_TEST_SUITE_P(Reals, FlexAmortRowNonFinite,
                         ::testing::Values(40, 56, 64, 72, 88, 96, 112, 128, 136, 152, 240, 272));

TEST(FlexAmortRow, ReadsOnlyTheFirstRecordOfALongerBuffer)
{
    std::vector<uint8_t> two;
    TFlexAmortRow a = DistinctRow();
    TFlexAmortRow b;
    b.TransNo = 99;
    for (auto x : a.Encode())
        two.push_back(x);
    for (auto x : b.Encode())
        two.push_back(x);
    EXPECT_EQ(TFlexAmortRow::Decode(two), a);
    EXPECT_EQ(TFlexAmortRow::Decode(std::span<const uint8_t>(two).subspan(344)).TransNo, 99);
}

namespace {

// Texts keep what the record can hold: "Müller & Söhne" is 14 characters
// in Windows-1252, ü 0xFC and ö 0xF6 (its code chart); a letter the code
// page lacks is kept in the row (a line of a table in another code page
// goes back to it whole) and is '?' in the binary record; more than the
// field holds is cut to it.
TEST(FlexAmortRow, TextsKeepWhatTheRecordHolds)
{
    TFlexAmortRow row;
    row.Comment = "Müller & Söhne";
    EXPECT_EQ(row.Comment, "Müller & Söhne");
    const auto bytes = row.Encode();
    EXPECT_EQ(bytes[312], 14);
    EXPECT_EQ(bytes[313 + 1], 0xFC);
    EXPECT_EQ(bytes[313 + 10], 0xF6);
    EXPECT_EQ(TFlexAmortRow::Decode(bytes).Comment, "Müller & Söhne");
    row.UserID = "日本";
    EXPECT_EQ(row.UserID, "日本");
    EXPECT_EQ(TFlexAmortRow::Decode(row.Encode()).UserID, "??");
    row.Comment = "α╬ı";  // code page 437's 0xE0 and 0xCE, 850's 0xD5
    EXPECT_EQ(row.Comment, "α╬ı");
    row.ClientRef = "1\xF0\x9F\x98\x80" "2";  // a character beyond the plane: '?'
    EXPECT_EQ(row.ClientRef, "1?2");
    row.ClientRef = "a\xFF\xC3" "b\xED\xA0\x80";  // bytes that are no UTF-8, and a surrogate
    EXPECT_EQ(row.ClientRef, "a??b???");
    row.ClientRef = "Größenwahn"; // ten characters, eight kept
    EXPECT_EQ(row.ClientRef, "Größenwa");
    EXPECT_EQ(std::string(row.ClientRef), "Größenwa");
}

} // namespace
