#pragma once
// The code page a table keeps its text in, as byte 29 of its header (the
// language driver mark) declares it: the single-byte character sets of the
// tables this program reads and writes, each both ways between its bytes
// and UTF-8, with its upper case.
//
//   0x00           none declared: taken as Windows-1252
//   0x03 0x57-0x59 Windows-1252 (Windows, Western Europe)
//   0x01 and the DOS marks of code page 437 (DOS, United States)
//   0x02 and the DOS marks of code page 850 (DOS, Western Europe)
//
// A table that declares any other code page is not read: its text would
// come out wrong, and a write would mix two character sets in one table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelro {

class TDbfCodePage {
public:
    // The code page byte 29 of a header declares; null when it is one this
    // program has no table for.
    static const TDbfCodePage* OfMark(uint8_t mark);
    // The number of the code page a mark declares (852 for 0x64), also of
    // those this program cannot convert; 0 for a mark it does not know.
    static int NumberOfMark(uint8_t mark);
    // The code page of that number; null for one this program has no table for.
    static const TDbfCodePage* OfNumber(int number);
    static const TDbfCodePage& Windows1252();
    static const TDbfCodePage& Dos437();
    static const TDbfCodePage& Dos850();
    // "437, 850 and 1252": the code pages a table may declare.
    static std::string Supported();

    int Number() const { return number_; }
    // "code page 850 (DOS, Western Europe)"
    std::string Name() const;

    // Text in this code page as UTF-8, appended to out. Every byte reads as
    // a character that Encode writes back as that byte (Windows-1252's five
    // unassigned ones as the C1 controls U+0081, U+008D, U+008F, U+0090 and
    // U+009D), so text read and written again keeps its bytes.
    void Decode(std::span<const uint8_t> bytes, std::string& out) const;
    std::string Decode(std::string_view bytes) const;
    // UTF-8 text in this code page, appended to out. False at the first
    // character the code page has no byte for (out then holds what came
    // before it), which goes to *outside as UTF-8. Malformed UTF-8 is
    // written as '?'.
    bool Encode(std::string_view utf8, std::string& out, std::string* outside = nullptr) const;
    bool Holds(char32_t c) const;
    // The first character of utf8 this code page has no byte for; empty
    // when it holds them all.
    std::string FirstOutside(std::string_view utf8) const;

    // Upper case within the code page: a letter whose capital it has no
    // byte for stays as it is (è in code page 437, which has no È).
    uint8_t Upper(uint8_t byte) const { return upper_[byte]; }
    void Upper(std::string& bytes) const;
    // UTF-8 text in upper case as this code page writes it (what UPPER() of
    // a field holding it gives, read back).
    std::string UpperUtf8(std::string_view utf8) const;

    TDbfCodePage(const TDbfCodePage&) = delete;
    TDbfCodePage& operator=(const TDbfCodePage&) = delete;

private:
    // high: the code points of bytes 0x80 to 0xFF, 0 where unassigned.
    TDbfCodePage(int number, const char* description, const char16_t* high);
    // The byte of a code point, -1 when the code page has none.
    int ByteOf(char32_t c) const;

    int number_;
    const char* description_;
    std::array<char32_t, 256> toUnicode_{};
    // Each byte's UTF-8 (at most three bytes) and its length.
    std::array<std::array<char, 3>, 256> utf8_{};
    std::array<uint8_t, 256> utf8Length_{};
    // Bytes of the code points below 0x100 (-1: none), and of the others
    // the code page holds, sorted by code point.
    std::array<int16_t, 256> fromLatin_{};
    std::vector<std::pair<char32_t, uint8_t>> fromOther_;
    std::array<uint8_t, 256> upper_{};
};

} // namespace kelro
