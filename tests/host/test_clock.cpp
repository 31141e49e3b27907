// Clocks on the logical time: an advance runs each clock at its own moment, a catch-up
// runs each late clock once, and a clock of a freed object never runs.
#include <zev/clock.h>
#include <zev/interrupt.h>

#include "core_fixture.h"

namespace {

class clocks : public host_core {
protected:
    // Notes the moment and sets itself again l more times, every 20 ms.
    static void tick(t_probe* x) {
        log_event(x->tag + " " + std::to_string(static_cast<long>(zev_time_now())) +
                  (zev_is_main_thread() ? "" : " (scheduler)"));
        if (x->l-- > 0) clock_delay(self, 20);
    }
    static t_clock* self;
};

t_clock* clocks::self = nullptr;

TEST_F(clocks, an_advance_runs_each_moment_and_a_catch_up_runs_late_clocks_once) {
    t_probe* p = loose("p");
    self = clock_new(p, tick);
    double start = zev_time_now();
    p->l = 10;
    clock_delay(self, 20);
    EXPECT_DOUBLE_EQ(zev_time_next(), 20);
    EXPECT_EQ(zev_time_advance(10), 0);
    EXPECT_EQ(zev_time_advance(40), 2);  // at 20 and 40; the next is due at 60
    auto at = [start](long ms) { return "p " + std::to_string(static_cast<long>(start) + ms) + " (scheduler)"; };
    EXPECT_EQ(take_events(), (std::vector<std::string>{at(20), at(40)}));
    EXPECT_DOUBLE_EQ(zev_time_next(), 10);

    // 100 ms late: one run, at the moment it was caught up to, and the next from there.
    EXPECT_EQ(zev_time_catch_up(start + 160), 1);
    EXPECT_EQ(take_events(), std::vector<std::string>{at(160)});
    EXPECT_DOUBLE_EQ(zev_time_next(), 20);
    EXPECT_EQ(zev_time_catch_up(start + 150), 0);  // time does not go back

    clock_unset(self);
    EXPECT_EQ(zev_time_next(), -1);
    EXPECT_EQ(zev_time_advance(100), 0);
    clock_delay(self, 5);
    object_free(p);
    EXPECT_EQ(zev_time_advance(100), 0);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"p free", "p dtor"}));
    clock_free(self);
}

// A fade of an hour at 50 steps a second: every step of a long advance runs, and an
// interrupt request ends the advance where it stands.
TEST_F(clocks, a_long_advance_runs_every_moment_until_interrupted) {
    t_probe* p = loose("p");
    self = clock_new(p, +[](t_probe* x) {
        if (x->l-- > 0) clock_delay(self, 20);
    });
    p->l = 180000;
    clock_delay(self, 20);
    EXPECT_EQ(zev_time_advance(180001.0 * 20), 180001);
    EXPECT_TRUE(take_console().empty());

    p->l = 10;
    clock_delay(self, 20);
    zev_interrupt_set(true);
    EXPECT_EQ(zev_time_advance(1000), 0);
    zev_interrupt_set(false);
    EXPECT_EQ(p->l, 10);
    clock_free(self);
    object_free(p);
}

TEST_F(clocks, a_clock_that_keeps_itself_due_is_stopped_and_reported) {
    t_probe* p = loose("p");
    self = clock_new(p, +[](t_probe*) { clock_delay(self, 0); });
    clock_delay(self, 0);
    zev_time_advance(1);
    std::vector<std::string> lines = take_console();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("clocks still due after"), std::string::npos);
    clock_free(self);
    object_free(p);
}

}  // namespace
