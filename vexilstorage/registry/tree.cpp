// Registering, detaching, finding and freeing client-tree items.
//
// Invariant: `pathtable` and `lookuptable` hold exactly the registered items. A
// detached item stays in the tree with its settings and stored values, without
// client, until purge or until a client registers again at its place.
#include "registry/tree.h"

#include "frame/changes.h"
#include "frame/symbols.h"

namespace {

void send_path(t_vexilstorage* x, t_symbol* sel, t_symbol* path) {
    t_atom a;
    atom_setsym(&a, path ? path : vsym.empty);
    object_obex_dumpout(x, sel, 1, &a);
}

// Whether x may attach to or detach from the item's client.
bool observable(const t_vexilitem* item) {
    return item->name != vsym.top && item->client && object_valid(item->client);
}

// An entry is erased only while it still points to this item: another item may have registered
// under the same path or key since, and its entry must stay. Raising lookupepoch ends the
// shortcuts kept in x->sending and in the items' lookupheld.
void tables_forget(t_vexilstorage* x, t_vexilitem* item) {
    if (auto it = x->pathtable.find(item->path); it != x->pathtable.end() && it->second == item)
        x->pathtable.erase(it);
    if (!item->lookupkey) return;
    if (auto it = x->lookuptable.find(item->lookupkey); it != x->lookuptable.end() && it->second->item == item) {
        x->lookuptable.erase(it);
        ++x->lookupepoch;
    }
}

// The storage object observes a client object once for all the items standing for it.
void client_release(t_vexilstorage* x, t_vexilitem* item) {
    // Works from `observed`, not `client`, because item->client may already name a different
    // object when this runs. If two items stand for one box, the first release only shortens the
    // list and the second detaches from the box.
    t_object* o = item->observed;
    if (!o) return;
    item->observed = nullptr;
    auto it = x->clientitems.find(o);
    if (it == x->clientitems.end()) return;
    std::erase(it->second, item);
    if (!it->second.empty()) return;
    x->clientitems.erase(it);
    if (object_valid(o)) object_detach_byptr(x, o);
}

// Lets go of the former client before taking the new one. The index creates an empty list for an
// object not seen before, and an empty list is the sign to attach. The client must be set and
// valid, which item_register checks with observable.
void client_observe(t_vexilstorage* x, t_vexilitem* item) {
    if (item->observed == item->client) return;
    client_release(x, item);
    std::vector<t_vexilitem*>& items = x->clientitems[item->client];
    if (items.empty()) object_attach_byptr_register(x, item->client, ZEV_CLASS_BOX);
    items.push_back(item);
    item->observed = item->client;
}

}  // namespace

t_vexilitem* item_top(const t_vexilstorage* x) {
    return x->clienttree && x->clienttree->size() > 0 ? x->clienttree->at(0) : nullptr;
}

// Finds registered items only; a detached item is not found here although it is still in the tree.
t_vexilitem* item_bypath(t_vexilstorage* x, t_symbol* path) {
    auto it = x->pathtable.find(path);
    return it == x->pathtable.end() ? nullptr : it->second;
}

// A path wins over an alias of the same text. The alias leads back through pathtable, so the alias
// of a detached item addresses nothing.
t_vexilitem* item_resolve(t_vexilstorage* x, t_symbol* name) {
    if (!x->clienttree || !name || name == vsym.empty) return nullptr;
    if (t_vexilitem* item = item_bypath(x, name)) return item;
    t_symbol* path = x->aliastable.lookup(name);
    return path ? item_bypath(x, path) : nullptr;
}

// For "osc::freq" the first colon is at 3, `first` is "osc", the next other character is at 5 and
// `rest` is "freq", which is then sought among the children of osc. "osc::" leaves `rest` empty
// and finds osc itself.
t_vexilitem* item_find(const t_itemlist* list, std::string_view path) {
    if (!list) return nullptr;
    std::size_t colon = path.find(':');
    std::string_view first = path.substr(0, colon);
    std::string_view rest;
    if (colon != std::string_view::npos) {
        std::size_t next = path.find_first_not_of(':', colon);
        if (next != std::string_view::npos) rest = path.substr(next);
    }
    if (t_vexilitem* item = itemlist_byname(list, gensym(first))) {
        if (rest.empty()) return item;
        if (t_vexilitem* below = item_find(item->children.get(), rest)) return below;
    }
    // Reached also when the first name matched but the rest was not below it; the autovexil nodes
    // are then searched for the whole path.
    for (t_vexilitem* node : list->autovexils)
        if (t_vexilitem* below = item_find(node->children.get(), path)) return below;
    return nullptr;
}

// Checks a whole level before going down, so a match in this list wins over one below an earlier
// sibling. *above is left untouched when nothing is found.
t_vexilitem* item_byclient(const t_itemlist* list, const t_object* o, t_symbol* attr, t_vexilitem** above) {
    if (!list) return nullptr;
    long n = list->size();
    for (long i = 0; i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (item->client == o && (!attr || item->attribute == attr)) {
            if (above) *above = item->parent;
            return item;
        }
    }
    for (long i = 0; i < n; ++i)
        if (t_vexilitem* found = item_byclient(list->at(i)->children.get(), o, attr, above)) return found;
    return nullptr;
}

const std::vector<t_vexilitem*>* client_items(const t_vexilstorage* x, t_object* o) {
    auto it = x->clientitems.find(o);
    return it == x->clientitems.end() ? nullptr : &it->second;
}

t_vexilitem* item_bylookup(const t_vexilstorage* x, t_object* o) {
    const t_sending& s = x->sending;
    // The shortcut counts only while the epoch is the one it was made under; after a change to the
    // table the search goes to the table itself.
    if (o && o == s.key && s.epoch == x->lookupepoch) return s.item;
    auto it = x->lookuptable.find(o);
    return it == x->lookuptable.end() ? nullptr : it->second.item;
}

sending_scope::sending_scope(t_vexilitem* item) : x_(item->owner), saved_(x_ ? x_->sending : t_sending{}) {
    // A plain recall with nothing to echo looks no client up (notify.cpp).
    if (x_ && x_->recalling && !x_->outputmode) x_ = nullptr;
    // A null x_ also tells the destructor to leave x->sending alone.
    if (!x_) return;
    // Cleared first so that item_bylookup below reads the table and not the shortcut of an
    // enclosing scope.
    x_->sending = {};
    // lookupheld remembers the epoch at which the item was last seen to hold its entry, so
    // repeated sends with an unchanged table skip the lookup.
    if (item->lookupheld != x_->lookupepoch) {
        if (!item->lookupkey || item_bylookup(x_, item->lookupkey) != item) return;
        item->lookupheld = x_->lookupepoch;
    }
    x_->sending = {item, item->lookupkey, x_->lookupepoch};
}

sending_scope::~sending_scope() {
    // The restored shortcut may be older than the table by now; its epoch then no longer matches
    // and item_bylookup ignores it.
    if (x_) x_->sending = saved_;
}

// Precondition: path and client are set. A path that resolves to no box in the patcher ends the
// call before either table is touched.
void item_register(t_vexilstorage* x, t_vexilitem* item, bool isclient) {
    // An item given another client lets go of the one it observed, registered or not.
    if (item->observed != item->client) client_release(x, item);
    t_symbol* attrname = nullptr;
    if (!jpatcher_resolvebox(x->patcher, item->path, &attrname)) return;

    t_object* attrobj = nullptr;
    if (attrname) {
        item->attribute = attrname;
        attrobj = object_attr_get(jbox_get_object(item->client), attrname);
        if (!attrobj) attrobj = object_attr_get(item->client, attrname);
    }
    if (isclient) {
        // value_fetch keeps the old value when it fails, so the reset keeps a former client's
        // value from passing for the new one's. The attribute must be set before this, as the
        // fetch reads it.
        item->value.reset();
        value_fetch(item);
    }
    // An attribute client is keyed by its attribute object and other items by their box, so
    // several attributes of one box get separate entries.
    item->lookupkey = attrobj ? attrobj : item->client;
    // A sub-patcher's node registers again at every offer of a client below it: its
    // entry stays.
    if (auto same = x->lookuptable.find(item->lookupkey); same != x->lookuptable.end() && same->second->item == item) {
        // The lookup entry is unchanged, so the epoch stays and existing shortcuts remain good.
        x->pathtable.insert_or_assign(item->path, item);
    } else if (t_vexillookup* entry = lookup_new(item); !entry) {
        object_error(x, "could not create quick-lookup object for this item %s", item->path->s_name);
    } else {
        // The table owns its entries: a replaced entry is freed, not leaked.
        x->lookuptable.insert_or_assign(item->lookupkey, t_lookupslot{zev::object_ptr<t_vexillookup>(entry), item});
        ++x->lookupepoch;
        x->pathtable.insert_or_assign(item->path, item);
    }
    if (isclient && x->outputmode && !x->loading)
        object_obex_dumpout(x, item->path, item->value.size(), item->value.data());
    if (observable(item)) client_observe(x, item);
    if (x->notifymode) send_path(x, vsym.client_add, item->path);
}

void item_detach(t_vexilstorage* x, t_vexilitem* item) {
    change_row_removed(x, item);
    tables_forget(x, item);
    client_release(x, item);
    // An item without a client stops here, so detaching it again sends no second client_remove.
    if (!item->has_client()) return;
    if (x->notifymode && !item->children) send_path(x, vsym.client_remove, item->path);
    item->client = nullptr;
    item->client_top = false;
    item->value.reset();
}

void tree_detach(t_vexilstorage* x, t_itemlist* list) {
    if (!list) return;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        item_detach(x, item);
        tree_detach(x, item->children.get());
    }
}

// Aliases are removed here, while item_detach leaves them in place. The tables and the observer
// lists hold plain pointers to the items, so each item must leave them before the list is
// destroyed at the end.
void tree_free(t_vexilstorage* x, std::unique_ptr<t_itemlist> list) {
    if (!list) return;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        tree_free(x, std::move(item->children));
        if (item->alias) x->aliastable.remove(item->alias);
        tables_forget(x, item);
        client_release(x, item);
        if (x->notifymode) send_path(x, vsym.client_remove, item->path);
    }
    // The list frees its items with itself.
}

// Gives the children of the top item, not the root list. The tree keeps ownership, so the pointer
// must not be freed or held beyond the tree's life.
t_itemlist* vs_getitemlist(t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    return top ? top->children.get() : nullptr;
}
