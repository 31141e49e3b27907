// Clocks: work for a moment of the host's logical time.
//
// Time is counted in milliseconds from the start and, like the turns, moves only when
// told. zev_time_advance moves it step by step: each clock that falls due in the span
// runs at its own moment, in order of time, with the host's turns after it, so a script
// or a test sees exactly the moments its clocks asked for. zev_time_catch_up moves it to
// a moment of the wall clock at once: each clock that fell due meanwhile runs once, at
// that moment, so work that could not keep up skips what it missed instead of queueing
// it. A clock belongs to an object; a clock whose object was freed does not run.
#pragma once

#include <functional>

#include "zev/object.h"

struct t_clock;

namespace zev::detail {
t_clock* clock_new_impl(t_object* x, std::function<void(t_object*)> fn);
}

// A clock runs fn(x) once each time it falls due. None on allocation failure.
template <class T>
t_clock* clock_new(T* x, void (*fn)(T*)) {
    return zev::detail::clock_new_impl(x, [fn](t_object* o) { fn(static_cast<T*>(o)); });
}
// Makes the clock due ms from now (now for 0 or less), in place of any earlier moment.
void clock_delay(t_clock* c, double ms);
void clock_unset(t_clock* c);
void clock_free(t_clock* c);  // none is ignored

// The logical time, in milliseconds.
double zev_time_now();
// Moves time ms forward, running each clock at its moment; answers how many ran.
long zev_time_advance(double ms);
// Moves time to now when that is later, running once each clock due by then.
long zev_time_catch_up(double now);
// Milliseconds until the next clock is due (0 when one is due now); -1 when none is set.
double zev_time_next();
