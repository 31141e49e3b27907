// Escaping what a terminal or a JSON reader must not meet; see visible.h.
#include "visible.h"

#include <algorithm>

#include <rapidjson/encodings.h>

#include <zev/text.h>

namespace {

// rapidjson's strict UTF-8 decoder (no overlong forms, no surrogates) reads from this;
// past the end it gets NUL, which ends any sequence as invalid.
struct byte_stream {
    using Ch = char;
    std::string_view text;
    std::size_t at;
    Ch Take() { return at < text.size() ? text[at++] : '\0'; }
};

// The length of the valid UTF-8 character at text[at] and its code point; 0 when the byte
// there begins none.
std::size_t char_length(std::string_view text, std::size_t at, unsigned* code) {
    byte_stream s{text, at};
    if (!rapidjson::UTF8<>::Decode(s, code)) return 0;
    return s.at - at;
}

bool is_control(unsigned code) { return code < 0x20 || (code >= 0x7f && code <= 0x9f); }

bool plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

void append_escape(std::string& out, char byte) {
    const char* digits = "0123456789abcdef";
    auto b = static_cast<unsigned char>(byte);
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
}

}  // namespace

std::string visible_text(std::string_view text) {
    if (plain_ascii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t at = 0; at < text.size();) {
        unsigned code = 0;
        std::size_t n = char_length(text, at, &code);
        if (n > 0 && !is_control(code)) {
            out.append(text.substr(at, n));
        } else {
            n = std::max<std::size_t>(n, 1);
            for (std::size_t i = 0; i < n; ++i) append_escape(out, text[at + i]);
        }
        at += n;
    }
    return out;
}

std::string visible_symbol(t_symbol* s) {
    t_atom a;
    atom_setsym(&a, s);
    std::string text = atom_to_text(&a);
    std::string shown = visible_text(text);
    // Unquoted text holds no '"' and no '\', so quotes around it need nothing inside.
    if (shown == text || text.starts_with('"')) return shown;
    return '"' + shown + '"';
}

std::string valid_utf8(std::string_view text) {
    if (plain_ascii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        unsigned code = 0;
        std::size_t n = char_length(text, at, &code);
        if (n > 0) {
            out.append(text.substr(at, n));
            at += n;
        } else {
            out += "\xef\xbf\xbd";
            ++at;
        }
    }
    return out;
}
