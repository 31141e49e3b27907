// Fades on the host's clock: late steps are skipped, not queued; a fade ends with its
// storage object; a fade that cannot be made leaves nothing running and nothing leaked.
#include <sstream>

#include <zev/clock.h>
#include <zev/fault.h>
#include <zev/raii.h>

#include "app_fixture.h"
#include "fade/fade.h"
#include "frame/vexilstorage.h"
#include "interpreter.h"
#include "life/lifecycle.h"

namespace {

const char* document = R"({"patcher": {"boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
    {"class": "vexil", "varname": "freq", "value": [0.0]}]}})";

class fade_test : public app_fixture {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        // kit_register does not cover this class, and the document names it, so it must be
        // registered before the load.
        vexilstorage_register();
        load(document);
        zev_run_until_idle();
        // Preset 1 holds 0.0 and preset 2 holds 100.0, so a fade from 1 to 2 shows its progress as
        // a percentage in freq.
        run(":set freq 0.0 ; presets store 1 ; :set freq 100.0 ; presets store 2");
    }
    std::string run(const std::string& line) {
        std::ostringstream out, err;
        zev_interpreter z(top, out, err);
        z.run_line(line, 1);
        return out.str() + err.str();
    }
    float freq() {
        long ac = 0;
        t_atom* av = nullptr;
        object_getvalueof(object("freq"), &ac, &av);
        // The holder takes over the block that getvalueof made and frees it on return.
        zev::atoms value(ac, av);
        // -1 lies outside the 0 to 100 of the presets, so a missing value cannot pass for a faded
        // one.
        return value.size() == 1 ? atom_getfloat(value.data()) : -1;
    }
};

TEST_F(fade_test, a_late_step_runs_once_at_its_time_and_the_next_waits_its_turn) {
    run(":fade presets 1 2 1");
    double start = zev_time_now();
    // The host was busy for half the fade: one step, at the half, no burst of 24 more.
    EXPECT_EQ(zev_time_catch_up(start + 500), 1);
    EXPECT_FLOAT_EQ(freq(), 50.0f);
    EXPECT_GT(zev_time_next(), 0);
    EXPECT_LE(zev_time_next(), 20);
    // This is twice the fade's length, yet one step lands on 100 exactly, without overshooting,
    // and nothing stays scheduled.
    EXPECT_EQ(zev_time_catch_up(start + 2000), 1);
    EXPECT_FLOAT_EQ(freq(), 100.0f);
    EXPECT_FALSE(fade_running(object("presets")));
    EXPECT_EQ(zev_time_next(), -1);
}

TEST_F(fade_test, a_fade_ends_with_its_storage_object) {
    run(":fade presets 1 2 1");
    t_object* o = object("presets");
    EXPECT_TRUE(fade_running(o));
    run(":delete presets");
    EXPECT_FALSE(fade_running(o));
    // The time runs past the fade's one second; a clock left behind would fire and be counted
    // here.
    EXPECT_EQ(zev_time_advance(2000), 0);
}

TEST_F(fade_test, a_fade_that_cannot_be_made_says_so_and_leaves_nothing) {
    bool said_so = false;
    // Each round makes the nth allocation of the command fail, with n rising until the command
    // finishes before its nth allocation. That last round has no fault, so its fade must run.
    for (int n = 1;; ++n) {
        fault_arm(fault_kind::alloc, n);
        std::string said = run(":fade presets 2 1 1");
        bool fired = fault_fired(fault_kind::alloc) != 0;
        fault_disarm();
        if (!fired) {
            EXPECT_TRUE(fade_running(object("presets")));
            break;
        }
        // The fault may hit an allocation other than the fade's own; such rounds are passed over.
        if (said.find("could not allocate a fade") == std::string::npos) continue;
        said_so = true;
        EXPECT_FALSE(fade_running(object("presets"))) << n;
    }
    // Without this the test would pass even if no round had reached the fade's allocation.
    EXPECT_TRUE(said_so);
}

}  // namespace
