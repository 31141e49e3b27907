// The preset subsystem's operations shared between its messages and the file readers.
#pragma once

#include "presets/records.h"
#include "registry/item.h"

// The current recall position: one slot, or two slots and a position between them.
void position_set_slot(t_vexilstorage* x, t_zev_long n);
void position_set_interp(t_vexilstorage* x, t_zev_long a, t_zev_long b, double f);
// After slots moved: the longs currentslot and interpslot (3 atoms when interpslot is
// set; the third keeps its float).
void position_follow(t_vexilstorage* x);

// The notifications to attached objects.
void notify_value_changed(t_vexilstorage* x);
void notify_slot_modified(t_vexilstorage* x);
// After a change of the preset set: unsaved, and the parameter report.
void preset_set_changed(t_vexilstorage* x);

// Stores every client of the list and below into slot n.
void store_tree(t_itemlist* list, t_zev_long n);
// The whole store of every client into slot n, as "store n".
void store_whole(t_vexilstorage* x, t_zev_long n, long ac, t_atom* av);

// A plain recall of slot n, of every client or of the client or node named name.
void recall_slot(t_vexilstorage* x, t_symbol* name, t_zev_long n);
// Serves an item with a record through the changemode filter; copy also makes the
// record's value the item's current value.
void serve_item(t_vexilstorage* x, t_vexilitem* item, const t_vexilslot* record, bool copy);
// The interpolated recall between slots a and b at f.
void interp_slot(t_vexilstorage* x, t_symbol* name, t_zev_long a, t_zev_long b, double f);

// Deletes every unlocked used slot, reporting "delete" n when report is set.
void slots_delete_all(t_vexilstorage* x, bool report);
// Deletes slot n completely (records, mark, name; position; the change; reply).
void slot_delete(t_vexilstorage* x, t_zev_long n);

// Whether any active client differs from its record of slot n.
bool state_differs(t_vexilstorage* x, t_itemlist* list, t_zev_long n);

// Calls fn(item) for every item of the list and below it.
template <class F>
void items_walk(t_itemlist* list, F&& fn) {
    if (!list) return;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        fn(item);
        items_walk(item->children.get(), fn);
    }
}
