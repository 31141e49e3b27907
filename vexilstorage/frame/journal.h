// The storage object's side of the undo seam (zev/undo.h).
//
// While the session records a step, every change of the preset set first tells the
// journal what it is about to replace: the slot table and the names (kept as they were
// at the step's first change), each record that leaves an item's list (moved aside, not
// freed), each record that joins one, a slot number a record loses, a shift of the slots
// above a number, an active state, and the whole set a read replaces. A step replays them
// backwards to undo and forwards to redo. Outside a step, with a session listening, a
// change makes the object's history void instead. Nothing here frees an item: an item
// goes only with a history that can no longer name it (journal_forget).
#pragma once

#include <zev/zev.h>

struct t_vexilstorage;
struct t_vexilitem;
struct t_vexilslot;
struct t_slotrecords;

// Whether x's changes are being recorded now (a step is open and x's entry is whole).
bool journal_on(t_vexilstorage* x);
// The slot table and the names are about to change.
void journal_slots(t_vexilstorage* x);
// Record r leaves item's list (taken out, not freed) and record placed (none: no record)
// takes its place; with r none, placed is added. false when the step could not keep r:
// the caller frees it as it would without a history.
bool journal_record(t_vexilitem* item, t_vexilslot* r, t_vexilslot* placed);
// Record r's slot number is about to become to.
void journal_relabel(t_vexilitem* item, t_vexilslot* r, t_zev_long to);
// The slots from `from` up have moved by `by` (after the records that lost their number).
void journal_shift(t_vexilstorage* x, long from, t_zev_long by);
// The box of item's client has been renamed to name: undo renames it back, as a user
// would, and the client tree follows.
void journal_rename(t_vexilitem* item, t_symbol* name);
// item's active state is about to change.
void journal_active(t_vexilitem* item);
// A read replaced item's records and active state: the step takes the old ones; false
// when it cannot (they stay the caller's).
bool journal_take_set(t_vexilitem* item, t_slotrecords* records, char active);
// While a quiet scope lives, record changes are not journalled (a read keeps the whole set).
struct journal_quiet {
    journal_quiet();
    ~journal_quiet();
    journal_quiet(const journal_quiet&) = delete;
    journal_quiet& operator=(const journal_quiet&) = delete;
};
// x's history no longer applies: items are about to be freed, or x itself.
void journal_forget(t_vexilstorage* x);
// x's set is now what was last read or written.
void journal_saved(t_vexilstorage* x);
