// Patcher views: the one view of a shown window.
//
// A view refers to its patcher, which outlives it: the window frees its view when the
// patcher closes. The view's rectangle is the window's. Its "owner" attribute holds an
// object the host does not own (the object that opened the window).
#include "window_private.h"
#include "zev/attr.h"
#include "zev/patcher.h"

namespace {

struct t_patcherview : t_object {
    t_object* patcher = nullptr;
    t_object* owner = nullptr;
};

t_class* view_class();

t_patcherview* view_cast(t_object* o) {
    if (!o || !object_valid(o) || o->o_class != view_class()) return nullptr;
    return static_cast<t_patcherview*>(o);
}

t_zev_err owner_get(t_object* o, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setobj(*av, static_cast<t_patcherview*>(o)->owner);
    *ac = 1;
    return ZEV_ERR_NONE;
}

t_zev_err owner_set(t_object* o, t_object*, long ac, t_atom* av) {
    static_cast<t_patcherview*>(o)->owner = ac > 0 ? atom_getobj(av) : nullptr;
    return ZEV_ERR_NONE;
}

void view_vis(t_patcherview* v) {
    if (t_window* w = window_find(v->patcher)) window_show(w);
}

t_patcherview* view_ctor() { return nullptr; }  // views are made by their window only

t_class* view_class() {
    static t_class* c = [] {
        t_class* k = class_new("jpatcherview", view_ctor, static_cast<void (*)(t_patcherview*)>(nullptr));
        t_object* attr = class_addattr_nofield(k, "owner", ZEV_OBJ, 1);
        zev::detail::attr_setaccessors_impl(attr, owner_get, owner_set);
        class_addmethod(k, view_vis, "vis", ZEV_NONE);
        class_addmethod(k, view_vis, "front", ZEV_NONE);
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

void boxes_resized(t_object* patcher, double width, double height) {
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        t_object* o = jbox_get_object(box);
        if (o && zgetfn(o, gensym("containersizechange")))
            object_method(o, gensym("containersizechange"), width, height);
    }
}

}  // namespace

t_object* window_view_new(t_object* patcher) {
    auto* v = object_alloc<t_patcherview>(view_class());
    if (!v) return nullptr;
    v->patcher = patcher;
    return v;
}

t_object* patcherview_get_patcher(t_object* view) {
    t_patcherview* v = view_cast(view);
    return v ? v->patcher : nullptr;
}

t_zev_err patcherview_get_rect(t_object* view, t_zev_rect* r) {
    t_patcherview* v = view_cast(view);
    t_window* w = v ? window_find(v->patcher) : nullptr;
    if (!w || !r) return ZEV_ERR_GENERIC;
    *r = w->info.rect;
    return ZEV_ERR_NONE;
}

t_zev_err patcherview_set_rect(t_object* view, const t_zev_rect* r) {
    t_patcherview* v = view_cast(view);
    t_window* w = v ? window_find(v->patcher) : nullptr;
    if (!w || !r) return ZEV_ERR_GENERIC;
    bool resized = r->width != w->info.rect.width || r->height != w->info.rect.height;
    w->info.rect = *r;
    if (resized) boxes_resized(v->patcher, r->width, r->height);
    return ZEV_ERR_NONE;
}
