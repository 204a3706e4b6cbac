#pragma once
// The account contact: who a schedule or report is prepared for. The record
// is also a file format (the amortization case file holds it byte for byte):
// 331 bytes, fourteen short strings (a length byte, then the characters in
// Windows-1252, zero filled) at fixed offsets.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelro {

struct TAmortAccountRec {
    // Maximum characters of each field; each field takes one byte more.
    static constexpr size_t AccountNumberChars = 20;
    static constexpr size_t FirstNameChars = 25;
    static constexpr size_t MiddleInitialChars = 1;
    static constexpr size_t LastNameChars = 25;
    static constexpr size_t BusinessChars = 40;
    static constexpr size_t Address1Chars = 40;
    static constexpr size_t Address2Chars = 40;
    static constexpr size_t CityChars = 40;
    static constexpr size_t ZipChars = 10;
    static constexpr size_t CountryChars = 40;
    static constexpr size_t Phone1Chars = 12;
    static constexpr size_t Phone2Chars = 12;
    static constexpr size_t ExtensionChars = 10;
    static constexpr size_t StateChars = 2;
    static constexpr size_t ByteSize = 331;

    // Text in UTF-8; a field longer than its width is cut when encoded.
    std::string AccountNumber;
    std::string FirstName;
    std::string MiddleInitial;
    std::string LastName;
    std::string Business;
    std::string Address1;
    std::string Address2;
    std::string City;
    std::string Zip;
    std::string Country;
    std::string Phone1;
    std::string Phone2;
    std::string Extension;
    std::string State;

    // The 331 bytes of the record.
    std::vector<uint8_t> Encode() const;
    // Reads the record from the first 331 bytes. Raises EBinaryFormat when
    // fewer bytes are given; a length byte above its field's width is
    // clamped to the width.
    static TAmortAccountRec Decode(std::span<const uint8_t> bytes);

    // Every field cut to its width in characters.
    void CutToWidths();

    bool operator==(const TAmortAccountRec&) const = default;
};

// The first `chars` characters of UTF-8 text (never splits a character).
std::string CutUtf8(const std::string& text, size_t chars);

// The one process-wide account contact: seeded at start-up from the last
// values stored, changed by the account dialog and its descendants, read by
// the reports that print a "Prepared For" block.
TAmortAccountRec& DefaultAccount();

} // namespace kelro
