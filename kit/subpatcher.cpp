// patcher and bpatcher: boxes that own one inner patcher. The inner patcher is made in
// the constructor, with the box being made as its box, so that objects inside it find
// their way up while they are made; from a patcher document it is filled from the box's
// "patcher" entry. Its name is the document's, else the first creation argument ("p osc"
// names its inner patcher osc). Freeing the box frees the inner patcher with its boxes.
#include <zev/document.h>

#include "classes.h"

namespace {

struct t_subpatcher : t_object {
    t_object* inner = nullptr;
};

t_class* patcher_class = nullptr;
t_class* bpatcher_class = nullptr;

t_symbol* inner_name(const t_document_patcher* doc, long ac, t_atom* av) {
    if (doc && doc->name && doc->name != sym_empty()) return doc->name;
    t_symbol* name = sym_empty();
    if (attr_args_offset(ac, av) > 0) atom_arg_getsym(&name, 0, ac, av);
    return name;
}

t_subpatcher* subpatcher_make(t_class* c, long ac, t_atom* av) {
    auto* x = object_alloc<t_subpatcher>(c);
    if (!x) return nullptr;
    const t_document_box* doc = document_box_current();
    const t_document_patcher* inner_doc = doc ? doc->patcher.get() : nullptr;
    x->inner = jpatcher_new(inner_name(inner_doc, ac, av), gensym("#P")->s_thing, gensym("#B")->s_thing);
    if (!x->inner) {
        object_free(x);
        return nullptr;
    }
    if (inner_doc) {
        if (inner_doc->title && inner_doc->title != sym_empty()) jpatcher_set_title(x->inner, inner_doc->title);
        document_fill(x->inner, *inner_doc);
    }
    attr_args_process(x, ac, av);
    return x;
}

t_subpatcher* patcher_new(t_symbol*, long ac, t_atom* av) { return subpatcher_make(patcher_class, ac, av); }
t_subpatcher* bpatcher_new(t_symbol*, long ac, t_atom* av) { return subpatcher_make(bpatcher_class, ac, av); }

void subpatcher_free(t_subpatcher* x) {
    if (x->inner) object_free(x->inner);
    x->inner = nullptr;
}

t_object* subpatcher_subpatcher(t_subpatcher* x, long index, void*) {
    return index == 0 ? x->inner : nullptr;
}

t_class* subpatcher_class(const char* name, t_subpatcher* (*ctor)(t_symbol*, long, t_atom*)) {
    t_class* c = class_new(name, ctor, subpatcher_free);
    class_addmethod(c, subpatcher_subpatcher, "subpatcher", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, c);
    return c;
}

}  // namespace

void subpatcher_register() {
    patcher_class = subpatcher_class("patcher", patcher_new);
    bpatcher_class = subpatcher_class("bpatcher", bpatcher_new);
}
