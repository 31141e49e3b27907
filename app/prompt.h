// zev's prompt at a terminal: line editing (libedit), a history kept between runs in
// ~/.zev_history, and completion of directives, box paths and the messages of the
// object that a path names.
#pragma once

#include <string>
#include <vector>

#include "interpreter.h"

// Reads lines at the "zev> " prompt and runs each until end of input.
void prompt_run(zev_interpreter& z);

// What may stand where word is being typed, given the words of its statement before it:
// directives and box paths first in a statement, the window kinds and paths that the
// directives take, and after a box path the messages of its object. Only those that
// begin with word, sorted.
std::vector<std::string> prompt_complete(t_object* top, const std::vector<std::string>& before, const std::string& word);
// The words of the statement that the text up to the cursor ends in (after its last
// ";"), without the word being typed.
std::vector<std::string> prompt_words_before(const std::string& text);

// The history file: ~/.zev_history, or "" without a home.
std::string prompt_history_file();
// Writes lines (the last max_lines of them) as the history file's text, replacing the
// file safely; false when it cannot be written.
bool prompt_history_write(const std::string& file, const std::vector<std::string>& lines);
// The lines of the history file; none when there is none.
std::vector<std::string> prompt_history_read(const std::string& file);

inline constexpr std::size_t prompt_history_max = 1000;
