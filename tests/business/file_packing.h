#pragma once
// Packing expected case files by hand in the business tests: each field
// copied in with memcpy (the host is little-endian, as the files are), apart
// from the buffers' own writers; and the code of a business error.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/business/business_equations.h"

namespace kelro::testing_files {

struct Packer {
    std::vector<uint8_t> Bytes;

    void U8(uint8_t v) { Bytes.push_back(v); }
    void I16(int16_t v) { Raw(&v, 2); }
    void I32(int32_t v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Zeros(size_t n) { Bytes.insert(Bytes.end(), n, 0); }
    void Fill(size_t n, uint8_t byte) { Bytes.insert(Bytes.end(), n, byte); }
    // A length byte, the characters, zeros up to the capacity.
    void Str(const std::string& s, size_t capacity)
    {
        U8(static_cast<uint8_t>(s.size()));
        Bytes.insert(Bytes.end(), s.begin(), s.end());
        Zeros(capacity - s.size());
    }
    // The 19-byte case-file header.
    void Header(const std::string& signature, uint8_t major, uint8_t minor)
    {
        Str(signature, 16);
        U8(major);
        U8(minor);
    }
    // A 10-byte extended real from its 64-bit mantissa (leading bit
    // explicit) and its biased exponent.
    void Extended(uint64_t mantissa, uint16_t exponent)
    {
        Raw(&mantissa, 8);
        Raw(&exponent, 2);
    }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        Bytes.insert(Bytes.end(), b, b + n);
    }
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The code of the business error f raises, 0 when it raises none.
inline int BusinessCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EGeneralBusinessException& e) {
        return e.Code();
    }
    return 0;
}

} // namespace kelro::testing_files
