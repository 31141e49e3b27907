// Memory per stored value: the growth of the peak resident set while a storage object
// over 1,000 clients (10 sub-patchers of 100) takes 1,000 slots of values of 1 to 3
// floats, a million values, through the records a file read makes. The floor is the same
// million values each in a block of its own (its count and atoms) from the system
// allocator, with a pointer to it, measured the same way right after, while nothing has
// been freed. Prints "FIGURE bytes_per_value N", "FIGURE floor_bytes_per_value N" and
// "FIGURE ratio N" (the first over the floor).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zev/host.h>

#include "kit/kit.h"
#include "life/lifecycle.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

constexpr int subpatchers = 10;
constexpr int slots = 1000;

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::vector<t_atom> stored_value(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 3);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    std::vector<t_atom> atoms(static_cast<std::size_t>(count(rng)));
    for (t_atom& a : atoms) atom_setfloat(&a, any(rng));
    return atoms;
}

t_vexilstorage* storage_over_clients() {
    t_object* top = jpatcher_new(gensym("memory"), nullptr, nullptr);
    t_atom args[5];
    atom_setsym(&args[0], gensym("presets"));
    atom_setsym(&args[1], gensym("@autorestore"));
    atom_setlong(&args[2], 0);
    atom_setsym(&args[3], gensym("@savemode"));
    atom_setlong(&args[4], 0);
    t_object* s = jpatcher_newbox(top, gensym("vexilstorage"), 5, args, gensym("presets"), nullptr);
    for (int p = 0; p < subpatchers; ++p) {
        long index = 0;
        t_object* box = jpatcher_newbox(top, gensym("patcher"), 0, nullptr, gensym("voice" + std::to_string(p)), nullptr);
        t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr);
        for (int c = 0; c < 100; ++c)
            jpatcher_newbox(inner, gensym("vexil"), 0, nullptr, gensym("param" + std::to_string(c)), nullptr);
    }
    zev_run_until_idle();
    return static_cast<t_vexilstorage*>(jbox_get_object(s));
}

struct bare_value {
    long count;
    t_atom atoms[1];  // count of them
};

}  // namespace

int main() {
    kit_register();
    vexilstorage_register();
    t_vexilstorage* x = storage_over_clients();
    std::mt19937 rng(20261224);
    std::vector<std::vector<t_atom>> values;
    for (int i = 0; i < slots * subpatchers * 100; ++i) values.push_back(stored_value(rng));

    long before = peak_kib();
    std::size_t made = 0;
    for (t_zev_long s = 1; s <= slots; ++s) {
        slot_mark_used(x, s);
        items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
            if (item->children) return;
            const std::vector<t_atom>& v = values[made++];
            if (!record_append_copy(item, s, static_cast<long>(v.size()), v.data())) std::abort();
        });
    }
    long after = peak_kib();

    std::vector<bare_value*> bare;
    bare.reserve(made);
    long bare_before = peak_kib();
    for (const std::vector<t_atom>& v : values) {
        auto* b = static_cast<bare_value*>(std::malloc(sizeof(long) + sizeof(t_atom) * v.size()));
        if (!b) std::abort();
        b->count = static_cast<long>(v.size());
        std::memcpy(b->atoms, v.data(), sizeof(t_atom) * v.size());
        bare.push_back(b);
    }
    // The pointers' room was only reserved: its pages count as they are written.
    long bare_after = peak_kib();

    double per = 1024.0 * static_cast<double>(after - before) / static_cast<double>(made);
    double floor = 1024.0 * static_cast<double>(bare_after - bare_before) / static_cast<double>(made);
    std::printf("values %zu\n", made);
    std::printf("FIGURE bytes_per_value %.1f\n", per);
    std::printf("FIGURE floor_bytes_per_value %.1f\n", floor);
    std::printf("FIGURE ratio %.2f\n", per / floor);
    for (bare_value* b : bare) std::free(b);
    return 0;
}
