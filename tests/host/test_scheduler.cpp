// The deterministic scheduler: defer by thread, defer_low across turns, qelems that run
// once, work of freed objects dropped, and the bound on runaway loops.
#include "core_fixture.h"

namespace {

class scheduler : public host_core {
protected:
    static void note(t_probe* x, t_symbol* s, long ac, t_atom* av) {
        std::string text = x->tag + " " + s->s_name;
        if (ac > 0) text += " " + atoms_to_text(ac, av);
        if (!zev_is_main_thread()) text += " (off main)";
        log_event(text);
    }
    // Defers a further call while it is itself running from the queue, which shows whether work
    // added during a turn runs in that turn or the next.
    static void chain(t_probe* x, t_symbol* s, long, t_atom*) {
        log_event(x->tag + " " + s->s_name);
        defer_low(x, note, gensym("posted"), 0, nullptr);
    }
    static void tick(t_probe* x) { log_event(x->tag + " tick"); }
    static void retick(t_probe* x);

    // Events of each turn, one string per turn.
    std::vector<std::string> turns() {
        // A turn that logs nothing still adds an empty string, so the expected lists check the
        // number of turns as well as their events.
        std::vector<std::string> all;
        while (zev_run_turn()) {
            std::string t;
            for (const std::string& e : take_events()) t += (t.empty() ? "" : ", ") + e;
            all.push_back(t);
        }
        return all;
    }
    // The callback is handed only the object, so the qelem it sets again is kept here. A test
    // assigns it before the first tick.
    static t_qelem* self_q;
};

t_qelem* scheduler::self_q = nullptr;

void scheduler::retick(t_probe* x) {
    log_event(x->tag + " tick");
    // The count is tested before it is lowered: starting from 2, the ticks see 2, 1 and 0, so
    // there are three ticks and two settings.
    if (x->l-- > 0) qelem_set(self_q);
}

TEST_F(scheduler, defer_runs_now_on_main_and_queues_from_the_scheduler) {
    t_probe* p = loose("p");
    t_atom a;
    atom_setlong(&a, 1);
    defer(p, note, gensym("now"), 1, &a);
    EXPECT_EQ(take_events(), std::vector<std::string>{"p now 1"});

    zev_thread_set(zev_thread::scheduler);
    defer_low(p, note, gensym("low1"), 0, nullptr);
    defer(p, note, gensym("main"), 1, &a);
    defer_low(p, chain, gensym("low2"), 0, nullptr);
    atom_setlong(&a, 2);  // the queued atoms were copied
    EXPECT_EQ(zev_pending(), 3);
    EXPECT_TRUE(take_events().empty());
    // The defer runs ahead of low1 although it was queued after it. "posted" needs a second turn
    // because chain queued it during the first, and no entry ends in "(off main)".
    EXPECT_EQ(turns(), (std::vector<std::string>{"p main 1, p low1, p low2", "p posted"}));
    EXPECT_EQ(zev_thread_get(), zev_thread::scheduler);  // turns run on main and give it back
    zev_thread_set(zev_thread::main);
    object_free(p);
}

TEST_F(scheduler, a_qelem_runs_once_however_often_it_was_set) {
    t_probe* p = loose("p");
    t_qelem* q = qelem_new(p, tick);
    qelem_set(q);
    qelem_set(q);
    EXPECT_EQ(zev_pending(), 1);
    EXPECT_EQ(turns(), std::vector<std::string>{"p tick"});

    qelem_set(q);
    qelem_unset(q);
    EXPECT_EQ(zev_pending(), 0);
    EXPECT_TRUE(turns().empty());

    // Unsetting cancels the pending run but does not disable the qelem: setting it again queues it
    // once.
    qelem_set(q);
    qelem_unset(q);
    qelem_set(q);
    EXPECT_EQ(turns(), std::vector<std::string>{"p tick"});

    // A run that sets its qelem again runs in the next turn.
    p->l = 2;
    self_q = qelem_new(p, retick);
    qelem_set(self_q);
    EXPECT_EQ(turns(), (std::vector<std::string>{"p tick", "p tick", "p tick"}));
    qelem_free(self_q);
    qelem_free(q);
    qelem_free(nullptr);
    object_free(p);
}

TEST_F(scheduler, work_of_a_freed_object_is_dropped) {
    t_probe* p = loose("p");
    t_probe* keep = loose("keep");
    t_qelem* q = qelem_new(p, tick);
    qelem_set(q);
    defer_low(p, note, gensym("late"), 0, nullptr);
    defer_low(keep, note, gensym("kept"), 0, nullptr);
    zev_thread_set(zev_thread::scheduler);
    defer(p, note, gensym("late"), 0, nullptr);
    zev_thread_set(zev_thread::main);
    object_free(p);
    // Drops whatever freeing p may have logged, so that the turns below show only queued work.
    take_events();
    // Three of the four queued pieces belonged to p. They are already gone before a turn has run.
    EXPECT_EQ(zev_pending(), 1);
    EXPECT_EQ(turns(), std::vector<std::string>{"keep kept"});
    qelem_set(q);  // its object is gone: nothing is queued
    EXPECT_EQ(zev_pending(), 0);
    qelem_free(q);
    object_free(keep);
}

TEST_F(scheduler, a_runaway_loop_is_stopped_and_reported) {
    t_probe* p = loose("p");
    // Far more repeats than the bound of 100000 turns, so the countdown cannot be what ends the
    // loop.
    p->l = 1 << 30;
    self_q = qelem_new(p, retick);
    qelem_set(self_q);
    EXPECT_EQ(zev_run_until_idle(), 100000);
    EXPECT_EQ(take_console(), std::vector<std::string>{"error: scheduler still busy after 100000 turns"});
    // The last run had set the qelem again, so stopping also has to discard what is still queued.
    EXPECT_EQ(zev_pending(), 0);
    events().clear();
    qelem_free(self_q);
    object_free(p);
}

}  // namespace
