// Named tables of longs. They belong to the host context: zev_reset clears them, so no
// table outlives the patchers and tests that defined it.
#include "zev/table.h"

#include <unordered_map>

#include "zev/host.h"

namespace {

std::unordered_map<t_symbol*, std::vector<t_zev_long>>& tables() {
    static std::unordered_map<t_symbol*, std::vector<t_zev_long>> t;
    return t;
}

const bool reset_registered = (zev_add_reset_hook([] { tables().clear(); }), true);

}  // namespace

t_zev_err table_get(t_symbol* name, const t_zev_long** values, long* size) {
    auto it = tables().find(name);
    if (it == tables().end()) return ZEV_ERR_GENERIC;
    *values = it->second.data();
    *size = static_cast<long>(it->second.size());
    return ZEV_ERR_NONE;
}

void table_set(t_symbol* name, std::vector<t_zev_long> values) { tables()[name] = std::move(values); }
