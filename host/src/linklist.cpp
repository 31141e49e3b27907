// Lists of objects: a host object holding a vector, so that append, index and size are
// O(1). Freeing the list frees its items unless it is chucked.
//
// The items are freed from a copy of the vector: an item's free method may take itself
// out of the list while the list goes.
#include <algorithm>
#include <utility>
#include <vector>

#include "class_table.h"
#include "zev/containers.h"

namespace {

// Holds object pointers in a vector behind the t_linklist handle that callers see. The public
// functions reach it through body(), which gives null for a null handle or one of another class,
// so such calls end in -1, 0, null or an error code. The delete functions take an item out of the
// vector and then free it, while the chuck functions leave the objects alive. Nothing stops an
// object from being appended twice; searches by pointer answer its first place.
struct list_body : t_linklist {
    std::vector<t_object*> items;
    bool chucking = false;
};

void free_items(std::vector<t_object*> items) {
    for (t_object* o : items) object_free(o);
}

void list_free(list_body* l) {
    // The move leaves items empty, so an item that looks for itself here while being freed gets -1
    // and erases nothing.
    if (!l->chucking) free_items(std::move(l->items));
}

t_class* list_class() {
    static t_class* c = zev::host::internal_class<list_body>("linklist", list_free);
    return c;
}

list_body* body(t_linklist* l) { return l && l->o_class == list_class() ? static_cast<list_body*>(l) : nullptr; }

const list_body* body(const t_linklist* l) {
    return l && l->o_class == list_class() ? static_cast<const list_body*>(l) : nullptr;
}

bool in_range(const list_body* b, long index) {
    return b && index >= 0 && index < static_cast<long>(b->items.size());
}

}  // namespace

t_linklist* linklist_new() { return object_alloc<list_body>(list_class()); }

void linklist_free(t_linklist* l) {
    if (body(l)) object_free(l);
}

void linklist_chuck(t_linklist* l) {
    list_body* b = body(l);
    if (!b) return;
    // Set before object_free, which runs list_free, where the flag is read.
    b->chucking = true;
    object_free(l);
}

long linklist_append(t_linklist* l, t_object* o) {
    list_body* b = body(l);
    if (!b) return -1;
    b->items.push_back(o);
    return static_cast<long>(b->items.size()) - 1;
}

long linklist_insertindex(t_linklist* l, t_object* o, long index) {
    list_body* b = body(l);
    if (!b) return -1;
    long size = static_cast<long>(b->items.size());
    // An index outside the list lands at the nearer end: with 3 items, -5 inserts at 0 and 10
    // appends at 3. The caller gets the place actually used.
    index = std::clamp(index, 0L, size);
    b->items.insert(b->items.begin() + index, o);
    return index;
}

long linklist_getsize(const t_linklist* l) {
    const list_body* b = body(l);
    return b ? static_cast<long>(b->items.size()) : 0;
}

t_object* linklist_getindex(const t_linklist* l, long index) {
    const list_body* b = body(l);
    return in_range(b, index) ? b->items[static_cast<std::size_t>(index)] : nullptr;
}

long linklist_objptr2index(const t_linklist* l, const t_object* o) {
    const list_body* b = body(l);
    if (!b) return -1;
    auto it = std::find(b->items.begin(), b->items.end(), o);
    return it == b->items.end() ? -1 : static_cast<long>(it - b->items.begin());
}

t_object* linklist_findfirst(const t_linklist* l, const std::function<bool(t_object*)>& pred, long* index) {
    // Written first, so that every return without a match leaves -1 behind.
    if (index) *index = -1;
    const list_body* b = body(l);
    if (!b || !pred) return nullptr;
    for (std::size_t i = 0; i < b->items.size(); ++i) {
        if (!pred(b->items[i])) continue;
        if (index) *index = static_cast<long>(i);
        return b->items[i];
    }
    return nullptr;
}

t_zev_err linklist_deleteindex(t_linklist* l, long index) {
    list_body* b = body(l);
    if (!in_range(b, index)) return ZEV_ERR_GENERIC;
    t_object* o = b->items[static_cast<std::size_t>(index)];
    // Out of the list before the free: if the item's free method removed it first, erasing by
    // index afterwards would hit its neighbour.
    b->items.erase(b->items.begin() + index);
    object_free(o);
    return ZEV_ERR_NONE;
}

long linklist_deletewhere(t_linklist* l, const std::function<bool(t_object*)>& pred) {
    list_body* b = body(l);
    if (!b || !pred) return 0;
    std::vector<t_object*> gone;
    // Matches are only collected here and freed once the pass is over, since a free method that
    // touches the list would disturb erase_if. For the same reason pred must not change the list.
    std::erase_if(b->items, [&](t_object* o) {
        if (!pred(o)) return false;
        gone.push_back(o);
        return true;
    });
    auto count = static_cast<long>(gone.size());
    free_items(std::move(gone));
    return count;
}

t_zev_err linklist_chuckindex(t_linklist* l, long index) {
    list_body* b = body(l);
    if (!in_range(b, index)) return ZEV_ERR_GENERIC;
    b->items.erase(b->items.begin() + index);
    return ZEV_ERR_NONE;
}

t_zev_err linklist_chuckobject(t_linklist* l, const t_object* o) {
    long index = linklist_objptr2index(l, o);
    return index < 0 ? ZEV_ERR_GENERIC : linklist_chuckindex(l, index);
}

void linklist_sort(t_linklist* l, const std::function<bool(t_object*, t_object*)>& cmp) {
    list_body* b = body(l);
    if (!b || !cmp || b->items.size() < 2) return;
    auto& v = b->items;
    bool sorted = true;
    // Stops at the first pair out of order; a list already in order costs size - 1 calls of cmp
    // and no moves.
    for (std::size_t i = 0; sorted && i + 1 < v.size(); ++i) sorted = cmp(v[i], v[i + 1]);
    if (sorted) return;
    // cmp says "may stay before" (a <= b); the strict order that stable_sort needs is
    // "must come before": not (b may stay before a).
    std::stable_sort(v.begin(), v.end(), [&cmp](t_object* x, t_object* y) { return !cmp(y, x); });
}

t_object* linklist_next(const t_linklist* l, const t_object* o) {
    long index = linklist_objptr2index(l, o);
    // The test for -1 matters: without it an object not in the list would yield index 0, the first
    // item. After the last item the index equals the size and linklist_getindex answers null.
    return index < 0 ? nullptr : linklist_getindex(l, index + 1);
}
