// View box classes: the box attributes every view class has, the box header of its
// instances, and colour attributes.
//
// Only classes given to jbox_initclass are view classes; their instances derive from
// t_jbox, so the box attributes may treat any instance as one. Nothing is drawn: a
// repaint is a count in the header.
#include <algorithm>
#include <unordered_map>

#include "window_private.h"
#include "zev/attr.h"
#include "zev/patcher.h"

namespace {

// Maps each class given to jbox_initclass to its flags. The map is a local static, so it is built
// on the first call and is ready however early a class is set up.
std::unordered_map<const t_class*, long>& view_classes() {
    static std::unordered_map<const t_class*, long> all;
    return all;
}

t_jbox* jbox_of(t_object* o) { return static_cast<t_jbox*>(o); }

// Reads ac atoms without a bounds check, so callers compare their own count first. A count of 0
// gives true.
bool all_numbers(long ac, const t_atom* av) {
    return std::all_of(av, av + ac, [](const t_atom& a) { return a.a_type == ZEV_LONG || a.a_type == ZEV_FLOAT; });
}

// Shared by the rect, font size and colour getters: turns n doubles into n float atoms in the
// caller's ac/av.
t_zev_err floats_get(const double* values, long n, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; ++i) atom_setfloat(*av + i, values[i]);
    *ac = n;
    return ZEV_ERR_NONE;
}

t_zev_err rect_get(t_object* o, t_object*, long* ac, t_atom** av) {
    const t_zev_rect& r = jbox_of(o)->b_patching_rect;
    const double values[4] = {r.x, r.y, r.width, r.height};
    return floats_get(values, 4, ac, av);
}

t_zev_err rect_set(t_object* o, t_object*, long ac, t_atom* av) {
    // The four atoms are checked before the write, so a refused list such as "10 20 300" leaves
    // the old rectangle whole. Atoms after the fourth are ignored.
    if (ac < 4 || !all_numbers(4, av)) return ZEV_ERR_GENERIC;
    jbox_of(o)->b_patching_rect = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                                   atom_getfloat(av + 3)};
    return ZEV_ERR_NONE;
}

t_zev_err fontname_get(t_object* o, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    t_symbol* name = jbox_of(o)->b_fontname;
    // An instance with no font name set yet reports the empty symbol, not a null one.
    atom_setsym(*av, name ? name : sym_empty());
    *ac = 1;
    return ZEV_ERR_NONE;
}

t_zev_err fontname_set(t_object* o, t_object*, long ac, t_atom* av) {
    if (ac < 1 || atom_gettype(av) != ZEV_SYM) return ZEV_ERR_GENERIC;
    jbox_of(o)->b_fontname = atom_getsym(av);
    return ZEV_ERR_NONE;
}

t_zev_err fontsize_get(t_object* o, t_object*, long* ac, t_atom** av) {
    return floats_get(&jbox_of(o)->b_fontsize, 1, ac, av);
}

t_zev_err fontsize_set(t_object* o, t_object*, long ac, t_atom* av) {
    if (ac < 1 || !all_numbers(1, av)) return ZEV_ERR_GENERIC;
    jbox_of(o)->b_fontsize = atom_getfloat(av);
    return ZEV_ERR_NONE;
}

// The attribute has no field of its own: reads and writes go through get and set, which reach into
// the t_jbox header.
void box_attr(t_class* c, const char* name, e_zev_kind type, long size, const char* def,
              zev::detail::erased_getter get, zev::detail::erased_setter set) {
    t_object* attr = class_addattr_nofield(c, name, type, size);
    zev::detail::attr_setaccessors_impl(attr, std::move(get), std::move(set));
    attr_setdefault(attr, def);
}

}  // namespace

t_zev_err jbox_initclass(t_class* c, long flags) {
    if (!c) return ZEV_ERR_GENERIC;
    auto [it, fresh] = view_classes().try_emplace(c, flags);
    // Matters on a repeated call: with flags 1 and later 5, the entry already exists, 5 replaces
    // 1, and the return below keeps the attributes from being added twice.
    it->second = flags;
    if (!fresh) return ZEV_ERR_NONE;
    box_attr(c, "patching_rect", ZEV_FLOAT, 4, "0. 0. 200. 200.", rect_get, rect_set);
    box_attr(c, "fontname", ZEV_SYM, 1, "Arial", fontname_get, fontname_set);
    box_attr(c, "fontsize", ZEV_FLOAT, 1, "12.", fontsize_get, fontsize_set);
    return ZEV_ERR_NONE;
}

// Gives 0 both for a class that is not a view class and for one registered with no flags.
long jbox_class_flags(const t_class* c) {
    auto it = view_classes().find(c);
    return it == view_classes().end() ? 0 : it->second;
}

t_zev_err jbox_new(t_jbox* b, long flags, long, t_atom*) {
    if (!b) return ZEV_ERR_GENERIC;
    b->b_flags = flags;
    b->b_firstin = b;
    t_object* box = gensym("#B")->s_thing;
    // The symbol's s_thing is only taken as the box if it is a live box; otherwise b_box and
    // b_patcher are left as they were.
    if (box && object_valid(box) && object_isbox(box)) {
        b->b_box = box;
        b->b_patcher = jbox_get_patcher(box);
    }
    return ZEV_ERR_NONE;
}

void jbox_ready(t_jbox* b) {
    if (b) b->b_ready = true;
}

// Resets header fields only; the memory of b is not released here.
void jbox_free(t_jbox* b) {
    if (!b) return;
    b->b_ready = false;
    b->b_firstin = nullptr;
}

void jbox_redraw(t_jbox* b) {
    if (b) ++b->b_redraws;
}

// Takes one to four numbers, each clamped to 0..1. Components not given keep their value: "0.5 2."
// sets red to 0.5 and green to 1 and leaves blue and alpha alone.
t_zev_err jgraphics_attr_setrgba(t_object* x, t_zev_rgba* color, long ac, const t_atom* av) {
    if (!color || ac < 1 || !av) return ZEV_ERR_GENERIC;
    long n = std::min(ac, 4L);
    if (!all_numbers(n, av)) return ZEV_ERR_GENERIC;
    double* parts[4] = {&color->red, &color->green, &color->blue, &color->alpha};
    for (long i = 0; i < n; ++i) *parts[i] = std::clamp(static_cast<double>(atom_getfloat(av + i)), 0.0, 1.0);
    // Colours may also belong to objects without a box header, so the class is looked up before x
    // is cast to t_jbox.
    if (x && object_valid(x) && view_classes().count(x->o_class)) jbox_redraw(jbox_of(x));
    return ZEV_ERR_NONE;
}

t_zev_err jgraphics_attr_getrgba(const t_zev_rgba* color, long* ac, t_atom** av) {
    if (!color) return ZEV_ERR_GENERIC;
    const double values[4] = {color->red, color->green, color->blue, color->alpha};
    return floats_get(values, 4, ac, av);
}

// field finds the colour inside a given instance. Both accessors capture their own copy of it,
// because they are called long after this function returns.
t_object* zev::detail::class_addattr_rgba_impl(t_class* c, const char* name,
                                               std::function<t_zev_rgba*(t_object*)> field) {
    t_object* attr = class_addattr_nofield(c, name, ZEV_FLOAT, 4);
    if (!attr) return nullptr;
    zev::detail::attr_setaccessors_impl(
        attr,
        [field](t_object* o, t_object*, long* ac, t_atom** av) { return jgraphics_attr_getrgba(field(o), ac, av); },
        [field](t_object* o, t_object*, long ac, t_atom* av) { return jgraphics_attr_setrgba(o, field(o), ac, av); });
    return attr;
}
