#include "engine/depreciation/auto_tables.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/binary_io.h"

namespace kelro {
namespace {

template <size_t Rows, size_t Cols>
void ReadBlock(ByteReader& in, std::array<std::array<float, Cols>, Rows>& block)
{
    for (auto& row : block)
        for (auto& v : row)
            v = in.FiniteF32();
}

template <size_t Rows, size_t Cols>
void WriteBlock(ByteWriter& out, const std::array<std::array<float, Cols>, Rows>& block)
{
    for (const auto& row : block)
        for (float v : row)
            out.F32(v);
}

template <size_t Rows, size_t Cols>
bool NoNegatives(const std::array<std::array<float, Cols>, Rows>& block)
{
    for (const auto& row : block)
        for (float v : row)
            if (v < 0)
                return false;
    return true;
}

// Used rows come first with strictly ascending positive bounds; once a row's
// bound is 0 the rest of the table is padding and must be all zero.
template <size_t Rows>
bool WellFormedLeaseTable(const std::array<TAutoTables::LeaseRow, Rows>& table)
{
    bool padding = false;
    float previous = 0;
    for (const auto& row : table) {
        if (padding || row[0] == 0) {
            padding = true;
            for (float v : row)
                if (v != 0)
                    return false;
            continue;
        }
        if (row[0] <= previous)
            return false;
        previous = row[0];
    }
    return true;
}

} // namespace

std::optional<TAutoTables> DecodeAutoTables(std::span<const uint8_t> bytes)
{
    if (bytes.size() != TAutoTables::FileSize)
        return std::nullopt;
    TAutoTables t;
    try {
        ByteReader in(bytes);
        auto header = in.Bytes(TAutoTables::HeaderSize);
        std::copy(header.begin(), header.end(), t.Header.begin());
        ReadBlock(in, t.LeaseB);
        ReadBlock(in, t.LeaseA);
        ReadBlock(in, t.AutoLimits);
        ReadBlock(in, t.ElectricLimits);
        ReadBlock(in, t.AutoFirstYear);
        ReadBlock(in, t.ElectricFirstYear);
        ReadBlock(in, t.ListedA);
        ReadBlock(in, t.ListedB);
    } catch (const EBinaryFormat&) {
        return std::nullopt;
    }
    // The listed-property percentages are legitimately negative; every other
    // figure is a dollar amount or a year.
    if (!NoNegatives(t.LeaseB) || !NoNegatives(t.LeaseA) || !NoNegatives(t.AutoLimits) ||
        !NoNegatives(t.ElectricLimits) || !NoNegatives(t.AutoFirstYear) || !NoNegatives(t.ElectricFirstYear))
        return std::nullopt;
    if (!WellFormedLeaseTable(t.LeaseB) || !WellFormedLeaseTable(t.LeaseA))
        return std::nullopt;
    return t;
}

std::optional<TAutoTables> LoadAutoTables(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Read one byte more than the layout so a longer file is noticed.
    std::vector<uint8_t> bytes(TAutoTables::FileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return DecodeAutoTables(bytes);
}

std::vector<uint8_t> EncodeAutoTables(const TAutoTables& t)
{
    ByteWriter out(TAutoTables::FileSize);
    for (char c : t.Header)
        out.U8(static_cast<uint8_t>(c));
    WriteBlock(out, t.LeaseB);
    WriteBlock(out, t.LeaseA);
    WriteBlock(out, t.AutoLimits);
    WriteBlock(out, t.ElectricLimits);
    WriteBlock(out, t.AutoFirstYear);
    WriteBlock(out, t.ElectricFirstYear);
    WriteBlock(out, t.ListedA);
    WriteBlock(out, t.ListedB);
    return out.Take();
}

} // namespace kelro
