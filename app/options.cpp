// The zev command line. Options come before the operands; "--" ends them, so that a
// patcher document whose name begins with "-" can still be named.
#include "options.h"

#include <string_view>

#include "capture.h"

namespace {

// Reads the word that follows an option into *dir; false when there is none.
bool option_value(int argc, const char* const* argv, int* i, std::string* dir, std::string* error,
                  const char* what = "a folder") {
    // Taken before the index moves, so the message below names the option and not the word after
    // it.
    std::string_view name = argv[*i];
    // A value is whatever word comes next, even one that begins with "-": in "--folder --serve"
    // the folder is "--serve" and no web view is asked for.
    if (*i + 1 >= argc) {
        *error = std::string(name) + " needs " + what;
        return false;
    }
    *dir = argv[++*i];
    return true;
}

}  // namespace

// Sorts the words into options and operands in one pass, then checks what depends on the whole
// line. Until "--" an option is also recognised after an operand. Options that take one value keep
// the last one given, while --plugin-path and --osc-allow collect theirs in order.
bool options_parse(int argc, const char* const* argv, zev_options* out, std::string* error) {
    std::vector<std::string> operands;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" is an operand, the name for standard input. Once "--" was seen this branch
        // takes every word, a second "--" included.
        if (options_done || arg == "-" || !arg.starts_with("-")) {
            operands.emplace_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns before the checks on operands, so "zev --help" succeeds without a patcher;
            // main looks at help first. A wrong option further left has already failed by then.
            out->help = true;
            return true;
        } else if (arg == "--plugin-path") {
            std::string dir;
            if (!option_value(argc, argv, &i, &dir, error)) return false;
            out->plugin_paths.push_back(dir);
        } else if (arg == "--serve") {
            if (!option_value(argc, argv, &i, &out->serve, error, "a port")) return false;
            out->serving = true;
        } else if (arg == "--osc") {
            if (!option_value(argc, argv, &i, &out->osc, error, "a port")) return false;
            out->osc_on = true;
        } else if (arg == "--osc-allow") {
            std::string peers;
            if (!option_value(argc, argv, &i, &peers, error, "an address")) return false;
            out->osc_allow.push_back(peers);
        } else if (arg == "--token") {
            if (!option_value(argc, argv, &i, &out->token, error, "a token")) return false;
        } else if (arg == "--max-output") {
            std::string size;
            if (!option_value(argc, argv, &i, &size, error, "a size")) return false;
            if (!zev_parse_size(size, &out->max_output)) {
                *error = "--max-output: not a size: " + size;
                return false;
            }
        } else if (arg == "--folder") {
            if (!option_value(argc, argv, &i, &out->folder, error)) return false;
        } else {
            *error = "unknown option " + std::string(arg);
            return false;
        }
    }
    // Checked after the loop so that --osc-allow may stand before --osc.
    if (!out->osc_allow.empty() && !out->osc_on) {
        *error = "--osc-allow needs --osc";
        return false;
    }
    if (operands.empty()) {
        *error = "no patcher document given";
        return false;
    }
    if (operands.size() > 2) {
        *error = "too many arguments";
        return false;
    }
    out->patcher = operands[0];
    // With one operand script stays empty, which means standard input, just as "-" does.
    if (operands.size() == 2) out->script = operands[1];
    return true;
}

std::string options_usage() {
    // The defaults are spelled out by hand: 64M here has to follow max_output in options.h, 64 <<
    // 20 or 67108864 bytes.
    return "usage: zev [--plugin-path DIR]... [--folder DIR] [--serve [ADDRESS:]PORT] [--token T]\n"
           "           [--max-output SIZE] [--osc [ADDRESS:]PORT [--osc-allow ADDRESS[/PREFIX]]...]\n"
           "           PATCHER [SCRIPT]\n"
           "  PATCHER  a patcher document (JSON)\n"
           "  SCRIPT   a zev script; standard input when absent or \"-\"\n"
           "  --plugin-path DIR  search DIR for plug-ins before the folder of zev\n"
           "  --folder DIR       the default folder for files (else the working directory)\n"
           "  --serve [ADDRESS:]PORT  show the patcher in a web page on ADDRESS (127.0.0.1)\n"
           "                     and PORT (0: any free port) until interrupted\n"
           "  --token T          the token the web view asks for (else $ZEV_TOKEN, else a\n"
           "                     random one)\n"
           "  --max-output SIZE  what one request to the web view may print (64M; K, M, G)\n"
           "  --osc [ADDRESS:]PORT  take OSC messages over UDP on ADDRESS (127.0.0.1) and PORT\n"
           "                     (0: any free port) until interrupted\n"
           "  --osc-allow ADDRESS[/PREFIX]  let the peers of that network send OSC too;\n"
           "                     needed for an ADDRESS beyond the loopback\n";
}
