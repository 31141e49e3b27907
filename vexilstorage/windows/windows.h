// The windows as the rest of the plug-in sees them. Every call does nothing while the
// window it concerns is not open.
#pragma once

#include "frame/vexilstorage.h"

// Registers the window shell classes and the two view classes; once per process.
void windows_classes_register();

// Messages: clientwindow and dblclick open the client window or bring it to the front,
// storagewindow the storage window (then its slot columns are built); client_close and
// storage_close close a window without remembering its rectangle.
void vs_clientwindow(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_dblclick(t_vexilstorage* x);
void vs_storagewindow(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_client_close(t_vexilstorage* x);
void vs_storage_close(t_vexilstorage* x);
// Closes both windows (destruction).
void windows_free(t_vexilstorage* x);

// The attributes `flat` (rebuilds the rows of open windows) and `autovexil_vis`
// (redraws them); without an atom they change nothing.
t_max_err flat_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err autovexil_vis_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);

// Renews the titles of open windows after the storage name changed.
void windows_retitle(t_vexilstorage* x);
// Rebuilds the rows of open windows, flat or as a tree (the `flat` setter).
void windows_reflatten(t_vexilstorage* x);
struct t_vexilitem;
// Asks open windows to delete the row of an item.
void windows_delete_row(t_vexilstorage* x, t_vexilitem* item);
// Redraws one cell of an item's row in the client window at once.
void windows_cell_redraw(t_vexilstorage* x, t_vexilitem* item, t_symbol* column);
// Requests a redraw of an item's row in both windows.
void windows_row_redraw(t_vexilstorage* x, t_vexilitem* item);
// Requests a redraw of all rows of the storage window.
void windows_storage_redraw_all(t_vexilstorage* x);
// Requests a redraw of all rows of both windows (deferred; not while building).
void windows_redraw_all(t_vexilstorage* x);

// Slot messages for an open storage window: straight to its view box, or through the
// storage window shell's relays.
void storage_view_addslot(t_vexilstorage* x, t_atom_long n);
void storage_view_slotname(t_vexilstorage* x, t_atom_long n, t_symbol* name, bool locked);
void storage_view_setslot(t_vexilstorage* x, t_atom_long a, t_atom_long b, double f);
void storage_shell_addslot(t_vexilstorage* x, t_atom_long n);
void storage_shell_setslot(t_vexilstorage* x, t_atom_long a, t_atom_long b, double f);
void storage_shell_removeslot(t_vexilstorage* x, t_atom_long n);
// Rebuilds the slot columns of an open storage window from the slot table.
void slot_columns_rebuild(t_vexilstorage* x);

// The window rectangle attributes `client_rect` and `storage_rect`: left, top, right,
// bottom of the open window, else of the remembered rectangle of their kind.
t_max_err client_rect_get(t_vexilstorage* x, t_object* attr, long* ac, t_atom** av);
t_max_err client_rect_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err storage_rect_get(t_vexilstorage* x, t_object* attr, long* ac, t_atom** av);
t_max_err storage_rect_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
