// A request from outside the patcher that what runs now end soon: a signal, or a bound
// on what a surface collects. The host only keeps the flag; a report whose length follows
// the largest slot number rather than what is used asks it between its lines, so that it
// can stop without leaving any state half changed. Nothing else is cut short.
#pragma once

// Sets or clears the request; safe from any thread and from a signal handler.
void zev_interrupt_set(bool on);
// Whether the request is set.
bool zev_interrupted();
