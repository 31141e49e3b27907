// autovexil: makes the named value boxes of its own patcher clients without a vexil
// each. It exposes every box of its patcher that has a scripting name and whose object
// answers getvalueof and is not itself a client, an autovexil or a storage object.
//
// Invariant: `table` (name -> box, handed to storage objects by "getattachtab") and
// `names` (box -> name) hold exactly the exposed boxes under their current scripting
// names. The autovexil observes its patcher, which reports boxes joining it, renamed
// and about to be deleted; each change of the table is told to the storage objects
// that observe the autovexil's box, with "autovexil_notify_new" / "autovexil_notify_free"
// and the box name as data. Like a vexil it is made before its box exists, so it offers
// itself from a qelem; storage objects starting later ask it with "bubble_now".
#include <memory>
#include <unordered_map>

#include <zev/protocol.h>

#include "classes.h"

namespace {

// The table refers to boxes it does not own.
struct hashtab_chucker {
    void operator()(t_hashtab* h) const { hashtab_chuck(h); }
};

struct t_autovexil : t_object {
    t_object* patcher = nullptr;
    std::unique_ptr<t_hashtab, hashtab_chucker> table;
    std::unordered_map<t_object*, t_symbol*> names;
    zev::qelem_ptr bubbleqelem;
};

struct autovexil_symbols {
    t_symbol* autovexil_new = gensym("autovexil_new");
    t_symbol* notify_new = gensym("autovexil_notify_new");
    t_symbol* notify_free = gensym("autovexil_notify_free");
    t_symbol* getvalueof = gensym("getvalueof");
    t_symbol* isvexil = gensym("isvexil");
    t_symbol* autovexil = gensym("autovexil");
};

const autovexil_symbols& as() {
    static const autovexil_symbols s;
    return s;
}

t_class* autovexil_class = nullptr;

bool exposable(t_object* box) {
    t_object* o = jbox_get_object(box);
    if (!o || jbox_get_varname(box) == sym_empty() || !zgetfn(o, as().getvalueof)) return false;
    return jbox_get_zevclass(box) != as().autovexil && !protocol_storage_box(box) && !zgetfn(o, as().isvexil);
}

void expose(t_autovexil* x, t_object* box) {
    t_symbol* name = jbox_get_varname(box);
    if (hashtab_store(x->table.get(), name, box) != ZEV_ERR_NONE) return;
    x->names[box] = name;
    object_notify(x, as().notify_new, name);
}

void withdraw(t_autovexil* x, t_object* box) {
    auto it = x->names.find(box);
    if (it == x->names.end()) return;
    t_symbol* name = it->second;
    x->names.erase(it);
    hashtab_chuckkey(x->table.get(), name);
    object_notify(x, as().notify_free, name);
}

t_zev_err autovexil_notify(t_autovexil* x, t_symbol*, t_symbol* msg, t_object* sender, void* data) {
    if (sender != x->patcher) return ZEV_ERR_NONE;
    auto* box = static_cast<t_object*>(data);
    const t_patcher_notify_symbols& ps = patcher_notify_symbols();
    if (msg == ps.box_free) {
        withdraw(x, box);
    } else if (msg == ps.box_rename) {
        withdraw(x, box);
        if (exposable(box)) expose(x, box);
    } else if (msg == ps.box_new && exposable(box)) {
        expose(x, box);
    }
    return ZEV_ERR_NONE;
}

void autovexil_getattachtab(t_autovexil* x, t_hashtab** tab, t_object** unused) {
    if (tab) *tab = x->table.get();
    if (unused) *unused = nullptr;
}

t_object* autovexil_resolvename(t_autovexil* x, t_symbol* name) {
    t_object* box = nullptr;
    hashtab_lookup(x->table.get(), name, &box);
    return box;
}

t_object* autovexil_getp(t_autovexil* x) {
    t_object* box = object_get_box(x);
    return box ? jbox_get_patcher(box) : x->patcher;
}

// Its box's scripting name: storage objects find the autovexil's box by it, so a box
// without one is given one (and its patcher marked modified) when it is first needed.
t_symbol* autovexil_getn(t_autovexil* x) {
    t_object* box = object_get_box(x);
    if (!box) return sym_empty();
    if (jbox_get_varname(box) == sym_empty()) {
        jbox_set_varname(box, as().autovexil);
        jpatcher_set_dirty(jbox_get_patcher(box), 1);
    }
    return jbox_get_varname(box);
}

void autovexil_bubble_now(t_autovexil* x, t_symbol* offer) {
    t_object* patcher = autovexil_getp(x);
    t_symbol* name = autovexil_getn(x);
    if (!patcher || name == sym_empty()) return;
    protocol_bubble(x, patcher, name, offer ? offer : as().autovexil_new);
}

void autovexil_bubble_task(t_autovexil* x) { autovexil_bubble_now(x, nullptr); }

t_autovexil* autovexil_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_autovexil>(autovexil_class);
    if (!x) return nullptr;
    x->patcher = gensym("#P")->s_thing;
    x->table.reset(hashtab_new(0));
    x->bubbleqelem.reset(qelem_new(x, autovexil_bubble_task));
    if (!x->table || !x->bubbleqelem) {
        object_free(x);
        return nullptr;
    }
    if (x->patcher) {
        object_attach_byptr_register(x, x->patcher, ZEV_CLASS_BOX);
        for (t_object* b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
            if (exposable(b)) expose(x, b);
    }
    attr_args_process(x, ac, av);
    qelem_set(x->bubbleqelem.get());
    return x;
}

}  // namespace

void autovexil_register() {
    autovexil_class = class_new("autovexil", autovexil_new, static_cast<void (*)(t_autovexil*)>(nullptr));
    class_addmethod(autovexil_class, autovexil_notify, "notify", ZEV_PRIVATE);
    class_addmethod(autovexil_class, autovexil_getattachtab, "getattachtab", ZEV_PRIVATE);
    class_addmethod(autovexil_class, autovexil_resolvename, "resolvename", ZEV_PRIVATE);
    class_addmethod(autovexil_class, autovexil_bubble_now, "bubble_now", ZEV_PRIVATE);
    class_addmethod(autovexil_class, autovexil_getp, "getp", ZEV_PRIVATE);
    class_addmethod(autovexil_class, autovexil_getn, "getn", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, autovexil_class);
}
