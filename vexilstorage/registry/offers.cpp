// Taking the offers of clients and autovexils: who keeps a client (greedy,
// subscribemode), building the items along the client's path, and the answer that
// tells the bubbling object whether to go on.
#include <functional>

#include "frame/symbols.h"
#include "registry/discovery.h"
#include "registry/settings.h"
#include "registry/tree.h"

namespace {

// 1 when a named greedy storage object sits above x (or in subscribemode), so the
// bubbling goes on.
t_zev_long passing_on(t_vexilstorage* x) {
    if (x->subscribemode) return 1;
    for (t_object* p = jpatcher_get_parentpatcher(x->patcher); p; p = jpatcher_get_parentpatcher(p))
        for (t_object* b : jpatcher_get_boxes_of_class(p, vsym.vexilstorage))
            if (jbox_get_varname(b) != vsym.empty && object_method(jbox_get_object(b), vsym.isgreedy)) return 1;
    return 0;
}

// The client's path as the offer builds it: names[n-2] down to names[0].
std::string offer_path(t_symbol** names, long from, long n) {
    std::string path;
    for (long k = n - 2; k >= from; --k) {
        if (!path.empty()) path += "::";
        path += names[k]->s_name;
    }
    return path;
}

// Whether the offer ends at x's own patcher, so its levels can be walked from the top.
bool offer_reaches(t_vexilstorage* x, t_object** patchers, long n) {
    return x->clienttree && n >= 2 && n <= bubble_levels &&
           patchers[n - 1] == jpatcher_get_parentpatcher(x->patcher);
}

void apply_client_defaults(t_vexilstorage* x, t_vexilitem* item, t_object* client) {
    t_atom path;
    atom_setsym(&path, item->path);
    if (object_attr_getlong(client, vsym.default_active) == 0) {
        t_atom av[2] = {path, {}};
        atom_setlong(&av[1], 0);
        vs_active(x, vsym.active, 2, av);
    }
    if (t_zev_long priority = object_attr_getlong(client, vsym.default_priority)) {
        t_atom av[2] = {path, {}};
        atom_setlong(&av[1], priority);
        vs_priority(x, vsym.priority, 2, av);
    }
    long ac = 0;
    t_atom* interp = nullptr;
    if (object_attr_getvalueof(client, vsym.default_interp, &ac, &interp) == ZEV_ERR_NONE && ac > 0) {
        std::vector<t_atom> av(1, path);
        av.insert(av.end(), interp, interp + ac);
        vs_interp(x, vsym.interp, static_cast<long>(av.size()), av.data());
    }
    if (interp) sysmem_freeptr(interp);
}

// What the walk of an offer's levels does at a level.
struct level_step {
    t_vexilitem* item = nullptr;
    bool made = false;   // the item was made by this offer
    bool failed = false; // the item could not be made
};

// Finds or makes the item of level k in list l and registers it.
level_step take_level(t_vexilstorage* x, t_itemlist* l, t_object* box, bool is_top, t_symbol* name,
                      t_symbol* path, bool isclient) {
    level_step step;
    step.item = itemlist_byname(l, name);
    if (!step.item) {
        step.item = item_new(name, x);
        if (!step.item || !itemlist_append(l, step.item)) {
            if (step.item) object_free(step.item);
            object_error(x, "could not allocate internal patcher storage item");
            step.failed = true;
            step.item = nullptr;
            return step;
        }
        step.made = true;
    }
    step.item->client = is_top ? nullptr : box;
    step.item->client_top = is_top;
    step.item->path = path;
    item_register(x, step.item, isclient);
    return step;
}

// The box of level k: none for the top, else the box its name resolves to.
t_object* level_box(t_object** patchers, t_symbol** names, long k, bool* is_top) {
    *is_top = patchers[k] == nullptr;
    return *is_top ? nullptr : jpatcher_resolvebox(patchers[k], names[k], nullptr);
}

// Gives an autovexil's node one child per named box, in alphabetical order; false when
// a child cannot be made.
bool take_autovexil_boxes(t_vexilstorage* x, t_vexilitem* node, t_object* autovexil, const std::string& above) {
    t_hashtab* tab = nullptr;
    t_object* unused = nullptr;
    object_method(autovexil, vsym.getattachtab, &tab, &unused);
    if (!tab) return true;
    long kc = 0;
    t_symbol** kv = nullptr;
    if (hashtab_getkeys(tab, &kc, &kv) != ZEV_ERR_NONE) return true;
    symbolarray_sort(kc, kv);
    bool ok = true;
    for (long i = 0; i < kc && ok; ++i) {
        t_symbol* b = kv[i];
        std::string path = above.empty() ? b->s_name : above + "::" + b->s_name;
        if (x->subscribemode && !subscribed(x, path)) continue;
        t_vexilitem* child = itemlist_byname(node->children.get(), b);
        if (!child) {
            child = item_new(b, x);
            if (!child || !itemlist_append(node->children.get(), child)) {
                if (child) object_free(child);
                object_error(x, "vexilstorage: error allocating autovexil contents");
                ok = false;
                break;
            }
        }
        t_object* box = nullptr;
        if (hashtab_lookup(tab, b, &box) == ZEV_ERR_NONE && box) {
            child->path = gensym(path);
            child->client = box;
            child->fromautovexil = 1;
            item_register(x, child, true);
        }
    }
    if (kv) sysmem_freeptr(kv);
    return ok;
}

}  // namespace

namespace {

// Without subscribemode, whether greedy keeps x from taking the client at all.
bool greedy_refuses(const t_vexilstorage* x, t_object** patchers, long found) {
    if (x->subscribemode) return false;
    return (found && x->greedy != greedy_on) || (x->greedy == greedy_own && patchers[0] != x->patcher);
}

// What an offer does at the client's own level (k = 0) once its item is registered:
// the item, the client's box, the list holding the item and the path of the level
// above. false answers the offer with 0.
using client_level = std::function<bool(level_step&, t_object*, t_itemlist*, const std::string&)>;

// Walks an offer's levels from x's own patcher down to the client, finding or making
// each level's item and registering it (as a client only at k = 0, and only unless
// nodes_only). Answers 0 when an item cannot be made, else by passing on.
t_zev_long offer_walk(t_vexilstorage* x, t_object** patchers, t_symbol** names, long n, bool nodes_only,
                       const client_level& at_client) {
    if (!offer_reaches(x, patchers, n)) return passing_on(x);
    t_itemlist* l = x->clienttree.get();
    std::string path;
    for (long k = n - 1; k >= 0; --k) {
        std::string above = path;
        if (k < n - 1) {
            if (!path.empty()) path += "::";
            path += names[k]->s_name;
        }
        bool is_top = false;
        t_object* box = level_box(patchers, names, k, &is_top);
        if (!box && !is_top) break;
        // Below the top the first level's path is its own name.
        t_symbol* level_path = k == n - 2 ? names[k] : gensym(path);
        level_step step = take_level(x, l, box, is_top, names[k], level_path, !nodes_only && k == 0);
        if (step.failed) return 0;
        if ((k > 0 || nodes_only) && !item_ensure_children(step.item)) {
            object_error(x, "could not iterate patcher tree.");
            break;
        }
        if (k > 0) {
            l = step.item->children.get();
            continue;
        }
        if (!at_client(step, box, l, above)) return 0;
    }
    flat_refresh(x);
    return passing_on(x);
}

}  // namespace

t_zev_long vs_vexil_new(t_vexilstorage* x, t_object** patchers, t_symbol** names, long n, long found) {
    if (greedy_refuses(x, patchers, found)) return 0;
    if (x->subscribemode && n >= 2 && n <= bubble_levels && !subscribed(x, offer_path(names, 0, n))) return 1;
    return offer_walk(x, patchers, names, n, false, [x](level_step& step, t_object* box, t_itemlist*, const std::string&) {
        t_object* o = jbox_get_object(box);
        if (object_classname_compare(o, vsym.vexilstorage)) {
            step.item->isstorage = 1;
            if (!x->nesting) {
                x->nesting = 1;
                client_rewalk(x);
                x->nesting = 0;
            }
        } else if (step.made && object_classname_compare(o, vsym.vexil)) {
            apply_client_defaults(x, step.item, o);
        }
        return true;
    });
}

t_zev_long vs_autovexil_new(t_vexilstorage* x, t_object** patchers, t_symbol** names, long n, long found) {
    if (greedy_refuses(x, patchers, found)) return 0;
    return offer_walk(x, patchers, names, n, true,
                      [x](level_step& step, t_object* box, t_itemlist* l, const std::string& above) {
                          itemlist_mark_autovexil(l, step.item);
                          return take_autovexil_boxes(x, step.item, jbox_get_object(box), above);
                      });
}
