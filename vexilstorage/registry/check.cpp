// The registry's part of the self-checks (frame/check.h).
#include <algorithm>

#include "frame/check.h"
#include "registry/item.h"
#include "registry/tree.h"

namespace {

// An item without a path shows as "?", so a half-built item can still be reported.
std::string named(const char* what, const t_vexilitem* item) {
    return std::string(what) + " (" + (item->path ? item->path->s_name : "?") + ")";
}

std::string item_check(const t_vexilstorage* x, const t_vexilitem* item, const t_vexilitem* parent) {
    if (!object_valid(item)) return "an item of the tree is not a live object";
    if (item->owner != x) return named("an item belongs to another storage object", item);
    if (item->parent != parent) return named("an item's parent is not the node above it", item);
    if (item->client && !object_valid(item->client)) return named("an item's client is not a live object", item);
    if (item->observed) {
        const std::vector<t_vexilitem*>* observers = client_items(x, item->observed);
        if (!observers || std::find(observers->begin(), observers->end(), item) == observers->end())
            return named("an item observes a client without being known to", item);
    }
    return "";
}

// The set of items spans the whole tree, so an item held by two lists is found as well. It is
// filled before going down into the children, which also stops a walk that would run in a circle.
std::string list_check(const t_vexilstorage* x, const t_itemlist* list, const t_vexilitem* owner, t_itemset& items) {
    if (list->owner_item != owner) return "a children list does not know its node";
    std::unordered_set<t_symbol*> seen;
    std::size_t autovexils = 0;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (std::string fault = item_check(x, item, owner); !fault.empty()) return fault;
        if (!items.insert(item).second) return named("an item stands twice in the tree", item);
        // Only the first child of each name is compared. With children a, b, a the index must give
        // the first a, and the last one is skipped.
        if (seen.insert(item->name).second && itemlist_byname(list, item->name) != item)
            return named("a name index does not give the first child of the name", item);
        // The counter moves through the side list as matching children turn up, so a missing entry
        // and a wrong order both show here.
        if (item->isautovexil && item->is_node() &&
            (autovexils >= list->autovexils.size() || list->autovexils[autovexils++] != item))
            return named("the autovexil nodes of a list are not those of the list in order", item);
        if (item->children)
            if (std::string fault = list_check(x, item->children.get(), item, items); !fault.empty()) return fault;
    }
    // Each name seen was already found in the index, so a different size means leftover names.
    // Children a, b, a need exactly two entries.
    if (list->byname.size() != seen.size()) return "a name index holds a name that no child has";
    return "";
}

std::string tables_check(const t_vexilstorage* x, const t_itemset& items) {
    for (const auto& [path, item] : x->pathtable)
        if (!items.count(item) || item->path != path) return "the path table names an item not in the tree";
    t_itemset entries;
    for (const auto& [key, entry] : x->lookuptable) {
        if (!object_valid(entry.get())) return "a lookup entry is not a live object";
        const t_vexilitem* item = entry->item;
        if (entry.item != item) return "a lookup entry's slot names another item";
        if (!items.count(item)) return "a lookup entry names an item not in the tree";
        if (item->lookupkey != key) return named("a lookup entry is not under its item's key", item);
        if (!item->has_client()) return named("a lookup entry names an item without a client", item);
        if (!entries.insert(item).second) return named("two lookup entries name one item", item);
    }
    for (const auto& [o, observers] : x->clientitems)
        for (const t_vexilitem* item : observers)
            if (!items.count(item) || item->observed != o)
                return "an item observing a client is not in the tree, or observes another";
    return "";
}

}  // namespace

// The tables are judged against the set that the tree walk fills, so they are checked only after a
// walk without faults. Without a tree nothing is checked and the set stays as it was.
std::string registry_check(const t_vexilstorage* x, t_itemset& items) {
    if (!x->clienttree) return "";
    std::string fault = list_check(x, x->clienttree.get(), nullptr, items);
    return fault.empty() ? tables_check(x, items) : fault;
}
