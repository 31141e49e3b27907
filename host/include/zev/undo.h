// The undo seam: how an object tells the session's history what a change replaces.
//
// The host keeps no history of its own. A session that keeps one listens here; an
// object whose state a user may want back asks, before each change, whether a step is
// being recorded and, if so, hands the step an entry of its own that holds what the
// change replaced and knows how to put it back. Without a listener nothing is recorded
// and every call is a test of one pointer. An object that changes while no step is
// being recorded (or whose entry could not be made) says so with zev_undo_forget: its
// history no longer leads back to a state it had.
#pragma once

#include <cstddef>

#include "zev/object.h"

// One object's part of one step. The object makes it and fills it; the history owns it
// from zev_undo_add on, and frees it when the step is dropped.
class t_zev_undo_entry {
public:
    virtual ~t_zev_undo_entry() = default;
    // Whether the entry holds no change (a step of nothing but such entries is not kept).
    virtual bool empty() const = 0;
    // Whether a change of the step could not be recorded: the step cannot be undone.
    virtual bool broken() const = 0;
    // Whether the object's state differs from what was last read or written, as it
    // says now.
    virtual bool unsaved() const = 0;
    // The same, as it was when the entry was made (before the step's first change).
    virtual bool was_unsaved() const = 0;
    // Memory held by the entry, for the history's budget.
    virtual std::size_t bytes() const = 0;
    // Back to the state before the step, and forward again. unsaved is whether the
    // state reached differs from what was last read or written.
    virtual void undo(bool unsaved) = 0;
    virtual void redo(bool unsaved) = 0;
};

struct t_zev_undo_listener {
    // Whether changes are being recorded now.
    bool (*recording)();
    // The open step's entry of x, or none.
    t_zev_undo_entry* (*entry)(t_object* x);
    // Takes e as x's entry in the open step; false (e stays the caller's) when it cannot.
    bool (*add)(t_object* x, t_zev_undo_entry* e);
    // x's history no longer applies (x changed unrecorded, or is being freed).
    void (*forget)(t_object* x);
    // x's state is now what was last read or written.
    void (*saved)(t_object* x);
};

// Sets the listener (none to stop); it is static and outlives the objects it hears.
void zev_undo_listen(const t_zev_undo_listener* listener);
bool zev_undo_recording();
t_zev_undo_entry* zev_undo_entry(t_object* x);
bool zev_undo_add(t_object* x, t_zev_undo_entry* e);
void zev_undo_forget(t_object* x);
void zev_undo_saved(t_object* x);
