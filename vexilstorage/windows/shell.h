// The window shells and what the windows module shares inside itself.
//
// A shell (class vexilwin_cwin or vexilwin_swin) owns one host window holding exactly
// one view box. The storage object that opened it observes it and forgets it when it
// is freed, whichever way that happens. `patcher` is none only once the user closed
// the window, and then the shell is already on its way out.
#pragma once

#include <zev/dataview.h>

#include "frame/vexilstorage.h"

struct t_vexilitem;

struct t_vexilwin_shell : t_object {
    t_vexilstorage* owner = nullptr;  // not owned
    t_object* patcher = nullptr;      // the window; owned
    t_object* patcherview = nullptr;
    t_object* box = nullptr;          // the view box object; belongs to the patcher
    bool storage = false;             // a storage window (vexilwin_swin)
};


// The shell behind a storage object's field, or none when the field holds no shell.
t_vexilwin_shell* shell_of(t_object* o);
// The view box object of an open shell, or none.
t_object* shell_box(t_object* shell);
// The data view of a view box object, or none.
t_object* view_dataview(t_object* box);

// Renews the title of a shell's window from its owner's name.
void window_retitle(t_vexilwin_shell* w);

// The remembered rectangle of a kind of window, shared by every storage object.
t_zev_rect& remembered_rect(bool storage);

// The view classes; both are registered by windows_classes_register.
void client_view_register();
void storage_view_register();
// The shell classes.
void shell_classes_register();

// The window rectangle attributes `client_rect` and `storage_rect`: left, top, right,
// bottom of the open window, else of the remembered rectangle of their kind.
t_zev_err client_rect_get(t_vexilstorage* x, t_object* attr, long* ac, t_atom** av);
t_zev_err client_rect_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_zev_err storage_rect_get(t_vexilstorage* x, t_object* attr, long* ac, t_atom** av);
t_zev_err storage_rect_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
