// Hash tables from symbols to objects that remember the order keys were first stored.
//
// The map holds each key's value and its place in the order vector; removing a key
// leaves a hole (none) in the order, and the order is compacted once holes outnumber
// keys, so every operation stays O(1) amortised. Freeing the table frees each value
// once, even when it is stored under several keys.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "class_table.h"
#include "zev/containers.h"
#include "zev/sysmem.h"

namespace {

struct slot {
    t_object* value;
    std::size_t place;
};

struct table_body : t_hashtab {
    std::unordered_map<t_symbol*, slot> map;
    std::vector<t_symbol*> order;  // none for a removed key
    bool chucking = false;
};

void table_free(table_body* t) {
    if (t->chucking) return;
    std::vector<t_object*> values;
    std::unordered_set<t_object*> seen;
    for (t_symbol* k : t->order)
        if (k && seen.insert(t->map[k].value).second) values.push_back(t->map[k].value);
    t->map.clear();
    t->order.clear();
    for (t_object* o : values) object_free(o);
}

t_class* table_class() {
    static t_class* c = zev::host::internal_class<table_body>("hashtab", table_free);
    return c;
}

table_body* body(t_hashtab* h) { return h && h->o_class == table_class() ? static_cast<table_body*>(h) : nullptr; }

const table_body* body(const t_hashtab* h) {
    return h && h->o_class == table_class() ? static_cast<const table_body*>(h) : nullptr;
}

void compact(table_body* t) {
    std::size_t n = 0;
    for (t_symbol* k : t->order)
        if (k) {
            t->map[k].place = n;
            t->order[n++] = k;
        }
    t->order.resize(n);
}

// The removed key's value, or none when absent.
t_object* remove_key(table_body* t, t_symbol* key, bool* found) {
    auto it = t->map.find(key);
    *found = it != t->map.end();
    if (!*found) return nullptr;
    t_object* value = it->second.value;
    t->order[it->second.place] = nullptr;
    t->map.erase(it);
    if (t->order.size() > 16 && t->order.size() > 2 * t->map.size()) compact(t);
    return value;
}

}  // namespace

t_hashtab* hashtab_new(long slotcount) {
    table_body* t = object_alloc<table_body>(table_class());
    if (t && slotcount > 0) t->map.reserve(static_cast<std::size_t>(slotcount));
    return t;
}

void hashtab_free(t_hashtab* h) {
    if (body(h)) object_free(h);
}

void hashtab_chuck(t_hashtab* h) {
    table_body* t = body(h);
    if (!t) return;
    t->chucking = true;
    object_free(h);
}

t_zev_err hashtab_store(t_hashtab* h, t_symbol* key, t_object* o) {
    table_body* t = body(h);
    if (!t || !key) return ZEV_ERR_GENERIC;
    auto [it, fresh] = t->map.try_emplace(key, slot{o, t->order.size()});
    if (fresh)
        t->order.push_back(key);
    else
        it->second.value = o;
    return ZEV_ERR_NONE;
}

t_zev_err hashtab_lookup(const t_hashtab* h, t_symbol* key, t_object** o) {
    if (o) *o = nullptr;
    const table_body* t = body(h);
    if (!t) return ZEV_ERR_GENERIC;
    auto it = t->map.find(key);
    if (it == t->map.end()) return ZEV_ERR_GENERIC;
    if (o) *o = it->second.value;
    return ZEV_ERR_NONE;
}

t_zev_err hashtab_chuckkey(t_hashtab* h, t_symbol* key) {
    table_body* t = body(h);
    bool found = false;
    if (t) remove_key(t, key, &found);
    return found ? ZEV_ERR_NONE : ZEV_ERR_GENERIC;
}

long hashtab_getsize(const t_hashtab* h) {
    const table_body* t = body(h);
    return t ? static_cast<long>(t->map.size()) : 0;
}

t_zev_err hashtab_getkeys(const t_hashtab* h, long* kc, t_symbol*** kv) {
    if (kc) *kc = 0;
    if (kv) *kv = nullptr;
    const table_body* t = body(h);
    if (!t || !kc || !kv) return ZEV_ERR_GENERIC;
    if (t->map.empty()) return ZEV_ERR_NONE;
    auto* keys = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * t->map.size()));
    if (!keys) return ZEV_ERR_OUT_OF_MEM;
    long n = 0;
    for (t_symbol* k : t->order)
        if (k) keys[n++] = k;
    *kc = n;
    *kv = keys;
    return ZEV_ERR_NONE;
}
