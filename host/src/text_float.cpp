// The shortest text of a 32-bit float, as std::to_chars(float) writes it, but faster:
// the standard library's costs as much as parsing the whole text of a preset file
// when writing one.
//
// The digits come from the Schubfach method: the float's rounding interval, scaled by
// a 64-bit approximation of a power of ten and rounded to odd, tells exactly whether
// the one decimal of a digit fewer lies in it, or else which of the two decimals
// around the value does; that is the shortest decimal that reads back to the same
// float, the closest of those, ties to even. Layout as to_chars: fixed or scientific,
// whichever is shorter, fixed on a tie; in fixed form a whole number is written
// exactly. It was checked against to_chars for every float; a test keeps checking a
// spread of them.
#include "text_number.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace zev::text_detail {

namespace {

// The eight digits after the first are built as the bytes of one word, first lowest.
static_assert(std::endian::native == std::endian::little);

using u128 = unsigned __int128;

constexpr int mantissa_bits = 23;
constexpr std::uint32_t c_min = 1u << mantissa_bits;  // the least normal significand
constexpr int q_min = -149;                            // the binary exponent of subnormals

// floor(log10(2^e)), floor(log10(3/4 * 2^e)) and floor(log2(10^e)), exact for the
// exponents of floats.
constexpr int flog10_pow2(int e) { return static_cast<int>((e * 661971961083LL) >> 41); }
constexpr int flog10_three_quarters_pow2(int e) {
    return static_cast<int>((e * 661971961083LL - 274743187321LL) >> 41);
}
constexpr int flog2_pow10(int e) { return static_cast<int>((e * 913124641741LL) >> 38); }

constexpr int k_min = flog10_pow2(q_min);   // the decimal exponents the interval scales by
constexpr int k_max = flog10_pow2(254 - 150);

constexpr u128 pow5(int e) {
    u128 p = 1;
    for (int i = 0; i < e; ++i) p *= 5;
    return p;
}

// floor(2^n / d) by long division, for quotients below 2^64.
constexpr std::uint64_t pow2_div(int n, u128 d) {
    u128 q = 0, r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        q <<= 1;
        if (r >= d) {
            r -= d;
            q |= 1;
        }
    }
    return static_cast<std::uint64_t>(q);
}

// For each k, 10^-k scaled into [2^63, 2^64) and rounded up: g(k) = floor(10^-k *
// 2^(63 - flog2_pow10(-k))) + 1.
constexpr auto g_table = [] {
    std::array<std::uint64_t, k_max - k_min + 1> t{};
    for (int k = k_min; k <= k_max; ++k) {
        int shift = 63 - flog2_pow10(-k);
        std::uint64_t g;
        if (k <= 0) {  // 5^-k * 2^(shift - k)
            int bits = shift - k;
            g = static_cast<std::uint64_t>(bits >= 0 ? pow5(-k) << bits : pow5(-k) >> -bits);
        } else {  // 2^(shift - k) / 5^k
            g = pow2_div(shift - k, pow5(k));
        }
        t[k - k_min] = g + 1;
    }
    return t;
}();

// cp * g / 2^96 rounded to odd: exact when it is a whole number, else its floor with
// the last bit set, which keeps every comparison with an even number exact.
std::uint32_t rop(std::uint64_t g, std::uint64_t cp) {
    auto high = static_cast<std::uint64_t>((static_cast<u128>(g) * cp) >> 64);
    return static_cast<std::uint32_t>((high >> 32) | ((high & 0xffffffffu) != 0));
}

struct decimal {
    std::uint32_t digits;
    int exponent;  // the value is digits * 10^exponent
};

// The decimal of c * 2^q: of all decimals in the float's rounding interval, one with
// the fewest digits (at most one decimal of one digit fewer than the interval's scale
// fits), else the closest of the two that enclose the value, ties to even. The digits
// may end in zeros.
decimal to_decimal(int q, std::uint32_t c) {
    const std::uint32_t out = c & 1;  // an even significand owns its interval's ends
    const std::uint64_t cb = static_cast<std::uint64_t>(c) << 2;
    const std::uint64_t cbr = cb + 2;
    std::uint64_t cbl;
    int k;
    if (c != c_min || q == q_min) {
        cbl = cb - 2;
        k = flog10_pow2(q);
    } else {  // at a power of two the interval is narrower below
        cbl = cb - 1;
        k = flog10_three_quarters_pow2(q);
    }
    const int h = q + flog2_pow10(-k) + 33;
    const std::uint64_t g = g_table[k - k_min];
    const std::uint32_t vb = rop(g, cb << h);
    const std::uint32_t vbl = rop(g, cbl << h);
    const std::uint32_t vbr = rop(g, cbr << h);

    // Selected without branches: which case holds varies from one value to the next.
    const std::uint32_t s = vb >> 2;
    const std::uint32_t t = s + 1;
    const std::uint32_t sp10 = 10 * (s / 10);  // the decimals of one digit fewer
    const std::uint32_t tp10 = sp10 + 10;
    const bool upin = vbl + out <= sp10 << 2;
    const bool wpin = (tp10 << 2) + out <= vbr;
    const bool uin = vbl + out <= s << 2;
    const bool win = (t << 2) + out <= vbr;
    const auto cmp = static_cast<std::int64_t>(vb) - static_cast<std::int64_t>((s + t) << 1);
    const std::uint32_t closest = cmp < 0 || (cmp == 0 && (s & 1) == 0) ? s : t;
    const std::uint32_t longer = uin != win ? (uin ? s : t) : closest;
    return {upin != wpin ? (upin ? sp10 : tp10) : longer, k};
}

// The shortest decimal of a positive finite float of these bits.
decimal shortest(std::uint32_t bits) {
    const std::uint32_t t = bits & (c_min - 1);
    const int bq = static_cast<int>(bits >> mantissa_bits);
    const bool subnormal = bq == 0;  // no hidden bit
    return to_decimal(subnormal ? q_min : bq - 150, subnormal ? t : c_min | t);
}

// Eight decimal digits of v (below 10^8) as the bytes of a word, the first digit in
// the lowest byte, so that one store writes them in order (on the little-endian
// machines we build for): lanes of four digits, then two, then one.
std::uint64_t digit_bytes(std::uint32_t v) {
    std::uint64_t x = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
    std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007f0000007full;
    x = hundreds | ((x - 100 * hundreds) << 16);
    std::uint64_t tens = ((x * 103) >> 10) & 0x000f000f000f000full;
    return tens | ((x - 10 * tens) << 8);
}

// A decimal ready to write: its first digit, the next eight as ASCII bytes, how many
// digits count (trailing zeros dropped) and the power of ten of the first digit.
struct digit_text {
    char first;
    std::uint64_t rest;
    int count;
    int exponent;
};

digit_text to_text(decimal d) {
    // Nine digit bytes, the first (perhaps zero) lowest: the leading zeros are the low
    // zero bytes, so no digit count is needed to find the first digit.
    auto all = static_cast<u128>(digit_bytes(d.digits % 100000000)) << 8 | (d.digits / 100000000);
    auto low = static_cast<std::uint64_t>(all);
    int leading = low ? std::countr_zero(low) / 8 : 8;  // digits > 0: at most eight
    all >>= 8 * leading;
    auto rest = static_cast<std::uint64_t>(all >> 8);
    int zeros = rest == 0 ? 8 : std::countl_zero(rest) / 8;
    return {static_cast<char>('0' + static_cast<std::uint8_t>(all)), rest + 0x3030303030303030ull, 9 - zeros,
            d.exponent + 8 - leading};
}

// Each writer may write digits of no meaning past its end, up to 24 bytes from p.
char* put_scientific(char* p, const digit_text& d) {
    *p++ = d.first;
    if (d.count > 1) {
        *p = '.';
        std::memcpy(p + 1, &d.rest, 8);
        p += d.count;
    }
    int x = d.exponent < 0 ? -d.exponent : d.exponent;  // at most two digits for a float
    p[0] = 'e';
    p[1] = d.exponent < 0 ? '-' : '+';
    p[2] = static_cast<char>('0' + x / 10);
    p[3] = static_cast<char>('0' + x % 10);
    return p + 4;
}

// A fraction in fixed form: with a whole part, or "0." and zeros before the digits.
char* put_fixed(char* p, const digit_text& d) {
    if (d.exponent >= 0) {
        int point = d.exponent + 1;  // digits before the point, fewer than count
        *p = d.first;
        std::memcpy(p + 1, &d.rest, 8);
        p[point] = '.';
        std::uint64_t after = d.rest >> (8 * (point - 1));
        std::memcpy(p + point + 1, &after, 8);
        return p + d.count + 1;
    }
    int zeros = -d.exponent - 1;  // at most three, or scientific is shorter
    std::memcpy(p, "0.0000", 6);
    p += 2 + zeros;
    *p = d.first;
    std::memcpy(p + 1, &d.rest, 8);
    return p + d.count;
}

}  // namespace

char* float_chars(char* p, float f, bool mark_whole) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    *p = '-';
    p += bits >> 31;  // no branch on a sign that varies from one value to the next
    bits &= 0x7fffffffu;
    if (bits != 0) {
        digit_text d = to_text(shortest(bits));
        int sci_length = d.count + (d.count > 1 ? 1 : 0) + 4;
        int fixed_length = d.exponent >= d.count - 1 ? d.exponent + 1
                           : d.exponent >= 0         ? d.count + 1
                                                     : d.count + 1 - d.exponent;
        if (sci_length < fixed_length) return put_scientific(p, d);
        if (d.exponent < d.count - 1) return put_fixed(p, d);
        // A whole number: written exactly, though its shortest digits may end sooner.
        p = std::to_chars(p, p + 24, static_cast<std::uint64_t>(std::bit_cast<float>(bits))).ptr;
    } else {
        *p++ = '0';
    }
    if (!mark_whole) return p;
    std::memcpy(p, ".0", 2);
    return p + 2;
}

}  // namespace zev::text_detail
