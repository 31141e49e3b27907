// Fades over time: a storage object moved from slot a to slot b over a number of
// seconds by its own interpolated recall (`recall a b x`), x rising from 0 to 1 on the
// host's clock at fade_steps_per_second, then a plain `recall b`.
//
// A step that comes due while the one before was still running is skipped: each step
// takes its position from the time at which it runs, and the next is set for the next
// step moment after that, so a slow patcher gets fewer steps, never a queue of them.
// One fade per storage object: a new fade, or a recall, a store or any other change of
// the object's position made from elsewhere, ends the one in progress where it stands;
// freeing the object ends it too. The steps between the first and the last do not show
// their replies on the output (fifty a second would bury everything else); the clients'
// change notifications go out as usual.
#pragma once

#include <string>

struct t_object;

constexpr double fade_steps_per_second = 50;

enum class fade_curve { linear, ease };

// The position x of a fade at the fraction t of its time (0 <= t <= 1): t itself, or an
// ease in and out (the half cosine).
double fade_curve_at(fade_curve curve, double t);
// The curve of a name, "linear" or "ease"; false when there is no such curve.
bool fade_curve_named(const std::string& name, fade_curve* curve);

// Starts a fade on the storage object o from slot a to slot b over seconds (at once:
// `recall b`, for 0), ending a fade in progress on o first. The first step, `recall a`,
// runs now; the rest run as the host's clock moves. false, with *why, when the fade
// cannot be made (memory).
bool fade_start(t_object* o, long a, long b, double seconds, fade_curve curve, std::string* why);
// Ends the fade in progress on o, if any, where it stands.
void fade_cancel(t_object* o);
// Whether a fade is in progress on o.
bool fade_running(const t_object* o);

// A served run's time follows the wall clock: a fade moves it to now before its first
// step (it may not have moved since the host's loop last waited), and :wait lets the
// time pass on it. None for a run whose time moves only by :wait.
class wall_clock;
void fade_wall_clock_set(wall_clock* clock);
