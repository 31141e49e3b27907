// The storage object's self-checks: what must hold between any two messages. Tests and
// the fuzz targets run them after every step; each answers what it found wrong first,
// or "" when all is well, and changes nothing.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "frame/vexilstorage.h"

struct t_vexilitem;
using t_itemset = std::unordered_set<const t_vexilitem*>;

// Every check below, the items of the tree collected once for them.
std::string vexilstorage_check(const t_vexilstorage* x);
// The storage objects in a patcher and in the patchers below it, for running the checks
// over a whole patch.
std::vector<t_vexilstorage*> storages_below(t_object* patcher);

// The client tree and its tables: each item's client is a live object or none, the
// links between nodes and children and each list's name index agree, the path and
// lookup tables name items of the tree, and no two items share a lookup entry. Fills
// items with the tree's items.
std::string registry_check(const t_vexilstorage* x, t_itemset& items);
// The slot store: each item's records are linked both ways and its slot index holds
// the first record of each slot in list order and counts the others; the slot table
// holds only free, used and locked entries and no trailing free ones; the slot names
// are one per slot and never empty.
std::string presets_check(const t_vexilstorage* x, const t_itemset& items);
// The open windows: each is a live shell of this object and every row it lists is an
// item of the tree.
std::string windows_check(const t_vexilstorage* x, const t_itemset& items);
