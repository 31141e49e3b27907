// The feed's tree: which boxes there are, kept up by the patchers' box notices; see
// feed.h. What each collect reads is in feed_collect.cpp.
#include "feed/feed.h"

#include <algorithm>

#include <zev/attr.h>
#include <zev/observe.h>
#include <zev/patcher.h>

#include "feed/feed_seen.h"
#include "feed/feed_watch.h"
#include "session.h"

namespace {

// Whether a client has a range to show; read when it comes and when an attribute of
// it changes, so that a value is written without asking.
bool ranged(t_object* o) {
    static t_symbol* minimum = gensym("minimum");
    static t_symbol* maximum = gensym("maximum");
    for (t_symbol* end : {minimum, maximum}) {
        if (!object_attr_get(o, end)) continue;
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(o, end, &ac, &av) != ZEV_ERR_NONE) continue;
        zev::atoms held(ac, av);
        if (ac > 0) return true;
    }
    return false;
}

zev_feed_kind kind_of(t_object* o) {
    static t_symbol* getvalueof = gensym("getvalueof");
    if (session_is_storage(o)) return zev_feed_kind::storage;
    long index = 0;
    if (object_subpatcher(o, &index, nullptr)) return zev_feed_kind::patcher;
    if (zgetfn(o, getvalueof)) return zev_feed_kind::client;
    return zev_feed_kind::box;
}

}  // namespace

zev_feed::zev_feed(t_object* top, bool announce) : top_(top) {
    watch_ = feed_watch_new(this);
    if (!top_) return;
    watch_patcher(top_, nullptr);
    zev_feed_tree_change all;
    for (t_object* box = jpatcher_get_firstobject(top_); box; box = jbox_get_nextobject(box)) add_subtree(box, 0, &all.added);
    if (announce) {
        if (!all.added.empty()) changes_.tree.push_back(std::move(all));
        return;
    }
    flagged_values_.clear();
    for (auto& [box, e] : boxes_) e.value_flagged = false;
    settle();
}

zev_feed::~zev_feed() {
    // Freeing the observer detaches it from everything it watches.
    if (watch_) feed_watch_free(watch_);
}

void zev_feed::watch_patcher(t_object* patcher, t_object* holder) {
    patchers_[patcher] = holder;
    if (watch_) object_attach_byptr_register(watch_, patcher, ZEV_CLASS_NOBOX);
}

// Adds box and everything below it, in tree order.
void zev_feed::add_subtree(t_object* box, int depth, std::vector<zev_feed_node>* added) {
    t_object* o = jbox_get_object(box);
    if (!o || boxes_.contains(box)) return;
    entry& e = boxes_[box];
    e.node = {box, o, jbox_get_path(box), jbox_get_varname(box), jbox_get_zevclass(box), kind_of(o), depth};
    e.patcher = jbox_get_patcher(box);
    children_[e.patcher].insert(box);
    if (e.node.kind == zev_feed_kind::client || e.node.kind == zev_feed_kind::storage) {
        if (watch_) object_attach_byptr_register(watch_, box, ZEV_CLASS_BOX);
    }
    if (e.node.kind == zev_feed_kind::client) {
        e.node.ranged = ranged(o);
        flag_value(e);
    }
    if (e.node.kind == zev_feed_kind::storage) flag_storage(box, zev_feed_all);
    added->push_back(e.node);
    long index = 0;
    while (t_object* inner = object_subpatcher(o, &index, nullptr)) {
        boxes_[box].inner.push_back(inner);
        watch_patcher(inner, box);
        for (t_object* b = jpatcher_get_firstobject(inner); b; b = jbox_get_nextobject(b)) add_subtree(b, depth + 1, added);
    }
}

// Removes box and everything below it, with their paths. Only the feed's own lists are
// read: the patchers below may be gone already.
void zev_feed::remove_subtree(t_object* box, std::vector<std::string>* removed) {
    auto it = boxes_.find(box);
    if (it == boxes_.end()) return;
    removed->push_back(std::move(it->second.node.path));
    if (it->second.value_flagged) flagged_gone_ = true;
    std::vector<t_object*> inner = std::move(it->second.inner);
    auto siblings = children_.find(it->second.patcher);
    if (siblings != children_.end()) siblings->second.erase(box);
    boxes_.erase(it);
    storages_.erase(box);
    for (t_object* p : inner) remove_patcher(p, removed);
}

void zev_feed::remove_patcher(t_object* patcher, std::vector<std::string>* removed) {
    patchers_.erase(patcher);
    auto boxes = children_.extract(patcher);
    if (boxes.empty()) return;
    for (t_object* b : boxes.mapped()) remove_subtree(b, removed);
}

// The path of the node that comes right before box in tree order: the last box below
// its previous sibling, or the box holding its patcher.
std::string zev_feed::after_of(t_object* box) const {
    t_object* patcher = jbox_get_patcher(box);
    t_object* previous = nullptr;
    for (t_object* b = jpatcher_get_firstobject(patcher); b && b != box; b = jbox_get_nextobject(b))
        if (boxes_.contains(b)) previous = b;
    if (!previous) {
        auto holder = patchers_.find(patcher);
        if (holder == patchers_.end() || !holder->second) return "";
        auto h = boxes_.find(holder->second);
        // A voice patcher's boxes follow the voices before it.
        if (h != boxes_.end()) {
            const auto& inner = h->second.inner;
            auto at = std::find(inner.begin(), inner.end(), patcher);
            for (auto p = at; p != inner.begin();) {
                --p;
                t_object* last = nullptr;
                for (t_object* b = jpatcher_get_firstobject(*p); b; b = jbox_get_nextobject(b))
                    if (boxes_.contains(b)) last = b;
                if (last) {
                    previous = last;
                    break;
                }
            }
            if (!previous) return h->second.node.path;
        }
    }
    // Down to the last box below previous.
    for (;;) {
        const entry& e = boxes_.at(previous);
        t_object* last = nullptr;
        for (auto p = e.inner.rbegin(); p != e.inner.rend() && !last; ++p)
            for (t_object* b = jpatcher_get_firstobject(*p); b; b = jbox_get_nextobject(b))
                if (boxes_.contains(b)) last = b;
        if (!last) return e.node.path;
        previous = last;
    }
}

void zev_feed::box_added(t_object* patcher, t_object* box) {
    auto holder = patchers_.find(patcher);
    if (holder == patchers_.end() || boxes_.contains(box)) return;
    int depth = 0;
    if (holder->second) {
        auto h = boxes_.find(holder->second);
        if (h == boxes_.end()) return;
        depth = h->second.node.depth + 1;
    }
    zev_feed_tree_change change;
    change.after = after_of(box);
    add_subtree(box, depth, &change.added);
    if (!change.added.empty()) changes_.tree.push_back(std::move(change));
}

void zev_feed::box_removed(t_object* box) {
    zev_feed_tree_change change;
    remove_subtree(box, &change.removed);
    if (!change.removed.empty()) changes_.tree.push_back(std::move(change));
}

void zev_feed::box_renamed(t_object* box) {
    auto it = boxes_.find(box);
    if (it == boxes_.end()) return;
    int depth = it->second.node.depth;
    zev_feed_tree_change change;
    remove_subtree(box, &change.removed);
    change.after = after_of(box);
    add_subtree(box, depth, &change.added);
    changes_.tree.push_back(std::move(change));
}

// A patcher closes without box notices: its boxes go with it.
void zev_feed::patcher_freed(t_object* patcher) {
    if (!patchers_.contains(patcher)) return;
    zev_feed_tree_change change;
    remove_patcher(patcher, &change.removed);
    if (!change.removed.empty()) changes_.tree.push_back(std::move(change));
}

// What a patcher says of its boxes, and the free notices; false for anything else.
bool zev_feed::tree_heard(t_symbol* msg, t_object* sender, void* data) {
    const t_patcher_notify_symbols& ps = patcher_notify_symbols();
    auto* box = static_cast<t_object*>(data);
    if (msg == ps.box_new) box_added(sender, box);
    else if (msg == ps.box_rename) box_renamed(box);
    else if (msg == ps.box_free) box_removed(box);
    else if (msg != notify_symbols().free) return false;
    else if (patchers_.contains(sender)) patcher_freed(sender);
    else box_removed(sender);
    return true;
}

void zev_feed::heard(t_symbol* msg, t_object* sender, void* data) {
    const t_notify_symbols& ns = notify_symbols();
    static t_symbol* slot_modified = gensym("slot_modified");
    static t_symbol* flat = gensym("flat");
    std::size_t changes = changes_.tree.size();
    if (tree_heard(msg, sender, data)) {
        // Which clients a storage object holds may follow any change of the tree.
        if (changes_.tree.size() != changes)
            for (auto& [box, seen] : storages_) flag_storage(box, zev_feed_held);
        return;
    }
    auto it = boxes_.find(sender);
    if (it == boxes_.end()) return;
    zev_feed_node& n = it->second.node;
    bool value = msg == ns.modified || msg == ns.value_changed;
    if (n.kind == zev_feed_kind::client) {
        // An attribute (its range, say) is shown with the value.
        if (msg == ns.attr_modified) n.ranged = ranged(n.object);
        if (value || msg == ns.attr_modified) flag_value(it->second);
    } else if (n.kind == zev_feed_kind::storage) {
        if (msg == slot_modified) flag_storage(sender, zev_feed_slots);
        else if (value) flag_storage(sender, zev_feed_position);
        else if (msg == ns.attr_modified && data && attr_getname(static_cast<t_object*>(data)) == flat)
            flag_storage(sender, zev_feed_held | zev_feed_windows);
    }
}

void zev_feed::flag_value(entry& e) {
    if (e.value_flagged) return;
    e.value_flagged = true;
    flagged_values_.push_back(&e);
}

const zev_feed_node* zev_feed::find(t_object* box) const {
    auto it = boxes_.find(box);
    return it == boxes_.end() ? nullptr : &it->second.node;
}

void zev_feed::walk(const std::function<void(const zev_feed_node&)>& visit) const {
    std::function<void(t_object*)> patcher = [&](t_object* p) {
        for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            auto it = boxes_.find(b);
            if (it == boxes_.end()) continue;
            visit(it->second.node);
            for (t_object* inner : it->second.inner) patcher(inner);
        }
    };
    if (top_) patcher(top_);
}

std::vector<const zev_feed_node*> zev_feed::held(const zev_feed_node& storage) const {
    std::vector<const zev_feed_node*> list;
    t_object* s = storage.object;
    walk([&](const zev_feed_node& n) {
        if (n.kind != zev_feed_kind::client && n.kind != zev_feed_kind::storage) return;
        if (n.box == storage.box) return;
        if (object_isattached(s, n.box) || object_isattached(s, n.object)) {
            list.push_back(&n);
            return;
        }
        // A client named for another box's attribute ("amp::gain") is held through
        // that box.
        if (std::string_view(n.name->s_name).find("::") == std::string_view::npos) return;
        t_symbol* attr = nullptr;
        t_object* other = jpatcher_resolvebox(top_, gensym(n.path.c_str()), &attr);
        if (attr && other && other != n.box && object_isattached(s, other)) list.push_back(&n);
    });
    return list;
}
