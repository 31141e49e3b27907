// The atom text form: writing atoms as words and reading words back as atoms.
//
// One classifier decides what a plain word reads as; the writer quotes exactly the
// symbols that it would not give back as symbols, so a write and a read always meet.
#include "text_form.h"

#include <charconv>
#include <limits>
#include <vector>

#include "text_number.h"
#include "zev/text.h"

namespace zev::text_detail {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Whether a plain (unquoted) word reads as a number; *a the number.
bool number_word(std::string_view w, t_atom* a) {
    t_zev_long v;
    float f;
    if (long_parse(w, &v)) {
        atom_setlong(a, v);
    } else if (float_parse(w, &f)) {
        atom_setfloat(a, f);
    } else if (w == nan_word) {
        atom_setfloat(a, std::numeric_limits<float>::quiet_NaN());
    } else {
        return false;
    }
    return true;
}

// What a plain (unquoted) word reads as.
t_atom word_atom(std::string_view w) {
    t_atom a;
    if (!number_word(w, &a)) atom_setsym(&a, gensym(w));
    return a;
}

bool needs_quotes(std::string_view s) {
    if (s.empty()) return true;
    for (char c : s)
        if (is_space(c) || c == '"' || c == '\\' || c == ';' || c == ',') return true;
    t_atom a;
    return number_word(s, &a);
}

void append_symbol(std::string& out, const char* name, bool quote) {
    std::string_view s(name);
    if (!quote || !needs_quotes(s)) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// Reads a quoted word from just past its opening quote; *closed tells whether it
// found its closing quote.
std::size_t read_quoted(std::string_view text, std::size_t i, std::string& word, bool* closed) {
    *closed = false;
    while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
            *closed = true;
            return i;
        }
        if (c == '\\' && i < text.size()) c = text[i++];
        word += c;
    }
    return i;
}

// The next atom from *pos on; 0 when none is left, -1 for an unterminated quote (the
// atom is still read), else 1.
long next_atom(std::string_view text, std::size_t* pos, t_atom* a) {
    std::size_t i = *pos;
    while (i < text.size() && is_space(text[i])) ++i;
    if (i >= text.size()) {
        *pos = i;
        return 0;
    }
    if (text[i] == '"') {
        std::string word;
        bool closed;
        *pos = read_quoted(text, i + 1, word, &closed);
        atom_setsym(a, gensym(word));
        return closed ? 1 : -1;
    }
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    *a = word_atom(text.substr(start, i - start));
    *pos = i;
    return 1;
}

bool read_atoms(std::string_view text, std::vector<t_atom>& atoms) {
    atoms.clear();
    std::size_t pos = 0;
    bool closed = true;
    t_atom a;
    for (long r; (r = next_atom(text, &pos, &a)) != 0;) {
        atoms.push_back(a);
        if (r < 0) closed = false;
    }
    return closed;
}

long read_one(std::string_view text, std::size_t* pos, t_atom* a) {
    return next_atom(text, pos, a) != 0 ? 1 : 0;
}

}  // namespace

void append_atom_text(std::string& out, const t_atom& a, bool quote) {
    switch (a.a_type) {
    case ZEV_LONG: {
        char buf[16];
        out.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, a.a_w.w_long).ptr - buf));
        return;
    }
    case ZEV_FLOAT: {
        char buf[float_text_max];
        out.append(buf, float_text(a.a_w.w_float, buf, float_style::atom_text));
        return;
    }
    case ZEV_SYM:
        append_symbol(out, a.a_w.w_sym ? a.a_w.w_sym->s_name : "", quote);
        return;
    case ZEV_OBJ:
        out += "<object>";
        return;
    default:
        out += quote ? "\"\"" : "";
        return;
    }
}

void append_atoms_text(std::string& out, long ac, const t_atom* av, bool quote) {
    for (long i = 0; i < ac; ++i) {
        if (i > 0) out += ' ';
        append_atom_text(out, av[i], quote);
    }
}

}  // namespace zev::text_detail

std::string atom_to_text(const t_atom* a) {
    std::string out;
    if (a) zev::text_detail::append_atom_text(out, *a, true);
    return out;
}

std::string atoms_to_text(long ac, const t_atom* av) {
    std::string out;
    if (av) zev::text_detail::append_atoms_text(out, ac, av, true);
    return out;
}

bool text_to_atoms(std::string_view text, std::vector<t_atom>& atoms) {
    return zev::text_detail::read_atoms(text, atoms);
}

long readatom(std::string_view text, t_zev_size* pos, t_atom* a) {
    if (!pos || !a || *pos > text.size()) return 0;
    return zev::text_detail::read_one(text, pos, a);
}

std::string text_position(std::string_view text, std::size_t offset) {
    long line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
