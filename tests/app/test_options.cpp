// The zev command line.
#include <gtest/gtest.h>

#include "options.h"

namespace {

// The fields after error are compared only when error is empty; in the failing rows they are
// fillers.
struct options_case {
    std::vector<const char*> args;  // after "zev"
    const char* error;              // "" when the line is right
    const char* patcher;
    const char* script;
    std::vector<std::string> plugin_paths;
    const char* folder;
};

// A repeated --plugin-path adds to the list in the order given, and options may stand before or
// after the document. After -- a leading dash no longer marks an option, so -odd.json is the
// patcher, while a lone - is accepted as the script name.
const options_case options_cases[] = {
    {{"a.json"}, "", "a.json", "", {}, ""},
    {{"a.json", "s.zev"}, "", "a.json", "s.zev", {}, ""},
    {{"a.json", "-"}, "", "a.json", "-", {}, ""},
    {{"--plugin-path", "p1", "--plugin-path", "p2", "--folder", "f", "a.json"}, "", "a.json", "", {"p1", "p2"}, "f"},
    {{"--", "-odd.json"}, "", "-odd.json", "", {}, ""},
    {{}, "no patcher document given", "", "", {}, ""},
    {{"a", "b", "c"}, "too many arguments", "", "", {}, ""},
    {{"--plugin-path"}, "--plugin-path needs a folder", "", "", {}, ""},
    {{"a.json", "--folder"}, "--folder needs a folder", "", "", {}, ""},
    {{"--verbose", "a.json"}, "unknown option --verbose", "", "", {}, ""},
};

TEST(options, command_lines) {
    for (const auto& c : options_cases) {
        std::vector<const char*> argv = {"zev"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        zev_options o;
        std::string error;
        bool ok = options_parse(static_cast<int>(argv.size()), argv.data(), &o, &error);
        // Only a label for failure messages: the first argument, or (none) for the empty line.
        std::string line = argv.size() > 1 ? argv[1] : "(none)";
        // Success is expected exactly when the row has no error text, and the parser must then
        // leave error empty too.
        EXPECT_EQ(ok, *c.error == 0) << line;
        EXPECT_EQ(error, c.error) << line;
        if (!ok) continue;
        EXPECT_EQ(o.patcher, c.patcher) << line;
        EXPECT_EQ(o.script, c.script) << line;
        EXPECT_EQ(o.plugin_paths, c.plugin_paths) << line;
        EXPECT_EQ(o.folder, c.folder) << line;
    }
}

TEST(options, help_stops_reading) {
    const char* argv[] = {"zev", "--help", "--bogus"};
    zev_options o;
    std::string error;
    // --bogus would be an error by itself, and so would the missing document; neither is reported
    // once --help is read.
    EXPECT_TRUE(options_parse(3, argv, &o, &error));
    EXPECT_TRUE(o.help);
}

}  // namespace

namespace {

TEST(options, serve_takes_an_address) {
    const char* with[] = {"zev", "--serve", "127.0.0.1:0", "a.json", "s.zev"};
    zev_options o;
    std::string error;
    ASSERT_TRUE(options_parse(5, with, &o, &error)) << error;
    EXPECT_TRUE(o.serving);
    EXPECT_EQ(o.serve, "127.0.0.1:0");
    EXPECT_EQ(o.script, "s.zev");
    const char* without[] = {"zev", "a.json", "--serve"};
    // A fresh options object, so nothing from the first parse carries over. Here --serve comes
    // last and has no value to take.
    zev_options none;
    EXPECT_FALSE(options_parse(3, without, &none, &error));
    EXPECT_EQ(error, "--serve needs a port");
}

}  // namespace
