// vexiltool: check, show, convert, diff and rename preset files from the command line.
//
// The tool is a host of the plug-in: each command reads files through a storage
// object's own read message and writes them with the plug-in's own writers, so that
// what it reports is what the plug-in does with the file. Errors go to the error
// stream as "vexiltool: FILE: what is wrong"; the exit status is 0 when done (check and
// diff: nothing found), 1 when check or diff found something, 2 on an error.
#pragma once

#include <iosfwd>
#include <string>

#include "options.h"
#include "preset_set.h"
#include "visible.h"

int vexiltool_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

struct tool_run {
    const tool_options& options;
    std::ostream& out;
    std::ostream& err;
    tool_host host;
};

int tool_show(tool_run& run);
int tool_check(tool_run& run);
int tool_convert(tool_run& run);
int tool_diff(tool_run& run);
int tool_rename(tool_run& run);

inline constexpr int exit_found = 1;
inline constexpr int exit_error = 2;

// Reports "vexiltool: FILE: why" and answers exit_error.
int tool_fail(tool_run& run, const std::string& file, const std::string& why);
// Reads a preset file into a set of its own; false, reported, on any fault. The
// plug-in's warnings of a read that went through are passed on to the error stream.
bool tool_load(tool_run& run, const std::string& path, preset_file* f, preset_set* set);
// Writes text as the whole of the file at path, replacing it as every writer of the
// host does (whole or not at all, through links, keeping its permissions); "-" is
// standard output. false with *why.
bool tool_write(tool_run& run, const std::string& path, const std::string& text, std::string* why);

// Text forms shared by the commands: a path name or a value as zev prints atoms, and a
// slot's heading "slot N [NAME] [locked]".
std::string path_text(t_symbol* path);
std::string value_text(atom_view v);
std::string slot_heading(const preset_set& set, t_zev_long slot);
