// The value a client box holds; see value.h.
#include "value.h"

#include <algorithm>

#include <zev/console.h>
#include <zev/observe.h>

t_zev_err kit_value_set(t_object* owner, zev::atoms& value, long ac, const t_atom* av) {
    // A value of the length held is copied into the block the box has: a recall then
    // allocates nothing per client. A failed assign keeps the old value.
    if (!value.assign(ac, av)) {
        object_error(owner, "could not allocate value");
        return ZEV_ERR_OUT_OF_MEM;
    }
    object_notify(owner, notify_symbols().modified, nullptr);
    return ZEV_ERR_NONE;
}

t_zev_err kit_value_get(const zev::atoms& value, long* ac, t_atom** av) {
    if (!ac || !av) return ZEV_ERR_GENERIC;
    if (*av) {
        long n = std::min(*ac, value.size());
        std::copy_n(value.data(), n, *av);
        *ac = n;
        return ZEV_ERR_NONE;
    }
    zev::atoms copy;
    if (!copy.assign(value.size(), value.data())) {
        *ac = 0;
        return ZEV_ERR_OUT_OF_MEM;
    }
    *ac = copy.size();
    *av = copy.release();
    return ZEV_ERR_NONE;
}
