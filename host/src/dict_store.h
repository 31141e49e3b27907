// The inside of dictionaries and atom arrays, shared by the dictionary API, cloning
// and the JSON reader and writer.
//
// A dictionary is a vector of entries in key order of first append, plus, once it has
// more than a few entries, an open-addressing index from key symbol to position. An
// entry owns what it holds: a nested dictionary (one object atom), the atoms of a list
// (its object atoms are dictionaries it owns) or an atom array. An atom array owns the
// dictionaries among its atoms; other object atoms in it are references.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "zev/dict.h"

namespace zev::dict_detail {

enum class entry_kind : std::uint8_t {
    none,   // no atoms
    atom,   // one atom (an object atom is an owned dictionary)
    list,   // count atoms (any count, 0 included); object atoms are owned dictionaries
    array,  // an owned atom array in small[0]
};

// Atoms of short lists (most stored values) stay inside the entry.
constexpr std::uint32_t inline_atoms = 3;

// Plain data, copied as bytes when the entries move (a growing dictionary moves them
// all): what it owns is freed by entry_release only.
struct entry {
    t_symbol* key = nullptr;
    entry_kind kind = entry_kind::none;
    std::uint32_t count = 0;
    union {
        t_atom small[inline_atoms];  // the atoms while count <= inline_atoms; an array's object
        t_atom* big;                 // the atoms beyond that, from atoms_new
    };
    entry() : small{} {}
};
static_assert(std::is_trivially_copyable_v<entry> && sizeof(entry) == 64);

// Room for n atoms, not initialised, freed with atoms_delete.
inline t_atom* atoms_new(std::size_t n) { return static_cast<t_atom*>(::operator new[](n * sizeof(t_atom))); }
inline void atoms_delete(t_atom* p) { ::operator delete[](p); }

// Frees the atoms of a list beyond the inline ones; the entry keeps its kind and count.
inline void entry_free_big(entry& e) {
    if ((e.kind == entry_kind::atom || e.kind == entry_kind::list) && e.count > inline_atoms) atoms_delete(e.big);
}

// The entries of a dictionary in one block, grown with realloc (entries are plain
// data): a dictionary filled in one go usually grows in place rather than being copied
// at every doubling, and a block that cannot grow is an answer, not an exception.
class entry_list {
public:
    entry_list() = default;
    entry_list(const entry_list&) = delete;
    entry_list& operator=(const entry_list&) = delete;
    ~entry_list() { std::free(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    entry& operator[](std::size_t i) const { return data_[i]; }
    entry* begin() const { return data_; }
    entry* end() const { return data_ + size_; }

    // Room for n entries; false when the block cannot grow (it is unchanged then).
    bool reserve(std::size_t n) {
        if (n <= cap_) return true;
        void* grown = std::realloc(data_, n * sizeof(entry));
        if (!grown) return false;
        data_ = static_cast<entry*>(grown);
        cap_ = n;
        return true;
    }
    // A new empty entry of key at the end; none when the block cannot grow.
    entry* push(t_symbol* key) {
        if (size_ == cap_ && !reserve(cap_ < 8 ? 8 : 2 * cap_)) return nullptr;
        entry* e = ::new (data_ + size_++) entry;
        e->key = key;
        return e;
    }
    // Removes the entry at e (its value already released).
    void erase(entry* e) {
        std::memmove(static_cast<void*>(e), e + 1, static_cast<std::size_t>(end() - (e + 1)) * sizeof(entry));
        --size_;
    }
    void clear() { size_ = 0; }

private:
    entry* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

struct dict_body : t_dictionary {
    entry_list entries;
    std::vector<std::uint32_t> index;  // position + 1, 0 for a free cell; empty when small
    // The position after the entry found last: a reader that asks for the keys in their
    // order (getkeys, then each key) finds each entry there without a probe. Only a
    // guess, checked against the key.
    mutable std::size_t next_guess = 0;
    // Whether an entry may hold something it owns (a dictionary, an array, atoms beyond
    // the inline ones): a dictionary of plain values only is freed without a look at
    // each of its entries, which for a large one is a pass over all its memory.
    bool owns = false;
    ~dict_body();
};

struct atomarray_body : t_atomarray {
    std::vector<t_atom> atoms;
    ~atomarray_body();
};

bool is_dictionary(const t_object* o);
bool is_atomarray(const t_object* o);
dict_body* body(t_dictionary* d);
const dict_body* body(const t_dictionary* d);

// A new empty dictionary or atom array (fault points); none on failure.
dict_body* dict_make();
atomarray_body* array_make();

// Makes room for n entries (and their index) ahead of appends; a hint only.
void dict_reserve(dict_body* d, std::size_t n);
// The entry to fill for key: the present one emptied, or a new one at the end. A fault
// point: none when it fails, and d is unchanged. plain: the caller fills it with at
// most inline_atoms atoms and no dictionary among them (see dict_body::owns).
entry* dict_slot(dict_body* d, t_symbol* key, bool plain = false);
// Whether n atoms are plain in that sense.
bool atoms_plain(const t_atom* atoms, std::size_t n);
// Removes e from d, freeing its value.
void dict_erase(dict_body* d, entry* e);
// Removes and frees every entry.
void dict_clear(dict_body* d);
// Removes an entry's value, freeing what it owns; it holds no atoms afterwards.
void entry_release(entry& e);

// Whether an atom may stand in a dictionary: a long, a float, a symbol or a dictionary.
bool atom_storable(const t_atom& a);
// Copies n atoms, cloning the dictionaries among them; false when a clone fails
// (nothing is left behind then).
bool atoms_clone(const t_atom* src, std::size_t n, t_atom* dst);
// Frees the dictionaries among n atoms.
void atoms_free_dictionaries(const t_atom* atoms, std::size_t n);

dict_body* dict_clone(const dict_body* d);
atomarray_body* array_clone(const atomarray_body* a);

// The atoms an entry shows: its one atom, its list or its array's atoms. Inline, as
// the JSON text asks it of every entry.
inline t_atom* entry_atoms(const entry& e, long* count) {
    switch (e.kind) {
    case entry_kind::atom:
    case entry_kind::list:
        *count = e.count;
        if (e.count == 0) return nullptr;
        return e.count <= inline_atoms ? const_cast<t_atom*>(e.small) : e.big;
    case entry_kind::array: {
        auto* a = static_cast<atomarray_body*>(e.small[0].a_w.w_obj);
        *count = static_cast<long>(a->atoms.size());
        return a->atoms.empty() ? nullptr : a->atoms.data();
    }
    case entry_kind::none:
        break;
    }
    *count = 0;
    return nullptr;
}

// The cell of key in an index of mask + 1 cells.
inline std::size_t hash_cell(const t_symbol* key, std::size_t mask) {
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key) >> 3);
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The entry of key, or none.
inline entry* dict_find(const dict_body* d, t_symbol* key) {
    const entry_list& entries = d->entries;
    auto found = [&](std::size_t pos) {
        d->next_guess = pos + 1;
        return &entries[pos];
    };
    if (d->next_guess < entries.size() && entries[d->next_guess].key == key) return found(d->next_guess);
    if (d->index.empty()) {
        for (std::size_t pos = 0; pos < entries.size(); ++pos)
            if (entries[pos].key == key) return found(pos);
        return nullptr;
    }
    std::size_t mask = d->index.size() - 1;
    for (std::size_t cell = hash_cell(key, mask); d->index[cell] != 0; cell = (cell + 1) & mask) {
        std::size_t pos = d->index[cell] - 1;
        if (entries[pos].key == key) return found(pos);
    }
    return nullptr;
}

// Makes an emptied entry an atom entry (n = 1) or a list of n atoms, and answers
// where its n atoms go.
inline t_atom* entry_room(entry& e, std::uint32_t n) {
    e.kind = n == 1 ? entry_kind::atom : entry_kind::list;
    e.count = n;
    if (n <= inline_atoms) return e.small;
    e.big = atoms_new(n);
    return e.big;
}

// Fills an emptied entry with n atoms, taking over the dictionaries among them.
inline void entry_set_atoms(entry& e, const t_atom* atoms, std::uint32_t n) {
    t_atom* room = entry_room(e, n);
    for (std::uint32_t i = 0; i < n; ++i) room[i] = atoms[i];  // most are one to three
}

}  // namespace zev::dict_detail
