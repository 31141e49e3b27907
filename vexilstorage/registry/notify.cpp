// Notifications from clients, sub-patcher boxes, autovexils, windows, the object's own
// box and the object itself. They arrive synchronously in the sender's call; what
// would change the tree's shape is left to the rescan qelem, which runs after the
// notification returns.
#include "registry/notify.h"

#include <vector>

#include "frame/changes.h"
#include "frame/journal.h"
#include "frame/param.h"
#include "frame/symbols.h"
#include "registry/discovery.h"
#include "registry/tree.h"

namespace {

bool is_value_change(t_symbol* msg) { return msg == vsym.modified || msg == vsym.value_changed; }

// Fetches the client's value; answers whether outputmode has it sent out.
bool value_refresh(t_vexilstorage* x, t_vexilitem* item) {
    bool changed = true;
    value_fetch(item, &changed);
    switch (x->outputmode) {
        case output_every:
        case output_every_quiet: return true;
        case output_differing:
        case output_differing_quiet: return changed;
        default: return false;
    }
}

void refresh_and_send(t_vexilstorage* x, t_vexilitem* item) {
    if (value_refresh(x, item)) object_obex_dumpout(x, item->path, item->value.size(), item->value.data());
}

t_symbol* changed_attribute(t_symbol* msg, void* data) {
    return msg == vsym.attr_modified && data ? attr_getname(static_cast<t_object*>(data)) : nullptr;
}

// The storage object follows its box's scripting name. While loading, only start-up
// renames the box, and it takes the name back itself without the setter, which would
// replace a file name given at creation.
void from_self(t_vexilstorage* x, t_object* sender, t_symbol* attr) {
    if (x->loading || sender != x->box || attr != vsym.varname) return;
    object_attr_setsym(x, vsym.name, jbox_get_varname(x->box));
}

// A box holding only attribute clients has no lookup entry of its own (theirs are keyed
// by the attribute objects), so its new scripting name is found by its items' clients.
void attribute_box_renamed(t_vexilstorage* x, t_object* sender, t_symbol* attr) {
    if (attr != vsym.varname || !x->clienttree) return;
    if (client_items(x, sender)) qelem_set(x->rescanqelem.get());
}

void value_or_attribute(t_vexilstorage* x, t_symbol* msg, t_object* sender, void* data) {
    t_symbol* attr = changed_attribute(msg, data);
    if (sender == x || (x->box && sender == x->box)) {
        from_self(x, sender, attr);
        return;
    }
    // A plain recall with nothing to echo hears every client it sets and has nothing to
    // do for any: it need not find them.
    if (x->recalling && !x->outputmode) return;
    t_vexilitem* item = attr ? item_bylookup(x, static_cast<t_object*>(data)) : nullptr;
    if (!item) item = item_bylookup(x, sender);
    if (!item) {
        attribute_box_renamed(x, sender, attr);
        return;
    }

    // Asked only when it decides: a value change of every client in a recall need not
    // look into the box.
    auto vexil_box = [sender] {
        t_object* inner = jbox_get_object(sender);
        return inner && object_classname_compare(inner, vsym.vexil);
    };
    if (x->recalling) {
        if (attr && attr != (vexil_box() ? item->name : item->attribute)) return;
        // A plain recall copies the record into the item right after the client answers,
        // so with nothing to echo there is nothing to fetch.
        if (x->outputmode) refresh_and_send(x, item);
        return;
    }
    t_symbol* a = attr ? attr : vsym.empty;
    if (is_value_change(msg) || a == item->attribute || (a == item->name && vexil_box())) {
        refresh_and_send(x, item);
        change_cell(x, item, vsym.data);
        if (!x->edited) {
            x->edited = 1;
            change_stored(x);
        }
    } else if (attr == vsym.varname) {
        // A client's box got a new scripting name: its path changes.
        journal_rename(item, jbox_get_varname(sender));
        qelem_set(x->rescanqelem.get());
    }
}

// The item of a client object: through the lookup table when its entry is the item of
// that very client, else the first item observing it; the tree is walked only for an
// object that no item observes.
t_vexilitem* find_client(t_vexilstorage* x, t_object* sender, t_vexilitem** above) {
    t_vexilitem* item = item_bylookup(x, sender);
    if (!item || item->client != sender) {
        const std::vector<t_vexilitem*>* items = client_items(x, sender);
        item = items ? items->front() : nullptr;
    }
    if (item) {
        *above = item->parent;
        return item;
    }
    return item_byclient(x->clienttree.get(), sender, nullptr, above);
}

// Detaches a client item and every other client item of the same box, so that none
// keeps pointing at the box once it is gone.
void detach_clients_of(t_vexilstorage* x, t_vexilitem* item, t_object* sender) {
    std::vector<t_vexilitem*> found{item};
    if (const std::vector<t_vexilitem*>* items = client_items(x, sender))
        for (t_vexilitem* each : *items)
            if (each != item && !each->children) found.push_back(each);
    for (t_vexilitem* each : found) item_detach(x, each);
}

bool left_empty(const t_vexilitem* node) {
    if (!node || node->isautovexil || !node->children) return false;
    for (long i = 0, n = node->children->size(); i < n; ++i)
        if (node->children->at(i)->has_client()) return false;
    return true;
}

void freed(t_vexilstorage* x, t_object* sender, void* data) {
    if (change_freed(x, sender)) return;
    if (!x->clienttree) return;
    t_vexilitem* above = nullptr;
    t_vexilitem* item = find_client(x, sender, &above);
    if (!item) {
        object_detach_byptr(x, sender);
        return;
    }
    t_vexilitem* target = item;
    if (item->children && data) {
        target = itemlist_byname(item->children.get(), static_cast<t_symbol*>(data));
        if (!target) return;
    }
    if (target->children) {
        tree_detach(x, target->children.get());
        item_detach(x, target);
    } else if (target != item) {
        item_detach(x, target);
    } else {
        detach_clients_of(x, target, sender);
    }

    t_object* inner = jbox_get_object(sender);
    long index = 0;
    bool rescan = inner && object_valid(inner) &&
                  (isbpatcher(sender) || object_subpatcher(inner, &index, nullptr) || left_empty(above) ||
                   object_classname_compare(inner, vsym.vexilstorage));
    if (rescan) qelem_set(x->rescanqelem.get());
    change_rows(x);
}

// The autovexil node of the sender: its lookup entry's item, with children.
t_vexilitem* autovexil_node(t_vexilstorage* x, t_object* sender) {
    if (!x->clienttree) return nullptr;
    t_vexilitem* node = item_bylookup(x, sender);
    return node && node->children ? node : nullptr;
}

void autovexil_box_new(t_vexilstorage* x, t_object* sender, t_symbol* b) {
    t_vexilitem* node = autovexil_node(x, sender);
    if (!node || !b) return;
    t_object* resolved = object_method_ptr<t_object>(jbox_get_object(sender), vsym.resolvename, b);
    if (!resolved) return;
    std::string path = node->path->s_name;
    std::size_t colon = path.rfind(':');
    path = (colon == std::string::npos ? std::string() : path.substr(0, colon + 1)) + b->s_name;
    if (x->subscribemode && !subscribed(x, path)) return;
    t_vexilitem* child = itemlist_byname(node->children.get(), b);
    if (!child) {
        child = item_new(b, x);
        if (!child || !itemlist_append(node->children.get(), child)) {
            if (child) object_free(child);
            object_error(x, "error allocating autovexil contents");
            return;
        }
    }
    if (child->client == resolved) return;
    child->client = resolved;
    child->path = gensym(path);
    child->fromautovexil = 1;
    item_register(x, child, true);
    qelem_set(x->refreshqelem.get());
}

void autovexil_box_free(t_vexilstorage* x, t_object* sender, t_symbol* b) {
    t_vexilitem* node = autovexil_node(x, sender);
    if (!node || !b) return;
    if (t_vexilitem* child = itemlist_byname(node->children.get(), b)) {
        tree_detach(x, child->children.get());
        item_detach(x, child);
    }
}

}  // namespace

t_zev_err vs_notify(t_vexilstorage* x, t_symbol* sender_name, t_symbol* msg, t_object* sender, void* data) {
    param_notify(x, sender_name, msg, sender, data);
    if (msg == vsym.attr_modified || is_value_change(msg))
        value_or_attribute(x, msg, sender, data);
    else if (msg == vsym.free || msg == vsym.invisible)
        freed(x, sender, data);
    else if (msg == vsym.autovexil_notify_new)
        autovexil_box_new(x, sender, static_cast<t_symbol*>(data));
    else if (msg == vsym.autovexil_notify_free)
        autovexil_box_free(x, sender, static_cast<t_symbol*>(data));
    return ZEV_ERR_NONE;
}
