// Storing and recalling presets against setting the same clients directly.
//
// The patch: one storage object over 10,000 vexil clients in 100 sub-patchers of 100,
// holding 1 to 4 floats each, with 10 or with 500 used slots. The operations are the
// whole store, the whole recall, the interpolated recall (linear) and recallmulti of 4
// slots; the baseline is a loop that gives every client a stored value with
// object_setvalueof, which is what a recall cannot do without. Both run with the
// storage object observing its clients, and both include the host turns that follow.
//
// Each iteration times the operation and then the baseline, so both see the same
// machine state. Counters: "op_ns" and "base_ns" are nanoseconds per client, "ratio"
// the operation over the baseline. BM_recall_slots times a recall with 500 used slots
// against one with 10 in the same way. The summary at the end gives the median of the
// repetitions (--benchmark_repetitions) of each figure and puts each ratio beside its
// target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/vexilstorage.h"
#include "kit/kit.h"
#include "zev/host.h"
#include "zev/zev.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int subpatchers = 100;
constexpr int per_patcher = 100;
constexpr int clients = subpatchers * per_patcher;

// The value client i holds in slot s: 1 to 4 floats that differ from slot to slot.
std::vector<t_atom> slot_value(int i, int s) {
    std::vector<t_atom> v(static_cast<std::size_t>(i % 4 + 1));
    for (std::size_t k = 0; k < v.size(); ++k)
        atom_setfloat(&v[k], static_cast<float>(s * 10 + static_cast<int>(k)) + static_cast<float>(i % 97) / 97.0f);
    return v;
}

void send(t_object* o, const char* sel, std::vector<t_atom> av = {}) {
    typedmess(o, gensym(sel), static_cast<long>(av.size()), av.data());
}

std::vector<t_atom> longs(std::initializer_list<t_atom_long> v) {
    std::vector<t_atom> av(v.size());
    std::size_t k = 0;
    for (t_atom_long n : v) atom_setlong(&av[k++], n);
    return av;
}

struct bench_patch {
    t_object* top = nullptr;
    t_object* storage = nullptr;  // the storage object (not its box)
    std::vector<t_object*> objects;                   // the clients' objects
    std::vector<std::vector<t_atom>> base_a, base_b;  // their values in slots 3 and 4

    // Gives every client its value of slot a or b, as the baseline does.
    void set_all(bool b) {
        const auto& values = b ? base_b : base_a;
        for (std::size_t i = 0; i < objects.size(); ++i)
            object_setvalueof(objects[i], static_cast<long>(values[i].size()), const_cast<t_atom*>(values[i].data()));
    }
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

// The patch with `slots` used slots (1 up), made once per size.
bench_patch& patch(int slots) {
    static std::map<int, std::unique_ptr<bench_patch>> made;
    auto& p = made[slots];
    if (p) return *p;
    p = std::make_unique<bench_patch>();
    p->top = jpatcher_new(gensym("bench" + std::to_string(slots)), nullptr, nullptr);
    p->storage = jbox_get_object(new_box(p->top, "vexilstorage", "presets", storage_args()));
    for (int s = 0; s < subpatchers; ++s) {
        t_object* box = new_box(p->top, "patcher", ("voice" + std::to_string(s)).c_str());
        long index = 0;
        t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr);
        for (int c = 0; c < per_patcher; ++c)
            p->objects.push_back(jbox_get_object(new_box(inner, "vexil", ("param" + std::to_string(c)).c_str())));
    }
    for (int i = 0; i < clients; ++i) {
        p->base_a.push_back(slot_value(i, 3));
        p->base_b.push_back(slot_value(i, 4));
    }
    zev_run_until_idle();
    for (int s = 1; s <= slots; ++s) {
        for (int i = 0; i < clients; ++i) {
            std::vector<t_atom> v = slot_value(i, s);
            object_setvalueof(p->objects[static_cast<std::size_t>(i)], static_cast<long>(v.size()), v.data());
        }
        send(p->storage, "store", longs({s}));
        zev_run_until_idle();
    }
    return *p;
}

double seconds_since(bench_clock::time_point t0) { return std::chrono::duration<double>(bench_clock::now() - t0).count(); }

// One run's figures: nanoseconds per client of the operation and of the baseline, and
// their ratio.
struct figures {
    double op_ns;
    double base_ns;
    double ratio;
};

// Every run's figures for the summary, by name.
std::map<std::string, std::vector<figures>>& runs() {
    static std::map<std::string, std::vector<figures>> r;
    return r;
}

// The label names the figures in the summary.
void report(benchmark::State& state, const std::string& name, double op, double base) {
    double per = 1e9 / (static_cast<double>(state.iterations()) * clients);
    state.counters["op_ns"] = op * per;
    state.counters["base_ns"] = base * per;
    state.counters["ratio"] = op / base;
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
            auto& list = runs()[r.report_label];
            if (median) list.clear();  // the median stands for every run
            const auto& c = r.counters;
            list.push_back({c.at("op_ns").value, c.at("base_ns").value, c.at("ratio").value});
        }
        ConsoleReporter::ReportRuns(reports);
    }
};

// Times op() and then the baseline in each iteration; iteration k alternates slots.
template <class Op>
void run_against_baseline(benchmark::State& state, const char* what, Op op) {
    bench_patch& p = patch(static_cast<int>(state.range(0)));
    double t_op = 0, t_base = 0;
    bool flip = false;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        op(p, flip);
        zev_run_until_idle();
        double t = seconds_since(t0);
        state.SetIterationTime(t);
        t_op += t;
        t0 = bench_clock::now();
        p.set_all(flip);
        zev_run_until_idle();
        t_base += seconds_since(t0);
        flip = !flip;
    }
    report(state, std::string(what) + "/" + std::to_string(state.range(0)), t_op, t_base);
}

void BM_store(benchmark::State& state) {
    run_against_baseline(state, "store", [](bench_patch& p, bool flip) { send(p.storage, "store", longs({flip ? 6 : 5})); });
}

void BM_recall(benchmark::State& state) {
    run_against_baseline(state, "recall", [](bench_patch& p, bool flip) { send(p.storage, "recall", longs({flip ? 4 : 3})); });
}

void BM_interp(benchmark::State& state) {
    run_against_baseline(state, "interp", [](bench_patch& p, bool flip) {
        std::vector<t_atom> av = longs({3, 4, 0});
        atom_setfloat(&av[2], flip ? 0.75 : 0.25);
        send(p.storage, "recall", av);
    });
}

void BM_recallmulti(benchmark::State& state) {
    run_against_baseline(state, "recallmulti", [](bench_patch& p, bool flip) {
        send(p.storage, "recallmulti", flip ? longs({4, 3, 2, 1}) : longs({1, 2, 3, 4}));
    });
}

// A recall with 500 used slots against one with 10, alternating in each iteration.
void BM_recall_slots(benchmark::State& state) {
    bench_patch& few = patch(10);
    bench_patch& many = patch(500);
    double t_many = 0, t_few = 0;
    bool flip = false;
    for (auto _ : state) {
        auto slot = longs({flip ? 4 : 3});
        auto t0 = bench_clock::now();
        send(many.storage, "recall", slot);
        zev_run_until_idle();
        double t = seconds_since(t0);
        state.SetIterationTime(t);
        t_many += t;
        t0 = bench_clock::now();
        send(few.storage, "recall", slot);
        zev_run_until_idle();
        t_few += seconds_since(t0);
        flip = !flip;
    }
    report(state, "recall500/recall10", t_many, t_few);
}

BENCHMARK(BM_store)->Arg(10)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recall)->Arg(10)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_interp)->Arg(10)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recallmulti)->Arg(10)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recall_slots)->UseManualTime()->Unit(benchmark::kMillisecond);

struct target {
    const char* prefix;
    double limit;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double median_of(const std::vector<figures>& runs, F f) {
    std::vector<double> v;
    for (const figures& r : runs) v.push_back(f(r));
    return median(v);
}

// For recall500/recall10 the "per client" columns are the two recalls.
void summary() {
    const target targets[] = {{"recall/", 1.5}, {"interp/", 2.5}, {"recall500/", 1.2}};
    std::printf("\n%-20s %12s %12s %7s %7s\n", "median of runs", "ns/client", "baseline", "ratio", "target");
    for (const auto& [name, list] : runs()) {
        double op = median_of(list, [](const figures& f) { return f.op_ns; });
        double base = median_of(list, [](const figures& f) { return f.base_ns; });
        double r = median_of(list, [](const figures& f) { return f.ratio; });
        double limit = 0;
        for (const target& t : targets)
            if (name.rfind(t.prefix, 0) == 0) limit = t.limit;
        std::printf("%-20s %12.0f %12.0f %7.2f", name.c_str(), op, base, r);
        if (limit > 0)
            std::printf(" %7.2f %s\n", limit, r <= limit ? "ok" : "MISSED");
        else
            std::printf(" %7s\n", "-");
    }
}

}  // namespace

int main(int argc, char** argv) {
    zev_reset();
    kit_register();
    vexilstorage_register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summary();
    return 0;
}
