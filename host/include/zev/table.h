// Named tables of longs, as the host's table objects keep them.
#pragma once

#include <vector>

#include "zev/atom.h"

// The values and size of the table named name; ZEV_ERR_GENERIC (and nothing set) when
// there is no such table. The values stay valid until the table is set again or the
// host is reset.
t_zev_err table_get(t_symbol* name, const t_zev_long** values, long* size);
// Defines or replaces a table.
void table_set(t_symbol* name, std::vector<t_zev_long> values);
