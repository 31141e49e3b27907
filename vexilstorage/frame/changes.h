// The one seam from the model to whatever shows it.
//
// The registry, the presets and persistence say here what of a storage object changed:
// a row (a client-tree item), one cell of a row, every row, the stored values, the slot
// set, a slot's name or the current position. Only the windows subsystem knows that
// windows exist; it listens once, at registration. Each call does nothing while no
// listener is set or the listener leaves that change out. Whether a change is drawn at
// once or queued and coalesced with the others is the listener's business.
#pragma once

#include <zev/zev.h>

struct t_vexilstorage;
struct t_vexilitem;

struct t_change_listener {
    void (*row_removed)(t_vexilstorage* x, t_vexilitem* item);
    void (*row_changed)(t_vexilstorage* x, t_vexilitem* item);
    void (*cell_changed)(t_vexilstorage* x, t_vexilitem* item, t_symbol* column);
    void (*rows_changed)(t_vexilstorage* x);
    void (*settings_changed)(t_vexilstorage* x);
    void (*stored_changed)(t_vexilstorage* x);
    void (*stored_row_changed)(t_vexilstorage* x, t_vexilitem* item);
    void (*slot_added)(t_vexilstorage* x, t_zev_long n);
    void (*slot_removed)(t_vexilstorage* x, t_zev_long n);
    void (*slot_named)(t_vexilstorage* x, t_zev_long n, t_symbol* name, bool locked);
    void (*slots_changed)(t_vexilstorage* x);
    void (*position_changed)(t_vexilstorage* x, t_zev_long a, t_zev_long b, double f);
    void (*name_changed)(t_vexilstorage* x);
    // Whether sender, which is being freed, was one of the listener's own objects (it
    // forgets it then, and the model must not look for a client in it).
    bool (*freed)(t_vexilstorage* x, t_object* sender);
    // The storage object is being freed: let go of everything that shows it.
    void (*closing)(t_vexilstorage* x);
};

// Sets the listener; the listener is static and outlives every storage object.
void changes_listen(const t_change_listener* listener);

// An item's row goes away: called before the item is detached, so the row is still live.
void change_row_removed(t_vexilstorage* x, t_vexilitem* item);
// What an item shows changed: its whole row, or one column of it.
void change_row(t_vexilstorage* x, t_vexilitem* item);
void change_cell(t_vexilstorage* x, t_vexilitem* item, t_symbol* column);
// What every row shows may have changed.
void change_rows(t_vexilstorage* x);
// What every row shows of the clients' settings (priority, interpolation...) may have
// changed, not their values.
void change_settings(t_vexilstorage* x);
// Stored values or the edited flag changed, not the slot set.
void change_stored(t_vexilstorage* x);
// One item's stored values changed, nothing else of it.
void change_stored_row(t_vexilstorage* x, t_vexilitem* item);
// Slot n became used, or went away and the slots above it moved down by one.
void change_slot_added(t_vexilstorage* x, t_zev_long n);
void change_slot_removed(t_vexilstorage* x, t_zev_long n);
// Slot n's name or lock changed.
void change_slot_named(t_vexilstorage* x, t_zev_long n, t_symbol* name, bool locked);
// The slot set changed as a whole: build it anew from the slot table.
void change_slots(t_vexilstorage* x);
// The current position: slot a, or between a and b at f; a of -1 for none.
void change_position(t_vexilstorage* x, t_zev_long a, t_zev_long b, double f);
// The storage name changed.
void change_name(t_vexilstorage* x);
// Whether a freed sender belonged to the listener (see t_change_listener::freed).
bool change_freed(t_vexilstorage* x, t_object* sender);
// Destruction: whatever shows the object closes.
void change_closing(t_vexilstorage* x);
