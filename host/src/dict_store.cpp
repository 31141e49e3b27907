// Dictionaries and atom arrays as host objects: their classes, their entries and the
// key index.
//
// Small dictionaries (the many per-slot ones of a preset file) are searched in order;
// past index_threshold entries a hash index of positions keeps lookups constant. The
// index is rebuilt when it fills to half, or after a delete shifts positions.
#include "dict_store.h"

#include <algorithm>
#include <cstring>

#include "zev/fault.h"

namespace zev::dict_detail {

namespace {

// The ninth entry is the first to bring an index; up to eight, a scan in order finds the key.
constexpr std::size_t index_threshold = 8;

// Declared ahead because each class is made with its constructor, and each constructor asks for
// its class.
dict_body* dict_ctor();
atomarray_body* array_ctor();

// The class is made and registered once, on first use; is_dictionary compares an object's class
// with this one pointer.
t_class* dict_class() {
    static t_class* c = [] {
        t_class* k = class_new<dict_body>("dictionary", &dict_ctor,
                                          static_cast<void (*)(dict_body*)>(nullptr));
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

t_class* array_class() {
    static t_class* c = [] {
        t_class* k = class_new<atomarray_body>("atomarray", &array_ctor,
                                               static_cast<void (*)(atomarray_body*)>(nullptr));
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

dict_body* dict_ctor() { return object_alloc<dict_body>(dict_class()); }
atomarray_body* array_ctor() { return object_alloc<atomarray_body>(array_class()); }

// Linear probing from the key's cell. The wrap by mask needs a power of two of cells, and the loop
// ends only because at least one cell is free. The key must not be in the index yet, as no
// comparison is made.
void index_insert(dict_body* d, std::size_t pos) {
    std::size_t mask = d->index.size() - 1;
    std::size_t cell = hash_cell(d->entries[pos].key, mask);
    while (d->index[cell] != 0) cell = (cell + 1) & mask;
    d->index[cell] = static_cast<std::uint32_t>(pos + 1);
}

void index_rebuild(dict_body* d) {
    std::size_t n = d->entries.size();
    if (n <= index_threshold) {
        d->index.clear();
        return;
    }
    // Doubling from 16 keeps the size a power of two and the index at most half full: 9 entries
    // need 18 cells and get 32, 17 need 34 and get 64.
    std::size_t cells = 16;
    while (cells < 2 * n) cells *= 2;
    d->index.assign(cells, 0);
    for (std::size_t i = 0; i < n; ++i) index_insert(d, i);
}

}  // namespace

dict_body::~dict_body() {
    if (owns)
        for (entry& e : entries) entry_release(e);
}

atomarray_body::~atomarray_body() { atoms_free_dictionaries(atoms.data(), atoms.size()); }

bool is_dictionary(const t_object* o) {
    return o && object_valid(o) && o->o_class == dict_class();
}

bool is_atomarray(const t_object* o) {
    return o && object_valid(o) && o->o_class == array_class();
}

// A cast without a check, so the caller tests is_dictionary first.
dict_body* body(t_dictionary* d) { return static_cast<dict_body*>(d); }
const dict_body* body(const t_dictionary* d) { return static_cast<const dict_body*>(d); }

dict_body* dict_make() {
    if (fault_point(fault_kind::alloc)) return nullptr;
    return dict_ctor();
}

atomarray_body* array_make() {
    if (fault_point(fault_kind::alloc)) return nullptr;
    return array_ctor();
}

void dict_reserve(dict_body* d, std::size_t n) {
    if (n <= d->entries.size() || !d->entries.reserve(n)) return;
    // The index is built here even while d holds few entries, so that appends up to n cause no
    // rebuild: n = 100 gives 256 cells. From then on dict_slot probes, whatever the number of
    // entries.
    if (n <= index_threshold || d->index.size() >= 2 * n) return;
    std::size_t cells = 16;
    while (cells < 2 * n) cells *= 2;
    d->index.assign(cells, 0);
    for (std::size_t i = 0; i < d->entries.size(); ++i) index_insert(d, i);
}

// The entry returned points into the block of entries, so it holds only until the next append or
// erase.
entry* dict_slot(dict_body* d, t_symbol* key, bool plain) {
    if (fault_point(fault_kind::alloc)) return nullptr;
    // Set before the entry is filled, so a value left half built is still released with d. A plain
    // value does not reset it, as other entries may own something.
    if (!plain) d->owns = true;
    if (d->index.empty()) {
        if (entry* e = dict_find(d, key)) {
            entry_release(*e);
            return e;
        }
        entry* e = d->entries.push(key);
        if (e && d->entries.size() > index_threshold) index_rebuild(d);
        return e;
    }
    // One probe finds the key or the free cell its entry goes into.
    std::size_t mask = d->index.size() - 1;
    std::size_t cell = hash_cell(key, mask);
    for (; d->index[cell] != 0; cell = (cell + 1) & mask) {
        entry& e = d->entries[d->index[cell] - 1];
        if (e.key == key) {
            entry_release(e);
            return &e;
        }
    }
    // The push leaves the index alone, so the free cell found by the probe is still the right one
    // for the new entry.
    entry* e = d->entries.push(key);
    if (!e) return nullptr;
    std::size_t n = d->entries.size();
    // With 32 cells the 16th entry still goes into its cell; the 17th makes 34 > 32 and the
    // rebuild enters it along with the others.
    if (2 * n > d->index.size())
        index_rebuild(d);
    else
        d->index[cell] = static_cast<std::uint32_t>(n);
    return e;
}

void dict_erase(dict_body* d, entry* e) {
    // Released first, since the erase overwrites the entry with those after it. Their positions
    // all drop by one, which makes the index stale.
    entry_release(*e);
    d->entries.erase(e);
    index_rebuild(d);
}

void dict_clear(dict_body* d) {
    if (d->owns)
        for (entry& e : d->entries) entry_release(e);
    d->entries.clear();
    d->index.clear();
    d->owns = false;
}

bool atoms_plain(const t_atom* atoms, std::size_t n) {
    // A longer list has a block of its own to free, so it is not plain even when it holds numbers
    // only.
    if (n > inline_atoms) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (atoms[i].a_type == ZEV_OBJ) return false;
    return true;
}

// The order matters: the dictionaries are freed while the block listing them still exists, and
// entry_free_big reads kind and count, which are reset last. An array's object is freed whole, and
// its destructor frees the dictionaries inside.
void entry_release(entry& e) {
    long n = 0;
    t_atom* atoms = entry_atoms(e, &n);
    if (e.kind == entry_kind::array)
        object_free(e.small[0].a_w.w_obj);
    else
        atoms_free_dictionaries(atoms, static_cast<std::size_t>(n));
    entry_free_big(e);
    e.kind = entry_kind::none;
    e.count = 0;
}

bool atom_storable(const t_atom& a) {
    switch (a.a_type) {
    case ZEV_LONG:
    case ZEV_FLOAT:
        return true;
    case ZEV_SYM:
        return a.a_w.w_sym != nullptr;
    case ZEV_OBJ:
        return is_dictionary(a.a_w.w_obj);
    default:
        return false;
    }
}

bool atoms_clone(const t_atom* src, std::size_t n, t_atom* dst) {
    for (std::size_t i = 0; i < n; ++i) {
        // Copied as it is first: numbers, symbols and objects other than dictionaries need no
        // more, so the latter stay shared references.
        dst[i] = src[i];
        if (src[i].a_type != ZEV_OBJ || !is_dictionary(src[i].a_w.w_obj)) continue;
        dict_body* copy = dict_clone(static_cast<const dict_body*>(src[i].a_w.w_obj));
        if (!copy) {
            // Only the atoms before i are clones. If the clone at i = 2 fails, those at 0 and 1
            // are freed, while dst[2] still points at the source's dictionary and must be left
            // alone.
            atoms_free_dictionaries(dst, i);
            return false;
        }
        dst[i].a_w.w_obj = copy;
    }
    return true;
}

void atoms_free_dictionaries(const t_atom* atoms, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (atoms[i].a_type == ZEV_OBJ && is_dictionary(atoms[i].a_w.w_obj))
            object_free(atoms[i].a_w.w_obj);
}

namespace {

// dst must be an emptied entry. On failure it is empty again, so that freeing the dictionary
// around it does not free the same clones twice.
bool entry_clone(const entry& src, entry& dst) {
    if (src.kind == entry_kind::none) return true;
    if (src.kind == entry_kind::array) {
        atomarray_body* copy = array_clone(static_cast<const atomarray_body*>(src.small[0].a_w.w_obj));
        if (!copy) return false;
        dst.kind = entry_kind::array;
        atom_setobj(&dst.small[0], copy);
        return true;
    }
    long n = 0;
    const t_atom* atoms = entry_atoms(src, &n);
    if (atoms_clone(atoms, static_cast<std::size_t>(n), entry_room(dst, src.count))) return true;
    entry_free_big(dst);  // the clones are freed already
    dst.kind = entry_kind::none;
    dst.count = 0;
    return false;
}

}  // namespace

// Nested dictionaries are cloned in depth, through entry_clone and atoms_clone back to here. Keys
// are unique in d, so each slot is a new one and the copy keeps the order.
dict_body* dict_clone(const dict_body* d) {
    dict_body* copy = dict_make();
    if (!copy) return nullptr;
    for (const entry& e : d->entries) {
        long n = 0;
        const t_atom* atoms = entry_atoms(e, &n);
        // An array entry is not plain however few atoms it shows, because the array object itself
        // is owned.
        bool plain = e.kind != entry_kind::array && atoms_plain(atoms, static_cast<std::size_t>(n));
        entry* slot = dict_slot(copy, e.key, plain);
        if (!slot || !entry_clone(e, *slot)) {
            object_free(copy);
            return nullptr;
        }
    }
    return copy;
}

atomarray_body* array_clone(const atomarray_body* a) {
    atomarray_body* copy = array_make();
    if (!copy) return nullptr;
    copy->atoms.resize(a->atoms.size());
    if (!atoms_clone(a->atoms.data(), a->atoms.size(), copy->atoms.data())) {
        // After a failure the atoms still hold pointers to freed clones and to a dictionary of the
        // source; they are dropped so that the destructor does not free them.
        copy->atoms.clear();
        object_free(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace zev::dict_detail
