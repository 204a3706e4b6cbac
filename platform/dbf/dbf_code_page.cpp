#include "platform/dbf/dbf_code_page.h"

#include <algorithm>
#include <cstdio>

namespace kelro {

namespace {

// The upper halves (bytes 0x80 to 0xFF) of the code pages, as Unicode code
// points, written from the code charts the Unicode Consortium publishes for
// them (MAPPINGS/VENDORS/MICSFT/PC/CP437.TXT and CP850.TXT, and
// MAPPINGS/VENDORS/MICSFT/WINDOWS/CP1252.TXT). 0: a byte the code page
// leaves unassigned (none is, see Cp1252High). The lower halves are ASCII
// in all three.
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80 Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88 ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90 É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0 á í ó ú ñ Ñ ª º
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8 ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 box drawing
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0 α ß Γ π Σ σ µ τ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8 Φ Θ Ω δ ∞ φ ε ∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8 ° ∙ · √ ⁿ ² ■ nbsp
};

constexpr char16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80 Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88 ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90 É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98 ÿ Ö Ü ø £ Ø × ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0 á í ó ú ñ Ñ ª º
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8 ¿ ® ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0 ░ ▒ ▓ │ ┤ Á Â À
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8 © ╣ ║ ╗ ╝ ¢ ¥ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0 └ ┴ ┬ ├ ─ ┼ ã Ã
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ¤
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0 ð Ð Ê Ë È ı Í Î
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8 Ï ┘ ┌ █ ▄ ¦ Ì ▀
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0 Ó ß Ô Ò õ Õ µ þ
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8 Þ Ú Û Ù ý Ý ¯ ´
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0 shy ± ‗ ¾ ¶ § ÷ ¸
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8 ° ¨ · ¹ ³ ² ■ nbsp
};

// Windows-1252: its own 0x80 to 0x9F, and Latin-1 from 0xA0 on. The five
// bytes its chart leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the
// C1 control characters of the same number, as the WHATWG Encoding
// Standard's index of windows-1252 maps them: a table another tool wrote
// with such a byte reads it as a character and writes it back unchanged.
constexpr std::array<char16_t, 128> Cp1252High()
{
    constexpr char16_t first32[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80 € . ‚ ƒ „ … † ‡
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88 ˆ ‰ Š ‹ Œ . Ž .
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90 . ‘ ’ “ ” • – —
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98 ˜ ™ š › œ . ž Ÿ
    };
    std::array<char16_t, 128> high{};
    for (int i = 0; i < 32; ++i)
        high[size_t(i)] = first32[i];
    for (int i = 32; i < 128; ++i)
        high[size_t(i)] = char16_t(0x80 + i);
    return high;
}
constexpr std::array<char16_t, 128> kCp1252 = Cp1252High();

// The capital of a small letter the three code pages hold (their Latin,
// Greek and Latin-1 letters); the letter itself when it has none of one
// character (ß).
char32_t CapitalOf(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2))
        return c - 0x20;
    switch (c) {
    case 0x00FF: return 0x0178;  // ÿ Ÿ
    case 0x00B5: return 0x039C;  // µ, the Greek capital mu
    case 0x0131: return 'I';     // dotless ı
    case 0x0153: return 0x0152;  // œ Œ
    case 0x0161: return 0x0160;  // š Š
    case 0x017E: return 0x017D;  // ž Ž
    case 0x0192: return 0x0191;  // ƒ Ƒ
    default: return c;
    }
}

void PutUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kMalformed = 0xFFFFFFFF;  // no code point

// The code point of the UTF-8 character at text[at], moving at past it;
// kMalformed for a malformed one (at then moves one byte).
char32_t NextCodePoint(std::string_view text, size_t& at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    size_t len;
    char32_t cp;
    if (c < 0x80) {
        ++at;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        ++at;
        return kMalformed;
    }
    if (at + len > text.size()) {
        ++at;
        return kMalformed;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[at + k]);
        if ((cc & 0xC0) != 0x80) {
            ++at;
            return kMalformed;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    at += len;
    return cp;
}

// Byte 29 of a header and the code page it declares, as the table of
// language driver marks of dBASE and its descendants gives them; those
// with a code page this program converts first.
struct MarkOf {
    uint8_t Mark;
    int Number;
};
constexpr MarkOf kMarks[] = {
    {0x00, 1252},  // none declared
    {0x03, 1252},  {0x57, 1252},  {0x58, 1252},  {0x59, 1252},
    {0x01, 437},   {0x09, 437},   {0x0B, 437},   {0x0D, 437},   {0x0F, 437},   {0x11, 437},   {0x15, 437},
    {0x18, 437},   {0x19, 437},   {0x1B, 437},
    {0x02, 850},   {0x0A, 850},   {0x0E, 850},   {0x10, 850},   {0x12, 850},   {0x14, 850},   {0x16, 850},
    {0x1A, 850},   {0x1D, 850},   {0x25, 850},   {0x37, 850},
    // Declared, not converted.
    {0x04, 10000}, {0x08, 865},   {0x13, 932},   {0x17, 865},   {0x1C, 863},   {0x1F, 852},   {0x22, 852},
    {0x23, 852},   {0x24, 860},   {0x26, 866},   {0x40, 852},   {0x4D, 936},   {0x4E, 949},   {0x4F, 950},
    {0x50, 874},   {0x64, 852},   {0x65, 866},   {0x66, 865},   {0x67, 861},   {0x6A, 737},   {0x6B, 857},
    {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},   {0x7C, 874},   {0x7D, 1255},  {0x7E, 1256},
    {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250},  {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},
};

} // namespace

TDbfCodePage::TDbfCodePage(int number, const char* description, const char16_t* high)
    : number_(number), description_(description)
{
    for (int b = 0; b < 256; ++b)
        toUnicode_[size_t(b)] = b < 0x80 ? char32_t(b) : char32_t(high[b - 0x80]);
    fromLatin_.fill(-1);
    for (int b = 0; b < 256; ++b) {
        const char32_t c = toUnicode_[size_t(b)];
        std::string utf8;
        PutUtf8(utf8, c == 0 && b != 0 ? char32_t('?') : c);
        std::copy(utf8.begin(), utf8.end(), utf8_[size_t(b)].begin());
        utf8Length_[size_t(b)] = uint8_t(utf8.size());
        if (c == 0 && b != 0)
            continue;  // unassigned
        if (c < 0x100)
            fromLatin_[c] = int16_t(b);
        else
            fromOther_.emplace_back(c, uint8_t(b));
    }
    std::sort(fromOther_.begin(), fromOther_.end());
    for (int b = 0; b < 256; ++b) {
        const char32_t c = toUnicode_[size_t(b)];
        const int capital = c == 0 ? -1 : ByteOf(CapitalOf(c));
        upper_[size_t(b)] = capital >= 0 ? uint8_t(capital) : uint8_t(b);
    }
}

int TDbfCodePage::ByteOf(char32_t c) const
{
    if (c < 0x100)
        return fromLatin_[c];
    const auto it = std::lower_bound(fromOther_.begin(), fromOther_.end(), std::pair<char32_t, uint8_t>(c, 0));
    return it != fromOther_.end() && it->first == c ? it->second : -1;
}

const TDbfCodePage& TDbfCodePage::Windows1252()
{
    static const TDbfCodePage page(1252, "Windows, Western Europe", kCp1252.data());
    return page;
}

const TDbfCodePage& TDbfCodePage::Dos437()
{
    static const TDbfCodePage page(437, "DOS, United States", kCp437);
    return page;
}

const TDbfCodePage& TDbfCodePage::Dos850()
{
    static const TDbfCodePage page(850, "DOS, Western Europe", kCp850);
    return page;
}

const TDbfCodePage* TDbfCodePage::OfMark(uint8_t mark)
{
    return OfNumber(NumberOfMark(mark));
}

const TDbfCodePage* TDbfCodePage::OfNumber(int number)
{
    switch (number) {
    case 1252: return &Windows1252();
    case 437: return &Dos437();
    case 850: return &Dos850();
    default: return nullptr;
    }
}

int TDbfCodePage::NumberOfMark(uint8_t mark)
{
    for (const MarkOf& m : kMarks)
        if (m.Mark == mark)
            return m.Number;
    return 0;
}

std::string TDbfCodePage::Supported()
{
    return "437, 850 and 1252";
}

std::string TDbfCodePage::Name() const
{
    return "code page " + std::to_string(number_) + " (" + description_ + ")";
}

void TDbfCodePage::Decode(std::span<const uint8_t> bytes, std::string& out) const
{
    out.reserve(out.size() + bytes.size());
    const char* text = reinterpret_cast<const char*>(bytes.data());
    // ASCII, most of any table's text, in runs.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] < 0x80)
            ++end;
        out.append(text + at, end - at);
        if (end == bytes.size())
            break;
        out.append(utf8_[bytes[end]].data(), utf8Length_[bytes[end]]);
        at = end + 1;
    }
}

std::string TDbfCodePage::Decode(std::string_view bytes) const
{
    std::string out;
    Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out);
    return out;
}

bool TDbfCodePage::Holds(char32_t c) const
{
    return ByteOf(c) >= 0;
}

bool TDbfCodePage::Encode(std::string_view utf8, std::string& out, std::string* outside) const
{
    out.reserve(out.size() + utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        size_t end = at;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
            ++end;
        if (end > at) {
            out.append(utf8.data() + at, end - at);  // ASCII, in runs
            at = end;
            continue;
        }
        const size_t from = at;
        const char32_t c = NextCodePoint(utf8, at);
        if (c == kMalformed) {
            out += '?';
            continue;
        }
        if (const int byte = ByteOf(c); byte >= 0) {
            out += char(byte);
            continue;
        }
        if (outside)
            *outside = std::string(utf8.substr(from, at - from));
        return false;
    }
    return true;
}

std::string TDbfCodePage::FirstOutside(std::string_view utf8) const
{
    std::string bytes, outside;
    Encode(utf8, bytes, &outside);
    return outside;
}

void TDbfCodePage::Upper(std::string& bytes) const
{
    for (char& ch : bytes)
        ch = char(upper_[static_cast<unsigned char>(ch)]);
}

std::string TDbfCodePage::UpperUtf8(std::string_view utf8) const
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const int byte = ByteOf(NextCodePoint(utf8, at));
        if (byte >= 0) {
            const uint8_t capital = upper_[size_t(byte)];
            out.append(utf8_[capital].data(), utf8Length_[capital]);
        } else {
            out.append(utf8.substr(from, at - from));  // kept as it is
        }
    }
    return out;
}

} // namespace kelro
