// Numbers as text: shortest float output and exact float and long input.
#include "text_number.h"

#include <charconv>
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
    bool neg = std::signbit(f);
    if (style == float_style::json) {
        if (std::isnan(f)) return copy_text("NaN", buf);
        return copy_text(neg ? "-Infinity" : "Infinity", buf);
    }
    // A NaN has no numeric word; an infinity is a decimal just past the float range.
    if (std::isnan(f)) return copy_text("nan", buf);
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

std::size_t float_text(float f, char* buf, float_style style) {
    if (!std::isfinite(f)) return nonfinite_text(f, buf, style);
    auto [end, ec] = std::to_chars(buf, buf + float_text_max - 2, f);
    (void)ec;  // the shortest form of a float always fits
    std::size_t n = static_cast<std::size_t>(end - buf);
    for (std::size_t i = 0; i < n; ++i)
        if (buf[i] == '.' || buf[i] == 'e') return n;
    buf[n++] = '.';
    buf[n++] = '0';
    return n;
}

float decimal_value(std::string_view decimal) {
    bool neg = !decimal.empty() && decimal[0] == '-';
    std::string_view digits = neg ? decimal.substr(1) : decimal;
    float v = 0;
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

bool long_parse(std::string_view word, t_atom_long* v) {
    std::string_view digits = word;
    bool plus = !digits.empty() && digits[0] == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty()) return false;
    std::size_t first = digits[0] == '-' && !plus ? 1 : 0;
    if (first == digits.size()) return false;
    for (std::size_t i = first; i < digits.size(); ++i)
        if (!is_digit(digits[i])) return false;
    t_atom_long out = 0;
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
