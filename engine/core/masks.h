#pragma once
// Picture masks of the numeric entry fields, chosen once at start-up.
// In a mask '#' is an optional digit, '9' a digit, ',' and '.' the thousands
// and decimal separators, 'C'/'c' a position of the currency symbol; other
// characters ('$' among them) stand as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelro {

std::string CurrencyMaskFor(int countryCode);

class TMasks {
public:
    // countryCode: the user's country (United States = 1). shortDatePicture
    // and longDatePicture: the locale's date pictures with a two-digit and a
    // four-digit year (for example "MM/dd/yy" and "MM/dd/yyyy").
    explicit TMasks(int countryCode = 1, std::string shortDatePicture = "mm/dd/yy",
                    std::string longDatePicture = "mm/dd/yyyy");

    int16_t CountryCode = 0;
    std::string CurrencyMask;
    std::string RateMask = "##.####";
    std::string PriceMask = "$###,###,###.########";
    std::string YieldMask = "#,###.###########";
    std::string CountMask = "999,999";

    std::string GetCurrencyMask() const { return CurrencyMask.substr(0, 15); }
    std::string GetRateMask() const { return RateMask; }
    std::string GetCountMask() const { return CountMask; }
    // The locale's date picture, cut to 10 characters and lower-cased.
    std::string GetDateMask(bool forceCentury) const;

private:
    std::string shortDate_, longDate_;
};

// The process-wide masks, created by start-up before any window.
TMasks& GlobalMasks();
void SetGlobalMasks(const TMasks& masks);

// Digits a mask holds before and after its decimal point.
struct MaskShape {
    int IntegerDigits = 0;
    int Decimals = 0;
    bool HasThousands = false;
};
MaskShape ShapeOf(std::string_view mask);

// Text of value through the mask: decimals as the mask has them (rounded half
// away from zero), thousands separators where the mask has any, the currency
// symbol in place of the mask's 'C' run, other literals kept. Leading optional
// positions are dropped. nullopt when the integer part needs more digits than
// the mask holds.
std::optional<std::string> FormatThroughMask(long double value, std::string_view mask,
                                             std::string_view currencySymbol = "$");
// The same text with as many digits before the point as the value needs,
// where the mask holds fewer (a result the engine let through, for a field
// wide enough to show it). nullopt only for a value that is not finite.
std::optional<std::string> FormatPastMask(long double value, std::string_view mask,
                                          std::string_view currencySymbol = "$");
// Value of text typed into a masked field: separators, symbols and blanks are
// ignored, a leading '-' or surrounding parentheses make it negative. nullopt
// when no number can be read.
std::optional<long double> ParseThroughMask(std::string_view text);

} // namespace kelro
