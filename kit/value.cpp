// The value a client box holds; see value.h.
#include "value.h"

#include <algorithm>

#include <zev/console.h>
#include <zev/observe.h>

t_max_err kit_value_set(t_object* owner, zev::atoms& value, long ac, const t_atom* av) {
    // A value of the length held is copied into the block the box has: a recall then
    // allocates nothing per client. A failed assign keeps the old value.
    if (!value.assign(ac, av)) {
        object_error(owner, "could not allocate value");
        return MAX_ERR_OUT_OF_MEM;
    }
    object_notify(owner, notify_symbols().modified, nullptr);
    return MAX_ERR_NONE;
}

t_max_err kit_value_get(const zev::atoms& value, long* ac, t_atom** av) {
    if (!ac || !av) return MAX_ERR_GENERIC;
    if (*av) {
        long n = std::min(*ac, value.size());
        std::copy_n(value.data(), n, *av);
        *ac = n;
        return MAX_ERR_NONE;
    }
    zev::atoms copy;
    if (!copy.assign(value.size(), value.data())) {
        *ac = 0;
        return MAX_ERR_OUT_OF_MEM;
    }
    *ac = copy.size();
    *av = copy.release();
    return MAX_ERR_NONE;
}
