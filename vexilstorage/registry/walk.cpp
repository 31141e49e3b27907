// Walking the patchers for clients: at start-up, on a client rescan and on a re-walk.
// Each walk asks every candidate to bubble at once, so the tree is built by the offers
// that come back, exactly as when clients appear one by one.
#include "frame/journal.h"
#include "frame/symbols.h"
#include "registry/discovery.h"
#include "registry/registry.h"
#include "registry/tree.h"

namespace {

bool is_candidate(t_object* box, t_object* o) {
    t_symbol* cls = jbox_get_zevclass(box);
    return zgetfn(o, vsym.isvexil) || cls == vsym.vexilstorage || cls == vsym.autovexil;
}

// Empties the tree, keeping its items detached, or makes it when there is none.
bool tree_prepare(t_vexilstorage* x) {
    if (x->clienttree) {
        tree_detach(x, x->clienttree.get());
        return true;
    }
    x->clienttree = itemlist_new();
    return x->clienttree != nullptr;
}

void walk_tree(t_vexilstorage* x) {
    x->building = 1;
    discovery_walk(x, x->patcher);
    x->building = 0;
    flat_refresh(x);
}

}  // namespace

void discovery_walk(t_vexilstorage* x, t_object* p) {
    for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        t_object* o = jbox_get_object(b);
        if (o && o != x && is_candidate(b, o)) object_method(o, vsym.bubble_now, static_cast<t_symbol*>(nullptr));
    }
    if (x->greedy == greedy_own) return;
    for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        long index = 0;
        while (t_object* sub = object_subpatcher(jbox_get_object(b), &index, nullptr)) discovery_walk(x, sub);
    }
}

void flat_refresh(t_vexilstorage* x) { object_attr_setlong(x, vsym.flat, x->flat); }

void client_rescan(t_vexilstorage* x) {
    if (x->loading) return;
    // No client value goes out while the clients register again.
    char outputmode = x->outputmode;
    x->outputmode = output_none;
    if (tree_prepare(x)) walk_tree(x);
    x->outputmode = outputmode;
}

void client_rewalk(t_vexilstorage* x) {
    if (tree_prepare(x)) walk_tree(x);
}

void registry_startup_build(t_vexilstorage* x) {
    journal_forget(x);
    tree_free(x, std::move(x->clienttree));
    x->clienttree = itemlist_new();
    if (x->clienttree) walk_tree(x);
}

void registry_startup_bubble(t_vexilstorage* x) { vs_bubble_now(x, vsym.vexil_new); }

void vexilstorage_rescan_task(t_vexilstorage* x) { client_rescan(x); }
void vexilstorage_refresh_task(t_vexilstorage* x) { flat_refresh(x); }

namespace {

// A purged item's alias, and those below it, name nothing any more.
void aliases_forget(t_vexilstorage* x, const t_vexilitem* item) {
    if (item->alias) x->aliastable.remove(item->alias);
    if (!item->children) return;
    for (long i = 0, n = item->children->size(); i < n; ++i) aliases_forget(x, item->children->at(i));
}

void purge_list(t_vexilstorage* x, t_itemlist* l) {
    for (long i = 0, n = l->size(); i < n; ++i) {
        t_vexilitem* item = l->at(i);
        if (!item->has_client()) {
            aliases_forget(x, item);
        } else if (item->children) {
            purge_list(x, item->children.get());
            // An autovexil stays a node, ready for the named boxes still to come.
            if (item->children->size() == 0 && !item->isautovexil) item->children.reset();
        }
    }
    itemlist_delete_where(l, [](const t_vexilitem* item) { return !item->has_client(); });
}

}  // namespace

void vs_purge(t_vexilstorage* x) {
    // The items purged go with every step that names them.
    if (x->clienttree) journal_forget(x);
    if (x->clienttree) purge_list(x, x->clienttree.get());
}
