// Interpolated recall between two slots, by each client's interpolation mode, and the
// weighted mix of several slots (recallmulti). Neither copies the values it sends into
// the items: the clients' notifications bring them back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <zev/sysmem.h>
#include <zev/table.h>

#include "frame/changes.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "presets/presets.h"
#include "presets/recall.h"
#include "registry/tree.h"

namespace {

// Sends a whole stored value through the changemode filter.
void send_whole(t_vexilstorage* x, t_vexilitem* item, const t_vexilslot* record) {
    if (changemode_filtered(x, item, record->atoms.size(), record->atoms.data())) return;
    send_value(item, record->atoms.size(), record->atoms.data());
}

// The table weight at x: the table read at (n - 1) * x, in percent, limited to 0..1;
// false when there is no table. Positions before the first or past the last value
// read that value, never beyond the table.
bool table_weight(t_symbol* name, double xpos, float* w) {
    const t_zev_long* v = nullptr;
    long n = 0;
    if (table_get(name, &v, &n) != ZEV_ERR_NONE || n < 1) return false;
    float p = static_cast<float>(n - 1) * static_cast<float>(xpos);
    auto i = static_cast<long>(p);
    float t;
    if (i < 0 || n == 1)
        t = static_cast<float>(v[0]);
    else if (i >= n - 1)
        t = static_cast<float>(v[n - 1]);
    else
        // The step between two longs can pass the long range: it is taken in 64 bits,
        // which gives the same float as the 32-bit step wherever that one fits.
        t = static_cast<float>(v[i] + (p - i) * static_cast<float>(std::int64_t{v[i + 1]} - v[i]));
    // The percentage is taken in double and rounded once: 0.01 as a float would make
    // 80 percent 0.79999995.
    auto weight = static_cast<float>(static_cast<double>(t) * 0.01);
    *w = weight <= 0 ? 0.0f : weight >= 1 ? 1.0f : weight;
    return true;
}

float as_float(const t_atom& a) {
    return a.a_type == ZEV_LONG ? static_cast<float>(a.a_w.w_long) : a.a_type == ZEV_FLOAT ? a.a_w.w_float : 0.0f;
}

// A + (B - A) * w element by element, as many atoms as the shorter value; symbols of A
// pass unchanged, a non-number in B leaves A's number. out is the caller's, kept from
// one client to the next so that a recall needs no new block per client.
void combine(const t_vexilslot* A, const t_vexilslot* B, float w, std::vector<t_atom>& out) {
    long m = std::min(A->atoms.size(), B->atoms.size());
    out.resize(static_cast<std::size_t>(m));
    for (long k = 0; k < m; ++k) {
        const t_atom& a = A->atoms[k];
        const t_atom& b = B->atoms[k];
        if (a.a_type == ZEV_SYM) {
            out[k] = a;
            continue;
        }
        float fa = as_float(a);
        float fb = b.a_type == ZEV_LONG || b.a_type == ZEV_FLOAT ? as_float(b) : fa;
        atom_setfloat(&out[k], fa + (fb - fa) * w);
    }
}

void send_position(t_vexilitem* item, const t_vexilslot* A, const t_vexilslot* B, float w) {
    if (A->atoms.empty() || B->atoms.empty()) return;  // no slot number to hand on
    t_atom pos[3];
    atom_setlong(&pos[0], atom_getlong(&A->atoms[0]));
    atom_setlong(&pos[1], atom_getlong(&B->atoms[0]));
    atom_setfloat(&pos[2], w);
    send_value(item, 3, pos);
}

// A client that is itself a storage object gets a recall position between its own
// slots, read from the first atom of each record, or the whole value of one record.
void interp_storage(t_vexilstorage* x, t_vexilitem* item, const t_vexilslot* A, const t_vexilslot* B, double xpos) {
    float t = item->interparg;
    float w = 0;
    switch (item->interp) {
        case interp_linear: send_position(item, A, B, static_cast<float>(xpos)); break;
        case interp_pow:
        case interp_exp: send_position(item, A, B, std::pow(static_cast<float>(xpos), t)); break;
        case interp_table:
            if (table_weight(item->interptable, xpos, &w))
                send_position(item, A, B, w);
            else
                send_whole(x, item, A);
            break;
        case interp_thresh: send_whole(x, item, xpos < t ? A : B); break;
        case interp_ithresh: send_whole(x, item, xpos < t ? B : A); break;
        default: break;
    }
}

void interp_item(t_vexilstorage* x, t_vexilitem* item, const t_vexilslot* A, const t_vexilslot* B, double xpos,
                 std::vector<t_atom>& value) {
    if (item->isstorage) {
        interp_storage(x, item, A, B, xpos);
        return;
    }
    float t = item->interparg;
    float w = 0;
    switch (item->interp) {
        case interp_thresh: send_whole(x, item, xpos < t ? A : B); return;
        case interp_ithresh: send_whole(x, item, xpos < t ? B : A); return;
        case interp_table:
            if (!table_weight(item->interptable, xpos, &w)) {
                send_whole(x, item, A);
                return;
            }
            break;
        case interp_linear: w = static_cast<float>(xpos); break;
        case interp_pow:
        case interp_exp: w = std::pow(static_cast<float>(xpos), t); break;
        default: return;
    }
    combine(A, B, w, value);
    long count = static_cast<long>(value.size());
    t_atom* av = count ? value.data() : nullptr;  // an empty value is sent as none, as ever
    if (changemode_filtered(x, item, count, av)) return;
    send_value(item, count, av);
}

// value is the room for each client's value; a recall that a client's notification
// starts on the way brings its own.
void interp_tree(t_vexilstorage* x, t_itemlist* list, t_zev_long a, t_zev_long b, double xpos,
                 std::vector<t_atom>& value) {
    if (!list) return;
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        const t_vexilslot* A = item->has_client() && item->active ? slot_record_find(item, a) : nullptr;
        if (A) {
            if (item->interp == interp_off)
                serve_item(x, item, A, false);
            else if (const t_vexilslot* B = slot_record_find(item, b))
                interp_item(x, item, A, B, xpos, value);
        }
        interp_tree(x, item->children.get(), a, b, xpos, value);
    }
}

struct t_weight {
    t_zev_long slot;
    float weight;
};

void multi_item(t_vexilstorage* x, t_vexilitem* item, const std::vector<t_weight>& pairs) {
    std::vector<const t_vexilslot*> found(pairs.size());
    long m = -1;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        found[p] = slot_record_find(item, pairs[p].slot);
        if (found[p] && !found[p]->atoms.empty())
            m = m < 0 ? found[p]->atoms.size() : std::min(m, found[p]->atoms.size());
    }
    if (m < 0) return;
    std::vector<t_atom> out(static_cast<std::size_t>(m));
    for (t_atom& a : out) atom_setfloat(&a, 0.0);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (!found[p]) continue;
        long upto = std::min(m, found[p]->atoms.size());
        for (long k = 0; k < upto; ++k) {
            const t_atom& r = found[p]->atoms[k];
            if (r.a_type == ZEV_SYM) {
                if (p == 0) out[k] = r;
            } else if (out[k].a_type != ZEV_SYM) {
                out[k].a_w.w_float += as_float(r) * pairs[p].weight;
            }
        }
        // Each pair nudges the sums away from zero, as the mix has always done.
        for (long k = 0; k < upto; ++k) {
            if (out[k].a_type != ZEV_FLOAT) continue;
            if (out[k].a_w.w_float > 0) out[k].a_w.w_float += 0.00005f;
            else if (out[k].a_w.w_float < 0) out[k].a_w.w_float -= 0.00005f;
        }
    }
    if (changemode_filtered(x, item, m, out.data())) return;
    send_value(item, m, out.data());
}

void multi_tree(t_vexilstorage* x, t_itemlist* list, const std::vector<t_weight>& pairs) {
    if (!list) return;
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (item->has_client() && item->active && !item->isstorage && item->slotrecords) multi_item(x, item, pairs);
        multi_tree(x, item->children.get(), pairs);
    }
}

}  // namespace

void interp_slot(t_vexilstorage* x, t_symbol* name, t_zev_long a, t_zev_long b, double f) {
    std::vector<t_atom> value;
    if (!name) {
        interp_tree(x, x->clienttree.get(), a, b, f, value);
        position_set_interp(x, a, b, f);
        notify_value_changed(x);
        change_position(x, a, b, f);
        x->edited = 1;
        return;
    }
    if (!x->clienttree) return;
    t_vexilitem* item = item_resolve(x, name);
    if (!item || !item->has_client() || !item->active) return;
    if (item->slotrecords) {
        const t_vexilslot* A = slot_record_find(item, a);
        if (!A) return;
        if (item->interp == interp_off) {
            serve_item(x, item, A, false);
        } else if (const t_vexilslot* B = slot_record_find(item, b)) {
            interp_item(x, item, A, B, f, value);
        }
    } else if (item->children) {
        interp_tree(x, item->children.get(), a, b, f, value);
        x->edited = 1;
    }
}

namespace {

// The mix a recallmulti leaves, for whoever shows the object; one that cannot be kept
// is shown as none.
void mix_keep(t_vexilstorage* x, const std::vector<t_weight>& pairs) {
    try {
        x->mix.resize(pairs.size() * 2);
    } catch (const std::bad_alloc&) {
        x->mix.clear();
        return;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        atom_setlong(&x->mix[2 * i], pairs[i].slot);
        atom_setfloat(&x->mix[2 * i + 1], pairs[i].weight);
    }
}

}  // namespace

void vs_recallmulti(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_recallmulti, s, ac, av)) return;
    if (!x->clienttree || ac == 0) return;
    if (atom_gettype(av) == ZEV_SYM) {
        x->changereset = 0;
        return;
    }
    std::vector<t_weight> pairs;
    float total = 0;
    for (long i = 0; i < ac; ++i) {
        if (atom_gettype(av + i) == ZEV_LONG) {
            pairs.push_back({atom_getlong(av + i), 1.0f});
        } else if (atom_gettype(av + i) == ZEV_FLOAT) {
            float f = atom_getfloat(av + i);
            t_zev_long slot = float_to_long(f);
            pairs.push_back({slot, f - static_cast<float>(slot)});
        } else {
            continue;
        }
        total += pairs.back().weight;
    }
    if (total < 0.01f) total = 0.01f;
    for (t_weight& p : pairs) p.weight /= total;
    multi_tree(x, x->clienttree.get(), pairs);
    x->changereset = 0;
    mix_keep(x, pairs);
}

t_zev_long vs_mix_get(t_vexilstorage* x, long* ac, t_atom** av) {
    if (!ac || !av) return -1;
    *ac = 0;
    *av = nullptr;
    if (x->mix.empty()) return 0;
    auto* list = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * x->mix.size()));
    if (!list) return -4;
    std::copy(x->mix.begin(), x->mix.end(), list);
    *ac = static_cast<long>(x->mix.size());
    *av = list;
    return 0;
}
