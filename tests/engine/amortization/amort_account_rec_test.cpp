#include "engine/amortization/amort_account_rec.h"
#include "engine/core/binary_io.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelro {
namespace {

// Each field at the offset and width of the stored record layout; the offsets
// are the running sums of (width + 1) written out by hand:
// 0, 21, 47, 49, 75, 116, 157, 198, 239, 250, 291, 304, 317, 328, end 331.
struct FieldCase {
    const char* name;
    std::function<std::string&(TAmortAccountRec&)> field;
    size_t offset;
    size_t width;
};

class AccountRecLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AccountRecLayout, FieldSitsAtItsOffsetAndIsCutToItsWidth)
{
    const FieldCase& c = GetParam();
    TAmortAccountRec rec;
    // One character more than the field holds: the last one must be dropped.
    std::string text;
    for (size_t i = 0; i <= c.width; ++i)
        text += static_cast<char>('A' + i % 26);
    c.field(rec) = text;

    const auto bytes = rec.Encode();
    ASSERT_EQ(bytes.size(), 331u);
    EXPECT_EQ(bytes[c.offset], c.width) << "length byte";
    for (size_t i = 0; i < c.width; ++i)
        EXPECT_EQ(bytes[c.offset + 1 + i], static_cast<uint8_t>('A' + i % 26));
    // Every other byte of the record stays zero.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i < c.offset || i > c.offset + c.width) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }

    const TAmortAccountRec back = TAmortAccountRec::Decode(bytes);
    TAmortAccountRec copy = back;
    EXPECT_EQ(c.field(copy), text.substr(0, c.width));
}

#define F(member) [](TAmortAccountRec& r) -> std::string& { return r.member; }
INSTANTIATE_TEST_SUITE_P(
    Fields, AccountRecLayout,
    ::testing::Values(FieldCase{"AccountNumber", F(AccountNumber), 0, 20},
                      FieldCase{"FirstName", F(FirstName), 21, 25},
                      FieldCase{"MiddleInitial", F(MiddleInitial), 47, 1},
                      FieldCase{"LastName", F(LastName), 49, 25},
                      FieldCase{"Business", F(Business), 75, 40},
                      FieldCase{"Address1", F(Address1), 116, 40},
                      FieldCase{"Address2", F(Address2), 157, 40},
                      FieldCase{"City", F(City), 198, 40},
                      FieldCase{"Zip", F(Zip), 239, 10},
                      FieldCase{"Country", F(Country), 250, 40},
                      FieldCase{"Phone1", F(Phone1), 291, 12},
                      FieldCase{"Phone2", F(Phone2), 304, 12},
                      FieldCase{"Extension", F(Extension), 317, 10},
                      FieldCase{"State", F(State), 328, 2}),
    [](const auto& info) { return std::string(info.param.name); });
#undef F

TEST(AccountRec, RoundTripKeepsEveryFieldAndAccentedText)
{
    TAmortAccountRec rec;
    rec.AccountNumber = "ACCT-000017";
    rec.FirstName = "Ren\xC3\xA9";  // "René": é is one Windows-1252 byte
    rec.MiddleInitial = "Q";
    rec.LastName = "Dubois";
    rec.Business = "Dubois & Fils";
    rec.Address1 = "12 Rue Haute";
    rec.Address2 = "Apt 3";
    rec.City = "Springfield";
    rec.Zip = "12345";
    rec.Country = "USA";
    rec.Phone1 = "555-123-4567";
    rec.Phone2 = "555-765-4321";
    rec.Extension = "1234567890";
    rec.State = "IL";
    const auto bytes = rec.Encode();
    EXPECT_EQ(bytes[21], 4) << "four characters, four bytes";
    EXPECT_EQ(bytes[21 + 4], 0xE9) << "é in Windows-1252";
    EXPECT_EQ(TAmortAccountRec::Decode(bytes), rec);
}

TEST(AccountRec, ShortInputIsRefused)
{
    const std::vector<uint8_t> bytes(330, 0);
    EXPECT_THROW(TAmortAccountRec::Decode(bytes), EBinaryFormat);
    EXPECT_THROW(TAmortAccountRec::Decode({}), EBinaryFormat);
}

TEST(AccountRec, HostileLengthByteIsClampedToItsField)
{
    std::vector<uint8_t> bytes(331, 'x');
    bytes[328] = 255;  // state: width 2
    bytes[0] = 200;    // account number: width 20
    const TAmortAccountRec rec = TAmortAccountRec::Decode(bytes);
    EXPECT_EQ(rec.State, "xx");
    EXPECT_EQ(rec.AccountNumber, std::string(20, 'x'));
}

TEST(AccountRec, CutUtf8NeverSplitsACharacter)
{
    EXPECT_EQ(CutUtf8("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(CutUtf8("abc", 5), "abc");
    EXPECT_EQ(CutUtf8("abc", 0), "");
}

} // namespace
} // namespace kelro
