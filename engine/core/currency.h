#pragma once
// Fixed-point money: a signed 64-bit count of 1/10000 of a currency unit.
#include <compare>
#include <cstdint>

namespace kelro {

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // Rounds half to even to the nearest 1/10000. Raises finance error 401 on
    // NaN, infinity or a value outside the 64-bit range.
    static Currency FromDouble(long double value);
    static constexpr Currency FromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }

    constexpr int64_t Raw() const { return raw_; }
    long double ToExtended() const { return static_cast<long double>(raw_) / Scale; }
    double ToDouble() const { return static_cast<double>(ToExtended()); }

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const { return FromRaw(-raw_); }
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t raw_ = 0;
};

} // namespace kelro
