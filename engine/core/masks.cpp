#include "engine/core/masks.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/text_format.h"

namespace kelro {

std::string CurrencyMaskFor(int countryCode)
{
    switch (countryCode) {
    case 31: return "c###,###,###.##";
    case 32: case 33: case 34: case 49: case 351: case 358: return "##,###,###.##CC";
    case 39: return "CC##,###,###.##";
    case 41: return "CCCC###,###.##";
    case 43: return "C###,###,###.##";
    case 45: case 47: case 55: return "CCC#,###,###.##";
    case 46: case 354: return "#,###,###.##CCC";
    default: return "$###,###,###.##";
    }
}

TMasks::TMasks(int countryCode, std::string shortDatePicture, std::string longDatePicture)
    : CountryCode(static_cast<int16_t>(countryCode)), CurrencyMask(CurrencyMaskFor(countryCode)),
      shortDate_(std::move(shortDatePicture)), longDate_(std::move(longDatePicture))
{
}

std::string TMasks::GetDateMask(bool forceCentury) const
{
    std::string mask = (forceCentury ? longDate_ : shortDate_).substr(0, 10);
    for (auto& c : mask)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return mask;
}

TMasks& GlobalMasks()
{
    static TMasks masks;
    return masks;
}

void SetGlobalMasks(const TMasks& masks) { GlobalMasks() = masks; }

MaskShape ShapeOf(std::string_view mask)
{
    MaskShape shape;
    bool afterPoint = false;
    for (char c : mask) {
        if (c == '.')
            afterPoint = true;
        else if (c == '#' || c == '9')
            (afterPoint ? shape.Decimals : shape.IntegerDigits)++;
        else if (c == ',' && !afterPoint)
            shape.HasThousands = true;
    }
    return shape;
}

namespace {
// The text of value through the mask; nullopt where the integer part needs
// more digits than the mask holds and holdToMask is set.
std::optional<std::string> Through(long double value, std::string_view mask, std::string_view currencySymbol,
                                   bool holdToMask)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const MaskShape shape = ShapeOf(mask);
    std::string number = FormatFixed(std::fabs(value), shape.Decimals, false);
    const bool negative = value < 0 && number.find_first_not_of("0.") != std::string::npos;
    const auto dot = number.find('.');
    std::string intPart = number.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? "" : number.substr(dot);
    const bool tooLong =
        static_cast<int>(intPart.size()) > shape.IntegerDigits && !(intPart == "0" && shape.IntegerDigits == 0);
    if (tooLong && holdToMask)
        return std::nullopt;
    // Mandatory '9' positions keep leading zeros.
    int mandatory = 0;
    for (char c : mask) {
        if (c == '.')
            break;
        if (c == '9' || (mandatory > 0 && c == '#'))
            ++mandatory;
    }
    while (static_cast<int>(intPart.size()) < mandatory)
        intPart.insert(intPart.begin(), '0');
    if (shape.IntegerDigits == 0 && !tooLong)
        intPart.clear();
    std::string digits = shape.HasThousands ? GroupThousands(intPart) : intPart;
    if (negative)
        digits = "-" + digits;
    // Literals before the first digit position and after the last one.
    std::string prefix, suffix;
    const auto first = mask.find_first_of("#9,.");
    const auto last = mask.find_last_of("#9,.");
    bool symbolDone = false;
    auto literal = [&](std::string_view part, std::string& into) {
        for (char c : part) {
            if (c == 'C' || c == 'c') {
                if (!symbolDone)
                    into += currencySymbol;
                symbolDone = true;
            } else {
                into += c;
            }
        }
    };
    if (first != std::string_view::npos) {
        literal(mask.substr(0, first), prefix);
        literal(mask.substr(last + 1), suffix);
    }
    return prefix + digits + fracPart + suffix;
}
} // namespace

std::optional<std::string> FormatThroughMask(long double value, std::string_view mask, std::string_view currencySymbol)
{
    return Through(value, mask, currencySymbol, true);
}

std::optional<std::string> FormatPastMask(long double value, std::string_view mask, std::string_view currencySymbol)
{
    return Through(value, mask, currencySymbol, false);
}

std::optional<long double> ParseThroughMask(std::string_view text)
{
    std::string digits;
    bool negative = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
            digits += c;
        else if (c == '-' || c == '(')
            negative = true;
        else if (c == 'e' || c == 'E')
            return std::nullopt;
    }
    if (digits.empty() || digits == ".")
        return std::nullopt;
    char* end = nullptr;
    long double v = std::strtold(digits.c_str(), &end);
    if (end == digits.c_str() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

} // namespace kelro
