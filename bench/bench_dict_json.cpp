// The JSON text of dictionaries, both ways, against the raw parse of the same text.
//
// The dictionary has the shape a storage object hands to the JSON preset file:
// "vexilstorage" -> "slots" -> one dictionary per slot with "id", "name" and "data",
// and "data" one entry per client path ("voice3::param17") holding 1 to 3 floats, half
// of them needing all nine digits of a 32-bit float. The floor is rapidjson's SAX
// reader with a handler that only counts, over the text dictionary_tojson wrote.
//
// Each iteration times the operation and then the floor, so both see the same machine
// state; the counter "ratio" (operation time over floor time, summed over the
// iterations) is the figure to compare across runs and machines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "zev/dict.h"
#include "zev/host.h"
#include "floor_json.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int subpatchers = 10;

// One stored value: 1 to 3 floats, either short ("0.37") or of full precision.
std::vector<t_atom> stored_value(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 3);
    std::uniform_int_distribution<int> hundredths(-10000, 10000);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    std::vector<t_atom> atoms(static_cast<std::size_t>(count(rng)));
    for (t_atom& a : atoms) {
        bool full = rng() & 1;
        atom_setfloat(&a, full ? any(rng) : static_cast<float>(hundredths(rng)) / 100.0f);
    }
    return atoms;
}

std::vector<t_symbol*> client_paths(int clients) {
    std::vector<t_symbol*> paths;
    int per_patcher = (clients + subpatchers - 1) / subpatchers;
    for (int i = 0; i < clients; ++i) {
        std::string p = "voice" + std::to_string(i / per_patcher) + "::param" + std::to_string(i % per_patcher);
        paths.push_back(gensym(p));
    }
    return paths;
}

t_dictionary* slot_dictionary(int id, const std::vector<t_symbol*>& paths, std::mt19937& rng) {
    t_dictionary* e = dictionary_new();
    dictionary_appendlong(e, gensym("id"), id);
    dictionary_appendsym(e, gensym("name"), gensym("preset " + std::to_string(id)));
    t_dictionary* data = dictionary_new();
    for (t_symbol* path : paths) {
        std::vector<t_atom> v = stored_value(rng);
        dictionary_appendatoms(data, path, static_cast<long>(v.size()), v.data());
    }
    dictionary_appenddictionary(e, gensym("data"), data);
    return e;
}

t_dictionary* preset_dictionary(int slots, int clients) {
    std::mt19937 rng(20261222);
    std::vector<t_symbol*> paths = client_paths(clients);
    t_dictionary* s = dictionary_new();
    for (int id = 1; id <= slots; ++id)
        dictionary_appenddictionary(s, gensym(std::to_string(id)), slot_dictionary(id, paths, rng));
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("name"), gensym("presets"));
    dictionary_appenddictionary(d, gensym("slots"), s);
    t_dictionary* outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("vexilstorage"), d);
    return outer;
}


// The dictionary and its text, made once per size; the text must read back to itself.
struct preset_case {
    t_dictionary* dict;
    std::string text;
};

const preset_case& preset(int slots, int clients) {
    static std::vector<std::pair<std::pair<int, int>, preset_case>> cases;
    for (auto& [size, c] : cases)
        if (size == std::pair(slots, clients)) return c;
    t_dictionary* d = preset_dictionary(slots, clients);
    std::string text = dictionary_tojson(d);
    t_dictionary* back = dictionary_fromjson(text, nullptr);
    if (!back || dictionary_tojson(back) != text) {
        std::fprintf(stderr, "the text does not read back to itself\n");
        std::abort();
    }
    object_free(back);
    cases.push_back({{slots, clients}, {d, std::move(text)}});
    return cases.back().second;
}

double seconds_since(bench_clock::time_point t0) {
    return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

void report(benchmark::State& state, double op, double floor, std::size_t bytes) {
    auto n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1000.0 * floor / n;
    state.counters["ratio"] = op / floor;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_dictionary_tojson(benchmark::State& state) {
    const preset_case& c = preset(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double op = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        std::string text = dictionary_tojson(c.dict);
        double t = seconds_since(t0);
        benchmark::DoNotOptimize(text.data());
        state.SetIterationTime(t);
        op += t;
        t0 = bench_clock::now();
        benchmark::DoNotOptimize(sax_count(text));
        floor += seconds_since(t0);
    }
    report(state, op, floor, c.text.size());
}

void BM_dictionary_fromjson(benchmark::State& state) {
    const preset_case& c = preset(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double op = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        t_dictionary* d = dictionary_fromjson(c.text, nullptr);
        double t = seconds_since(t0);
        benchmark::DoNotOptimize(d);
        state.SetIterationTime(t);
        op += t;
        object_free(d);
        t0 = bench_clock::now();
        benchmark::DoNotOptimize(sax_count(c.text));
        floor += seconds_since(t0);
    }
    report(state, op, floor, c.text.size());
}

// Slots x clients: the preset file of the performance targets, and a small one.
BENCHMARK(BM_dictionary_tojson)->Args({1000, 1000})->Args({10, 100})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dictionary_fromjson)->Args({1000, 1000})->Args({10, 100})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
