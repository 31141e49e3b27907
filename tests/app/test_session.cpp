// A zev run that cannot start: it names the file and the fault, and ends with status 1
// before anything runs.
#include <gtest/gtest.h>

#include <sstream>

#include "session.h"

namespace {

TEST(session, unreadable_files_end_the_run) {
    struct {
        const char* patcher;
        const char* script;
        const char* err;
    } cases[] = {
        {"no-such.json", "", "zev: no-such.json: No such file or directory\n"},
        {"no-such.json", "no-such.zev", "zev: no-such.zev: No such file or directory\n"},
        {".", "", "zev: .: a folder, not a file\n"},
    };
    for (const auto& c : cases) {
        zev_options o;
        o.patcher = c.patcher;
        o.script = c.script;
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(zev_session(o, in, out, err), 1) << c.patcher;
        EXPECT_EQ(err.str(), c.err) << c.patcher;
        EXPECT_EQ(out.str(), "") << c.patcher;
    }
}

}  // namespace
