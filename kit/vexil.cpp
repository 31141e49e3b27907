// vexil: the client class. It holds a value like numbox (initially empty) and is named
// after its box: the attribute "name" reads the box's scripting name and setting it
// renames the box, so renaming the box renames the client. Until it sits in a box (made
// outside a patcher) it keeps the name it is given.
//
// A vexil is made before its box exists, so it cannot offer itself to the storage
// objects above it at once. It makes a vexil_obex record (the plug-in's class; without
// the plug-in there is none and the vexil simply waits for "bubble_now") and hands it
// its pending name; once the record has found the box it sets the name, and a name set
// while the vexil sits in a box makes it bubble. So a vexil made after the storage
// objects have started registers itself. A vexil without any name does not bubble:
// nothing could address it.
#include <zev/protocol.h>

#include "classes.h"
#include "value.h"

namespace {

struct t_vexil : t_object {
    zev::atoms value;
    kit_range range;
    t_object* patcher = nullptr;  // the patcher being loaded when it was made
    t_symbol* name = nullptr;     // its name while it has no box
    char default_active = 1;
    t_zev_long default_priority = 0;
    zev::atoms default_interp;
    zev::object_ptr<> record;  // its vexil_obex, also kept in its extension
};

struct vexil_symbols {
    t_symbol* vexil_new = gensym("vexil_new");
    t_symbol* vexil_obex = gensym("vexil_obex");
    t_symbol* pendingname = gensym("pendingname");
};

const vexil_symbols& vs() {
    static const vexil_symbols s;
    return s;
}

t_class* vexil_class = nullptr;

t_symbol* vexil_name(t_vexil* x) {
    t_object* box = object_get_box(x);
    return box ? jbox_get_varname(box) : x->name;
}

t_object* vexil_getp(t_vexil* x) {
    t_object* box = object_get_box(x);
    return box ? jbox_get_patcher(box) : x->patcher;
}

t_symbol* vexil_getn(t_vexil* x) { return vexil_name(x); }

// Offers the vexil to the storage objects above it with the message offer.
void vexil_bubble(t_vexil* x, t_symbol* offer) {
    t_object* patcher = vexil_getp(x);
    t_symbol* name = vexil_name(x);
    if (!patcher || name == sym_empty()) return;
    protocol_bubble(x, patcher, name, offer ? offer : vs().vexil_new);
}

void vexil_bubble_now(t_vexil* x, t_symbol* offer) { vexil_bubble(x, offer); }

t_zev_err name_get(t_vexil* x, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setsym(*av, vexil_name(x));
    *ac = 1;
    return ZEV_ERR_NONE;
}

// In a box, the empty name keeps the box's name (a record with no pending name sets it
// so); any other name renames the box. Either way the vexil then offers itself.
t_zev_err name_set(t_vexil* x, t_object*, long ac, t_atom* av) {
    t_symbol* s = ac > 0 ? atom_getsym(av) : sym_empty();
    t_object* box = object_get_box(x);
    if (!box) {
        x->name = s;
        return ZEV_ERR_NONE;
    }
    t_zev_err err = ZEV_ERR_NONE;
    if (s != sym_empty() && s != jbox_get_varname(box)) err = jbox_set_varname(box, s);
    vexil_bubble(x, vs().vexil_new);
    return err;
}

t_zev_err default_interp_get(t_vexil* x, t_object*, long* ac, t_atom** av) {
    return kit_value_get(x->default_interp, ac, av);
}

t_zev_err default_interp_set(t_vexil* x, t_object*, long ac, t_atom* av) {
    if (!x->default_interp.assign(ac, av)) return ZEV_ERR_OUT_OF_MEM;
    return ZEV_ERR_NONE;
}

t_zev_long vexil_isvexil(t_vexil*) { return 1; }

// The record names the vexil once its box is known; without the plug-in's class the
// vexil goes on without it.
void vexil_record_make(t_vexil* x) {
    t_object* record = object_new(ZEV_CLASS_NOBOX, vs().vexil_obex, static_cast<t_object*>(x), std::intptr_t{0},
                                  static_cast<t_object*>(nullptr), std::intptr_t{0});
    if (!record) return;
    x->record.reset(record);
    object_obex_store(x, vs().vexil_obex, record);
    object_method(record, vs().pendingname, x->name);
}

t_vexil* vexil_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_vexil>(vexil_class);
    if (!x) return nullptr;
    x->patcher = gensym("#P")->s_thing;
    x->name = sym_empty();
    attr_args_process(x, ac, av);
    vexil_record_make(x);
    return x;
}

// The record lets go of the box while the vexil is still whole.
void vexil_free(t_vexil* x) {
    object_obex_store(x, vs().vexil_obex, nullptr);
    x->record.reset();
}

}  // namespace

void vexil_register() {
    vexil_class = class_new("vexil", vexil_new, vexil_free);
    kit_value_addmethods<t_vexil>(vexil_class);
    class_addmethod(vexil_class, vexil_isvexil, "isvexil", ZEV_PRIVATE);
    class_addmethod(vexil_class, vexil_getp, "getp", ZEV_PRIVATE);
    class_addmethod(vexil_class, vexil_getn, "getn", ZEV_PRIVATE);
    class_addmethod(vexil_class, vexil_bubble_now, "bubble_now", ZEV_PRIVATE);
    t_object* name = class_addattr_nofield(vexil_class, "name", ZEV_SYM, 1);
    attr_setaccessors<t_vexil>(name, name_get, name_set);
    attr_setdefault(class_addattr(vexil_class, "default_active", &t_vexil::default_active), "1");
    attr_setdefault(class_addattr(vexil_class, "default_priority", &t_vexil::default_priority), "0");
    t_object* interp = class_addattr_nofield(vexil_class, "default_interp", ZEV_LIST, 3);
    attr_setaccessors<t_vexil>(interp, default_interp_get, default_interp_set);
    class_register(ZEV_CLASS_BOX, vexil_class);
}
