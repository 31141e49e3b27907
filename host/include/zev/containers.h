// Lists and hash tables of objects.
//
// A linklist holds objects in order; a hashtab maps symbols to objects and gives its
// keys in the order they were first stored. Both are host objects: object_free frees
// them with their items unless told otherwise (linklist_chuck, hashtab_chuck).
#pragma once

#include <functional>

#include "zev/object.h"

struct t_linklist : t_object {};
struct t_hashtab : t_object {};

// None when the allocation fails.
t_linklist* linklist_new();
// Frees the list and every item.
void linklist_free(t_linklist* l);
// Frees the list, not its items.
void linklist_chuck(t_linklist* l);
// The index of the appended item, or -1 on failure.
long linklist_append(t_linklist* l, t_object* o);
long linklist_insertindex(t_linklist* l, t_object* o, long index);
long linklist_getsize(const t_linklist* l);
t_object* linklist_getindex(const t_linklist* l, long index);
// The index of o, or -1.
long linklist_objptr2index(const t_linklist* l, const t_object* o);
// The first item for which pred holds, or none; *index gets its index (-1 none).
t_object* linklist_findfirst(const t_linklist* l, const std::function<bool(t_object*)>& pred,
                             long* index = nullptr);
// Removes the item at index and frees it; ZEV_ERR_GENERIC when out of range.
t_zev_err linklist_deleteindex(t_linklist* l, long index);
// Removes every item for which pred holds and frees it, in one pass, the others keeping
// their order; answers how many went. pred is asked once per item, before any is freed.
long linklist_deletewhere(t_linklist* l, const std::function<bool(t_object*)>& pred);
// Removes the item at index without freeing it.
t_zev_err linklist_chuckindex(t_linklist* l, long index);
// Removes o without freeing it; ZEV_ERR_GENERIC when absent.
t_zev_err linklist_chuckobject(t_linklist* l, const t_object* o);
// Stable sort; cmp(a, b) holds when a may stay before b. An already sorted list is
// not touched (one linear pass).
void linklist_sort(t_linklist* l, const std::function<bool(t_object*, t_object*)>& cmp);
// The item after o in the list, or none.
t_object* linklist_next(const t_linklist* l, const t_object* o);

t_hashtab* hashtab_new(long slotcount);
void hashtab_free(t_hashtab* h);   // frees the table and every value
void hashtab_chuck(t_hashtab* h);  // frees the table, not its values
// Stores o under key, replacing (not freeing) what was there.
t_zev_err hashtab_store(t_hashtab* h, t_symbol* key, t_object* o);
// *o becomes the value, or none; ZEV_ERR_GENERIC when there is none.
t_zev_err hashtab_lookup(const t_hashtab* h, t_symbol* key, t_object** o);
// Removes key without freeing its value.
t_zev_err hashtab_chuckkey(t_hashtab* h, t_symbol* key);
long hashtab_getsize(const t_hashtab* h);
// The keys in the order first stored: *kv is a sysmem block the caller frees.
t_zev_err hashtab_getkeys(const t_hashtab* h, long* kc, t_symbol*** kv);
