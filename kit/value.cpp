// The value a client box holds; see value.h.
#include "value.h"

#include <algorithm>
#include <vector>

#include <zev/console.h>
#include <zev/observe.h>

namespace {

bool outside(const t_atom& a, const kit_range& r) {
    if (atom_gettype(&a) != ZEV_LONG && atom_gettype(&a) != ZEV_FLOAT) return false;
    double v = atom_getfloat(&a);
    return (r.minimum.size() && v < atom_getfloat(r.minimum.data())) ||
           (r.maximum.size() && v > atom_getfloat(r.maximum.data()));
}

// A number held within the range, keeping its type.
t_atom within(const t_atom& a, const kit_range& r) {
    double v = atom_getfloat(&a);
    if (r.minimum.size() && v < atom_getfloat(r.minimum.data())) v = atom_getfloat(r.minimum.data());
    if (r.maximum.size() && v > atom_getfloat(r.maximum.data())) v = atom_getfloat(r.maximum.data());
    t_atom out;
    if (atom_gettype(&a) == ZEV_LONG) atom_setlong(&out, static_cast<t_zev_long>(v));
    else atom_setfloat(&out, v);
    return out;
}

}  // namespace

t_zev_err kit_range_get(const zev::atoms& end, long* ac, t_atom** av) { return kit_value_get(end, ac, av); }

t_zev_err kit_range_set(zev::atoms& end, long ac, const t_atom* av) {
    if (ac > 0 && atom_gettype(av) != ZEV_LONG && atom_gettype(av) != ZEV_FLOAT) return ZEV_ERR_GENERIC;
    if (!end.assign(ac > 0 ? 1 : 0, av)) return ZEV_ERR_OUT_OF_MEM;
    return ZEV_ERR_NONE;
}

t_zev_err kit_value_set(t_object* owner, zev::atoms& value, long ac, const t_atom* av, const kit_range* range) {
    // Only a value that goes past a set end is copied to be held within it.
    std::vector<t_atom> held;
    if (range && (range->minimum.size() || range->maximum.size()) &&
        std::any_of(av, av + std::max(0L, ac), [range](const t_atom& a) { return outside(a, *range); })) {
        held.assign(av, av + ac);
        for (t_atom& a : held)
            if (outside(a, *range)) a = within(a, *range);
        av = held.data();
    }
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
