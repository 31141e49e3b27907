// Named tables of longs. They belong to the host context and go with zev_reset.
#include "zev/table.h"

#include <unordered_map>

namespace {

std::unordered_map<t_symbol*, std::vector<t_atom_long>>& tables() {
    static std::unordered_map<t_symbol*, std::vector<t_atom_long>> t;
    return t;
}

}  // namespace

t_max_err table_get(t_symbol* name, const t_atom_long** values, long* size) {
    auto it = tables().find(name);
    if (it == tables().end()) return MAX_ERR_GENERIC;
    *values = it->second.data();
    *size = static_cast<long>(it->second.size());
    return MAX_ERR_NONE;
}

void table_set(t_symbol* name, std::vector<t_atom_long> values) { tables()[name] = std::move(values); }

void table_reset_all() { tables().clear(); }
