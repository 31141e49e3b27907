// The JSON text of a dictionary, written in one pass.
//
// Pieces are written straight into room made for them in a small stage that stays in
// the cache and goes to the text in large appends; the text is reserved once from a
// count of entries and atoms, so that a large text is neither copied as it grows nor
// zero-filled first. Floats go out as the shortest text of their 32-bit value with a
// point or an exponent (a double writer would widen them). Strings are escaped as
// rapidjson's writer escapes them, so files keep their text: quote, backslash and
// control characters; every other byte goes out as it is.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dict_store.h"
#include "text_number.h"

using namespace zev::dict_detail;

namespace {

namespace td = zev::text_detail;

// For each byte, the letter after the backslash of its escape; 0 for a plain byte.
constexpr auto escapes = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 'u';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

// Bytes with the high bit set where w has a control character, a quote or a backslash
// (exact as to whether there is one at all).
std::uint64_t special_bytes(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    return ((w - 0x20 * ones) & ~w & highs) | zero_bytes(w ^ ('"' * ones)) | zero_bytes(w ^ ('\\' * ones));
}

// Whether any of the n bytes needs an escape, eight bytes at a time: keys are short,
// and most need none.
bool needs_escape(const char* s, std::size_t n) {
    std::uint64_t found = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        found |= special_bytes(w);
    }
    if (i < n) {
        std::uint64_t w = 0x2020202020202020ull;  // spaces stand for the missing bytes
        std::memcpy(&w, s + i, n - i);
        found |= special_bytes(w);
    }
    return found != 0;
}

char* put_escaped(char* p, unsigned char c) {
    char e = escapes[c];
    if (e == 0) {
        *p++ = static_cast<char>(c);
        return p;
    }
    *p++ = '\\';
    *p++ = e;
    if (e != 'u') return p;
    static constexpr char hex[] = "0123456789ABCDEF";
    *p++ = '0';
    *p++ = '0';
    *p++ = hex[c >> 4];
    *p++ = hex[c & 15];
    return p;
}

class json_text {
public:
    explicit json_text(std::size_t guess) { text_.reserve(guess); }

    std::string take() {
        flush();
        return std::move(text_);
    }

    void put(char c) {
        *room(1) = c;
        ++used_;
    }

    void put_text(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
    }

    // A quoted, escaped string; a long one in pieces, so any piece fits the stage.
    void put_string(const char* s) {
        std::size_t n = std::strlen(s);
        put('"');
        while (n > 0) {
            std::size_t part = n < piece ? n : piece;
            char* p = room(6 * part);  // \u00XX at worst
            if (!needs_escape(s, part)) {
                std::memcpy(p, s, part);
                p += part;
            } else {
                for (std::size_t i = 0; i < part; ++i) p = put_escaped(p, static_cast<unsigned char>(s[i]));
            }
            commit(p);
            s += part;
            n -= part;
        }
        put('"');
    }

    void put_long(t_atom_long v) {
        char* p = room(12);
        commit(std::to_chars(p, p + 12, v).ptr);
    }

    void put_float(float f) {
        char* p = room(td::float_text_max);
        commit(p + td::float_text(f, p, td::float_style::json));
    }

private:
    static constexpr std::size_t stage_size = 16384;
    static constexpr std::size_t piece = 1024;  // of a string, escaped into the stage at once

    std::string text_;
    std::size_t used_ = 0;
    char stage_[stage_size];

    // Room for n bytes (n at most stage_size).
    char* room(std::size_t n) {
        if (stage_size - used_ < n) flush();
        return stage_ + used_;
    }
    void commit(char* end) { used_ = static_cast<std::size_t>(end - stage_); }
    void flush() {
        text_.append(stage_, used_);
        used_ = 0;
    }
};

// A generous guess of the text's size, from the entries and atoms below d: room for
// it is only reserved, and the part left unused is never touched.
std::size_t size_guess(const dict_body* d) {
    std::size_t n = 2;
    for (const entry& e : d->entries) {
        long count = 0;
        const t_atom* atoms = entry_atoms(e, &count);
        n += 24 + 16 * static_cast<std::size_t>(count);
        for (long i = 0; i < count; ++i)
            if (atoms[i].a_type == A_OBJ && is_dictionary(atoms[i].a_w.w_obj))
                n += size_guess(static_cast<const dict_body*>(atoms[i].a_w.w_obj));
    }
    return n;
}

void write_dict(json_text& out, const dict_body* d);

void write_atom(json_text& out, const t_atom& a) {
    switch (a.a_type) {
    case A_LONG:
        out.put_long(a.a_w.w_long);
        return;
    case A_FLOAT:
        out.put_float(a.a_w.w_float);
        return;
    case A_SYM:
        out.put_string(a.a_w.w_sym->s_name);
        return;
    case A_OBJ:
        if (is_dictionary(a.a_w.w_obj)) {
            write_dict(out, static_cast<const dict_body*>(a.a_w.w_obj));
            return;
        }
        break;
    default:
        break;
    }
    out.put_text("null");  // unreachable for what a dictionary accepts
}

void write_entry(json_text& out, const entry& e) {
    long n = 0;
    const t_atom* atoms = entry_atoms(e, &n);
    if (e.kind == entry_kind::none) {
        out.put_text("null");
        return;
    }
    if (e.kind == entry_kind::atom) {
        write_atom(out, atoms[0]);
        return;
    }
    out.put('[');
    for (long i = 0; i < n; ++i) {
        if (i > 0) out.put(',');
        write_atom(out, atoms[i]);
    }
    out.put(']');
}

void write_dict(json_text& out, const dict_body* d) {
    out.put('{');
    bool first = true;
    for (const entry& e : d->entries) {
        if (!first) out.put(',');
        first = false;
        out.put_string(e.key->s_name);
        out.put(':');
        write_entry(out, e);
    }
    out.put('}');
}

}  // namespace

std::string dictionary_tojson(const t_dictionary* d) {
    if (!d || !is_dictionary(d)) return {};
    const dict_body* b = body(d);
    json_text out(size_guess(b));
    write_dict(out, b);
    return out.take();
}
