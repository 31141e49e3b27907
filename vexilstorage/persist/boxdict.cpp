// The object's entries in its box's dictionary.
//
// Saving writes the per-client settings that differ from their defaults, keyed by path
// name, so that a patcher reopened with other clients around keeps what still applies.
// Reading them back at creation goes through the very messages a user would send;
// those that need the client tree wait for start-up on their own.
#include "persist/boxdict.h"

#include <vector>

#include "frame/symbols.h"
#include "frame/vexilstorage.h"
#include "frame/waits.h"
#include "persist/files.h"
#include "presets/presets.h"
#include "registry/discovery.h"
#include "registry/settings.h"
#include "registry/tree.h"

namespace {

using gimme = void (*)(t_vexilstorage*, t_symbol*, long, t_atom*);

// The per-item dictionaries, each made when the first item needs it; `failed` once any
// entry could not be added.
struct item_settings {
    zev::object_ptr<t_dictionary> priority, interp, active;
    bool failed = false;
};

t_dictionary* need(item_settings& out, zev::object_ptr<t_dictionary>& d) {
    if (!d) d.reset(dictionary_new());
    if (!d) out.failed = true;
    return d.get();
}

void added(item_settings& out, t_zev_err err) {
    if (err != ZEV_ERR_NONE) out.failed = true;
}

void add_item(item_settings& out, const t_vexilitem* item) {
    if (item->priority != 0)
        if (t_dictionary* d = need(out, out.priority)) added(out, dictionary_appendlong(d, item->path, item->priority));
    if (item->interp != interp_linear) {
        t_atom mode[2];
        atom_setlong(&mode[0], item->interp);
        if (item->interp == interp_table)
            atom_setsym(&mode[1], item->interptable ? item->interptable : vsym.empty);
        else
            atom_setfloat(&mode[1], item->interparg);
        if (t_dictionary* d = need(out, out.interp)) added(out, dictionary_appendatoms(d, item->path, 2, mode));
    }
    if (!item->active)
        if (t_dictionary* d = need(out, out.active)) added(out, dictionary_appendlong(d, item->path, 0));
}

t_zev_err append_if(t_dictionary* d, t_symbol* key, zev::object_ptr<t_dictionary>& value) {
    if (!value) return ZEV_ERR_NONE;
    return dictionary_appenddictionary(d, key, value.release());  // freed by it on failure
}

t_zev_err append_aliases(t_vexilstorage* x, t_dictionary* d) {
    std::vector<t_symbol*> aliases = x->aliastable.keys();
    if (aliases.empty()) return ZEV_ERR_NONE;
    zev::object_ptr<t_dictionary> a(dictionary_new());
    if (!a) return ZEV_ERR_OUT_OF_MEM;
    for (t_symbol* alias : aliases)
        if (t_symbol* path = x->aliastable.lookup(alias))
            if (t_zev_err err = dictionary_appendsym(a.get(), path, alias)) return err;
    return append_if(d, vsym.alias, a);
}

t_zev_err append_subscriptions(t_vexilstorage* x, t_dictionary* d) {
    if (x->subscriptions.empty()) return ZEV_ERR_NONE;
    std::vector<t_atom> av(x->subscriptions.size());
    for (std::size_t i = 0; i < av.size(); ++i) atom_setsym(&av[i], x->subscriptions[i]);
    return dictionary_appendatoms(d, vsym.subscribe, static_cast<long>(av.size()), av.data());
}

// Sends key and the entry's atoms, as one message per entry of the dictionary under name.
void per_entry(t_vexilstorage* x, t_dictionary* d, t_symbol* name, gimme fn) {
    t_object* o = nullptr;
    if (dictionary_getdictionary(d, name, &o) != ZEV_ERR_NONE) return;
    auto* inner = static_cast<t_dictionary*>(o);
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys(inner, &n, &keys) != ZEV_ERR_NONE) {
        object_error(x, "could not allocate memory to read back saved %s settings", name->s_name);
        return;
    }
    for (long i = 0; i < n; ++i) {
        long ac = 0;
        t_atom* av = nullptr;
        dictionary_getatoms(inner, keys[i], &ac, &av);
        std::vector<t_atom> msg(1 + static_cast<std::size_t>(ac));
        atom_setsym(&msg[0], keys[i]);
        for (long k = 0; k < ac; ++k) msg[1 + k] = av[k];
        fn(x, name, static_cast<long>(msg.size()), msg.data());
    }
    dictionary_freekeys(inner, n, keys);
}

void apply_autorestore(t_vexilstorage* x, t_dictionary* d) {
    t_symbol* file = nullptr;
    if (dictionary_getsym(d, vsym.autorestore, &file) != ZEV_ERR_NONE) return;
    t_atom a;
    atom_setsym(&a, file);
    object_attr_setvalueof(x, vsym.autorestore, 1, &a);
}

void apply_subscriptions(t_vexilstorage* x, t_dictionary* d) {
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, vsym.subscribe, &ac, &av) != ZEV_ERR_NONE) return;
    std::vector<t_atom> names(av, av + ac);
    vs_subscribe(x, vsym.subscribe, ac, names.data());
}

}  // namespace

t_zev_err vs_appendtodictionary(t_vexilstorage* x, t_dictionary* d) {
    if (!d) return ZEV_ERR_GENERIC;
    if (x->loading) {
        // The settings live in the tree: build it now rather than save nothing.
        startup_now(x);
    }
    bool failed = false;
    auto check = [&failed](t_zev_err err) { failed = failed || err != ZEV_ERR_NONE; };
    if (x->autorestore && x->currentfile && x->currentfile != vsym.empty)
        check(dictionary_appendsym(d, vsym.autorestore, x->currentfile));
    check(append_aliases(x, d));
    item_settings settings;
    if (t_vexilitem* top = item_top(x))
        items_walk(top->children.get(), [&](t_vexilitem* item) { add_item(settings, item); });
    failed = failed || settings.failed;
    check(append_if(d, vsym.priority, settings.priority));
    check(append_if(d, vsym.interp, settings.interp));
    check(append_if(d, vsym.active, settings.active));
    check(append_subscriptions(x, d));
    file_save_with_patcher(x);
    return failed ? ZEV_ERR_OUT_OF_MEM : ZEV_ERR_NONE;
}

void boxdict_apply(t_vexilstorage* x, t_dictionary* d) {
    if (!d) return;
    apply_autorestore(x, d);
    per_entry(x, d, vsym.alias, vs_alias);
    per_entry(x, d, vsym.priority, vs_priority);
    per_entry(x, d, vsym.interp, vs_interp);
    per_entry(x, d, vsym.active, vs_active);
    apply_subscriptions(x, d);
    for (t_symbol* key : {vsym.autorestore, vsym.alias, vsym.priority, vsym.interp, vsym.active, vsym.subscribe})
        dictionary_deleteentry(d, key);
}
