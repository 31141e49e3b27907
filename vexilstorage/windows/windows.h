// The windows as the rest of the plug-in sees them. Every call does nothing while the
// window it concerns is not open.
#pragma once

#include "frame/vexilstorage.h"

// Renews the titles of open windows after the storage name changed.
void windows_retitle(t_vexilstorage* x);
// Rebuilds the rows of open windows, flat or as a tree (the `flat` setter).
void windows_reflatten(t_vexilstorage* x);
// Requests a redraw of all rows of both windows (deferred; not while building).
void windows_redraw_all(t_vexilstorage* x);

// The window rectangle attributes `client_rect` and `storage_rect`: left, top, right,
// bottom of the open window, else of the remembered rectangle of their kind.
t_max_err client_rect_get(t_vexilstorage* x, t_object* attr, long* ac, t_atom** av);
t_max_err client_rect_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err storage_rect_get(t_vexilstorage* x, t_object* attr, long* ac, t_atom** av);
t_max_err storage_rect_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
