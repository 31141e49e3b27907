// The dictionary and atom-array API over the entry store.
//
// Every append first secures its entry (the fault point), then fills it, so that a
// failure leaves the dictionary as it was. Values handed over (dictionaries, atom
// arrays) belong to the dictionary from the call on, also when it fails.
#include <cstring>

#include "dict_store.h"
#include "zev/sysmem.h"

using namespace zev::dict_detail;

namespace {

// Guards the keyed calls: a null dictionary, a null key or an object of another kind is turned
// away before body(d) is ever used.
bool usable(const t_dictionary* d, t_symbol* key) { return d && key && is_dictionary(d); }

// An unusable dictionary or key reads as a missing entry, so callers test a single pointer for
// both cases.
const entry* find(const t_dictionary* d, t_symbol* key) {
    return usable(d, key) ? dict_find(body(d), key) : nullptr;
}

// ZEV_ERR_GENERIC means the dictionary or key was refused, ZEV_ERR_OUT_OF_MEM that no slot could
// be had. In both cases the atom has not been stored, which lets dictionary_appenddictionary free
// its value on any error.
t_zev_err append_atom(t_dictionary* d, t_symbol* key, const t_atom& a) {
    if (!usable(d, key)) return ZEV_ERR_GENERIC;
    entry* e = dict_slot(body(d), key, atoms_plain(&a, 1));
    if (!e) return ZEV_ERR_OUT_OF_MEM;
    entry_set_atoms(*e, &a, 1);
    return ZEV_ERR_NONE;
}

// The single number of an entry, if it is one.
const t_atom* single_number(const entry* e) {
    // The kind is tested first, so a list or array that holds just one number does not count as a
    // number.
    if (!e || e->kind != entry_kind::atom) return nullptr;
    if (e->small[0].a_type != ZEV_LONG && e->small[0].a_type != ZEV_FLOAT) return nullptr;
    return &e->small[0];
}

// Whether key already holds value itself: appending it again must not free it.
bool holds(const t_dictionary* d, t_symbol* key, const t_object* value) {
    // An array entry keeps its object in small[0] just as an atom entry does, so one comparison
    // serves both kinds.
    const entry* e = find(d, key);
    if (!e || (e->kind != entry_kind::atom && e->kind != entry_kind::array)) return false;
    return e->small[0].a_type == ZEV_OBJ && e->small[0].a_w.w_obj == value;
}

bool array_storable(const atomarray_body* a) {
    for (const t_atom& x : a->atoms)
        if (!atom_storable(x)) return false;
    return true;
}

}  // namespace

t_dictionary* dictionary_new() { return dict_make(); }

t_zev_err dictionary_appendlong(t_dictionary* d, t_symbol* key, t_zev_long value) {
    t_atom a;
    atom_setlong(&a, value);
    return append_atom(d, key, a);
}

t_zev_err dictionary_appendfloat(t_dictionary* d, t_symbol* key, double value) {
    t_atom a;
    atom_setfloat(&a, value);
    return append_atom(d, key, a);
}

t_zev_err dictionary_appendsym(t_dictionary* d, t_symbol* key, t_symbol* value) {
    if (!value) return ZEV_ERR_GENERIC;
    t_atom a;
    atom_setsym(&a, value);
    return append_atom(d, key, a);
}

t_zev_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long ac, const t_atom* av) {
    // A null av is accepted when ac is 0, which stores an empty value. A negative ac must stop
    // here, before the cast to an unsigned count.
    if (!usable(d, key) || ac < 0 || (ac > 0 && !av)) return ZEV_ERR_GENERIC;
    bool plain = true;  // no dictionary to clone: filling the entry cannot fail
    // The whole list is checked before the dictionary is touched, so one atom that cannot be
    // stored refuses the call and leaves the old value in place.
    for (long i = 0; i < ac; ++i) {
        if (!atom_storable(av[i])) return ZEV_ERR_GENERIC;
        plain = plain && av[i].a_type != ZEV_OBJ;
    }
    auto n = static_cast<std::uint32_t>(ac);
    if (plain && n <= inline_atoms) {
        // Most values: straight into their entry, as nothing can fail once it is had.
        entry* e = dict_slot(body(d), key, true);
        if (!e) return ZEV_ERR_OUT_OF_MEM;
        if (n > 0) entry_set_atoms(*e, av, n);
        return ZEV_ERR_NONE;
    }
    // The old value stays until the new one is complete, so a failure changes nothing.
    entry fresh;
    // The copy is built in a local entry that the dictionary does not know yet. Cloning can fail
    // when av holds dictionaries, and then nothing in d has changed.
    if (!atoms_clone(av, n, entry_room(fresh, n))) return ZEV_ERR_OUT_OF_MEM;
    entry* e = dict_slot(body(d), key);
    if (!e) {
        // The finished copy belongs to no dictionary yet, so it has to be released here.
        entry_release(fresh);
        return ZEV_ERR_OUT_OF_MEM;
    }
    // The assignment below overwrites the whole slot, including its key, so the key is carried
    // into fresh first. Afterwards fresh is not released, since the slot has its contents.
    fresh.key = e->key;
    *e = fresh;
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_appenddictionary(t_dictionary* d, t_symbol* key, t_object* value) {
    if (!is_dictionary(value)) return ZEV_ERR_GENERIC;
    // Tested ahead of the failure paths: a value got from dictionary_getdictionary and appended
    // again under the same key succeeds without any change.
    if (holds(d, key, value)) return ZEV_ERR_NONE;
    // A dictionary cannot hold itself. In that case value is not freed, because that would free d
    // under its caller.
    if (!usable(d, key) || value == d) {
        if (value != d) object_free(value);
        return ZEV_ERR_GENERIC;
    }
    t_atom a;
    atom_setobj(&a, value);
    t_zev_err err = append_atom(d, key, a);
    if (err) object_free(value);
    return err;
}

t_zev_err dictionary_appendatomarray(t_dictionary* d, t_symbol* key, t_object* value) {
    if (!is_atomarray(value)) return ZEV_ERR_GENERIC;
    if (holds(d, key, value)) return ZEV_ERR_NONE;
    auto* a = static_cast<atomarray_body*>(value);
    // The slot is requested only once the dictionary, the key and all atoms have passed, so a
    // refused array leaves the existing entry alone.
    entry* e = usable(d, key) && array_storable(a) ? dict_slot(body(d), key) : nullptr;
    if (!e) {
        // A null e may mean a refusal or a lack of memory, so the tests are repeated to pick the
        // error code. This must come before object_free, as array_storable reads the array's
        // atoms.
        bool refused = !usable(d, key) || !array_storable(a);
        object_free(value);
        return refused ? ZEV_ERR_GENERIC : ZEV_ERR_OUT_OF_MEM;
    }
    e->kind = entry_kind::array;
    atom_setobj(&e->small[0], value);
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_getlong(const t_dictionary* d, t_symbol* key, t_zev_long* value) {
    const t_atom* a = single_number(find(d, key));
    if (!a || !value) return ZEV_ERR_GENERIC;
    *value = atom_getlong(a);
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_getfloat(const t_dictionary* d, t_symbol* key, double* value) {
    // Integers are accepted too: an entry holding the long 3 yields 3.0.
    const t_atom* a = single_number(find(d, key));
    if (!a || !value) return ZEV_ERR_GENERIC;
    *value = a->a_type == ZEV_LONG ? static_cast<double>(a->a_w.w_long) : a->a_w.w_float;
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_getsym(const t_dictionary* d, t_symbol* key, t_symbol** value) {
    const entry* e = find(d, key);
    if (!e || !value || e->kind != entry_kind::atom || e->small[0].a_type != ZEV_SYM)
        return ZEV_ERR_GENERIC;
    *value = e->small[0].a_w.w_sym;
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_getdeflong(const t_dictionary* d, t_symbol* key, t_zev_long* value,
                                t_zev_long def) {
    if (!value) return ZEV_ERR_GENERIC;
    // The default is written on failure, yet the error is still returned. With def 5 and a missing
    // key, value becomes 5 and the result is ZEV_ERR_GENERIC, so a caller content with the default
    // may ignore the result.
    if (dictionary_getlong(d, key, value) == ZEV_ERR_NONE) return ZEV_ERR_NONE;
    *value = def;
    return ZEV_ERR_GENERIC;
}

t_zev_err dictionary_getdefsym(const t_dictionary* d, t_symbol* key, t_symbol** value,
                               t_symbol* def) {
    if (!value) return ZEV_ERR_GENERIC;
    if (dictionary_getsym(d, key, value) == ZEV_ERR_NONE) return ZEV_ERR_NONE;
    *value = def;
    return ZEV_ERR_GENERIC;
}

// Hands out what entry_atoms gives for the entry without copying; dictionary_copyatoms gives the
// caller a block of its own.
t_zev_err dictionary_getatoms(const t_dictionary* d, t_symbol* key, long* ac, t_atom** av) {
    const entry* e = find(d, key);
    if (!e || !ac || !av) return ZEV_ERR_GENERIC;
    *av = entry_atoms(*e, ac);
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_copyatoms(const t_dictionary* d, t_symbol* key, long* ac, t_atom** av) {
    const entry* e = find(d, key);
    if (!e || !ac || !av) return ZEV_ERR_GENERIC;
    long n = 0;
    const t_atom* atoms = entry_atoms(*e, &n);
    *ac = 0;
    *av = nullptr;
    // An empty value is a success with a count of 0 and a null pointer, so there is no block to
    // free.
    if (n == 0) return ZEV_ERR_NONE;
    auto* block = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * static_cast<std::size_t>(n)));
    if (!block) return ZEV_ERR_OUT_OF_MEM;
    // The copy is shallow: object atoms in the block point to the same objects as the entry's
    // atoms, and only the block itself is the caller's.
    std::memcpy(static_cast<void*>(block), atoms, sizeof(t_atom) * static_cast<std::size_t>(n));
    *ac = n;
    *av = block;
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_getdictionary(const t_dictionary* d, t_symbol* key, t_object** value) {
    const entry* e = find(d, key);
    // The object handed out stays in the entry; the caller receives no copy and must not free it.
    if (!e || !value || e->kind != entry_kind::atom || !atomisdictionary(&e->small[0]))
        return ZEV_ERR_GENERIC;
    *value = e->small[0].a_w.w_obj;
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_getatomarray(t_dictionary* d, t_symbol* key, t_object** value) {
    auto* e = const_cast<entry*>(find(d, key));
    if (!e || !value) return ZEV_ERR_GENERIC;
    // A list is turned into an atom array on first request and stays one, so later calls return
    // the same object. A single atom is not converted and ends in ZEV_ERR_GENERIC.
    if (e->kind == entry_kind::list) {
        atomarray_body* a = array_make();
        // Allocated before the entry is altered, so running out of memory here leaves the list
        // intact.
        if (!a) return ZEV_ERR_OUT_OF_MEM;
        long n = 0;
        t_atom* atoms = entry_atoms(*e, &n);
        a->atoms.assign(atoms, atoms + n);
        entry_free_big(*e);  // the array owns the dictionaries among the atoms now
        e->count = 0;
        e->kind = entry_kind::array;
        // A list of plain numbers now becomes an entry that holds an object, and no dict_slot call
        // runs on this path, so the flag is set directly.
        body(d)->owns = true;
        atom_setobj(&e->small[0], a);
    }
    if (e->kind != entry_kind::array) return ZEV_ERR_GENERIC;
    *value = e->small[0].a_w.w_obj;
    return ZEV_ERR_NONE;
}

void dictionary_foreach(const t_dictionary* d, void (*each)(void* data, t_symbol* key, long ac, t_atom* av),
                        void* data) {
    if (!d || !each || !is_dictionary(d)) return;
    // The loop walks the entries themselves, so the callback must not add or delete entries of d.
    for (const entry& e : body(d)->entries) {
        long n = 0;
        t_atom* atoms = entry_atoms(e, &n);
        each(data, e.key, n, atoms);
    }
}

t_zev_err dictionary_getkeys(const t_dictionary* d, long* numkeys, t_symbol*** keys) {
    if (!numkeys || !keys) return ZEV_ERR_GENERIC;
    *numkeys = 0;
    *keys = nullptr;
    if (!d || !is_dictionary(d)) return ZEV_ERR_GENERIC;
    const auto& entries = body(d)->entries;
    if (entries.empty()) return ZEV_ERR_NONE;
    auto* block = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * entries.size()));
    if (!block) return ZEV_ERR_OUT_OF_MEM;
    // Only the symbol pointers are copied, in entry order. The block is the caller's and goes back
    // through dictionary_freekeys.
    for (std::size_t i = 0; i < entries.size(); ++i) block[i] = entries[i].key;
    *numkeys = static_cast<long>(entries.size());
    *keys = block;
    return ZEV_ERR_NONE;
}

void dictionary_freekeys(t_dictionary*, long, t_symbol** keys) {
    // Frees the block alone, not the symbols. Null is accepted, which is what dictionary_getkeys
    // leaves for an empty dictionary.
    if (keys) sysmem_freeptr(keys);
}

long dictionary_getentrycount(const t_dictionary* d) {
    return d && is_dictionary(d) ? static_cast<long>(body(d)->entries.size()) : 0;
}

long dictionary_hasentry(const t_dictionary* d, t_symbol* key) { return find(d, key) ? 1 : 0; }

t_zev_err dictionary_deleteentry(t_dictionary* d, t_symbol* key) {
    // The cast only undoes the const that find adds, since d itself is not const here.
    auto* e = const_cast<entry*>(find(d, key));
    if (!e) return ZEV_ERR_GENERIC;
    dict_erase(body(d), e);
    return ZEV_ERR_NONE;
}

t_zev_err dictionary_clear(t_dictionary* d) {
    if (!d || !is_dictionary(d)) return ZEV_ERR_GENERIC;
    dict_clear(body(d));
    return ZEV_ERR_NONE;
}

// Picks the clone by the object's kind; an object that is neither a dictionary nor an atom array
// gives nullptr.
t_object* object_clone(const t_object* o) {
    if (is_dictionary(o)) return dict_clone(static_cast<const dict_body*>(o));
    if (is_atomarray(o)) return array_clone(static_cast<const atomarray_body*>(o));
    return nullptr;
}

bool atomisdictionary(const t_atom* a) {
    return a && a->a_type == ZEV_OBJ && is_dictionary(a->a_w.w_obj);
}

t_atomarray* atomarray_new(long ac, const t_atom* av) {
    if (ac < 0 || (ac > 0 && !av)) return nullptr;
    atomarray_body* a = array_make();
    if (!a) return nullptr;
    // The slots must exist before atoms_clone writes into them.
    a->atoms.resize(static_cast<std::size_t>(ac));
    if (!atoms_clone(av, a->atoms.size(), a->atoms.data())) {
        // Emptied first, so that object_free finds no atoms to release in an array whose cloning
        // failed.
        a->atoms.clear();
        object_free(a);
        return nullptr;
    }
    return a;
}

t_zev_err atomarray_getatoms(const t_atomarray* x, long* ac, t_atom** av) {
    if (!is_atomarray(x) || !ac || !av) return ZEV_ERR_GENERIC;
    // The caller gets the array's own storage and may change atoms in place. The pointer holds
    // only until the vector is resized or freed.
    auto& atoms = const_cast<std::vector<t_atom>&>(static_cast<const atomarray_body*>(x)->atoms);
    *ac = static_cast<long>(atoms.size());
    *av = atoms.empty() ? nullptr : atoms.data();
    return ZEV_ERR_NONE;
}

t_zev_long atomarray_getsize(const t_atomarray* x) {
    if (!is_atomarray(x)) return 0;
    return static_cast<t_zev_long>(static_cast<const atomarray_body*>(x)->atoms.size());
}
