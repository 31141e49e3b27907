// Host objects in bulk: making, checking and freeing a million small nobox objects, each
// holding a value in a host memory block, as the preset store keeps its values.
//
// Each iteration makes `count` objects through object_new (every one gets a block of two
// atoms), checks them all with object_valid in a shuffled order, then frees them in
// another shuffled order. The floor does the same with a plain struct from operator new
// and a malloc'd block, checked through a sorted vector of addresses: the least any
// allocator and lookup must do. The figures are ns per object of each phase and the
// ratio of the whole to the floor's whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <zev/host.h>
#include <zev/object.h>
#include <zev/raii.h>

namespace {

using bench_clock = std::chrono::steady_clock;

double ns_since(bench_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(bench_clock::now() - t0).count();
}

struct t_benchrec : t_object {
    t_zev_long slot = -1;
    zev::atoms atoms;
};

t_class* rec_class = nullptr;

t_benchrec* benchrec_new(t_zev_long n) {
    auto* r = object_alloc<t_benchrec>(rec_class);
    if (r) r->slot = n;
    return r;
}

void register_once() {
    if (rec_class) return;
    rec_class = class_new("benchrec", benchrec_new, static_cast<void (*)(t_benchrec*)>(nullptr));
    class_register(ZEV_CLASS_NOBOX, rec_class);
}

struct plain_rec {
    long slot = -1;
    t_atom* block = nullptr;
};

struct phase_times {
    double make = 0, check = 0, free = 0;
    double total() const { return make + check + free; }
};

phase_times host_round(std::size_t count, std::mt19937& rng) {
    static t_symbol* cls = gensym("benchrec");
    t_atom value[2];
    atom_setfloat(&value[0], 0.5);
    atom_setfloat(&value[1], 0.25);
    std::vector<t_object*> made(count);
    phase_times t;
    auto t0 = bench_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        auto* r = static_cast<t_benchrec*>(object_new(ZEV_CLASS_NOBOX, cls, static_cast<t_zev_long>(i)));
        r->atoms.assign(2, value);
        made[i] = r;
    }
    t.make = ns_since(t0);
    std::shuffle(made.begin(), made.end(), rng);
    t0 = bench_clock::now();
    std::size_t valid = 0;
    for (t_object* o : made) valid += object_valid(o);
    t.check = ns_since(t0);
    if (valid != count) std::abort();
    std::shuffle(made.begin(), made.end(), rng);
    t0 = bench_clock::now();
    for (t_object* o : made) object_free(o);
    t.free = ns_since(t0);
    return t;
}

phase_times floor_round(std::size_t count, std::mt19937& rng) {
    std::vector<plain_rec*> made(count);
    phase_times t;
    auto t0 = bench_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        auto* r = new plain_rec;
        r->slot = static_cast<long>(i);
        r->block = static_cast<t_atom*>(std::malloc(2 * sizeof(t_atom)));
        atom_setfloat(&r->block[0], 0.5);
        atom_setfloat(&r->block[1], 0.25);
        made[i] = r;
    }
    std::vector<plain_rec*> sorted = made;
    std::sort(sorted.begin(), sorted.end());
    t.make = ns_since(t0);
    std::shuffle(made.begin(), made.end(), rng);
    t0 = bench_clock::now();
    std::size_t valid = 0;
    for (plain_rec* r : made) valid += std::binary_search(sorted.begin(), sorted.end(), r);
    t.check = ns_since(t0);
    if (valid != count) std::abort();
    std::shuffle(made.begin(), made.end(), rng);
    t0 = bench_clock::now();
    for (plain_rec* r : made) {
        std::free(r->block);
        delete r;
    }
    t.free = ns_since(t0);
    return t;
}

void BM_objects(benchmark::State& state) {
    register_once();
    auto count = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(20261222);
    phase_times host, floor;
    for (auto _ : state) {
        phase_times h = host_round(count, rng);
        phase_times f = floor_round(count, rng);
        host.make += h.make, host.check += h.check, host.free += h.free;
        floor.make += f.make, floor.check += f.check, floor.free += f.free;
        state.SetIterationTime(h.total() / 1e9);
    }
    double per = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["make_ns"] = host.make / per;
    state.counters["valid_ns"] = host.check / per;
    state.counters["free_ns"] = host.free / per;
    state.counters["floor_ns"] = floor.total() / per;
    state.counters["ratio"] = host.total() / floor.total();
}

BENCHMARK(BM_objects)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
