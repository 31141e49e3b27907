// Clocks and the logical time; see clock.h.
//
// Clocks are few (one per fade in progress), so the next due one is found by a walk over
// them. Each setting of a clock gets a token: catch-up runs only the settings it found
// due when it began, so a clock that sets itself again while running waits for the next
// call. A bound on the runs at one moment stops a clock that keeps itself due forever; an
// interrupt request ends an advance early.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "context.h"
#include "zev/clock.h"
#include "zev/console.h"
#include "zev/fault.h"
#include "zev/host.h"
#include "zev/interrupt.h"
#include "zev/queue.h"

struct t_clock {
    t_object* owner = nullptr;
    std::uint64_t owner_serial = 0;
    std::function<void(t_object*)> fn;
    bool set = false;
    double due = 0;
    std::uint64_t token = 0;  // the setting; later settings have larger tokens
};

namespace {

constexpr long max_runs = 100000;

struct clock_state {
    std::unordered_map<t_clock*, std::unique_ptr<t_clock>> clocks;
    double now = 0;
    std::uint64_t next_token = 1;
};

clock_state& state() {
    static clock_state s;
    return s;
}

const bool reset_registered = (zev_add_reset_hook([] {
                                   for (auto& [c, owned] : state().clocks) c->set = false;
                                   state().now = 0;
                               }),
                               true);

bool known(t_clock* c) { return c && state().clocks.count(c); }

// The set clock due first (the earliest setting among equals), or none.
t_clock* first_due() {
    t_clock* best = nullptr;
    for (auto& [c, owned] : state().clocks) {
        if (!c->set) continue;
        if (!best || c->due < best->due || (c->due == best->due && c->token < best->token)) best = c;
    }
    return best;
}

// Answers whether it ran: not for a clock whose object is gone.
bool run(t_clock* c) {
    c->set = false;
    if (!zev::host::still_live(c->owner, c->owner_serial)) return false;
    // A copy: the clock may be freed by its own run.
    // Clocks fire on the scheduler thread, as in the host the plug-in was made for.
    std::function<void(t_object*)> fn = c->fn;
    zev_thread_set(zev_thread::scheduler);
    fn(c->owner);
    zev_thread_set(zev_thread::main);
    zev_run_until_idle();
    return true;
}

}  // namespace

t_clock* zev::detail::clock_new_impl(t_object* x, std::function<void(t_object*)> fn) {
    if (x && !object_valid(x)) return nullptr;
    if (fault_point(fault_kind::alloc)) return nullptr;
    auto c = std::make_unique<t_clock>();
    c->owner = x;
    c->owner_serial = zev::host::serial_of(x);
    c->fn = std::move(fn);
    t_clock* p = c.get();
    state().clocks.emplace(p, std::move(c));
    return p;
}

void clock_delay(t_clock* c, double ms) {
    if (!known(c)) return;
    c->set = true;
    c->due = state().now + (ms > 0 ? ms : 0);
    c->token = state().next_token++;
}

void clock_unset(t_clock* c) {
    if (known(c)) c->set = false;
}

void clock_free(t_clock* c) {
    if (c) state().clocks.erase(c);
}

double zev_time_now() { return state().now; }

long zev_time_advance(double ms) {
    double target = state().now + (ms > 0 ? ms : 0);
    long runs = 0, tries = 0;
    while (t_clock* c = first_due()) {
        if (c->due > target || zev_interrupted()) break;
        // Only runs at one moment count: a long advance over a fade runs each of its steps.
        if (c->due > state().now) tries = 0;
        if (++tries > max_runs) {
            error("clocks still due after %ld runs", max_runs);
            break;
        }
        state().now = c->due;
        runs += run(c) ? 1 : 0;
    }
    state().now = target;
    return runs;
}

long zev_time_catch_up(double now) {
    if (now > state().now) state().now = now;
    struct setting {
        t_clock* c;
        double due;
        std::uint64_t token;
    };
    std::vector<setting> due;
    for (auto& [c, owned] : state().clocks)
        if (c->set && c->due <= state().now) due.push_back({c, c->due, c->token});
    std::sort(due.begin(), due.end(),
              [](const setting& a, const setting& b) { return a.due < b.due || (a.due == b.due && a.token < b.token); });
    long runs = 0;
    for (const setting& s : due) {
        // An earlier run may have freed, unset or set this clock again.
        if (!known(s.c) || !s.c->set || s.c->token != s.token) continue;
        runs += run(s.c) ? 1 : 0;
    }
    return runs;
}

double zev_time_next() {
    t_clock* c = first_due();
    if (!c) return -1;
    return c->due > state().now ? c->due - state().now : 0;
}
