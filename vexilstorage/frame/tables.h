// The registry's tables of a storage object.
//
// `pathtable` and `lookuptable` hold exactly the registered items: path name to item,
// and client object (the item's lookupkey) to its lookup entry, which the table owns.
// `aliastable` maps an alias to the path name it stands for and gives its aliases in
// the order they were first stored.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <zev/zev.h>

struct t_vexilitem;
struct t_vexillookup;

struct t_aliastable {
    // The path name of an alias, or none.
    t_symbol* lookup(t_symbol* alias) const;
    void store(t_symbol* alias, t_symbol* path);
    void remove(t_symbol* alias);
    bool contains(t_symbol* alias) const { return paths.count(alias) != 0; }
    // A copy of the aliases in order, so that callers may remove while they walk.
    std::vector<t_symbol*> keys() const { return order; }

private:
    std::unordered_map<t_symbol*, t_symbol*> paths;
    std::vector<t_symbol*> order;
};

using t_pathtable = std::unordered_map<t_symbol*, t_vexilitem*>;
// A lookup entry with its item beside it: a client's notification finds its item in
// the table's own node, without reading the entry.
struct t_lookupslot {
    zev::object_ptr<t_vexillookup> entry;
    t_vexilitem* item = nullptr;  // entry's item, which never changes
    t_vexillookup* get() const { return entry.get(); }
    t_vexillookup* operator->() const { return entry.get(); }
};
using t_lookuptable = std::unordered_map<t_object*, t_lookupslot>;

// The item whose client a value is being sent to, with its lookup key, once found to
// hold the lookup entry under that key at lookup epoch `epoch`: the notification that
// the client answers with finds its item here while the table is unchanged.
struct t_sending {
    t_vexilitem* item = nullptr;
    t_object* key = nullptr;
    std::uint64_t epoch = 0;
};
