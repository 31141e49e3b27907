// What the patcher class calls to give a patcher a window and to close it.
#pragma once

#include "zev/window.h"

// A patcher's window. The view is made when the window is first shown and freed when
// it closes; front is the stamp of the last time it came to the front.
struct t_window {
    t_object* patcher = nullptr;
    t_object* view = nullptr;
    t_window_info info;
    long front = 0;
};

// The window of a live patcher, or none.
t_window* window_find(const t_object* patcher);
// Shows the window and brings it to the front, making its view the first time.
void window_show(t_window* w);
// The view class's instance for a patcher, or none when it cannot be made.
t_object* window_view_new(t_object* patcher);

// object_new_typed(ZEV_CLASS_NOBOX, "jpatcher", ac, av): a new top-level patcher with a
// window, set up from the attribute dictionary in av[0] (which stays the caller's).
// None when the patcher cannot be made.
t_object* window_patcher_new(long ac, t_atom* av);
// The patcher is being freed, after its observers heard of it and before its boxes go:
// box objects get "freepatcherview", the view is freed and the window forgotten.
// Nothing for a patcher without a window.
void window_patcher_closing(t_object* patcher);
// Sends "newpatcherview" with view to the object of box, when it answers it.
void window_box_newview(t_object* box, t_object* view);
