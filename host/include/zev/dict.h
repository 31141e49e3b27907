// Dictionaries: ordered maps from symbol keys to atom lists, and their JSON text.
//
// A dictionary keeps its entries in the order their keys were first appended;
// appending to a key that is present replaces its value in place. An entry holds one
// atom (a long, a float, a symbol, or an object atom holding a nested dictionary), an
// atom array, or no atoms at all. A dictionary owns every dictionary and atom array
// its entries hold, and frees them with itself (object_free). Lookups by key take
// constant time; deleting an entry takes time linear in the entry count.
//
// Dictionaries, atom arrays and entries are allocation fault points
// (fault_kind::alloc): a failing creation answers none, a failing append answers
// ZEV_ERR_OUT_OF_MEM, and nothing changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "zev/object.h"

struct t_dictionary : t_object {};
// An atom list as a host object. It owns the dictionaries held by its atoms.
struct t_atomarray : t_object {};

// A new empty dictionary, or none when the allocation fails.
t_dictionary* dictionary_new();

// Append a value under key (replacing the key's value in place when present). On
// error (none given, out of memory) ZEV_ERR_GENERIC or ZEV_ERR_OUT_OF_MEM is returned
// and the dictionary is unchanged.
t_zev_err dictionary_appendlong(t_dictionary* d, t_symbol* key, t_zev_long value);
t_zev_err dictionary_appendfloat(t_dictionary* d, t_symbol* key, double value);
t_zev_err dictionary_appendsym(t_dictionary* d, t_symbol* key, t_symbol* value);
// Copies ac atoms: none gives an entry without atoms, one an entry of that atom, more
// an atom array. Atoms may be longs, floats, symbols and object atoms holding
// dictionaries, which are cloned (deep); any other atom is refused (ZEV_ERR_GENERIC).
t_zev_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long ac, const t_atom* av);
// Takes ownership of value (a dictionary, or an atom array of atoms that
// appendatoms would take), in every case: when the append fails, value is freed. A
// value of another class, or d itself, is refused (ZEV_ERR_GENERIC) and left alone.
// value must belong to no dictionary yet; appending a key's own value again keeps it.
t_zev_err dictionary_appenddictionary(t_dictionary* d, t_symbol* key, t_object* value);
t_zev_err dictionary_appendatomarray(t_dictionary* d, t_symbol* key, t_object* value);

// Readers of one entry. ZEV_ERR_GENERIC when the key is absent or its value is not of
// the kind asked for; *value is left as it was then. getlong and getfloat take a
// single long or float (a float truncates toward zero for getlong).
t_zev_err dictionary_getlong(const t_dictionary* d, t_symbol* key, t_zev_long* value);
t_zev_err dictionary_getfloat(const t_dictionary* d, t_symbol* key, double* value);
t_zev_err dictionary_getsym(const t_dictionary* d, t_symbol* key, t_symbol** value);
// As getlong and getsym, but *value becomes def when they fail (ZEV_ERR_GENERIC then).
t_zev_err dictionary_getdeflong(const t_dictionary* d, t_symbol* key, t_zev_long* value,
                                t_zev_long def);
t_zev_err dictionary_getdefsym(const t_dictionary* d, t_symbol* key, t_symbol** value,
                               t_symbol* def);
// The entry's atoms, in place: valid until the dictionary next changes. An entry
// without atoms gives 0 and none; a nested dictionary gives one object atom.
t_zev_err dictionary_getatoms(const t_dictionary* d, t_symbol* key, long* ac, t_atom** av);
// A copy of the entry's atoms in a new sysmem block (the caller frees it with
// sysmem_freeptr; none for no atoms); whatever *av held is overwritten, not freed.
// Object atoms still refer to this dictionary's own dictionaries. On out of memory
// ZEV_ERR_OUT_OF_MEM, *ac 0 and *av none.
t_zev_err dictionary_copyatoms(const t_dictionary* d, t_symbol* key, long* ac, t_atom** av);
// The nested dictionary of the key; it stays owned by d.
t_zev_err dictionary_getdictionary(const t_dictionary* d, t_symbol* key, t_object** value);
// The entry's atom array; it stays owned by d. An entry of several atoms becomes an
// atom array on first asking (ZEV_ERR_OUT_OF_MEM when that fails, nothing changed).
t_zev_err dictionary_getatomarray(t_dictionary* d, t_symbol* key, t_object** value);

// The keys in order, in a sysmem block for dictionary_freekeys (none when there are
// no keys). ZEV_ERR_OUT_OF_MEM (0 keys, none) when the block cannot be made.
t_zev_err dictionary_getkeys(const t_dictionary* d, long* numkeys, t_symbol*** keys);
// Calls each(data, key, ac, av) for every entry in order, with the atoms
// dictionary_getatoms gives; nothing may change d meanwhile. Unlike the keys and a
// lookup of each, it allocates nothing and checks d once.
void dictionary_foreach(const t_dictionary* d, void (*each)(void* data, t_symbol* key, long ac, t_atom* av),
                        void* data);
// The same with f(key, ac, av).
template <class F>
void dictionary_each(const t_dictionary* d, F&& f) {
    auto call = [](void* p, t_symbol* key, long ac, t_atom* av) {
        (*static_cast<std::remove_reference_t<F>*>(p))(key, ac, av);
    };
    dictionary_foreach(d, call, &f);
}
void dictionary_freekeys(t_dictionary* d, long numkeys, t_symbol** keys);
long dictionary_getentrycount(const t_dictionary* d);
// 1 when key has an entry, else 0.
long dictionary_hasentry(const t_dictionary* d, t_symbol* key);
// Removes key and frees its value; ZEV_ERR_GENERIC when absent.
t_zev_err dictionary_deleteentry(t_dictionary* d, t_symbol* key);
// Removes and frees every entry.
t_zev_err dictionary_clear(t_dictionary* d);

// A deep copy of a dictionary or an atom array; none for other objects or when an
// allocation fails (nothing is left behind then).
t_object* object_clone(const t_object* o);
// Whether the atom is an object atom holding a dictionary.
bool atomisdictionary(const t_atom* a);

// A new atom array with a copy of the atoms (dictionaries cloned, deep; other object
// atoms are referred to, not owned); none on failure.
t_atomarray* atomarray_new(long ac, const t_atom* av);
// The array's atoms in place (none when empty).
t_zev_err atomarray_getatoms(const t_atomarray* x, long* ac, t_atom** av);
t_zev_long atomarray_getsize(const t_atomarray* x);

// JSON text, compact, entries in order. Longs are integers; floats are the shortest
// text that reads back to the same 32-bit float and always read as floats (2.0,
// 1e+20); infinities and NaN, which strict JSON lacks, are written Infinity,
// -Infinity and NaN. An entry without atoms is null, an atom array a JSON array ([]
// when empty), a dictionary an object. What this writes, dictionary_fromjson reads
// back exactly (a NaN reads back as a NaN, without its payload).
std::string dictionary_tojson(const t_dictionary* d);
// The JSON text of dictionary_tojson, written a piece at a time, for a dictionary too
// large to be built whole first: objects opened under a key (none for the outermost)
// and closed in turn, and between them the entries of dictionaries, each written as
// members of the innermost open object. Written by parts, the text is byte for byte
// the one dictionary_tojson gives of the dictionary those parts make up.
class t_jsontext {
public:
    t_jsontext();
    ~t_jsontext();
    t_jsontext(const t_jsontext&) = delete;
    t_jsontext& operator=(const t_jsontext&) = delete;

    // Room for a text of about bytes (a hint).
    void reserve(std::size_t bytes);
    // The bytes written so far.
    std::size_t size() const;
    void open(t_symbol* key);
    void members(const t_dictionary* d);
    // A member as dictionary_appendatoms would make it of these atoms; false (nothing
    // written) where that refuses them. Its key must not repeat one of the object's.
    bool member(t_symbol* key, long ac, const t_atom* av);
    void close();
    // The text, once every object is closed; the writer is empty afterwards.
    std::string take();
    // From now on the text goes to out in pieces of a few hundred KB as it is written,
    // the last by take (which then gives none), so that a large text is never held
    // whole; once out answers false it hears no more.
    void stream(std::function<bool(std::string_view)> out);

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};
// A new dictionary from JSON text (the top value must be an object), or none with
// *error (when given) naming the byte offset and the fault. Integers that fit 32 bits
// are longs, other numbers floats; strings are symbols; true and false are the longs
// 1 and 0; null is an entry without atoms; arrays (of scalars and objects, not of
// arrays or null) are atom arrays. Nesting deeper than 512 levels is refused. Nothing
// is left behind on failure.
t_dictionary* dictionary_fromjson(std::string_view text, std::string* error);
