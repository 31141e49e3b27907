// Per-client settings. A message names a client by path name or alias (item_resolve);
// names that address no item, and nodes given to interp, change nothing.
#include "registry/settings.h"

#include <algorithm>
#include <cstring>

#include "frame/changes.h"
#include "frame/journal.h"
#include "frame/param.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "registry/registry.h"
#include "registry/tree.h"

namespace {

// A missing name leaves the empty symbol in place, and item_resolve answers that with null, so the
// handlers need no argument check of their own before they look at the item.
t_vexilitem* addressed(t_vexilstorage* x, long ac, t_atom* av) {
    t_symbol* name = vsym.empty;
    atom_arg_getsym(&name, 0, ac, av);
    return item_resolve(x, name);
}

// The first atom of the message goes back as it came: a query made by alias is answered with the
// alias, not with the path. It is read through `name`, so a caller needs at least one argument.
void report(t_vexilstorage* x, t_symbol* sel, t_atom* name, std::initializer_list<t_atom> rest) {
    std::vector<t_atom> av{*name};
    av.insert(av.end(), rest);
    object_obex_dumpout(x, sel, static_cast<long>(av.size()), av.data());
}

t_atom long_atom(t_zev_long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom float_atom(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}
// An item without an alias holds null, and a failed alias lookup gives null too; both go out as
// the empty symbol.
t_atom sym_atom(t_symbol* s) {
    t_atom a;
    atom_setsym(&a, s ? s : vsym.empty);
    return a;
}

}  // namespace

// interp_mode_name checks a number against interp_mode_count and then indexes the name table, so
// the two sizes must agree.
static_assert(sizeof vs_symbols::interp_names / sizeof(t_symbol*) == interp_mode_count);

// Names are compared by pointer, which is enough because equal symbol texts share one symbol.
long interp_mode_number(t_symbol* name) {
    for (long i = 0; i < interp_mode_count; ++i)
        if (vsym.interp_names[i] == name) return i;
    return interp_linear;
}

t_symbol* interp_mode_name(long mode) {
    if (mode < 0 || mode >= interp_mode_count) mode = interp_linear;
    return vsym.interp_names[mode];
}

void vs_priority(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_priority, s, ac, av)) return;
    t_vexilitem* item = addressed(x, ac, av);
    if (!item) return;
    // A message with a name but no number sets the priority to 0; it does not leave the old one.
    t_zev_long priority = 0;
    atom_arg_getlong(&priority, 1, ac, av);
    item->priority = priority;
    change_cell(x, item, vsym.priority);
    mark_modified(x);
    change_rows(x);
}

void vs_getpriority(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getpriority, s, ac, av)) return;
    if (t_vexilitem* item = addressed(x, ac, av)) report(x, vsym.priority, av, {long_atom(item->priority)});
}

// Takes a name, a mode (by name or number) and an optional third argument, which is a table name
// if it is a symbol and the mode's number otherwise. With "pow 2.5" after the client's name, the
// mode becomes interp_pow and interparg 2.5; with "pow" alone, interparg becomes 1.0.
void vs_interp(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_interp, s, ac, av)) return;
    t_vexilitem* item = addressed(x, ac, av);
    if (!item || item->children) return;
    long mode = 0;
    if (ac > 1) mode = atom_gettype(av + 1) == ZEV_SYM ? interp_mode_number(atom_getsym(av + 1)) : atom_getlong(av + 1);
    // -1 stands for "no number given", so a negative third argument is treated like a missing one
    // and the mode's default applies.
    double arg = -1.0;
    t_symbol* table = vsym.empty;
    if (ac > 2) {
        if (atom_gettype(av + 2) == ZEV_SYM)
            table = atom_getsym(av + 2);
        else
            arg = atom_getfloat(av + 2);
    }
    // A mode given as a number is clamped here, whereas interp_mode_number turns an unknown name
    // into linear.
    item->interp = static_cast<char>(std::clamp<long>(mode, interp_off, interp_table));
    // A given number is stored whatever the mode. Without one, modes outside the branches below
    // keep the interparg they had.
    if (arg >= 0) {
        item->interparg = static_cast<float>(arg);
    } else if (item->interp == interp_table) {
        item->interptable = table;
    } else if (item->interp == interp_thresh || item->interp == interp_ithresh) {
        item->interparg = 0.5f;
    } else if (item->interp == interp_pow || item->interp == interp_exp) {
        item->interparg = 1.0f;
    }
    change_cell(x, item, vsym.interp);
    change_cell(x, item, vsym.interp_arg);
    mark_modified(x);
    change_settings(x);
}

void vs_getinterp(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getinterp, s, ac, av)) return;
    t_vexilitem* item = addressed(x, ac, av);
    if (!item) return;
    t_atom mode = sym_atom(interp_mode_name(item->interp));
    if (interp_takes_number(item->interp))
        report(x, vsym.interp, av, {mode, float_atom(item->interparg)});
    else if (item->interp == interp_table)
        report(x, vsym.interp, av, {mode, sym_atom(item->interptable)});
    else
        report(x, vsym.interp, av, {mode});
}

// Recurses through everything below the item. The loop redraws the rows of the descendants, except
// while the tree is building; the row of the item passed in is left to the outermost caller, as
// vs_active does.
void item_set_active(t_vexilstorage* x, t_vexilitem* item, bool active) {
    // The journal is told before the flag is overwritten, and only when the flag really changes.
    if (item->active != (active ? 1 : 0)) journal_active(item);
    item->active = active ? 1 : 0;
    if (!item->children) return;
    for (long i = 0, n = item->children->size(); i < n; ++i) {
        t_vexilitem* child = item->children->at(i);
        item_set_active(x, child, active);
        if (!x->building) change_row(x, child);
    }
}

void vs_active(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_active, s, ac, av)) return;
    t_vexilitem* item = addressed(x, ac, av);
    if (!item) return;
    // Without a value the item is switched off; any number other than 0 switches it on.
    t_zev_long value = 0;
    atom_arg_getlong(&value, 1, ac, av);
    item_set_active(x, item, value != 0);
    mark_modified(x);
    if (x->activewritemode) {
        x->unsaved = 1;
        param_value_changed(x);
    }
    change_row(x, item);
}

void vs_getactive(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getactive, s, ac, av)) return;
    if (t_vexilitem* item = addressed(x, ac, av)) report(x, vsym.active, av, {long_atom(item->active ? 1 : 0)});
}

// Unlike the other handlers here this one does not go through waits: while loading it stores the
// pair, and registry_startup_reconcile later sets it on the item. The arguments come as path, then
// alias, but the table is keyed by alias.
void vs_alias(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    t_symbol* path = vsym.empty;
    t_symbol* alias = vsym.empty;
    atom_arg_getsym(&path, 0, ac, av);
    atom_arg_getsym(&alias, 1, ac, av);
    if (path == vsym.empty) return;
    if (x->loading) {
        // Start-up reconciles what arrives before the tree exists.
        x->aliastable.store(alias, path);
        return;
    }
    t_vexilitem* item = item_bypath(x, path);
    if (!item || item->alias == alias) return;
    // The empty symbol as alias takes the present alias away; an item without one is left alone
    // and nothing is marked modified.
    if (alias == vsym.empty) {
        if (!item->alias) return;
        x->aliastable.remove(item->alias);
        item->alias = nullptr;
    } else {
        // A single ':' is enough to refuse an alias, even though the message shows the double
        // form.
        if (std::strchr(alias->s_name, ':')) {
            object_error(x, "alias cannot contain separator ('%s')", "::");
            return;
        }
        // Both checks come before the old alias is removed, so a refused message leaves the item
        // and the table as they were.
        if (x->aliastable.contains(alias)) {
            object_error(x, "alias must be unique");
            return;
        }
        if (item->alias) x->aliastable.remove(item->alias);
        x->aliastable.store(alias, path);
        item->alias = alias;
    }
    mark_modified(x);
    change_rows(x);
}

// Looks the name up as a path only; an alias given here finds nothing and gets no answer.
void vs_getalias(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getalias, s, ac, av)) return;
    t_symbol* path = vsym.empty;
    atom_arg_getsym(&path, 0, ac, av);
    if (t_vexilitem* item = x->clienttree ? item_bypath(x, path) : nullptr)
        report(x, vsym.alias, av, {sym_atom(item->alias)});
}

void vs_resolvealias(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_resolvealias, s, ac, av)) return;
    if (ac < 1) return;
    t_symbol* alias = vsym.empty;
    atom_arg_getsym(&alias, 0, ac, av);
    report(x, vsym.resolvealias, av, {sym_atom(x->aliastable.lookup(alias))});
}

void registry_startup_reconcile(t_vexilstorage* x) {
    if (!x->clienttree) return;
    // An alias is kept only if its path has an item that holds no alias yet. If "a" and "b" both
    // name one path, the one that comes first in keys() stays and the other is removed.
    for (t_symbol* alias : x->aliastable.keys()) {
        t_vexilitem* item = item_bypath(x, x->aliastable.lookup(alias));
        if (item && !item->alias)
            item->alias = alias;
        else
            x->aliastable.remove(alias);
    }
    change_rows(x);
}
