// The registry's tables of a storage object.
//
// `pathtable` and `lookuptable` hold exactly the registered items: path name to item,
// and client object (the item's lookupkey) to its lookup entry, which the table owns.
// `aliastable` maps an alias to the path name it stands for and gives its aliases in
// the order they were first stored.
#pragma once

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
using t_lookuptable = std::unordered_map<t_object*, zev::object_ptr<t_vexillookup>>;
