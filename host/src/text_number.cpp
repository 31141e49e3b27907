// Numbers as text: shortest float output (text_float.cpp) and exact float and long input.
#include "text_number.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace zev::text_detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t copy_text(const char* s, char* buf) {
    std::size_t n = std::strlen(s);
    std::memcpy(buf, s, n);
    return n;
}

std::size_t nonfinite_text(float f, char* buf, float_style style) {
    // Both forms spell a NaN alike; in the atom text form an infinity is a decimal just
    // past the float range.
    if (std::isnan(f)) return copy_text(nan_word, buf);
    bool neg = std::signbit(f);
    if (style == float_style::json) return copy_text(neg ? "-Infinity" : "Infinity", buf);
    return copy_text(neg ? "-1e+39" : "1e+39", buf);
}

// The value of a well-formed decimal that from_chars<float> found out of range.
float out_of_range_value(std::string_view digits, bool neg) {
    double d = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    (void)p;
    float f;
    if (ec == std::errc()) {
        f = static_cast<float>(d);  // rounds to an infinity or to a zero as it should
    } else {
        std::size_t e = digits.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        f = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
    return neg ? -f : f;
}

constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr double inverse_pow10[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                    1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                    1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

std::uint64_t distance_to_halfway(double r) {
    auto low = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(r) & 0x1fffffffu);
    return static_cast<std::uint64_t>(low >= 0x10000000 ? low - 0x10000000 : 0x10000000 - low);
}

// The value of a well-formed unsigned decimal: its digits, when there are at most 19,
// then the exact conversion of the digits and the power of ten.
bool small_decimal_value(std::string_view s, float* f) {
    const char* p = s.data();
    const char* end = p + s.size();
    std::uint64_t w = 0;  // wraps for more than 19 digits, which are refused below
    const char* first = p;
    for (; p != end && is_digit(*p); ++p) w = 10 * w + static_cast<std::uint64_t>(*p - '0');
    std::ptrdiff_t digits = p - first;
    int exp10 = 0;
    if (p != end && *p == '.') {
        const char* fraction = ++p;
        for (; p != end && is_digit(*p); ++p) w = 10 * w + static_cast<std::uint64_t>(*p - '0');
        digits += p - fraction;
        if (p - fraction > 100) return false;
        exp10 = -static_cast<int>(p - fraction);
    }
    if (digits > 19) return false;
    if (p != end) {  // the exponent
        ++p;
        bool neg = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        if (end - p > 3) return false;
        int e = 0;
        for (; p != end; ++p) e = 10 * e + (*p - '0');
        exp10 += neg ? -e : e;
    }
    return exact_decimal_value(w, exp10, f);
}

// Scans the decimal grammar; answers whether it matched all of s and had a point or
// an exponent.
bool decimal_form(std::string_view s) {
    std::size_t i = 0, n = s.size();
    std::size_t int_digits = 0, frac_digits = 0;
    bool point = false, exponent = false;
    while (i < n && is_digit(s[i])) ++i, ++int_digits;
    if (i < n && s[i] == '.') {
        point = true;
        ++i;
        while (i < n && is_digit(s[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    return i == n && (point || exponent);
}

}  // namespace

bool exact_decimal_value(std::uint64_t w, int exp10, float* f) {
    if (w == 0) {
        *f = 0.0f;
        return true;
    }
    if (w > (std::uint64_t(1) << 53) || exp10 < -22 || exp10 > 22) return false;
    // r is a normal float's size. Halfway between two floats the 29 bits of r below the
    // float's precision are one and then zeros; distance_to_halfway counts units of
    // r's last place from there.
    double r;
    if (exp10 >= 0) {
        r = static_cast<double>(w) * exact_pow10[exp10];
        if (distance_to_halfway(r) == 0) return false;
    } else {
        // The product with the double nearest to 10^exp10 lies within two units of the
        // last place of the quotient, and costs less than the division: it settles the
        // float unless it lies that near halfway between two floats.
        r = static_cast<double>(w) * inverse_pow10[-exp10];
        if (distance_to_halfway(r) <= 8) {
            r = static_cast<double>(w) / exact_pow10[-exp10];
            if (distance_to_halfway(r) == 0) return false;
        }
    }
    *f = static_cast<float>(r);
    return true;
}

std::size_t float_text(float f, char* buf, float_style style) {
    if (!std::isfinite(f)) return nonfinite_text(f, buf, style);
    return static_cast<std::size_t>(float_chars(buf, f, true) - buf);
}

float decimal_value(std::string_view decimal) {
    bool neg = !decimal.empty() && decimal[0] == '-';
    std::string_view digits = neg ? decimal.substr(1) : decimal;
    float v = 0;
    if (small_decimal_value(digits, &v)) return neg ? -v : v;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    (void)p;
    if (ec == std::errc::result_out_of_range) return out_of_range_value(digits, neg);
    return neg ? -v : v;
}

bool float_parse(std::string_view word, float* f) {
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (!decimal_form(digits)) return false;
    *f = decimal_value(word[0] == '+' ? digits : word);
    return true;
}

bool long_parse(std::string_view word, t_zev_long* v) {
    std::string_view digits = word;
    bool plus = !digits.empty() && digits[0] == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty()) return false;
    std::size_t first = digits[0] == '-' && !plus ? 1 : 0;
    if (first == digits.size()) return false;
    for (std::size_t i = first; i < digits.size(); ++i)
        if (!is_digit(digits[i])) return false;
    t_zev_long out = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    if (ec != std::errc() || p != digits.data() + digits.size()) return false;
    *v = out;
    return true;
}

bool nonfinite_parse(std::string_view word, float* f) {
    bool neg = !word.empty() && word[0] == '-';
    if (neg) word.remove_prefix(1);
    if (word == "NaN") {
        *f = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (word != "Infinity" && word != "Inf") return false;
    float inf = std::numeric_limits<float>::infinity();
    *f = neg ? -inf : inf;
    return true;
}

}  // namespace zev::text_detail
