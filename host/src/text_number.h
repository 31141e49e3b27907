// Numbers as text, shared by the atom text form and the JSON text of dictionaries.
//
// Floats are written as the shortest decimal that reads back to the same 32-bit float
// and always carry a point or an exponent, so that no reader takes them for integers.
// Reading is exact: a decimal converts to the nearest 32-bit float. A double stands
// between only where it cannot change the result (see exact_decimal_value), and for
// decimals outside the float range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zev/atom.h"

namespace zev::text_detail {

// Room for any text float_text writes.
constexpr std::size_t float_text_max = 32;

// How the non-finite floats are spelled: a NaN is nan_word in both; an infinity is an
// overflowing decimal in the atom text form and the common extension word in JSON.
enum class float_style { atom_text, json };
inline constexpr const char* nan_word = "NaN";

// Writes a finite f at p exactly as std::to_chars(p, end, f) does, and answers the end;
// it may use up to 24 bytes from p. With mark_whole, a whole number gets ".0" after it.
char* float_chars(char* p, float f, bool mark_whole = false);

// Writes f into buf (float_text_max bytes, not NUL-terminated); answers the length.
std::size_t float_text(float f, char* buf, float_style style);

// Whether word has the form of a decimal float: an optional sign, digits with a point
// or an exponent or both. On success *f is its value: beyond the float range an
// infinity, below it a zero (both signed).
bool float_parse(std::string_view word, float* f);

// The value of a decimal already known to be well formed (an optional '-', digits, a
// point, an exponent): beyond the float range an infinity, below it a zero.
float decimal_value(std::string_view decimal);

// The float nearest to w * 10^exp10 (w below 10^19), when exact double arithmetic
// settles it: w at most 2^53, exp10 within 22 of zero, and the double result not
// halfway between two floats (rounding it once more could then go the wrong way).
// False otherwise, and *f is left alone.
bool exact_decimal_value(std::uint64_t w, int exp10, float* f);

// Whether word is all digits with an optional sign and fits 32 bits; *v its value.
bool long_parse(std::string_view word, t_zev_long* v);

// The JSON spellings of non-finite numbers ("NaN", "Infinity", "-Infinity", "Inf",
// "-Inf"); false for any other word.
bool nonfinite_parse(std::string_view word, float* f);

}  // namespace zev::text_detail
