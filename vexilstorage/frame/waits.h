// Messages that need the client tree wait for start-up: while the object is loading
// they re-post themselves with defer_low and the same selector and atoms, so they run
// after the start-up routine, in the order they were sent.
#pragma once

#include "frame/vexilstorage.h"

using vs_gimme = void (*)(t_vexilstorage*, t_symbol*, long, t_atom*);

// True when the message was re-posted and the caller must return.
inline bool waits(t_vexilstorage* x, vs_gimme self, t_symbol* s, long ac, t_atom* av) {
    if (!x->loading) return false;
    defer_low(x, self, s, ac, av);
    return true;
}

// A message without arguments whose handler waits for start-up: the handler takes the
// list form, in which it re-posts itself.
template <vs_gimme handler>
void without_arguments(t_vexilstorage* x) {
    handler(x, nullptr, 0, nullptr);
}

// Runs the deferred start-up at once, for a message that cannot wait for it (the life
// cycle defines it; nothing below may include the life cycle).
void startup_now(t_vexilstorage* x);
