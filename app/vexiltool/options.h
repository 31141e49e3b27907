// The vexiltool command line:
//
//   vexiltool show FILE [--slot N] [--client PATH] [--json]
//   vexiltool check PATCHER FILE [--storage PATH]
//   vexiltool convert IN OUT [--to xml|json]
//   vexiltool diff A B
//   vexiltool rename FILE OLD NEW [--prefix]
//
// Options may stand anywhere after the command; "--" ends them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <zev/zev.h>

struct tool_options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<t_zev_long> slot;  // show --slot
    std::string client;               // show --client
    bool json = false;                // show --json
    std::string storage;              // check --storage
    std::string to;                   // convert --to: "xml", "json" or ""
    bool prefix = false;              // rename --prefix
    bool help = false;
};

// false with *error saying what is wrong.
bool tool_options_parse(int argc, const char* const* argv, tool_options* out, std::string* error);
std::string tool_usage();
