// The zev command line:
//   zev [--plugin-path DIR]... [--folder DIR] [--serve [ADDRESS:]PORT] [--token T]
//       [--max-output SIZE] [--osc [ADDRESS:]PORT [--osc-allow ADDRESS[/PREFIX]]...]
//       PATCHER [SCRIPT]
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct zev_options {
    std::vector<std::string> plugin_paths;  // searched first, in order
    std::string folder;                     // the default folder; "" the working directory
    std::string patcher;                    // the patcher document
    std::string script;                     // "" or "-": standard input
    std::string serve;                      // --serve: [ADDRESS:]PORT of the web view
    bool serving = false;
    std::string token;                      // --token: the web view's token; "" makes one
    std::size_t max_output = 64u << 20;     // --max-output: what one request may print
    std::string osc;                        // --osc: [ADDRESS:]PORT of the OSC side
    bool osc_on = false;
    std::vector<std::string> osc_allow;     // --osc-allow: peers beyond the loopback
    bool help = false;                      // --help: print the usage and stop
};

// Reads the command line (argv[0] is the program). false with *error saying what is
// wrong; *out is then incomplete.
bool options_parse(int argc, const char* const* argv, zev_options* out, std::string* error);
// The usage text, ending with a newline.
std::string options_usage();
