// Operations on the client tree that the other subsystems use.
#pragma once

#include <string_view>
#include <vector>

#include "registry/item.h"

// The item registered under a path name, or none.
t_vexilitem* item_bypath(t_vexilstorage* x, t_symbol* path);
// The item a path name or, failing that, an alias names; none without a tree.
t_vexilitem* item_resolve(t_vexilstorage* x, t_symbol* name);
// Walks a list for a path text ("osc::freq"; runs of ":" count as one separator),
// looking through autovexil nodes for names below them; none when not found.
t_vexilitem* item_find(const t_itemlist* list, std::string_view path);
// The items observing o (none when there are none), in the order they began to.
const std::vector<t_vexilitem*>* client_items(const t_vexilstorage* x, t_object* o);
// The item whose client is o (and whose attribute is attr, when given), walking the
// tree; *above gets the node above it (none at the root).
t_vexilitem* item_byclient(const t_itemlist* list, const t_object* o, t_symbol* attr, t_vexilitem** above);
// The item of o's entry in the lookup table, or none.
t_vexilitem* item_bylookup(const t_vexilstorage* x, t_object* o);
// While it lives, the notifications of item's client find item without a table lookup
// (item_bylookup), as long as item holds the entry under its key and the table does not
// change. Scopes nest; the one before is back when a scope ends.
class sending_scope {
public:
    explicit sending_scope(t_vexilitem* item);
    ~sending_scope();
    sending_scope(const sending_scope&) = delete;
    sending_scope& operator=(const sending_scope&) = delete;

private:
    t_vexilstorage* x_;
    t_sending saved_;
};
// The top item, or none before start-up.
t_vexilitem* item_top(const t_vexilstorage* x);

// Enters an item into the tables and observes its client (the item's path and client
// set); isclient also fetches the client's current value.
void item_register(t_vexilstorage* x, t_vexilitem* item, bool isclient);
// Takes an item out of the tables and stops observing its client; the item keeps its
// settings and stored values.
void item_detach(t_vexilstorage* x, t_vexilitem* item);
// item_detach of every item of a list and, below each, of its children.
void tree_detach(t_vexilstorage* x, t_itemlist* list);
// Detaches and frees every item of a list and the list itself.
void tree_free(t_vexilstorage* x, std::unique_ptr<t_itemlist> list);

// Reads a client's current value into the item's value; -1 when it cannot be read, and
// then the item's value stays. *changed, when given, says whether the value read differs
// from the one held before (as values_equal has it; a failed read counts as a change).
long value_fetch(t_vexilitem* item, bool* changed = nullptr);
// Sets a client's value; -1 when it cannot be set.
long value_send(t_vexilitem* item, long ac, t_atom* av);
// Whether two values count as the same (the change filters).
bool values_equal(long ac, const t_atom* a, long bc, const t_atom* b);
// A number truncated toward zero into a long as atom_getlong converts a float: clamped
// to the long range, NaN 0.
t_zev_long float_to_long(double f);

// Message handlers.
void vs_grab(t_vexilstorage* x);
t_itemlist* vs_getitemlist(t_vexilstorage* x);
