// What zev prints: one line per event, atoms in the host's text form, no line ending
// with a space. PATH and SELECTOR are written as symbol atoms are (quoted when they hold
// white space or quotes, or would read as a number), so every line reads back.
//
//   PATH: SELECTOR ATOMS   a message out of the dump outlet of the object at PATH
//   error PATH: TEXT       object_error; PATH is the source's box path, or its class
//   post PATH: TEXT        object_post   name while it sits in no box
//   error: TEXT            error, without a source
//   post: TEXT             post, without a source
//   PATH = ATOMS           :print
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include <zev/host.h>

// A symbol in the atom text form: quoted when it holds white space or quotes or would
// read as a number.
std::string output_symbol_text(t_symbol* s);
// The name an object goes by in the output: its box's path, else its class name.
std::string output_source_name(const t_object* o);
// That name as the lines write it, in the symbol text form.
std::string output_source_text(const t_object* o);
std::string output_console_line(const t_console_line& line);
std::string output_outlet_line(const t_outlet_message& message);
std::string output_print_line(std::string_view path, long ac, const t_atom* av);

// Points the host's console and dump outlets at out, one line each. Other outlets are
// not shown.
void output_install(std::ostream& out);
// Restores the host's default sinks.
void output_remove();

// While one lives, messages out of dump outlets are not shown; console lines still are.
class output_quiet {
public:
    output_quiet();
    ~output_quiet();
    output_quiet(const output_quiet&) = delete;
    output_quiet& operator=(const output_quiet&) = delete;
};
