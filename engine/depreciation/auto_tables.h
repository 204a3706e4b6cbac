#pragma once
// The automobile limit and lease-inclusion tables shipped as "auto.bin".
//
// Layout (3384 bytes, little-endian 32-bit floats after a 32-byte header that
// is read and ignored):
//     32  LeaseB          76 rows x 6  lower value bound, inclusion amounts of tax years 1..5
//   1856  LeaseA          33 rows x 6  the same for electric automobiles
//   2648  AutoLimits       8 rows x 5  year placed in service, limit of years 1, 2, 3, 4 onward
//   2808  ElectricLimits   8 rows x 5  the same for electric automobiles
//   2968  AutoFirstYear    8 rows x 2  year, first-year limit without the special allowance
//   3032  ElectricFirstYear 8 rows x 2 the same for electric automobiles
//   3096  ListedA          3 x 12      listed-property inclusion percentages, first table
//   3240  ListedB          3 x 12      listed-property inclusion percentages, second table
//
// A 0 in a limit or lease amount means the figure is not known (or is
// padding); code that needs such a figure must refuse the calculation rather
// than use it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kelro {

inline constexpr const char* AutoTablesFileName = "auto.bin";

struct TAutoTables {
    static constexpr size_t FileSize = 3384;
    static constexpr size_t HeaderSize = 32;
    using LeaseRow = std::array<float, 6>;
    using LimitRow = std::array<float, 5>;
    using FirstYearRow = std::array<float, 2>;
    using ListedBlock = std::array<float, 12>;

    std::array<char, HeaderSize> Header{};
    std::array<LeaseRow, 76> LeaseB{};
    std::array<LeaseRow, 33> LeaseA{};
    std::array<LimitRow, 8> AutoLimits{};
    std::array<LimitRow, 8> ElectricLimits{};
    std::array<FirstYearRow, 8> AutoFirstYear{};
    std::array<FirstYearRow, 8> ElectricFirstYear{};
    std::array<ListedBlock, 3> ListedA{};
    std::array<ListedBlock, 3> ListedB{};
};

// Decodes a whole file image. Returns nothing when the image is not exactly
// FileSize bytes, holds a non-finite number, a negative limit or lease
// amount, lease bounds that do not ascend, or figures after a lease table's
// zero padding.
std::optional<TAutoTables> DecodeAutoTables(std::span<const uint8_t> bytes);
// Reads and decodes a file; nothing when it is missing, unreadable or bad.
std::optional<TAutoTables> LoadAutoTables(const std::filesystem::path& file);
// The file image of the tables (used by the build step that assembles the
// shipped file from its published sources, and by tests).
std::vector<uint8_t> EncodeAutoTables(const TAutoTables& tables);

} // namespace kelro
