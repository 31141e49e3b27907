// The zev script language: splitting a line into statements. Words are read with the
// host's own reader (readatom), so that a script reads atoms exactly as the host writes
// them; only the separator ";" and the comment "#" are looked at before each word.
#include "script.h"

#include <zev/text.h>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::size_t skip_space(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    return pos;
}

bool separator_at(std::string_view text, std::size_t pos) {
    return text[pos] == ';' && (pos + 1 == text.size() || is_space(text[pos + 1]));
}

// A quoted word that reaches the end of the line is closed only when the host's reader
// says so.
bool quote_closed(std::string_view word) {
    std::vector<t_atom> atoms;
    return text_to_atoms(word, atoms);
}

void close_statement(script_statement& current, long line, std::vector<script_statement>& out) {
    if (!current.words.empty()) out.push_back(std::move(current));
    current = script_statement{};
    current.line = line;
}

}  // namespace

bool script_parse_line(std::string_view text, long line, std::vector<script_statement>* out,
                       std::string* error) {
    std::vector<script_statement> statements;
    script_statement current;
    current.line = line;
    std::size_t pos = skip_space(text, 0);
    while (pos < text.size()) {
        if (text[pos] == '#') break;
        if (separator_at(text, pos)) {
            close_statement(current, line, statements);
            pos = skip_space(text, pos + 1);
            continue;
        }
        std::size_t start = pos;
        t_zev_size next = pos;
        t_atom a;
        if (!readatom(text, &next, &a)) break;
        if (text[start] == '"' && next >= text.size() && !quote_closed(text.substr(start))) {
            if (error) *error = "a quoted word does not close";
            return false;
        }
        current.words.push_back(a);
        pos = skip_space(text, next);
    }
    close_statement(current, line, statements);
    for (auto& s : statements) out->push_back(std::move(s));
    return true;
}

bool script_is_directive(const script_statement& s) {
    if (s.words.empty() || atom_gettype(&s.words[0]) != ZEV_SYM) return false;
    return atom_getsym(&s.words[0])->s_name[0] == ':';
}
