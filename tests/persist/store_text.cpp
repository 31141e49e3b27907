/*
 * Collects the client items into a map keyed by path, so that lines come out in path order
 * whatever the order of the tree, then looks up each item's record for each used slot.
 */
#include <map>

#include "persist_fixture.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

std::string store_text(t_vexilstorage* x) {
    std::map<std::string, t_vexilitem*> items;
    items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
        if (item->path && item->has_client()) items[item->path->s_name] = item;
    });
    std::string out;
    for (long n : x->usedslots.used(1)) {
        out += "slot " + std::to_string(n) + (slot_islocked(x, n) ? " locked" : "") + " [" +
               slotname_get(x, n)->s_name + "]\n";
        for (auto& [path, item] : items) {
            // An item with children gets no value line; it can appear only in the inactive list.
            if (item->children) continue;
            const t_vexilslot* r = slot_record_find(item, n);
            out += "  " + path + " = " + (r && !r->atoms.empty() ? atoms_to_text(r->atoms.size(), r->atoms.data()) : "-") + "\n";
        }
    }
    for (auto& [path, item] : items)
        if (!item->active) out += "inactive " + path + "\n";
    return out;
}
