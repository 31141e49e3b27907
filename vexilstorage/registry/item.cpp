#include "registry/item.h"

#include "frame/symbols.h"

namespace {

t_class* item_class = nullptr;
t_class* lookup_class = nullptr;
t_symbol* vexilitem_sym = nullptr;
t_symbol* vexillookup_sym = nullptr;

// Runs through object_new. The path and the table name start as the empty symbol and not as null,
// while the alias stays null until one is given.
t_vexilitem* vexilitem_new(t_symbol* name, t_object* owner) {
    auto* item = object_alloc<t_vexilitem>(item_class);
    if (!item) return nullptr;
    item->name = name;
    item->path = vsym.empty;
    item->interptable = vsym.empty;
    item->owner = static_cast<t_vexilstorage*>(owner);
    return item;
}

t_vexillookup* vexillookup_new(t_object* item) {
    auto* l = object_alloc<t_vexillookup>(lookup_class);
    if (l) l->item = static_cast<t_vexilitem*>(item);
    return l;
}

// Kept in list order so that lookups below autovexils try them as the list does.
void rebuild_autovexils(t_itemlist* l) {
    l->autovexils.clear();
    for (long i = 0, n = l->size(); i < n; ++i)
        if (l->at(i)->isautovexil) l->autovexils.push_back(l->at(i));
}

}  // namespace

void item_classes_register() {
    if (item_class) return;
    vexilitem_sym = gensym("vexilitem");
    vexillookup_sym = gensym("vexillookup");
    // Members free themselves: the value, the records and the children go with ~T.
    item_class = class_new("vexilitem", vexilitem_new, static_cast<void (*)(t_vexilitem*)>(nullptr));
    class_register(ZEV_CLASS_NOBOX, item_class);
    lookup_class = class_new("vexillookup", vexillookup_new, static_cast<void (*)(t_vexillookup*)>(nullptr));
    class_register(ZEV_CLASS_NOBOX, lookup_class);
}

t_vexilitem* item_new(t_symbol* name, t_vexilstorage* x) {
    return static_cast<t_vexilitem*>(object_new(ZEV_CLASS_NOBOX, vexilitem_sym, name, static_cast<t_object*>(x)));
}

t_vexillookup* lookup_new(t_vexilitem* item) {
    return static_cast<t_vexillookup*>(object_new(ZEV_CLASS_NOBOX, vexillookup_sym, static_cast<t_object*>(item)));
}

t_vexilitem* t_itemlist::at(long i) const {
    return static_cast<t_vexilitem*>(linklist_getindex(list.get(), i));
}

std::unique_ptr<t_itemlist> itemlist_new() {
    t_linklist* l = linklist_new();
    if (!l) return nullptr;
    auto il = std::make_unique<t_itemlist>();
    il->list.reset(l);
    return il;
}

// The parent comes from the list's owner_item, so that must be set before items are added.
// try_emplace leaves an existing entry alone, which keeps the earlier child as the one found by
// name. On failure the item still belongs to the caller.
bool itemlist_append(t_itemlist* l, t_vexilitem* item) {
    if (linklist_append(l->list.get(), item) < 0) return false;
    l->byname.try_emplace(item->name, item);
    item->parent = l->owner_item;
    return true;
}

t_vexilitem* itemlist_byname(const t_itemlist* l, t_symbol* name) {
    auto it = l->byname.find(name);
    return it == l->byname.end() ? nullptr : it->second;
}

void itemlist_delete_where(t_itemlist* l, const std::function<bool(const t_vexilitem*)>& pred) {
    long gone = linklist_deletewhere(l->list.get(), [&pred](t_object* o) { return pred(static_cast<t_vexilitem*>(o)); });
    if (gone == 0) return;
    // The first child left of each name, in list order, is the one the index gives.
    l->byname.clear();
    for (long i = 0, n = l->size(); i < n; ++i) l->byname.try_emplace(l->at(i)->name, l->at(i));
    rebuild_autovexils(l);
}

void itemlist_mark_autovexil(t_itemlist* l, t_vexilitem* item) {
    if (item->isautovexil) return;
    item->isautovexil = 1;
    // Rebuilding instead of appending keeps list order when the marked item stands before one
    // marked earlier. The item must already be in this list.
    rebuild_autovexils(l);
}

void itemlist_sort_priority(t_itemlist* l) {
    linklist_sort(l->list.get(), [](t_object* a, t_object* b) {
        // Equal priorities count as already in order, which keeps their sequence.
        return static_cast<t_vexilitem*>(a)->priority <= static_cast<t_vexilitem*>(b)->priority;
    });
    if (!l->autovexils.empty()) rebuild_autovexils(l);
}

// Having a list, even an empty one, is what makes an item a node. Setting the owner here gives
// children added later their parent.
bool item_ensure_children(t_vexilitem* item) {
    if (item->children) return true;
    item->children = itemlist_new();
    if (!item->children) return false;
    item->children->owner_item = item;
    return true;
}
