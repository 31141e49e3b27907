// Patchers: the host class "jpatcher", its box list and names, and closing.
//
// A patcher lets its window (when it has one) close and then frees its boxes, last
// first, when it is freed; closing sends "freebang" to every object below it first. Every walk over boxes here re-checks each box before it
// uses it, because the objects called may delete boxes.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "class_table.h"
#include "context.h"
#include "patcher_body.h"
#include "window_private.h"
#include "zev/attr.h"

namespace zev::host {

namespace {

void patcher_free(patcher_body* p) {
    window_patcher_closing(p);  // a window lets its boxes know before they go
    // The last box is read afresh each round, since freeing one box may take others with it. Each
    // round must shorten the list, or the loop would not end.
    while (box_body* b = p->last) {
        object_free(b);
        if (p->last == b) patcher_unlink(b);  // a box already on its way out elsewhere
    }
}

// The container is not owned and may be gone before its voice patcher, hence the test at every
// reading.
void patcher_getassoc(patcher_body* p, t_object** assoc) {
    if (assoc) *assoc = object_valid(p->assoc) ? p->assoc : nullptr;
}

void patcher_front(patcher_body*) {}

t_symbol* sym_freebang() {
    static t_symbol* s = gensym("freebang");
    return s;
}

// A snapshot, so that boxes may join or leave during a walk. It does not keep them alive: a
// pointer in it may be stale by the time its turn comes.
std::vector<t_object*> boxes_of(const patcher_body* p) {
    std::vector<t_object*> v;
    for (box_body* b = p->first; b; b = b->next) v.push_back(b);
    return v;
}

// Depth first: an object hears "freebang" before the objects in its subpatchers. Boxes added
// meanwhile are not visited, and p is not touched once the snapshot is taken.
void freebang_below(patcher_body* p) {
    for (t_object* b : boxes_of(p)) {
        t_object* o = jbox_get_object(b);
        if (!o) continue;
        if (zgetfn(o, sym_freebang())) object_method(o, sym_freebang());
        long index = 0;
        // Tested again in each round because a "freebang" sent further down may free o itself;
        // index carries the position from one subpatcher to the next.
        while (object_valid(o))
            if (t_object* sub = object_subpatcher(o, &index, nullptr)) {
                if (patcher_body* sp = as_patcher(sub)) freebang_below(sp);
            } else {
                break;
            }
    }
}

// Cuts a trailing index of decimal digits: "osc[12]" becomes "osc", while "osc[]" and "osc[a]"
// stay whole and give false. "[3]" leaves an empty text.
bool strip_index(std::string& text) {
    if (text.size() < 3 || text.back() != ']') return false;
    std::size_t open = text.rfind('[');
    if (open == std::string::npos || open + 2 > text.size() - 1) return false;
    for (std::size_t i = open + 1; i + 1 < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    text.erase(open);
    return true;
}

}  // namespace

t_class* patcher_class() {
    static t_class* c = [] {
        t_class* k = internal_class<patcher_body>("jpatcher", patcher_free);
        class_addmethod(k, patcher_getassoc, "getassoc", ZEV_PRIVATE);
        class_addmethod(k, patcher_front, "front", ZEV_NONE);
        class_addattr(k, "title", &patcher_body::title);
        return k;
    }();
    return c;
}

patcher_body* as_patcher(const t_object* o) {
    // Validity comes before the class is read, since o may point to freed memory. The cast relies
    // on objects of this class being made as patcher_body.
    if (!o || !object_valid(o) || o->o_class != patcher_class()) return nullptr;
    return static_cast<patcher_body*>(const_cast<t_object*>(o));
}

void patcher_link(patcher_body* p, box_body* b) {
    b->patcher = p;
    b->prev = p->last;
    b->next = nullptr;
    if (p->last)
        p->last->next = b;
    else
        p->first = b;
    p->last = b;
    ++p->count;
    b->linked = true;
    // The name may change here: a second "osc" joins as "osc[1]". The map must be filled with the
    // result, not with the name asked for, or the first box would lose its entry.
    b->varname = patcher_unique_name(p, b, b->varname);
    if (b->varname != sym_empty()) p->names[b->varname] = b;
    p->by_class[b->classname].push_back(b);  // boxes join at the end: the order holds
}

// Does nothing for a box that is not linked, so a second call is harmless. The box keeps its
// patcher pointer, and its class name must still be the one it was linked under, or its entry in
// by_class would not be found.
void patcher_unlink(box_body* b) {
    patcher_body* p = b->patcher;
    if (!b->linked || !p) return;
    (b->prev ? b->prev->next : p->first) = b->next;
    (b->next ? b->next->prev : p->last) = b->prev;
    b->prev = b->next = nullptr;
    --p->count;
    b->linked = false;
    auto it = p->names.find(b->varname);
    if (it != p->names.end() && it->second == b) {
        // The entry goes before the name is released, so that the index is really free when it is
        // offered again.
        p->names.erase(it);
        patcher_name_released(p, b->varname);
    }
    if (auto c = p->by_class.find(b->classname); c != p->by_class.end()) {
        // Searched from the end: a closing patcher frees its boxes last first, so each
        // is found at once and the close stays linear in the boxes.
        std::vector<box_body*>& v = c->second;
        // The base of a reverse iterator lies one past its element: in {a, b, c}, with r at b,
        // r.base() is c and std::next(r).base() is b, the one to erase.
        if (auto r = std::find(v.rbegin(), v.rend(), b); r != v.rend()) v.erase(std::next(r).base());
        if (v.empty()) p->by_class.erase(c);
    }
}

box_body* patcher_find(const patcher_body* p, t_symbol* name) {
    auto it = p->names.find(name);
    return it == p->names.end() ? nullptr : it->second;
}

std::vector<t_object*> patcher_boxes_of_class(const patcher_body* p, t_symbol* classname) {
    if (!p) return {};
    auto it = p->by_class.find(classname);
    if (it == p->by_class.end()) return {};
    return {it->second.begin(), it->second.end()};
}

t_symbol* patcher_unique_name(const patcher_body* p, const box_body* self, t_symbol* name) {
    if (!name || name == sym_empty()) return sym_empty();
    auto taken = [&](t_symbol* s) {
        box_body* b = patcher_find(p, s);
        return b && b != self;
    };
    // A name held by self does not count as taken, so a box may ask again for the name it has.
    if (!taken(name)) return name;
    std::string base = name->s_name;
    strip_index(base);
    auto indexed = [&base](long n) { return gensym(base + "[" + std::to_string(n) + "]"); };
    // An index is not used up by being given: the name may never join the patcher.
    name_indexes& ix = p->indexes[gensym(base)];
    // Released indexes are tried lowest first. One that a box has taken again is dropped from the
    // set; one that is returned stays, as the box may still not use it.
    while (!ix.freed.empty()) {
        t_symbol* s = indexed(*ix.freed.begin());
        if (!taken(s)) return s;
        ix.freed.erase(ix.freed.begin());
    }
    // Only taken indexes are passed, and next never goes back, so later calls do not try them
    // again. With "osc", "osc[1]" and "osc[2]" in the patcher, a new "osc[1]" loses its index,
    // passes 1 and 2 and becomes "osc[3]".
    for (;; ++ix.next) {
        t_symbol* s = indexed(ix.next);
        if (!taken(s)) return s;
    }
}

void patcher_name_released(const patcher_body* p, t_symbol* name) {
    if (p->indexes.empty() || !name) return;
    std::string base = name->s_name;
    if (!strip_index(base)) return;
    auto it = p->indexes.find(gensym(base));
    // Without an entry no index of this base was ever searched for, and there is nothing to
    // record.
    if (it == p->indexes.end()) return;
    // The digits start after the base and its "[", and end before the "]": for "osc[12]" they run
    // from offset 4 up to 6.
    const char* digits = name->s_name + base.size() + 1;
    long n = 0;
    auto [end, ec] = std::from_chars(digits, name->s_name + std::strlen(name->s_name) - 1, n);
    (void)end;
    // Only indexes below next need recording, as the search reaches the others by itself: with
    // next at 3, "osc[1]" is noted and "osc[7]" is not. A number too large for a long is ignored.
    if (ec == std::errc() && n >= 1 && n < it->second.next) it->second.freed.insert(n);
}

namespace {

// The symbols every box's making binds.
t_symbol* const* binding_symbols() {
    // The order must match the array in the binding_scope constructor, where index 0 is the
    // patcher that may be left unbound.
    static t_symbol* const syms[3] = {gensym("#P"), gensym("#B"), gensym("#D")};
    return syms;
}

}  // namespace

binding_scope::binding_scope(t_object* patcher, t_object* box, t_object* saved, bool bind_patcher)
    : bind_patcher_(bind_patcher) {
    t_symbol* const* syms = binding_symbols();
    t_object* now[3] = {patcher, box, saved};
    for (int i = 0; i < 3; ++i) {
        // All three are saved even when "#P" is not bound, because the destructor puts all three
        // back. Nested scopes must therefore end in reverse order, as locals do.
        saved_[i] = syms[i]->s_thing;
        if (i > 0 || bind_patcher_) syms[i]->s_thing = now[i];
    }
}

binding_scope::~binding_scope() {
    t_symbol* const* syms = binding_symbols();
    for (int i = 0; i < 3; ++i) syms[i]->s_thing = saved_[i];
}

}  // namespace zev::host

using zev::host::as_box;
using zev::host::as_patcher;
using zev::host::patcher_body;

bool object_ispatcher(const t_object* o) { return as_patcher(o) != nullptr; }

t_object* jpatcher_new(t_symbol* name, t_object* parent, t_object* parentbox) {
    auto* p = object_alloc<patcher_body>(zev::host::patcher_class());
    if (!p) return nullptr;
    p->name = name ? name : sym_empty();
    p->title = sym_empty();
    // Parent and box are stored as given, without a check; the getters test them at each use,
    // since either may be freed first.
    p->parent = parent;
    p->box = parentbox;
    return p;
}

void jpatcher_set_assoc(t_object* patcher, t_object* assoc) {
    if (patcher_body* p = as_patcher(patcher)) p->assoc = assoc;
}

void jpatcher_set_title(t_object* patcher, t_symbol* title) {
    if (as_patcher(patcher)) object_attr_setsym(patcher, gensym("title"), title ? title : sym_empty());
}

t_object* jpatcher_get_parentpatcher(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    if (!p) return nullptr;
    // The box it sits in decides first, then the container's box, and the parent given at creation
    // comes last. None means the top, where protocol_bubble stops climbing.
    if (as_box(p->box)) return jbox_get_patcher(p->box);
    // A voice sits in no box: its parent is the patcher of its container's box.
    if (t_object* cbox = object_get_box(object_valid(p->assoc) ? p->assoc : nullptr))
        return jbox_get_patcher(cbox);
    return as_patcher(p->parent) ? p->parent : nullptr;
}

// None for a voice or a top patcher, which is how patcher_name knows to turn to the voice
// container.
t_object* jpatcher_get_box(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    return p && as_box(p->box) ? p->box : nullptr;
}

t_symbol* jpatcher_get_name(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    return p ? p->name : sym_empty();
}

t_symbol* jpatcher_get_title(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    return p ? p->title : sym_empty();
}

// The head of the live list: a caller that may delete boxes while walking is better served by the
// copy from jpatcher_get_boxes_of_class.
t_object* jpatcher_get_firstobject(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    return p ? p->first : nullptr;
}

std::vector<t_object*> jpatcher_get_boxes_of_class(t_object* patcher, t_symbol* classname) {
    return patcher_boxes_of_class(as_patcher(patcher), classname);
}

long jpatcher_get_boxcount(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    return p ? p->count : 0;
}

void jpatcher_set_dirty(t_object* patcher, long dirty) {
    // Marks this patcher alone; its parents keep their own state.
    if (patcher_body* p = as_patcher(patcher)) p->dirty = dirty;
}

long jpatcher_get_dirty(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    return p ? p->dirty : 0;
}

void jpatcher_close(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    if (!p) return;
    // Sent while all boxes and names are still in place, so a handler can reach its neighbours.
    // Freeing a patcher directly skips this step, as patcher_free does not send "freebang".
    zev::host::freebang_below(p);
    object_free(patcher);
}
