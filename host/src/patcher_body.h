// The inside of patchers and boxes, shared by the patcher, box and path sources and by
// object_free.
//
// A patcher keeps its boxes in a doubly linked list (order, O(1) removal and "next"),
// a map from scripting name to box, which holds exactly the named boxes of the list,
// and for each class the boxes of that class in list order, so that the few boxes of
// one class are found without walking all the others.
// A box joins its patcher only once its object has been made; until then it is in
// neither, so a half-made box is never found by walking or by name.
#pragma once

#include <set>
#include <unordered_map>
#include <vector>

#include "zev/dict.h"
#include "zev/patcher.h"

namespace zev::host {

struct box_body;

// The "[N]" indexes of one base name made unique in a patcher: every index below next
// is held by a box or stands in freed (which may also hold indexes taken again since),
// so the lowest free index is found without trying those before it.
struct name_indexes {
    long next = 1;
    std::set<long> freed;
};

struct patcher_body : t_object {
    t_symbol* name = nullptr;
    t_symbol* title = nullptr;
    t_object* parent = nullptr;  // as given to jpatcher_new
    t_object* box = nullptr;     // the box it sits in, none at the top and for voices
    t_object* assoc = nullptr;   // the voice container of a voice patcher
    long dirty = 0;
    box_body* first = nullptr;
    box_body* last = nullptr;
    long count = 0;
    std::unordered_map<t_symbol*, box_body*> names;
    std::unordered_map<t_symbol*, std::vector<box_body*>> by_class;
    mutable std::unordered_map<t_symbol*, name_indexes> indexes;  // by base name
};

struct box_body : t_object {
    t_object* object = nullptr;
    patcher_body* patcher = nullptr;
    t_symbol* classname = nullptr;
    t_symbol* varname = nullptr;
    t_dictionary* saved = nullptr;
    std::vector<t_atom> args;  // the creation atoms
    box_body* prev = nullptr;
    box_body* next = nullptr;
    bool linked = false;
    bool free_notified = false;  // its observers heard "free" with the object inside
};

t_class* patcher_class();
t_class* box_class();
// The body of a live patcher or box, or none for anything else.
patcher_body* as_patcher(const t_object* o);
box_body* as_box(const t_object* o);
// The obex key under which an object keeps its box.
t_symbol* sym_box_key();

// Hooks of object_free: a box frees its object before it is notified itself; a box
// whose observers already heard "free" (with its object) is not notified again; an
// object leaving a box leaves the box empty.
void box_free_object_first(t_object* o);
bool box_free_notified(const t_object* o);
void box_forget_object(t_object* o);

void patcher_link(patcher_body* p, box_body* b);
void patcher_unlink(box_body* b);
// The box named name in p, or none.
box_body* patcher_find(const patcher_body* p, t_symbol* name);
// The boxes of class classname in p, in p's order (a copy: the caller may delete
// boxes); none for no patcher.
std::vector<t_object*> patcher_boxes_of_class(const patcher_body* p, t_symbol* classname);
// name made unique among the boxes of p other than self: the base name (name without a
// trailing "[N]") with the lowest free "[N]" from 1 appended. O(1) amortised.
t_symbol* patcher_unique_name(const patcher_body* p, const box_body* self, t_symbol* name);
// Says that no box of p holds name any more, so that its index may be given again.
void patcher_name_released(const patcher_body* p, t_symbol* name);

// Binds "#P", "#B" and "#D" for the time a constructor runs and restores what they
// held before, so that creations may nest. Without bind_patcher "#P" is left alone.
class binding_scope {
public:
    binding_scope(t_object* patcher, t_object* box, t_object* saved, bool bind_patcher = true);
    ~binding_scope();
    binding_scope(const binding_scope&) = delete;
    binding_scope& operator=(const binding_scope&) = delete;

private:
    t_object* saved_[3];
    bool bind_patcher_;
};

}  // namespace zev::host
