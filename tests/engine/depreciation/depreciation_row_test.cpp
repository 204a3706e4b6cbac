// The 32-byte record of a depreciation schedule row: exact bytes, round
// trips, and records that are refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/binary_io.h"
#include "engine/depreciation/depreciation_row.h"

namespace kelro {
namespace {

TEST(DepreciationRowRecord, BytesAtTheirOffsetsLittleEndian)
{
    const TDepreciationRow row{"2026", 1234.5, -0.25};
    const auto bytes = row.Encode();
    // Length byte 4, "2026", three zero bytes.
    const uint8_t head[8] = {4, '2', '0', '2', '6', 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
    // 1234.5 = 0x40934A0000000000, -0.25 = 0xBFD0000000000000, low byte first.
    const uint8_t depreciation[8] = {0, 0, 0, 0, 0, 0x4A, 0x93, 0x40};
    const uint8_t basis[8] = {0, 0, 0, 0, 0, 0, 0xD0, 0xBF};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, depreciation, 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 16, basis, 8), 0);
    for (size_t i = 24; i < 32; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(TDepreciationRow::Decode(bytes), row);
}

TEST(DepreciationRowRecord, ALongLabelIsCutToFourCharacters)
{
    const TDepreciationRow row{"20261", 1, 2};
    const auto bytes = row.Encode();
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(TDepreciationRow::Decode(bytes).YearLabel, "2026");
    // A hostile length byte is taken as the field's capacity.
    auto hostile = bytes;
    hostile[0] = 200;
    EXPECT_EQ(TDepreciationRow::Decode(hostile).YearLabel, "2026");
}

TEST(DepreciationRowRecord, ShortLongAndNonFiniteRecordsAreRefused)
{
    const auto bytes = TDepreciationRow{"2026", 1, 2}.Encode();
    EXPECT_THROW(TDepreciationRow::Decode(std::span<const uint8_t>(bytes.data(), 31)), EBinaryFormat);
    std::vector<uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    EXPECT_THROW(TDepreciationRow::Decode(longer), EBinaryFormat);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto hostile = bytes;
        std::memcpy(hostile.data() + 16, &bad, 8);
        EXPECT_THROW(TDepreciationRow::Decode(hostile), EBinaryFormat);
    }
}

} // namespace
} // namespace kelro
