// A fast reader for the plain JSON that files and documents hold: objects, arrays,
// strings without escapes, numbers, true, false and null, read straight from the
// text (no copy) into the builder.
//
// It accepts only what rapidjson's reader accepts and sends the same events in the
// same order, with the builder's refusals at the offsets rapidjson names. Anything
// else (a syntax error, an escape, NaN or an infinity, a number near the limits of a
// double, another kind of top value) makes it unsure; rapidjson's reader then reads
// the text again, so error texts and the rare forms keep one source.
#include <bit>
#include <cstdint>
#include <cstring>

#include "dict_json_build.h"

namespace zev::dict_detail {

namespace {

// Words of eight text bytes are read with the first byte lowest.
static_assert(std::endian::native == std::endian::little);

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Bytes with the high bit set where w has a quote, a backslash or a control character;
// the lowest such byte is exact (the bits above it may not be).
std::uint64_t string_stops(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    return ((w - 0x20 * ones) & ~w & highs) | zero_bytes(w ^ ('"' * ones)) | zero_bytes(w ^ ('\\' * ones));
}

constexpr std::uint64_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// How many of the eight bytes of x (the first in the lowest byte) are digits before
// the first that is not. A byte is a digit when its high nibble is 3 and adding 6
// keeps it so; adding carries into a byte only from a byte that is no digit, so the
// bytes up to the first such byte are judged exactly.
int leading_digits(std::uint64_t x) {
    constexpr std::uint64_t highs = 0xf0f0f0f0f0f0f0f0ull, threes = 0x3030303030303030ull;
    std::uint64_t off = ((x & highs) ^ threes) | (((x + 0x0606060606060606ull) & highs) ^ threes);
    return off == 0 ? 8 : std::countr_zero(off) / 8;
}

// The value of the first n (1 to 8) digits of x: moved up so that zeros lead them, then
// combined in pairs, fours and eights.
std::uint64_t digits_value(std::uint64_t x, int n) {
    std::uint64_t v = (x - 0x3030303030303030ull) << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    constexpr std::uint64_t mask = 0x000000ff000000ffull;
    v = (((v & mask) * (100 + (1000000ull << 32))) + (((v >> 16) & mask) * (1 + (10000ull << 32)))) >> 32;
    return static_cast<std::uint32_t>(v);
}

class scanner {
public:
    scanner(std::string_view text, builder& b)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), b_(b) {}

    scan_result run() {
        skip_space();
        if (!at('{')) return {scan_outcome::unsure, 0};  // the reader words what is not an object
        if (!object()) return result_;
        skip_space();
        if (p_ != end_) return {scan_outcome::unsure, 0};
        return {scan_outcome::done, 0};
    }

private:
    const char* begin_;
    const char* p_;
    const char* end_;
    builder& b_;
    scan_result result_{scan_outcome::unsure, 0};

    bool at(char c) const { return p_ != end_ && *p_ == c; }
    void skip_space() {
        while (p_ != end_ && is_space(*p_)) ++p_;
    }
    bool unsure() {
        result_ = {scan_outcome::unsure, 0};
        return false;
    }
    // The builder said no to the event at where: a bracket, the start of a number, or
    // the end of a string or a word.
    bool refused(const char* where) {
        result_ = {scan_outcome::refused, static_cast<std::size_t>(where - begin_)};
        return false;
    }

    bool value() {
        if (p_ == end_) return unsure();
        switch (*p_) {
        case '{':
            return object();
        case '[':
            return array();
        case '"':
            return string(false);
        case 't':
            return literal("true") && (b_.Bool(true) || refused(p_));
        case 'f':
            return literal("false") && (b_.Bool(false) || refused(p_));
        case 'n':
            return literal("null") && (b_.Null() || refused(p_));
        default:
            return number();
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return unsure();
        p_ += word.size();
        return true;
    }

    bool object() {
        if (!b_.StartObject()) return refused(p_);
        ++p_;
        skip_space();
        rapidjson::SizeType members = 0;
        if (!at('}')) {
            for (;; ++members) {
                if (!at('"')) return unsure();
                if (!string(true)) return false;
                skip_space();
                if (!at(':')) return unsure();
                ++p_;
                skip_space();
                if (!value()) return false;
                skip_space();
                if (!at(',')) break;
                ++p_;
                skip_space();
            }
            ++members;
            if (!at('}')) return unsure();
        }
        if (!b_.EndObject(members)) return refused(p_);
        ++p_;
        return true;
    }

    bool array() {
        if (!b_.StartArray()) return refused(p_);
        ++p_;
        skip_space();
        rapidjson::SizeType elements = 0;
        if (!at(']')) {
            for (;; ++elements) {
                if (!value()) return false;
                skip_space();
                if (!at(',')) break;
                ++p_;
                skip_space();
            }
            ++elements;
            if (!at(']')) return unsure();
        }
        if (!b_.EndArray(elements)) return refused(p_);
        ++p_;
        return true;
    }

    // A string up to its closing quote, eight bytes at a time while eight remain.
    bool string(bool key) {
        const char* first = ++p_;
        while (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, 8);
            if (std::uint64_t stops = string_stops(w)) {
                p_ += std::countr_zero(stops) / 8;
                break;
            }
            p_ += 8;
        }
        while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
        if (!at('"')) return unsure();  // an escape, a control character or no end
        auto length = static_cast<rapidjson::SizeType>(p_ - first);
        ++p_;
        bool ok = key ? b_.Key(first, length, true) : b_.String(first, length, true);
        return ok || refused(p_);
    }

    // The number grammar, with limits well inside what the reader takes without an
    // error: exponents of at most two digits, numbers of at most 300 characters. The
    // digits are gathered on the way, so that most numbers need no second reading.
    bool number() {
        const char* first = p_;
        bool neg = *p_ == '-';
        if (neg) ++p_;
        if (p_ == end_ || !is_digit(*p_)) return unsure();
        const char* digits = p_;
        std::uint64_t w = 0;  // wraps past 19 digits, which take the slow conversion
        if (*p_ == '0')
            ++p_;
        else
            w = gather_digits(w);
        int count = static_cast<int>(p_ - digits), exp10 = 0;
        bool whole = true;
        if (at('.')) {
            const char* fraction = ++p_;
            w = gather_digits(w);
            if (p_ == fraction) return unsure();
            count += static_cast<int>(p_ - fraction);
            exp10 = -static_cast<int>(p_ - fraction);
            whole = false;
        }
        if (at('e') || at('E')) {
            ++p_;
            bool exp_neg = at('-');
            if (at('+') || at('-')) ++p_;
            const char* e = p_;
            int x = static_cast<int>(gather_digits(0));
            if (p_ == e || p_ - e > 2) return unsure();
            exp10 += exp_neg ? -x : x;
            whole = false;
        }
        if (p_ - first > 300) return unsure();
        t_atom a;
        if (whole && count <= 10 && w <= (neg ? 0x80000000u : 0x7fffffffu)) {
            atom_setlong(&a, neg ? static_cast<t_zev_long>(-static_cast<std::int64_t>(w)) : static_cast<t_zev_long>(w));
        } else {
            float f;
            if (count > 19 || !text_detail::exact_decimal_value(w, exp10, &f))
                f = text_detail::decimal_value(std::string_view(digits, static_cast<std::size_t>(p_ - digits)));
            a.a_type = ZEV_FLOAT;
            a.a_w.w_float = neg ? -f : f;
        }
        return b_.Number(a) || refused(first);
    }

    // The digits at p_ appended to w, up to eight at a time while eight bytes remain: a
    // run of varying length costs no branch per digit then.
    std::uint64_t gather_digits(std::uint64_t w) {
        while (end_ - p_ >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p_, 8);
            int n = leading_digits(x);
            if (n == 0) return w;
            w = w * pow10[n] + digits_value(x, n);
            p_ += n;
            if (n < 8) return w;
        }
        for (; p_ != end_ && is_digit(*p_); ++p_) w = 10 * w + static_cast<std::uint64_t>(*p_ - '0');
        return w;
    }
};

}  // namespace

scan_result json_scan(std::string_view text, builder& b) { return scanner(text, b).run(); }

}  // namespace zev::dict_detail
