// Client-tree items.
//
// A vexilitem stands for one client, one sub-patcher on the way down to clients, or one
// autovexil with its named boxes. A client item has no children list; a node has one.
// Items are host objects of the nobox class "vexilitem": the tree owns them through
// the children lists, and freeing an item frees its value, its stored values and
// everything below it. A node keeps a name index beside its list, so finding a child by
// name does not scan siblings; the index names the first child of each name.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "frame/vexilstorage.h"

struct t_vexilitem;
// An item's stored values (presets/records.h). The registry holds them without knowing
// them; the presets, which make them, also free them.
struct t_slotrecords;
struct t_slotrecords_deleter {
    void operator()(t_slotrecords* records) const;
};
using t_slotrecords_ptr = std::unique_ptr<t_slotrecords, t_slotrecords_deleter>;

// An item's interpolation mode, by the number that messages and files use for it.
enum t_interp_mode : char {
    interp_off,
    interp_linear,
    interp_thresh,   // A below the threshold interparg, else B
    interp_ithresh,  // the other way round
    interp_pow,      // the position raised to interparg
    interp_exp,      // as pow
    interp_table,    // weights read from the table interptable
};
inline constexpr long interp_mode_count = 7;
// The modes whose extra data is the number interparg.
inline bool interp_takes_number(char mode) { return mode >= interp_thresh && mode <= interp_exp; }

// The children of a node: a host list in registration order (recall sorts it by
// priority in place) and the index of first children by name.
struct t_itemlist {
    zev::object_ptr<t_linklist> list;
    std::unordered_map<t_symbol*, t_vexilitem*> byname;
    std::vector<t_vexilitem*> autovexils;  // the autovexil nodes, in list order
    t_vexilitem* owner_item = nullptr;      // the node holding the list; none for the root

    long size() const { return list ? linklist_getsize(list.get()) : 0; }
    t_vexilitem* at(long i) const;
};

struct t_vexilitem : t_object {
    t_symbol* name = nullptr;      // short name at its level
    t_symbol* path = nullptr;      // path name below the storage object's patcher
    t_symbol* alias = nullptr;     // none, or the client's alias
    t_object* client = nullptr;    // the client's box (or resolved object); none when gone
    bool client_top = false;       // the top item of a top-level patcher: client "<<top>>"
    t_symbol* attribute = nullptr; // attribute name of an attribute client, or none
    t_zev_long priority = 0;
    char isautovexil = 0;
    char interp = interp_linear;
    char isstorage = 0;
    float interparg = 0.0f;
    t_symbol* interptable = nullptr;
    char active = 1;
    zev::atoms value;              // the client's current value as last fetched
    t_object* lookupkey = nullptr; // key of the item's entry in the lookup table
    t_object* observed = nullptr;  // the client it observes, as `clientitems` has it
    std::uint64_t lookupheld = 0;  // the lookup epoch at which the entry was found the item's
    t_vexilstorage* owner = nullptr;
    char fromautovexil = 0;
    std::unique_ptr<t_itemlist> children; // none for a client item
    t_vexilitem* parent = nullptr;         // the node above; none at the root
    t_slotrecords_ptr slotrecords;  // stored values; none until the first

    bool has_client() const { return client || client_top; }
    bool is_node() const { return children != nullptr; }
};

// The lookup entry of one client object.
struct t_vexillookup : t_object {
    t_vexilitem* item = nullptr;
};

// Registers the nobox classes "vexilitem" and "vexillookup".
void item_classes_register();

// A new item named name for storage object x; none on allocation failure.
t_vexilitem* item_new(t_symbol* name, t_vexilstorage* x);
// A new, empty children list; none on allocation failure. Destroying it frees its
// items.
std::unique_ptr<t_itemlist> itemlist_new();
// Appends an item; false (the item not taken) on failure.
bool itemlist_append(t_itemlist* l, t_vexilitem* item);
// The first child named name, or none.
t_vexilitem* itemlist_byname(const t_itemlist* l, t_symbol* name);
// Removes the items for which pred holds and frees them, in one pass over the list.
void itemlist_delete_where(t_itemlist* l, const std::function<bool(const t_vexilitem*)>& pred);
// Marks an item of the list as an autovexil node.
void itemlist_mark_autovexil(t_itemlist* l, t_vexilitem* item);
// Sorts by ascending priority, stable, in place.
void itemlist_sort_priority(t_itemlist* l);
// The lookup entry of an item; none on allocation failure.
t_vexillookup* lookup_new(t_vexilitem* item);
// Gives a node its children list when it has none; false on allocation failure.
bool item_ensure_children(t_vexilitem* item);
