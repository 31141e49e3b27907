// What the windows' own files share about the storage object. Nothing outside windows/
// calls in here: the model says what changed through frame/changes.h, to which
// windows_setup (frame/setup.h) subscribes the windows.
#pragma once

#include "frame/vexilstorage.h"

// Rebuilds the rows of open windows, flat or as a tree (the `flat` setter).
void windows_reflatten(t_vexilstorage* x);
// Requests a redraw of all rows of both windows (deferred; not while building).
void windows_redraw_all(t_vexilstorage* x);
// Rebuilds the slot columns of an open storage window from the slot table.
void slot_columns_rebuild(t_vexilstorage* x);
// Subscribes the windows to the model's changes.
void windows_listen();
// Closes both windows (destruction).
void windows_free(t_vexilstorage* x);
