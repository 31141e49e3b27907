// The vexiltool command line; see options.h.
#include "options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// One command's rules: the exact operand count and the options it accepts.
struct command_form {
    const char* name;
    std::size_t operands;
    std::vector<std::string_view> options;
};

// Built once and never changed, so the pointers command_named() hands out stay good.
const std::vector<command_form>& commands() {
    static const std::vector<command_form> table = {
        {"show", 1, {"--slot", "--client", "--json"}},
        {"check", 2, {"--storage"}},
        {"convert", 2, {"--to"}},
        {"diff", 2, {}},
        {"rename", 3, {"--prefix"}},
    };
    return table;
}

const command_form* command_named(std::string_view name) {
    for (const command_form& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

// Takes the next word whatever it looks like: "--slot --json" makes "--json" the value. Advancing
// *i keeps the caller's loop from reading that word again.
bool value_of(int argc, const char* const* argv, int* i, std::string* value, std::string* error) {
    if (*i + 1 >= argc) {
        *error = std::string(argv[*i]) + " needs a value";
        return false;
    }
    *value = argv[++*i];
    return true;
}

bool take_option(std::string_view arg, const std::string& value, tool_options* out, std::string* error) {
    if (arg == "--slot") {
        t_zev_long n = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // from_chars stops at the first character that is no digit, so "3x" parses as 3 and only
        // the end test refuses it; too large a number sets ec.
        if (ec != std::errc() || end != value.data() + value.size() || n < 1) {
            *error = "--slot needs a slot number from 1 up, not " + value;
            return false;
        }
        out->slot = n;
    } else if (arg == "--client") {
        out->client = value;
    } else if (arg == "--storage") {
        out->storage = value;
    } else if (arg == "--to") {
        if (value != "xml" && value != "json") {
            *error = "--to takes xml or json, not " + value;
            return false;
        }
        out->to = value;
    }
    return true;
}

// An option that takes no value must be named here, or it would swallow the word after it.
bool takes_value(std::string_view arg) { return arg != "--json" && arg != "--prefix"; }

}  // namespace

// Operands are appended, so out should start fresh; after a failure it may be partly filled.
bool tool_options_parse(int argc, const char* const* argv, tool_options* out, std::string* error) {
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        // Returns with command empty and operands unchecked, so a caller must look at help before
        // using either.
        out->help = true;
        return true;
    }
    const command_form* form = command_named(first);
    if (!form) {
        *error = "unknown command " + std::string(first);
        return false;
    }
    out->command = form->name;
    bool options_done = false;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" is an operand, which convert uses for standard output. So is a word with a
        // single dash, such as "-x", and anything after "--".
        if (options_done || arg == "-" || !arg.starts_with("--")) {
            out->operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        bool known = false;
        // The whole word must match, so "--slot=3" is refused as unknown; the value has to be a
        // separate word.
        for (std::string_view o : form->options) known = known || o == arg;
        if (!known) {
            *error = out->command + " has no option " + std::string(arg);
            return false;
        }
        if (arg == "--json") out->json = true;
        if (arg == "--prefix") out->prefix = true;
        std::string value;
        if (takes_value(arg) && (!value_of(argc, argv, &i, &value, error) || !take_option(arg, value, out, error)))
            return false;
    }
    // Checked only after the loop, since options may stand between operands. The commands index
    // operands without testing the size, so they rely on this count.
    if (out->operands.size() != form->operands) {
        *error = out->command + " takes " + std::to_string(form->operands) + " file or name argument" +
                 (form->operands == 1 ? "" : "s");
        return false;
    }
    return true;
}

// Written by hand, not derived from commands(): a change to that table needs the same change here.
std::string tool_usage() {
    return "usage: vexiltool COMMAND ARGUMENTS\n"
           "  show FILE [--slot N] [--client PATH] [--json]  what a preset file holds\n"
           "  check PATCHER FILE [--storage PATH]            what a patcher would not take from FILE\n"
           "  convert IN OUT [--to xml|json]                 XML to JSON or JSON to XML\n"
           "  diff A B                                       what differs between two preset files\n"
           "  rename FILE OLD NEW [--prefix]                 renames a client (or a sub-patcher) in FILE\n"
           "Exit status: 0 done (check, diff: nothing found), 1 something found, 2 an error.\n";
}
