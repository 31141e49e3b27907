// The deferred start-up routine.
//
// The constructor runs while the patcher is still being loaded, before the object's
// box exists. `prestartqelem` runs in the first low-priority turn and only sets
// `startqelem`, so the routine proper runs one turn later, when every box of the
// document has been made.
#include "frame/changes.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "life/lifecycle.h"
#include "persist/file_name.h"
#include "persist/value.h"
#include "registry/registry.h"

void startup_prestart(t_vexilstorage* x) { qelem_set(x->startqelem.get()); }

namespace {

// Settles the box's scripting name and the storage name against each other.
void startup_name(t_vexilstorage* x) {
    t_symbol* v = jbox_get_varname(x->box);
    if (v == vsym.empty || !name_matches(v, x->name)) {
        t_symbol* want = x->name != vsym.empty ? x->name : symbol_unique();
        if (jbox_set_varname(x->box, want) != ZEV_ERR_NONE)
            object_error(x, "could not change object name");
        mark_modified(x);
        v = jbox_get_varname(x->box);
    }
    x->name = v;
    change_name(x);  // a window opened while loading shows the settled name
}

// A name set among the creation attributes made the file name from the empty name: it
// follows the settled name, unless a file name was given.
void startup_filename(t_vexilstorage* x) {
    if (!x->namepending) return;
    x->namepending = 0;
    x->filename = x->givenfile ? x->givenfile : file_name(x, x->name);
}

}  // namespace

void startup_run(t_vexilstorage* x) {
    t_object* box = nullptr;
    object_obex_lookup(x, vsym.hash_b, &box);
    x->box = box;
    if (box) {
        object_attach_byptr_register(x, box, ZEV_CLASS_BOX);
        startup_name(x);
    }
    startup_filename(x);
    registry_startup_build(x);
    value_startup_restore(x);
    registry_startup_reconcile(x);
    x->loading = 0;
    value_startup_held(x);
    registry_startup_bubble(x);
}

void startup_now(t_vexilstorage* x) {
    qelem_unset(x->prestartqelem.get());
    qelem_unset(x->startqelem.get());
    startup_run(x);
}
