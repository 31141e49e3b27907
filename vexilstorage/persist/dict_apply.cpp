// Applying a preset dictionary to the slot store.
//
// The store keeps its locked slots; everything else is replaced by what the
// dictionary gives. Values are found by path name through the path table, so applying
// does not grow with the number of siblings. A slot takes its name and lock once its
// first value has landed: a slot whose values match no client is not made at all.
#include <algorithm>
#include <climits>
#include <vector>

#include "frame/symbols.h"
#include "persist/dict.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/settings.h"
#include "registry/tree.h"

namespace {

// The keys of a dictionary, freed with the holder.
class key_list {
public:
    explicit key_list(t_dictionary* d) : d_(d) {
        if (dictionary_getkeys(d, &n_, &keys_) != ZEV_ERR_NONE) {
            n_ = 0;
            failed_ = true;
        }
    }
    ~key_list() {
        if (keys_) dictionary_freekeys(d_, n_, keys_);
    }
    key_list(const key_list&) = delete;
    key_list& operator=(const key_list&) = delete;
    long size() const { return n_; }
    // Whether the keys could not be had (out of memory).
    bool failed() const { return failed_; }
    t_symbol* operator[](long i) const { return keys_[i]; }

private:
    t_dictionary* d_;
    long n_ = 0;
    t_symbol** keys_ = nullptr;
    bool failed_ = false;
};

t_dictionary* dict_of(const t_dictionary* d, t_symbol* key) {
    t_object* o = nullptr;
    if (dictionary_getdictionary(d, key, &o) != ZEV_ERR_NONE) return nullptr;
    return static_cast<t_dictionary*>(o);
}

struct slot_entry {
    t_zev_long id;
    t_dictionary* e;
};

// The slot entries that are dictionaries, in ascending id; equal ids keep their order.
std::vector<slot_entry> slots_in_order(t_dictionary* s, bool* nomem) {
    std::vector<slot_entry> out;
    key_list keys(s);
    if (keys.failed()) *nomem = true;
    out.reserve(static_cast<std::size_t>(keys.size()));
    for (long i = 0; i < keys.size(); ++i) {
        t_dictionary* e = dict_of(s, keys[i]);
        if (!e) continue;
        t_zev_long id = 0;
        dictionary_getdeflong(e, vsym.id, &id, 0);
        // A float id beyond the longs (or NaN) names no slot; it must not become the
        // largest one.
        double f = 0;
        if (dictionary_getfloat(e, vsym.id, &f) == ZEV_ERR_NONE && !(f >= INT_MIN && f <= INT_MAX)) id = 0;
        out.push_back({id, e});
    }
    std::stable_sort(out.begin(), out.end(), [](const slot_entry& a, const slot_entry& b) { return a.id < b.id; });
    return out;
}

// The clients of the last slot's keys by position: the slots of a file name their
// clients in one order, so a key usually finds its client without a path lookup.
struct client_cache {
    struct entry {
        t_symbol* key;
        t_vexilitem* item;
    };
    std::vector<entry> entries;

    t_vexilitem* find(t_vexilstorage* x, long i, t_symbol* key) {
        auto at = static_cast<std::size_t>(i);
        if (at < entries.size() && entries[at].key == key) return entries[at].item;
        t_vexilitem* item = item_bypath(x, key);
        if (at < entries.size())
            entries[at] = {key, item};
        else if (at == entries.size())
            entries.push_back({key, item});
        return item;
    }
};

// Whether a value is plain atoms: a dictionary inside it would be kept as a pointer
// into a dictionary that goes with the file's, so such a value is left out.
bool plain_atoms(long ac, const t_atom* av) {
    return std::all_of(av, av + ac, [](const t_atom& a) {
        return a.a_type == ZEV_LONG || a.a_type == ZEV_FLOAT || a.a_type == ZEV_SYM;
    });
}

// The values of one slot; whether any of them reached a client. coming counts this
// slot and those after it, room for the records of a client that has none yet. *nomem
// is set when one could not be stored.
bool apply_values(t_vexilstorage* x, t_zev_long id, t_dictionary* v, std::size_t coming, client_cache& cache,
                  bool* nomem) {
    bool landed = false;
    bool marked = false;
    long i = 0;
    dictionary_each(v, [&](t_symbol* key, long ac, t_atom* av) {
        t_vexilitem* item = cache.find(x, i++, key);
        if (!item) return;
        if (!item->slotrecords) item_records_reserve(item, coming);
        if (!plain_atoms(ac, av)) return;
        // The slot is marked first: a record must never stand in a slot that is not used.
        if (!marked) marked = slot_mark_used(x, id);
        if (marked && record_append_copy(item, id, ac, av))
            landed = true;
        else
            *nomem = true;
    });
    return landed;
}

void apply_slot(t_vexilstorage* x, const slot_entry& s, std::size_t coming, client_cache& cache, bool* nomem) {
    if (s.id < 1) {
        object_error(x, "bad preset slot number while parsing JSON file");
        return;
    }
    t_dictionary* v = dict_of(s.e, vsym.data);
    if (!v || !apply_values(x, s.id, v, coming, cache, nomem)) return;
    t_zev_long lock = 0;
    t_symbol* name = vsym.empty;
    dictionary_getdeflong(s.e, vsym.lock, &lock, 0);
    dictionary_getdefsym(s.e, vsym.name, &name, vsym.empty);
    // Marking the slot used cleared any lock it had, so the name can be set first.
    if (name != vsym.empty) slot_setname(x, s.id, name);
    if (lock) slot_setlock(x, s.id, true);
}

void apply_active(t_vexilstorage* x, t_dictionary* d, bool* nomem) {
    t_dictionary* q = dict_of(d, vsym.clientstate);
    t_dictionary* a = q ? dict_of(q, vsym.active) : nullptr;
    if (!a) return;
    key_list keys(a);
    if (keys.failed()) *nomem = true;
    for (long i = 0; i < keys.size(); ++i) {
        long ac = 0;
        t_atom* av = nullptr;
        if (dictionary_getatoms(a, keys[i], &ac, &av) != ZEV_ERR_NONE || ac != 1 || atom_gettype(av) != ZEV_LONG)
            continue;
        if (t_vexilitem* item = item_resolve(x, keys[i])) item_set_active(x, item, atom_getlong(av) != 0);
    }
}

// False when a value was left out for want of memory (reported).
bool apply(t_vexilstorage* x, t_dictionary* d) {
    slots_delete_all(x, false);
    if (!x->clienttree) return true;
    bool nomem = false;
    if (t_dictionary* s = dict_of(d, vsym.slots)) {
        std::vector<slot_entry> order = slots_in_order(s, &nomem);
        client_cache cache;
        for (std::size_t i = 0; i < order.size(); ++i) apply_slot(x, order[i], order.size() - i, cache, &nomem);
    }
    apply_active(x, d, &nomem);
    if (nomem) object_error(x, "could not allocate memory for preset value");
    return !nomem;
}

}  // namespace

long presets_fromdict(t_vexilstorage* x, t_dictionary* d) {
    t_dictionary* inner = dict_of(d, vsym.vexilstorage);
    if (!inner) return 0;
    apply(x, inner);
    if (d != x->paramdict.get()) x->paramdict.reset(static_cast<t_dictionary*>(object_clone(d)));
    notify_slot_modified(x);
    return 0;
}

long presets_fromdict_take(t_vexilstorage* x, zev::object_ptr<t_dictionary> d) {
    t_dictionary* inner = dict_of(d.get(), vsym.vexilstorage);
    if (!inner) return 0;
    bool whole = apply(x, inner);
    x->paramdict = std::move(d);
    notify_slot_modified(x);
    return whole ? 0 : -1;
}
