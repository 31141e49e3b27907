// The deterministic scheduler: defer, defer_low, qelems and turns.
//
// Entries are never searched for and removed; each one carries what makes it still
// due (the serial of its object; for a qelem run, the token the qelem got when it was
// set), and an entry that is no longer due is skipped when its turn comes. So freeing
// an object or unsetting a qelem costs nothing, and a qelem set again after an unset
// runs once, from its newest entry. A qelem is pending while its token is not 0.
#include "context.h"
#include "zev/console.h"
#include "zev/fault.h"

namespace zev::host {

namespace {

constexpr long max_turns = 100000;

bool due(const queued& e) {
    if (!e.q) return still_live(e.x, e.serial);
    auto& qs = ctx().qelems;
    auto it = qs.find(e.q);
    if (it == qs.end() || e.q->token != e.token) return false;
    return still_live(e.q->owner, e.q->owner_serial);
}

void run(queued& e) {
    if (!due(e)) return;
    if (!e.q) {
        e.fn(e.x, e.s, static_cast<long>(e.atoms.size()), e.atoms.data());
        return;
    }
    e.q->token = 0;
    // A copy: the qelem may be freed by its own run.
    std::function<void(t_object*)> fn = e.q->fn;
    fn(e.q->owner);
}

void run_front(std::deque<queued>& q) {
    queued e = std::move(q.front());
    q.pop_front();
    run(e);
}

long due_in(const std::deque<queued>& q) {
    long n = 0;
    for (const queued& e : q) n += due(e) ? 1 : 0;
    return n;
}

class main_thread_scope {
public:
    main_thread_scope() : was_(ctx().thread) { ctx().thread = zev_thread::main; }
    ~main_thread_scope() { ctx().thread = was_; }
    main_thread_scope(const main_thread_scope&) = delete;
    main_thread_scope& operator=(const main_thread_scope&) = delete;

private:
    zev_thread was_;
};

}  // namespace

void queues_clear() {
    ctx().main_queue.clear();
    ctx().low_queue.clear();
    for (auto& [q, owned] : ctx().qelems) q->token = 0;
}

}  // namespace zev::host

using namespace zev::host;

namespace zev::detail {

void defer_impl(t_object* x, deferred_fn fn, t_symbol* s, long ac, const t_atom* av, bool low) {
    if (x && !object_valid(x)) return;
    if (!av || ac < 0) ac = 0;
    std::vector<t_atom> atoms(av, av + ac);
    if (!low && ctx().thread == zev_thread::main) {
        fn(x, s, ac, atoms.data());
        return;
    }
    queued e{x, serial_of(x), std::move(fn), s, std::move(atoms), nullptr, 0};
    (low ? ctx().low_queue : ctx().main_queue).push_back(std::move(e));
}

t_qelem* qelem_new_impl(t_object* x, std::function<void(t_object*)> fn) {
    if (x && !object_valid(x)) return nullptr;
    if (fault_point(fault_kind::alloc)) return nullptr;
    auto q = std::make_unique<t_qelem>();
    q->owner = x;
    q->owner_serial = serial_of(x);
    q->fn = std::move(fn);
    t_qelem* p = q.get();
    ctx().qelems.emplace(p, std::move(q));
    return p;
}

}  // namespace zev::detail

void qelem_set(t_qelem* q) {
    if (!q || !ctx().qelems.count(q) || q->token != 0) return;
    if (!still_live(q->owner, q->owner_serial)) return;
    q->token = ctx().next_token++;
    ctx().low_queue.push_back(queued{nullptr, 0, {}, nullptr, {}, q, q->token});
}

void qelem_unset(t_qelem* q) {
    if (q && ctx().qelems.count(q)) q->token = 0;
}

void qelem_free(t_qelem* q) {
    if (q) ctx().qelems.erase(q);
}

void zev_thread_set(zev_thread t) { ctx().thread = t; }

zev_thread zev_thread_get() { return ctx().thread; }

bool zev_is_main_thread() { return ctx().thread == zev_thread::main; }

bool zev_run_turn() {
    bool polled = zev::detail::idle_poll();
    if (zev_pending() == 0) {
        // Only entries that are no longer due are left; with none, no qelem is pending.
        if (!ctx().main_queue.empty() || !ctx().low_queue.empty()) queues_clear();
        // Idle: memory the last work freed goes back to the system.
        ctx().pool.trim();
        return polled;
    }
    main_thread_scope on_main;
    std::size_t waiting = ctx().low_queue.size();
    while (!ctx().main_queue.empty()) run_front(ctx().main_queue);
    for (std::size_t i = 0; i < waiting && !ctx().low_queue.empty(); ++i) run_front(ctx().low_queue);
    return true;
}

long zev_run_until_idle() {
    long turns = 0;
    while (zev_run_turn()) {
        if (++turns < max_turns) continue;
        if (zev_pending() == 0) break;
        error("scheduler still busy after %ld turns", max_turns);
        queues_clear();
        break;
    }
    return turns;
}

long zev_pending() { return due_in(ctx().main_queue) + due_in(ctx().low_queue); }
