// Registration: the start-up of a storage object over a tree of clients in sub-patchers,
// from making its box to the last client registered; purging many siblings, and many
// boxes of one scripting name.
//
// The tree is the top patcher with 100 sub-patchers holding the clients (vexils with a
// value) evenly, built and settled before the timing starts, so that only the storage
// object's work is timed: its start-up, the discovery walk, every client's bubbling and
// offer, and its item, tables and observation. The figure to compare is "ns_per_client"
// at 1,000 and at 10,000 clients: registration does not grow with the tree, so the two
// must stay within 2x. The floor is one getvalueof per client through a walk of the same
// patchers, the least that registration has to do; "ratio" compares across machines.
// BM_startup times a whole patcher's start-up and close, with and without the storage
// object, at 10,000, 100,000 and a million clients: per client, both must stay flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <zev/host.h>
#include <zev/zev.h>

#include "frame/vexilstorage.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "registry/tree.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int subpatchers = 100;

double seconds_since(bench_clock::time_point t0) {
    return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

void host_ready() {
    static bool done = [] {
        zev_reset();
        kit_register();
        vexilstorage_register();
        zev_set_console_sink([](const t_console_line& l) { std::fprintf(stderr, "%s\n", l.text.c_str()); });
        return true;
    }();
    (void)done;
}

t_object* newbox(t_object* p, const char* cls, const char* varname, long ac = 0, t_atom* av = nullptr) {
    t_object* b = jpatcher_newbox(p, gensym(cls), ac, av, gensym(varname), nullptr);
    if (!b) {
        std::fprintf(stderr, "could not make a %s box\n", cls);
        std::abort();
    }
    return b;
}

// The clients spread over sub-patchers of top.
t_object* client_tree_in(t_object* top, int clients) {
    int per = clients / subpatchers;
    t_atom half;
    atom_setfloat(&half, 0.5);
    for (int s = 0; s < subpatchers; ++s) {
        t_object* box = newbox(top, "patcher", ("voice" + std::to_string(s)).c_str());
        long index = 0;
        t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr);
        for (int c = 0; c < per; ++c)
            object_setvalueof(jbox_get_object(newbox(inner, "vexil", ("param" + std::to_string(c)).c_str())), 1, &half);
    }
    return top;
}

// The top patcher with the clients spread over the sub-patchers, every client settled.
t_object* client_tree(int clients) {
    t_object* top = client_tree_in(jpatcher_new(gensym("top"), nullptr, nullptr), clients);
    zev_run_until_idle();
    return top;
}

// The floor: every client's value read once, walking the same patchers.
long read_all(t_object* top) {
    long atoms = 0;
    for (t_object* b = jpatcher_get_firstobject(top); b; b = jbox_get_nextobject(b)) {
        long index = 0;
        t_object* inner = object_subpatcher(jbox_get_object(b), &index, nullptr);
        if (!inner) continue;
        for (t_object* c = jpatcher_get_firstobject(inner); c; c = jbox_get_nextobject(c)) {
            long ac = 0;
            t_atom* av = nullptr;
            if (object_getvalueof(jbox_get_object(c), &ac, &av) == ZEV_ERR_NONE) atoms += ac;
            if (av) sysmem_freeptr(av);
        }
    }
    return atoms;
}

// The creation atoms of the storage object: no file read at start-up.
std::vector<t_atom> storage_args() {
    std::vector<t_atom> args(3);
    atom_setsym(&args[0], gensym("presets"));
    atom_setsym(&args[1], gensym("@autorestore"));
    atom_setlong(&args[2], 0);
    return args;
}

// Runs op and then its floor once per iteration, timing op; the mean seconds of each.
template <class Op, class Floor>
std::pair<double, double> paired(benchmark::State& state, Op op, Floor floor) {
    double a = 0, b = 0;
    for (auto _ : state) {
        double t = op();
        state.SetIterationTime(t);
        a += t;
        b += floor();
    }
    auto n = static_cast<double>(state.iterations());
    return {a / n, b / n};
}

long registered(t_object* storage_box) {
    auto* x = static_cast<t_vexilstorage*>(jbox_get_object(storage_box));
    return static_cast<long>(x->lookuptable.size());
}

void BM_registration(benchmark::State& state) {
    host_ready();
    int clients = static_cast<int>(state.range(0));
    double op = 0, floor = 0;
    std::vector<t_atom> args = storage_args();
    for (auto _ : state) {
        state.PauseTiming();
        t_object* top = client_tree(clients);
        state.ResumeTiming();
        auto t0 = bench_clock::now();
        t_object* storage = newbox(top, "vexilstorage", "presets", 3, args.data());
        zev_run_until_idle();
        double t = seconds_since(t0);
        state.SetIterationTime(t);
        op += t;
        state.PauseTiming();
        // Every client and every sub-patcher node holds an entry.
        if (registered(storage) != clients + subpatchers) {
            std::fprintf(stderr, "%ld of %d clients registered\n", registered(storage) - subpatchers, clients);
            std::abort();
        }
        t0 = bench_clock::now();
        benchmark::DoNotOptimize(read_all(top));
        floor += seconds_since(t0);
        jpatcher_close(top);
        zev_run_until_idle();
        state.ResumeTiming();
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["ns_per_client"] = 1e9 * op / n / clients;
    state.counters["ratio"] = op / floor;
}

// A patcher loading as a document does: the storage object's box first, then the
// sub-patchers with their clients, then the host until it is idle; and its close, until
// the host is idle again. Against the same patcher without the storage object: "ratio"
// is start-up and close with it over the same without, in the same iteration;
// "ratio_load" and "ratio_close" the two apart.
struct load_times {
    double load = 0, close = 0;
};

load_times load_patcher(int clients, bool with_storage, std::vector<t_atom>& args) {
    load_times t;
    long before = zev_live_objects();
    auto t0 = bench_clock::now();
    t_object* top = jpatcher_new(gensym("top"), nullptr, nullptr);
    t_object* storage = with_storage ? newbox(top, "vexilstorage", "presets", static_cast<long>(args.size()), args.data()) : nullptr;
    client_tree_in(top, clients);
    zev_run_until_idle();
    t.load = seconds_since(t0);
    if (storage && registered(storage) != clients + subpatchers) {
        std::fprintf(stderr, "%ld of %d clients registered\n", registered(storage) - subpatchers, clients);
        std::abort();
    }
    t0 = bench_clock::now();
    jpatcher_close(top);
    zev_run_until_idle();
    t.close = seconds_since(t0);
    if (zev_live_objects() != before) {
        std::fprintf(stderr, "the close left %ld objects\n", zev_live_objects() - before);
        std::abort();
    }
    return t;
}

void BM_startup(benchmark::State& state) {
    host_ready();
    int clients = static_cast<int>(state.range(0));
    std::vector<t_atom> args = storage_args();
    load_times with, without;
    for (auto _ : state) {
        load_times w = load_patcher(clients, true, args);
        state.SetIterationTime(w.load + w.close);
        with.load += w.load;
        with.close += w.close;
        load_times o = load_patcher(clients, false, args);
        without.load += o.load;
        without.close += o.close;
    }
    double per = 1e9 / (static_cast<double>(state.iterations()) * clients);
    state.counters["load_ns"] = per * with.load;
    state.counters["close_ns"] = per * with.close;
    state.counters["bare_load_ns"] = per * without.load;
    state.counters["bare_close_ns"] = per * without.close;
    state.counters["ratio"] = (with.load + with.close) / (without.load + without.close);
    state.counters["ratio_load"] = with.load / without.load;
    state.counters["ratio_close"] = with.close / without.close;
}

// Purge after every client of one sub-patcher but the first was deleted: the items go in
// one pass over the list, so ns per item stays flat from 2,000 to 20,000 siblings. The
// floor is freeing as many host objects held in a host list, the least a purge does.
void BM_purge(benchmark::State& state) {
    host_ready();
    int clients = static_cast<int>(state.range(0));
    std::vector<t_atom> args = storage_args();
    double op = 0, floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t_object* top = jpatcher_new(gensym("top"), nullptr, nullptr);
        t_object* storage = newbox(top, "vexilstorage", "presets", 3, args.data());
        long index = 0;
        t_object* inner = object_subpatcher(jbox_get_object(newbox(top, "patcher", "voice")), &index, nullptr);
        std::vector<t_object*> boxes;
        for (int c = 0; c < clients; ++c) boxes.push_back(newbox(inner, "vexil", ("param" + std::to_string(c)).c_str()));
        zev_run_until_idle();
        for (int c = 1; c < clients; ++c) jbox_delete(boxes[c]);
        zev_run_until_idle();
        auto* x = static_cast<t_vexilstorage*>(jbox_get_object(storage));
        state.ResumeTiming();
        auto t0 = bench_clock::now();
        typedmess(x, gensym("purge"), 0, nullptr);
        double t = seconds_since(t0);
        state.SetIterationTime(t);
        op += t;
        state.PauseTiming();
        long left = item_bypath(x, gensym("voice"))->children->size();
        if (left != 1) {
            std::fprintf(stderr, "%ld items left after purge, not 1\n", left);
            std::abort();
        }
        t_linklist* l = linklist_new();
        for (int c = 1; c < clients; ++c) linklist_append(l, linklist_new());
        t0 = bench_clock::now();
        linklist_free(l);
        floor += seconds_since(t0);
        jpatcher_close(top);
        zev_run_until_idle();
        state.ResumeTiming();
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["ns_per_item"] = 1e9 * op / n / (clients - 1);
    state.counters["ratio"] = op / floor;
}

// Boxes given one scripting name, each made unique by the host ("osc", "osc[1]" ...), as a
// document of many copies of one box loads: ns per box stays flat from 2,500 to 20,000.
// The floor is the same boxes with names of their own.
double make_named(int boxes, bool same) {
    t_object* top = jpatcher_new(gensym("top"), nullptr, nullptr);
    auto t0 = bench_clock::now();
    t_object* last = nullptr;
    for (int b = 0; b < boxes; ++b) last = newbox(top, "numbox", same ? "osc" : ("osc" + std::to_string(b)).c_str());
    double t = seconds_since(t0);
    std::string want = same ? "osc[" + std::to_string(boxes - 1) + "]" : "osc" + std::to_string(boxes - 1);
    if (want != jbox_get_varname(last)->s_name) {
        std::fprintf(stderr, "the last box is named %s, not %s\n", jbox_get_varname(last)->s_name, want.c_str());
        std::abort();
    }
    jpatcher_close(top);
    zev_run_until_idle();
    return t;
}

void BM_same_names(benchmark::State& state) {
    host_ready();
    int boxes = static_cast<int>(state.range(0));
    auto [op, floor] = paired(state, [&] { return make_named(boxes, true); }, [&] { return make_named(boxes, false); });
    state.counters["ns_per_box"] = 1e9 * op / boxes;
    state.counters["ratio"] = op / floor;
}

BENCHMARK(BM_registration)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_startup)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_purge)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_same_names)->Arg(2500)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
