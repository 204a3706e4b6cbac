// The journal's file as bytes: the check its records, notes, lock file and
// upgrade plan carry, and the forms of its records.
#include <gtest/gtest.h>

#include <string>

#include "platform/dbf/dbf_bytes.h"

namespace kelro {
namespace {

std::span<const uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The check is FNV-1a's step from an offset basis of its own. Its step is
// FNV-1a's: from FNV-1a's published offset basis it gives the published
// FNV-1a 64-bit test vectors ("" 0xcbf29ce484222325, "a"
// 0xaf63dc4c8601ec8c, "foobar" 0x85944171f73967e8). From its own basis,
// 1469598103934665603 (one digit short of FNV-1a's 14695981039346656037),
// the values worked out by hand with Python's integers (each byte xored
// in, then a multiply by 1099511628211 modulo 2^64): every file written by
// the builds before carries these.
TEST(DbfOwnCheck, IsFnv1aStepFromAnOffsetBasisOfItsOwn)
{
    constexpr uint64_t fnv1aBasis = 14695981039346656037ull;
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf(""), fnv1aBasis), 0xcbf29ce484222325ull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("a"), fnv1aBasis), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("foobar"), fnv1aBasis), 0x85944171f73967e8ull);

    EXPECT_NE(dbfbytes::OwnCheckBasis, fnv1aBasis);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("")), 1469598103934665603ull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("a")), 0x44bd8ad473cd9906ull);
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("foobar")), 0x88fad7c0a8ff07f2ull);
    // Taken on over bytes that follow.
    EXPECT_EQ(dbfbytes::OwnCheck(BytesOf("bar"), dbfbytes::OwnCheck(BytesOf("foo"))), 0x88fad7c0a8ff07f2ull);
}

} // namespace
} // namespace kelro
