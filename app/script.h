// The zev script language, read line by line.
//
// A line holds statements separated by ";" standing as a word of its own. A statement
// is a directive (":name ARGS...") or a message (PATH SELECTOR ATOMS...). Words are
// atoms in the host's text form: a word in double quotes is a symbol whatever it holds,
// so a quoted ";" or "#" is an ordinary symbol. A word that begins with "#" starts a
// comment that runs to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <zev/atom.h>

struct script_statement {
    long line = 0;
    std::vector<t_atom> words;  // never empty
};

// The statements of one line, in order; empty statements are dropped. false when a
// quoted word does not close: *error says so and no statement of the line is kept.
bool script_parse_line(std::string_view text, long line, std::vector<script_statement>* out,
                       std::string* error);

// Whether a statement is a directive: its first word is a symbol beginning with ":".
bool script_is_directive(const script_statement& s);
