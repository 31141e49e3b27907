// Allocation failures while the tree is built: each one is reported in its own words,
// the rest of the work goes on, and nothing leaks.
#include "support/patch_fixture.h"

#include <set>

namespace {

class faults : public patch_fixture {};

TEST_F(faults, every_allocation_of_a_rescan_can_fail) {
    const std::set<std::string> allowed = {
        "error: could not allocate internal patcher storage item",
        "error: could not iterate patcher tree.",
    };
    t_object* s = make("vexilstorage", "presets");
    t_object* sub = subpatcher("sub");
    make("vexil", "", "a", sub);
    make("vexil", "", "b");
    idle();
    send(s, "purge");
    bool completed = false;
    for (long n = 1; n < 500 && !completed; ++n) {
        send(s, "purge");  // forget the items, so the rescan makes them anew
        jpatcher_close(top);
        idle();
        top = jpatcher_new(gensym("top"), nullptr, nullptr);
        s = make("vexilstorage", "presets");
        sub = subpatcher("sub");
        make("vexil", "", "a", sub);
        make("vexil", "", "b");
        fault_arm(fault_kind::alloc, n);
        idle();
        completed = fault_fired(fault_kind::alloc) == 0;
        fault_disarm();
        for (const std::string& line : take_console()) {
            bool registry_message = allowed.count(line) ||
                                    line.rfind("error: could not create quick-lookup object for this item", 0) == 0;
            // Other lines come from the clients' own failures; all of them are errors.
            EXPECT_TRUE(registry_message || line.rfind("error: ", 0) == 0) << "n = " << n << ": " << line;
        }
    }
    EXPECT_TRUE(completed);
    idle();
    EXPECT_EQ(clients(s).size(), 2u);
}

}  // namespace
