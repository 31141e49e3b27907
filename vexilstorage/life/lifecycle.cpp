// Construction and destruction of a storage object.
//
// The constructor only prepares: the box is not known yet and the patcher is still
// loading. It sets `prestartqelem`, which starts the deferred start-up (startup.cpp).
// Destruction releases what the object holds in a fixed order: observations first, so
// that nothing reaches a half-freed object, then queues, windows, tree and slots.
#include "life/lifecycle.h"

#include <new>

#include <zev/param.h>

#include "frame/changes.h"
#include "frame/journal.h"
#include "frame/symbols.h"
#include "persist/boxdict.h"
#include "persist/file_name.h"
#include "persist/store_keep.h"
#include "presets/release.h"
#include "presets/slotstore.h"
#include "registry/registry.h"
#include "registry/tree.h"

namespace {

// The leading creation arguments (storage name, default file name) end at the first
// "@" word.
t_symbol* leading_sym(long idx, long ac, t_atom* av) {
    t_symbol* s = vsym.empty;
    if (idx < attr_args_offset(ac, av)) atom_arg_getsym(&s, idx, ac, av);
    return s;
}

bool make_qelems(t_vexilstorage* x) {
    x->prestartqelem.reset(qelem_new(x, startup_prestart));
    x->startqelem.reset(qelem_new(x, startup_run));
    x->rescanqelem.reset(qelem_new(x, vexilstorage_rescan_task));
    x->refreshqelem.reset(qelem_new(x, vexilstorage_refresh_task));
    x->releaseqelem.reset(qelem_new(x, records_release_task));
    x->oldrecords.reset(new (std::nothrow) t_recordrelease);
    return x->prestartqelem && x->startqelem && x->rescanqelem && x->refreshqelem && x->releaseqelem &&
           x->oldrecords;
}

}  // namespace

t_vexilstorage* vexilstorage_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_vexilstorage>(vexilstorage_class());
    if (!x) return nullptr;

    t_symbol* given_name = leading_sym(0, ac, av);
    t_symbol* given_file = leading_sym(1, ac, av);

    x->patcher = vsym.hash_p->s_thing;
    x->name = given_name != vsym.empty ? given_name : symbol_unique();
    x->currentfile = vsym.empty;
    atom_setlong(&x->position[0], -1);

    t_outlet* out = outlet_new(x, nullptr);
    if (out) object_obex_store(x, vsym.dumpout, out);

    x->filename = file_name(x, given_file != vsym.empty ? given_file : x->name);
    if (given_file != vsym.empty) x->givenfile = x->filename;

    if (!out || !make_qelems(x) || !x->usedslots.make()) {
        object_free(x);
        return nullptr;
    }

    object_parameter_init(x, 3);

    vsym.hash_x->s_thing = x;
    // Attached to itself, the object hears its own attribute changes in notify.
    object_attach_byptr_register(x, x, ZEV_CLASS_BOX);

    attr_args_process(x, ac, av);
    boxdict_apply(x, reinterpret_cast<t_dictionary*>(vsym.hash_d->s_thing));

    qelem_set(x->prestartqelem.get());
    return x;
}

void vexilstorage_free(t_vexilstorage* x) {
    object_parameter_free(x);
    if (x->box) object_detach_byptr(x, x->box);
    x->watcher.reset();
    x->prestartqelem.reset();
    x->startqelem.reset();
    x->rescanqelem.reset();
    x->refreshqelem.reset();
    x->releaseqelem.reset();
    x->oldrecords.reset();
    change_closing(x);
    tree_free(x, std::move(x->clienttree));
    x->usedslots.reset();
    slotnames_clear(x);
    // Last: the clearing above would open an entry for the step under way.
    journal_forget(x);
}
