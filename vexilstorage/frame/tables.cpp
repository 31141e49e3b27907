/*
 * Keeps aliases in a hash map for lookup and in a vector for their order; both hold the same
 * aliases.
 */
#include "frame/tables.h"

#include <algorithm>

t_symbol* t_aliastable::lookup(t_symbol* alias) const {
    auto it = paths.find(alias);
    return it == paths.end() ? nullptr : it->second;
}

void t_aliastable::store(t_symbol* alias, t_symbol* path) {
    auto [it, fresh] = paths.insert_or_assign(alias, path);
    // Storing a known alias again replaces its path but keeps its place.
    if (fresh) order.push_back(alias);
}

void t_aliastable::remove(t_symbol* alias) {
    if (!paths.erase(alias)) return;
    order.erase(std::find(order.begin(), order.end(), alias));
}
