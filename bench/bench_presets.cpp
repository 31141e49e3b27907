// Storing and recalling presets against the least that setting the same clients costs.
//
// The patch: one storage object over 10,000 vexil clients in 100 sub-patchers of 100
// (recall and interpolated recall also over 1,000 and 100,000), holding 1 to 4 floats
// each, with 10 or with 500 used slots. The operations are the
// whole store, the whole recall, the interpolated recall (linear) and recallmulti of 4
// slots, each with the host turns that follow it. Two floors are measured in the same
// iteration, after the operation: the bare copy (floor_copy.h: a record per client,
// set through a function pointer, the same values in the same order) and the host's
// loop of object_setvalueof over the clients while the storage object observes them.
//
// Counters, in nanoseconds per client: "op_ns", "bare_ns", "host_ns"; "ratio" is the
// operation over the bare copy, "ratio_host" over the host's loop. After each timed
// recall every client must hold the value recalled, or the run stops. BM_setvalue times
// the host's own set-value loop with one plain observer and no storage object against
// the bare copy, and a user's change while a storage object observes against it;
// BM_recall_slots a recall with 500 used slots against one with 10;
// BM_store_history a store over a used slot while the session's undo history records
// it, against the same store without a history, and BM_undo_store the undo of that store
// against the same plain store ("store_ns"), each as one script line would run them. The
// summary at the end gives the median of the repetitions (--benchmark_repetitions) of
// each figure with its goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/floor_copy.h"
#include "frame/vexilstorage.h"
#include "history/history.h"
#include "script.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "presets/records.h"
#include "registry/tree.h"
#include "zev/host.h"
#include "zev/observe.h"
#include "zev/zev.h"

namespace {

using bench_clock = std::chrono::steady_clock;
using values = std::vector<std::vector<t_atom>>;

constexpr int subpatchers = 100;
constexpr int default_clients = 10000;

// The value client i holds in slot s: 1 to 4 floats that differ from slot to slot.
std::vector<t_atom> slot_value(int i, int s) {
    std::vector<t_atom> v(static_cast<std::size_t>(i % 4 + 1));
    for (std::size_t k = 0; k < v.size(); ++k)
        atom_setfloat(&v[k], static_cast<float>(s * 10 + static_cast<int>(k)) + static_cast<float>(i % 97) / 97.0f);
    return v;
}

values slot_values(int s, int clients = default_clients) {
    values v;
    for (int i = 0; i < clients; ++i) v.push_back(slot_value(i, s));
    return v;
}

void send(t_object* o, const char* sel, std::vector<t_atom> av = {}) {
    typedmess(o, gensym(sel), static_cast<long>(av.size()), av.data());
}

std::vector<t_atom> longs(std::initializer_list<t_zev_long> v) {
    std::vector<t_atom> av(v.size());
    std::size_t k = 0;
    for (t_zev_long n : v) atom_setlong(&av[k++], n);
    return av;
}

void set_all(const std::vector<t_object*>& objects, const values& v) {
    for (std::size_t i = 0; i < objects.size(); ++i)
        object_setvalueof(objects[i], static_cast<long>(v[i].size()), const_cast<t_atom*>(v[i].data()));
}

// Stops the run unless every client holds want[i], each float within tolerance.
void check_clients(const std::vector<t_object*>& objects, const values& want, float tolerance) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_getvalueof(objects[i], &ac, &av) != ZEV_ERR_NONE) std::abort();
        bool same = ac == static_cast<long>(want[i].size());
        for (long k = 0; same && k < ac; ++k)
            same = std::fabs(atom_getfloat(av + k) - atom_getfloat(&want[i][static_cast<std::size_t>(k)])) <= tolerance;
        sysmem_freeptr(av);
        if (!same) {
            std::fprintf(stderr, "client %zu does not hold the value recalled\n", i);
            std::abort();
        }
    }
}

struct bench_patch {
    explicit bench_patch(int n) : clients(n), bare(static_cast<std::size_t>(n)) {}
    int clients;
    t_object* top = nullptr;
    t_object* storage = nullptr;  // the storage object (not its box)
    std::vector<t_object*> objects;  // the clients' objects
    values slot3, slot4;             // their values in slots 3 and 4
    bare_floor bare;
};

t_object* new_box(t_object* p, const char* cls, const char* varname, std::vector<t_atom> args = {}) {
    return jpatcher_newbox(p, gensym(cls), static_cast<long>(args.size()), args.data(), gensym(varname), nullptr);
}

std::vector<t_atom> storage_args() {
    // No preset file is read at start-up or written at the end.
    std::vector<t_atom> av(5);
    atom_setsym(&av[0], gensym("presets"));
    atom_setsym(&av[1], gensym("@savemode"));
    atom_setlong(&av[2], 0);
    atom_setsym(&av[3], gensym("@autorestore"));
    atom_setlong(&av[4], 0);
    return av;
}

// The clients in their sub-patchers of top.
std::vector<t_object*> client_tree(t_object* top, int clients) {
    int per_patcher = clients / subpatchers;
    std::vector<t_object*> objects;
    for (int s = 0; s < subpatchers; ++s) {
        t_object* box = new_box(top, "patcher", ("voice" + std::to_string(s)).c_str());
        long index = 0;
        t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr);
        for (int c = 0; c < per_patcher; ++c)
            objects.push_back(jbox_get_object(new_box(inner, "vexil", ("param" + std::to_string(c)).c_str())));
    }
    return objects;
}

// The patch with `slots` used slots (1 up) over `clients` clients, made once per size.
bench_patch& patch(int slots, int clients = default_clients) {
    static std::map<std::pair<int, int>, std::unique_ptr<bench_patch>> made;
    auto& p = made[{slots, clients}];
    if (p) return *p;
    p = std::make_unique<bench_patch>(clients);
    p->top = jpatcher_new(gensym("bench" + std::to_string(slots) + "_" + std::to_string(clients)), nullptr, nullptr);
    p->storage = jbox_get_object(new_box(p->top, "vexilstorage", "presets", storage_args()));
    p->objects = client_tree(p->top, clients);
    p->slot3 = slot_values(3, clients);
    p->slot4 = slot_values(4, clients);
    zev_run_until_idle();
    for (int s = 1; s <= slots; ++s) {
        set_all(p->objects, slot_values(s, clients));
        send(p->storage, "store", longs({s}));
        zev_run_until_idle();
    }
    return *p;
}

double seconds_since(bench_clock::time_point t0) { return std::chrono::duration<double>(bench_clock::now() - t0).count(); }

// Sums of the times an iteration measures, in seconds.
struct times {
    double op = 0, bare = 0, host = 0;
};

// The figures in the summary, by label and counter.
std::map<std::string, std::map<std::string, std::vector<double>>>& runs() {
    static std::map<std::string, std::map<std::string, std::vector<double>>> r;
    return r;
}

void report(benchmark::State& state, const std::string& name, const times& t, int clients = default_clients) {
    double per = 1e9 / (static_cast<double>(state.iterations()) * clients);
    state.counters["op_ns"] = t.op * per;
    state.counters["bare_ns"] = t.bare * per;
    state.counters["ratio"] = t.op / t.bare;
    if (t.host > 0) {
        state.counters["host_ns"] = t.host * per;
        state.counters["ratio_host"] = t.op / t.host;
    }
    state.SetLabel(name);
}

// Collects the figures of the runs that are reported, not of the trial runs that size
// them; with --benchmark_report_aggregates_only, the medians.
class summary_reporter : public benchmark::ConsoleReporter {
public:
    summary_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& r : reports) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type != Run::RT_Iteration && !median) || r.error_occurred || r.report_label.empty()) continue;
            auto& figures = runs()[r.report_label];
            for (const auto& [name, counter] : r.counters) {
                if (median) figures[name].clear();  // the median stands for every run
                figures[name].push_back(counter.value);
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
};

// What each recall leaves in the clients, and how closely: plain recalls copy, the
// others compute in floats.
struct expected {
    const values* v;
    float tolerance;
};

// Times op() with its host turns, checks what it left, then times both floors giving
// the clients the values of slot 3 or 4; iterations alternate between the two.
template <class Op, class Want>
void run_against_floors(benchmark::State& state, const char* what, Op op, Want want) {
    int clients = state.range(1) ? static_cast<int>(state.range(1)) : default_clients;
    bench_patch& p = patch(static_cast<int>(state.range(0)), clients);
    times t;
    bool flip = false;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        op(p, flip);
        zev_run_until_idle();
        double d = seconds_since(t0);
        state.SetIterationTime(d);
        t.op += d;
        if (expected e = want(p, flip); e.v) check_clients(p.objects, *e.v, e.tolerance);
        const values& v = flip ? p.slot4 : p.slot3;
        t0 = bench_clock::now();
        set_all(p.objects, v);
        zev_run_until_idle();
        t.host += seconds_since(t0);
        t0 = bench_clock::now();
        p.bare.set_all(v);
        t.bare += seconds_since(t0);
        p.bare.check(v);
        flip = !flip;
    }
    std::string size = clients == default_clients ? "" : " at " + std::to_string(clients);
    report(state, std::string(what) + "/" + std::to_string(state.range(0)) + size, t, clients);
}

void BM_store(benchmark::State& state) {
    run_against_floors(
        state, "store", [](bench_patch& p, bool flip) { send(p.storage, "store", longs({flip ? 6 : 5})); },
        [](bench_patch&, bool) { return expected{nullptr, 0}; });
}

void BM_recall(benchmark::State& state) {
    run_against_floors(
        state, "recall", [](bench_patch& p, bool flip) { send(p.storage, "recall", longs({flip ? 4 : 3})); },
        [](bench_patch& p, bool flip) { return expected{flip ? &p.slot4 : &p.slot3, 0}; });
}

// Element-wise a + (b - a) * x.
values mix(const values& a, const values& b, float x) {
    values m = a;
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t k = 0; k < m[i].size(); ++k) {
            float va = atom_getfloat(&a[i][k]);
            atom_setfloat(&m[i][k], va + (atom_getfloat(&b[i][k]) - va) * x);
        }
    return m;
}

void BM_interp(benchmark::State& state) {
    static std::map<std::pair<std::size_t, bool>, values> want;
    run_against_floors(
        state, "interp",
        [](bench_patch& p, bool flip) {
            std::vector<t_atom> av = longs({3, 4, 0});
            atom_setfloat(&av[2], flip ? 0.75 : 0.25);
            send(p.storage, "recall", av);
        },
        [](bench_patch& p, bool flip) {
            values& w = want[{p.objects.size(), flip}];
            if (w.empty()) w = mix(p.slot3, p.slot4, flip ? 0.75f : 0.25f);
            return expected{&w, 1e-4f};
        });
}

void BM_recallmulti(benchmark::State& state) {
    static values want;
    run_against_floors(
        state, "recallmulti",
        [](bench_patch& p, bool flip) { send(p.storage, "recallmulti", flip ? longs({4, 3, 2, 1}) : longs({1, 2, 3, 4})); },
        [](bench_patch&, bool) {
            // Equal weights: the mean of slots 1 to 4, each sum raised by 0.00005 per slot.
            if (want.empty()) want = mix(slot_values(1), slot_values(4), 0.5f);
            return expected{&want, 1e-3f};
        });
}

// The observer of the host's own loop: it only counts what it hears.
struct t_counter : t_object {
    long heard = 0;
};

t_zev_err counter_notify(t_counter* x, t_symbol*, t_symbol*, t_object*, void*) {
    ++x->heard;
    return ZEV_ERR_NONE;
}

t_counter* counter_new() { return object_alloc<t_counter>(class_findbyname(ZEV_CLASS_NOBOX, gensym("bench_counter"))); }

void counter_class_register() {
    t_class* c = class_new("bench_counter", counter_new, static_cast<void (*)(t_counter*)>(nullptr));
    class_addmethod(c, counter_notify, "notify", ZEV_PRIVATE);
    class_register(ZEV_CLASS_NOBOX, c);
}

// The host's set-value loop over the same clients with one plain observer each and no
// storage object, against the bare copy; and a user's change, the same loop over the
// clients of a storage object (10 slots), which observes them: "ratio_observer" is that
// over the loop with the counting observer.
void BM_setvalue(benchmark::State& state) {
    static bench_patch* p = [] {
        auto* made = new bench_patch(default_clients);
        made->top = jpatcher_new(gensym("setvalue"), nullptr, nullptr);
        made->objects = client_tree(made->top, default_clients);
        made->slot3 = slot_values(3);
        made->slot4 = slot_values(4);
        zev_run_until_idle();
        return made;
    }();
    static auto* counter = reinterpret_cast<t_counter*>(object_new(ZEV_CLASS_NOBOX, gensym("bench_counter")));
    static bool attached = [] {
        for (t_object* o : p->objects) object_attach_byptr_register(counter, o, ZEV_CLASS_NOBOX);
        return true;
    }();
    (void)attached;
    bench_patch& observed = patch(10);
    times t;
    double user = 0;
    bool flip = false;
    for (auto _ : state) {
        const values& v = flip ? p->slot4 : p->slot3;
        auto t0 = bench_clock::now();
        set_all(observed.objects, v);
        zev_run_until_idle();
        user += seconds_since(t0);
        check_clients(observed.objects, v, 0);
        long heard = counter->heard;
        t0 = bench_clock::now();
        set_all(p->objects, v);
        zev_run_until_idle();
        double d = seconds_since(t0);
        state.SetIterationTime(d);
        t.op += d;
        if (counter->heard - heard != default_clients) std::abort();
        check_clients(p->objects, v, 0);
        t0 = bench_clock::now();
        p->bare.set_all(v);
        t.bare += seconds_since(t0);
        p->bare.check(v);
        flip = !flip;
    }
    report(state, "setvalue", t);
    state.counters["user_ns"] = 1e9 * user / (static_cast<double>(state.iterations()) * default_clients);
    state.counters["ratio_observer"] = user / t.op;
}

// A recall with 500 used slots against one with 10, alternating in each iteration; the
// bare copy is measured as well, so that both recalls have their ratio.
void BM_recall_slots(benchmark::State& state) {
    bench_patch& few = patch(10);
    bench_patch& many = patch(500);
    times t;  // op: the recall with 500 slots, host: the one with 10
    bool flip = false;
    for (auto _ : state) {
        auto slot = longs({flip ? 4 : 3});
        const values& v = flip ? many.slot4 : many.slot3;
        auto t0 = bench_clock::now();
        send(many.storage, "recall", slot);
        zev_run_until_idle();
        double d = seconds_since(t0);
        state.SetIterationTime(d);
        t.op += d;
        check_clients(many.objects, v, 0);
        t0 = bench_clock::now();
        send(few.storage, "recall", slot);
        zev_run_until_idle();
        t.host += seconds_since(t0);
        check_clients(few.objects, v, 0);
        t0 = bench_clock::now();
        many.bare.set_all(v);
        t.bare += seconds_since(t0);
        flip = !flip;
    }
    double per = 1e9 / (static_cast<double>(state.iterations()) * default_clients);
    state.counters["op_ns"] = t.op * per;
    state.counters["recall10_ns"] = t.host * per;
    state.counters["bare_ns"] = t.bare * per;
    state.counters["ratio"] = t.op / t.host;
    state.SetLabel("recall500/recall10");
}

// The stored value of one client in slot n, as text, to see that an undo put it back.
std::string stored_text(bench_patch& p, const char* path, t_zev_long n) {
    auto* x = reinterpret_cast<t_vexilstorage*>(p.storage);
    const t_vexilslot* r = slot_record_find(item_bypath(x, gensym(path)), n);
    if (!r) std::abort();
    std::string text;
    for (long k = 0; k < r->atoms.size(); ++k) text += std::to_string(atom_getfloat(&r->atoms[k])) + " ";
    return text;
}

// In each iteration: a plain store over slot 5, the same store over slot 6 as one step
// of the history, and the undo of that step; each with the host turns that follow it.
void store_undo(benchmark::State& state, bool report_undo) {
    bench_patch& p = patch(static_cast<int>(state.range(0)));
    zev_history& history = zev_history::get();
    double plain = 0, recorded = 0, undone = 0;
    bool flip = false;
    for (auto _ : state) {
        set_all(p.objects, flip ? p.slot4 : p.slot3);
        zev_run_until_idle();
        auto t0 = bench_clock::now();
        send(p.storage, "store", longs({5}));
        zev_run_until_idle();
        plain += seconds_since(t0);

        std::string before = stored_text(p, "voice7::param3", 6);
        history.install();
        t0 = bench_clock::now();
        history.step_begin({}, p.top);
        send(p.storage, "store", longs({6}));
        zev_run_until_idle();
        history.step_end();
        double d = seconds_since(t0);
        recorded += d;
        if (history.undo_count(p.storage) != 1) std::abort();

        std::string name;
        t0 = bench_clock::now();
        if (!history.undo(p.storage, &name)) std::abort();
        zev_run_until_idle();
        double u = seconds_since(t0);
        undone += u;
        if (stored_text(p, "voice7::param3", 6) != before) std::abort();
        state.SetIterationTime(report_undo ? u : d);
        history.remove();
        flip = !flip;
    }
    double per = 1e9 / (static_cast<double>(state.iterations()) * default_clients);
    double op = report_undo ? undone : recorded;
    state.counters["op_ns"] = op * per;
    state.counters["store_ns"] = plain * per;
    state.counters["ratio"] = op / plain;
    state.SetLabel(std::string(report_undo ? "undo_store/" : "store_history/") + std::to_string(state.range(0)));
}

void BM_store_history(benchmark::State& state) { store_undo(state, false); }
void BM_undo_store(benchmark::State& state) { store_undo(state, true); }

BENCHMARK(BM_setvalue)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_store)->Arg(10)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
// Args: used slots, clients.
BENCHMARK(BM_recall)->Args({10, 1000})->Args({10, 10000})->Args({10, 100000})->Args({500, 10000})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_interp)->Args({10, 1000})->Args({10, 10000})->Args({10, 100000})->Args({500, 10000})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recallmulti)->Arg(10)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recall_slots)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_store_history)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_undo_store)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

struct goal {
    const char* label;
    double limit;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double median_of(const std::map<std::string, std::vector<double>>& figures, const char* name) {
    auto it = figures.find(name);
    return it == figures.end() || it->second.empty() ? 0 : median(it->second);
}

void summary() {
    const goal goals[] = {{"setvalue", 15},           {"recall/10", 25},           {"recall/10 at 1000", 25},
                          {"recall/10 at 100000", 25}, {"interp/10", 35},           {"interp/10 at 1000", 35},
                          {"interp/10 at 100000", 35}, {"recall500/recall10", 1.1}, {"store_history/10", 1.2},
                          {"undo_store/10", 2}};
    std::printf("\n%-24s %10s %10s %10s %8s %10s %7s\n", "median of runs", "op ns", "bare ns", "host ns", "ratio",
                "ratio_host", "goal");
    for (const auto& [name, figures] : runs()) {
        double r = median_of(figures, "ratio");
        double host = figures.count("host_ns")      ? median_of(figures, "host_ns")
                      : figures.count("store_ns") ? median_of(figures, "store_ns")
                                                  : median_of(figures, "recall10_ns");
        std::printf("%-24s %10.1f %10.2f %10.1f %8.2f %10.2f", name.c_str(), median_of(figures, "op_ns"),
                    median_of(figures, "bare_ns"), host, r, median_of(figures, "ratio_host"));
        double limit = 0;
        for (const goal& g : goals)
            if (name == g.label) limit = g.limit;
        if (limit > 0)
            std::printf(" %7.2f %s\n", limit, r <= limit ? "ok" : "MISSED");
        else
            std::printf(" %7s\n", "-");
    }
    if (auto it = runs().find("setvalue"); it != runs().end()) {
        double r = median_of(it->second, "ratio_observer");
        std::printf("%-24s %10.1f %10s %10.1f %8.2f %10s %7.2f %s\n", "user change/counting", median_of(it->second, "user_ns"),
                    "", median_of(it->second, "op_ns"), r, "", 1.5, r <= 1.5 ? "ok" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    zev_reset();
    kit_register();
    vexilstorage_register();
    counter_class_register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summary();
    return 0;
}
