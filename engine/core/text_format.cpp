#include "engine/core/text_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>


namespace kelro {

std::string GroupThousands(std::string_view digits, char separator)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out += separator;
    }
    return out;
}

namespace {
// Fixed-point text of |value|, rounded half away from zero, as "int.frac".
std::string AbsFixed(long double value, int decimals, bool& negative)
{
    if (!std::isfinite(value)) {
        negative = false;
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    }
    char buf[128];
    long double scale = std::pow(10.0L, decimals);
    // Start from the value's 15 significant digits, so 2.675 (stored as
    // 2.67499999...) rounds as the person who typed it expects.
    char shortest[64];
    std::snprintf(shortest, sizeof shortest, "%.15Lg", std::fabs(value));
    long double a = std::strtold(shortest, nullptr);
    long double rounded = a < 1e17L ? std::floor(a * scale + 0.5L + a * scale * 1e-17L) / scale : a;
    std::snprintf(buf, sizeof buf, "%.*Lf", decimals, rounded);
    negative = std::signbit(value) && rounded != 0;
    return buf;
}

std::string Fixed(long double value, int decimals, bool thousands)
{
    bool negative;
    std::string s = AbsFixed(value, decimals, negative);
    if (thousands) {
        auto dot = s.find('.');
        std::string intPart = s.substr(0, dot);
        std::string rest = dot == std::string::npos ? "" : s.substr(dot);
        s = GroupThousands(intPart) + rest;
    }
    return negative ? "-" + s : s;
}

long double AsNumber(const FormatArg& a)
{
    if (auto p = std::get_if<long double>(&a.Value()))
        return *p;
    if (auto p = std::get_if<long long>(&a.Value()))
        return static_cast<long double>(*p);
    return 0;
}

std::string Pad(std::string s, int width, bool left)
{
    if (width > 0 && static_cast<int>(s.size()) < width) {
        const std::string fill(static_cast<size_t>(width) - s.size(), ' ');
        s = left ? s + fill : fill + s;
    }
    return s;
}
} // namespace

std::string FormatFixed(long double value, int decimals, bool thousands) { return Fixed(value, decimals, thousands); }

std::string FormatMoney(long double value, int decimals)
{
    bool negative;
    std::string s = AbsFixed(value, decimals, negative);
    auto dot = s.find('.');
    std::string body = "$" + GroupThousands(s.substr(0, dot)) + (dot == std::string::npos ? "" : s.substr(dot));
    return negative ? "(" + body + ")" : body;
}

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args)
{
    std::vector<const FormatArg*> list;
    for (const auto& a : args)
        list.push_back(&a);
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        const size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') { left = true; ++i; }
        int width = -1, precision = -1;
        if (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) {
            width = 0;
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])))
                width = width * 10 + (fmt[i++] - '0');
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            precision = 0;
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])))
                precision = precision * 10 + (fmt[i++] - '0');
        }
        if (i >= fmt.size() || next >= list.size()) {
            out.append(fmt.substr(start, i - start + (i < fmt.size() ? 1 : 0)));
            continue;
        }
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
        const FormatArg& arg = *list[next];
        std::string text;
        switch (type) {
        case 's':
            if (auto p = std::get_if<std::string>(&arg.Value()))
                text = *p;
            else
                text = Fixed(AsNumber(arg), 0, false);
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<size_t>(precision));
            break;
        case 'd': {
            long double v = AsNumber(arg);
            long long n = std::isfinite(v) ? static_cast<long long>(std::llround(v)) : 0;
            std::string digits = std::to_string(n < 0 ? -n : n);
            if (precision > static_cast<int>(digits.size()))
                digits = std::string(static_cast<size_t>(precision) - digits.size(), '0') + digits;
            text = (n < 0 ? "-" : "") + digits;
            break;
        }
        case 'f': text = Fixed(AsNumber(arg), precision < 0 ? 2 : precision, false); break;
        case 'n': text = Fixed(AsNumber(arg), precision < 0 ? 2 : precision, true); break;
        case 'm': text = FormatMoney(AsNumber(arg), precision < 0 ? 2 : precision); break;
        case 'e': {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*LE", precision < 0 ? 14 : std::max(precision - 1, 0), AsNumber(arg));
            text = buf;
            break;
        }
        case 'g': {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*Lg", precision < 0 ? 15 : precision, AsNumber(arg));
            text = buf;
            break;
        }
        default:
            out.append(fmt.substr(start, i - start + 1));
            continue;
        }
        ++next;
        out += Pad(text, width, left);
    }
    return out;
}

std::string JoinAtMost(const std::vector<std::string>& items, size_t most)
{
    if (items.empty())
        return {};
    const size_t shown = std::clamp<size_t>(most, 1, items.size());
    const size_t more = items.size() - shown;
    std::string text = items.front();
    for (size_t i = 1; i < shown; ++i)
        text += (i + 1 == shown && more == 0 ? " and " : ", ") + items[i];
    if (more > 0)
        text += " and " + std::to_string(more) + " more";
    return text;
}

} // namespace kelro
