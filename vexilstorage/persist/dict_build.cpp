// Building the preset dictionary from the slot store.
//
// The tree is visited depth first from the top item's children, each sibling list
// sorted in place by ascending priority before it is visited (as recall and the XML
// writer do), so the entries come out in recall order. The clients are laid out in
// that order once per write, and their records are looked up a block of slots at a
// time, client after client, so that each client's index stays at hand. Any allocation
// that fails drops the whole dictionary: a half-built preset set must not pass for the
// whole.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "frame/symbols.h"
#include "persist/dict.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

using dict_ptr = zev::object_ptr<t_dictionary>;

t_symbol* sym_vexilstorage() { return vsym.vexilstorage; }

// Appends a new dictionary under key and answers it (owned by d), or none.
t_dictionary* append_new(t_dictionary* d, t_symbol* key) {
    t_dictionary* inner = dictionary_new();
    if (!inner) return nullptr;
    return dictionary_appenddictionary(d, key, inner) == MAX_ERR_NONE ? inner : nullptr;
}

// The clients of list and below in recall order.
void lay_out(t_itemlist* list, std::vector<t_vexilitem*>& out) {
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client()) continue;
        if (item->children)
            lay_out(item->children.get(), out);
        else
            out.push_back(item);
    }
}

// Slots whose records are looked up together.
constexpr std::size_t slots_per_block = 64;

// One slot's stored values, one per client (none for a client without a record).
bool fill_values(t_dictionary* v, const std::vector<t_vexilitem*>& clients, const t_vexilslot* const* records) {
    for (std::size_t k = 0; k < clients.size(); ++k) {
        const t_vexilslot* r = records[k];
        bool some = r && !r->atoms.empty();
        if (dictionary_appendatoms(v, clients[k]->path, some ? r->atoms.size() : 0, some ? r->atoms.data() : nullptr))
            return false;
    }
    return true;
}

// The inactive items of list and below, sub-patcher nodes included.
bool fill_active(t_dictionary* a, t_itemlist* list) {
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (item->has_client() && !item->active && dictionary_appendlong(a, item->path, 0)) return false;
        if (item->children && !fill_active(a, item->children.get())) return false;
    }
    return true;
}

bool add_slot(t_vexilstorage* x, t_dictionary* slots, const std::vector<t_vexilitem*>& clients,
              const t_vexilslot* const* records, t_atom_long s) {
    char key[24];
    std::snprintf(key, sizeof key, "%ld", static_cast<long>(s));
    t_dictionary* e = append_new(slots, gensym(key));
    if (!e || dictionary_appendlong(e, vsym.id, s)) return false;
    if (slot_islocked(x, s) && dictionary_appendlong(e, vsym.lock, 1)) return false;
    t_symbol* name = slotname_get(x, s);
    if (name && name != vsym.empty && dictionary_appendsym(e, vsym.name, name)) return false;
    dict_ptr v(dictionary_new());
    if (!v || !fill_values(v.get(), clients, records)) return false;
    if (dictionary_getentrycount(v.get()) == 0) return true;
    return dictionary_appenddictionary(e, vsym.data, v.release()) == MAX_ERR_NONE;
}

bool add_clientstate(t_dictionary* d, t_itemlist* top) {
    dict_ptr a(dictionary_new());
    if (!a || !fill_active(a.get(), top)) return false;
    if (dictionary_getentrycount(a.get()) == 0) return true;
    t_dictionary* q = append_new(d, vsym.clientstate);
    return q && dictionary_appenddictionary(q, vsym.active, a.release()) == MAX_ERR_NONE;
}

bool fill_preset_set(t_vexilstorage* x, t_dictionary* d, t_itemlist* top) {
    if (dictionary_appendsym(d, vsym.name, x->name ? x->name : vsym.empty)) return false;
    t_dictionary* slots = append_new(d, vsym.slots);
    if (!slots) return false;
    std::vector<t_vexilitem*> clients;
    lay_out(top, clients);
    std::vector<t_atom_long> used;
    for (long s : x->usedslots.used(1)) used.push_back(s);
    // records[j * clients + k] is client k's record of the block's slot j.
    std::vector<const t_vexilslot*> records;
    for (std::size_t b = 0; b < used.size(); b += slots_per_block) {
        std::size_t count = std::min(slots_per_block, used.size() - b);
        records.assign(count * clients.size(), nullptr);
        for (std::size_t k = 0; k < clients.size(); ++k)
            for (std::size_t j = 0; j < count; ++j)
                records[j * clients.size() + k] = slot_record_find(clients[k], used[b + j]);
        for (std::size_t j = 0; j < count; ++j)
            if (!add_slot(x, slots, clients, records.data() + j * clients.size(), used[b + j])) return false;
    }
    return !activewritemode_writes(x->activewritemode) || add_clientstate(d, top);
}

}  // namespace

t_dictionary* presets_todict(t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    if (!top || !top->children) return nullptr;
    dict_ptr outer(dictionary_new());
    if (!outer) return nullptr;
    t_dictionary* d = append_new(outer.get(), sym_vexilstorage());
    if (!d || !fill_preset_set(x, d, top->children.get())) return nullptr;
    return outer.release();
}

bool presets_isdict(const t_dictionary* d) {
    t_object* inner = nullptr;
    return d && dictionary_getdictionary(d, sym_vexilstorage(), &inner) == MAX_ERR_NONE && inner;
}
