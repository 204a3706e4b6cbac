#pragma once
// Format directives of reports, clipboard text and narratives:
// "%[-][width][.precision]type" with type s (text), d (integer), f (fixed),
// n (fixed with thousands separators), m (money), e, g; "%%" is a percent
// sign. Money follows the United States defaults whatever the process
// locale: "$1,234.56", negative "($1,234.56)".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelro {

class FormatArg {
public:
    FormatArg(std::string_view s) : v_(std::string(s)) {}
    FormatArg(const std::string& s) : v_(s) {}
    FormatArg(const char* s) : v_(std::string(s)) {}
    FormatArg(int v) : v_(static_cast<long long>(v)) {}
    FormatArg(long v) : v_(static_cast<long long>(v)) {}
    FormatArg(long long v) : v_(v) {}
    FormatArg(unsigned v) : v_(static_cast<long long>(v)) {}
    FormatArg(double v) : v_(static_cast<long double>(v)) {}
    FormatArg(long double v) : v_(v) {}

    const std::variant<std::string, long long, long double>& Value() const { return v_; }

private:
    std::variant<std::string, long long, long double> v_;
};

// Formats args through fmt. A directive without a matching argument, or an
// unknown type letter, is copied as it stands rather than failing.
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args);

// A list in a sentence: "a, b and c"; at most `most` of the items (one at
// least), the rest counted: "a, b and 3 more". A message stays readable
// however long the list.
std::string JoinAtMost(const std::vector<std::string>& items, size_t most);

// Building blocks, also used by the picture masks.
std::string GroupThousands(std::string_view digits, char separator = ',');
std::string FormatFixed(long double value, int decimals, bool thousands);
std::string FormatMoney(long double value, int decimals);

} // namespace kelro
