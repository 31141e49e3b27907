// Deferral, qelems and the deterministic scheduler.
//
// The headless host runs on one OS thread. It keeps a logical current thread, main or
// scheduler, which decides what defer does. Work waits in two queues: the main queue
// (defer from the scheduler thread) and the low-priority queue (defer_low and qelems).
// A turn runs the main queue empty, then the low-priority entries that were waiting when
// the turn began, in order; what they post waits for the next turn. Nothing runs by
// itself: zev and tests call zev_run_until_idle. Work for an object that is freed
// before it runs is dropped.
#pragma once

#include "zev/object.h"

struct t_qelem;

namespace zev::detail {
using deferred_fn = std::function<void(t_object*, t_symbol*, long, t_atom*)>;
void defer_impl(t_object* x, deferred_fn fn, t_symbol* s, long ac, const t_atom* av, bool low);
t_qelem* qelem_new_impl(t_object* x, std::function<void(t_object*)> fn);
}  // namespace zev::detail

// Runs fn(x, s, ac, av) now on the main thread, else queues it for the main thread. The
// atoms are copied.
template <class T>
void defer(T* x, void (*fn)(T*, t_symbol*, long, t_atom*), t_symbol* s, long ac, const t_atom* av) {
    zev::detail::defer_impl(x, [fn](t_object* o, t_symbol* sel, long n, t_atom* a) { fn(static_cast<T*>(o), sel, n, a); },
                            s, ac, av, false);
}
// Queues fn(x, s, ac, av) for a later low-priority turn, whatever the thread.
template <class T>
void defer_low(T* x, void (*fn)(T*, t_symbol*, long, t_atom*), t_symbol* s, long ac, const t_atom* av) {
    zev::detail::defer_impl(x, [fn](t_object* o, t_symbol* sel, long n, t_atom* a) { fn(static_cast<T*>(o), sel, n, a); },
                            s, ac, av, true);
}

// A qelem runs fn(x) in a low-priority turn once after it is set, however often it was
// set before it ran. None on allocation failure.
template <class T>
t_qelem* qelem_new(T* x, void (*fn)(T*)) {
    return zev::detail::qelem_new_impl(x, [fn](t_object* o) { fn(static_cast<T*>(o)); });
}
void qelem_set(t_qelem* q);
void qelem_unset(t_qelem* q);
void qelem_free(t_qelem* q);  // unsets it first; none is ignored

enum class zev_thread { main, scheduler };
void zev_thread_set(zev_thread t);
zev_thread zev_thread_get();
bool zev_is_main_thread();

// Runs one turn; false when there was nothing to run.
bool zev_run_turn();
// Runs turns until both queues are empty (bounded; a runaway loop is reported on the
// console and stopped). Answers the number of turns run.
long zev_run_until_idle();
// Entries waiting in the main and low-priority queues.
long zev_pending();

// Idle pollers: host modules that watch the world outside (the file watcher) register a
// poller for the life of the process. Every zev_run_turn first calls
// zev::detail::idle_poll(), which calls each poller once; a poller answers whether it
// did work, and then the turn counts as having run (zev_run_turn answers true, so
// zev_run_until_idle goes on). Defined with the file watcher, not in the scheduler.
void zev_add_idle_poller(std::function<bool()> poller);
namespace zev::detail {
bool idle_poll();  // true when a poller did work
}
