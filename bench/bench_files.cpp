// Preset files both ways, through the plug-in's own writers and readers, against the
// raw parse of the same text.
//
// A storage object with 1,000 clients in 10 sub-patchers (100 each) and 1,000 used
// slots, and for the writers also one with 10,000 clients in 100 (ten million values,
// /100; the million is /10); every client holds a value of 1 to 3 floats in every slot, half of them
// needing all nine digits of a 32-bit float. Writing builds the whole file text (XML:
// `xml_write`; JSON: `presets_tojson`, checked against the text of the whole preset
// dictionary); reading goes from the text to
// the slot store (XML: `xml_parse`; JSON: the dictionary read from the text and then
// applied), into an empty store (/0) and over the full one (/1), which a user's read
// replaces: emptying it is timed then. The floors are expat with handlers that only count elements and attributes,
// and rapidjson's SAX reader with a handler that only counts, over the same text.
//
// Each iteration times the operation and then its floor, so both see the same machine
// state; the counter "ratio" (operation time over floor time) is the figure to compare
// (goals in bench/README.md).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <expat.h>
#include <rapidjson/reader.h>

#include <zev/host.h>

#include "floor_json.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "persist/dict.h"
#include "persist/files.h"
#include "persist/xml.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

using bench_clock = std::chrono::steady_clock;

// Sub-patchers of 100 clients: 10 for the million values read and written, 100 for the
// ten million the writers are timed over as well.
constexpr int subpatchers = 10;
constexpr int big_subpatchers = 100;

double seconds_since(bench_clock::time_point t0) {
    return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

// One stored value: 1 to 3 floats, either short ("0.37") or of full precision.
std::vector<t_atom> stored_value(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 3);
    std::uniform_int_distribution<int> hundredths(-10000, 10000);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    std::vector<t_atom> atoms(static_cast<std::size_t>(count(rng)));
    for (t_atom& a : atoms) atom_setfloat(&a, rng() & 1 ? any(rng) : static_cast<float>(hundredths(rng)) / 100.0f);
    return atoms;
}

// The patch, its storage object and the file texts of its preset set, made once.
struct preset_files {
    t_vexilstorage* x = nullptr;
    std::string xml;
    std::string json;
};

t_object* new_box(t_object* p, const char* cls, const std::string& varname) {
    return jpatcher_newbox(p, gensym(cls), 0, nullptr, gensym(varname), nullptr);
}

void fill(t_vexilstorage* x, int slots) {
    std::mt19937 rng(20261222);
    for (t_zev_long s = 1; s <= slots; ++s) {
        slot_mark_used(x, s);
        items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
            if (item->children) return;
            std::vector<t_atom> v = stored_value(rng);
            record_append_copy(item, s, static_cast<long>(v.size()), v.data());
        });
    }
}

// Stops the run unless the store holds every value of the preset set.
void check_full(t_vexilstorage* x) {
    std::size_t records = 0;
    items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
        if (item->slotrecords) records += item->slotrecords->first.size();
    });
    if (records != std::size_t{1000} * 1000) std::abort();
}

// The preset set over `patchers` sub-patchers, made once per size.
const preset_files& files(int patchers = subpatchers) {
    static std::map<int, preset_files> made_sets;
    if (auto it = made_sets.find(patchers); it != made_sets.end()) return it->second;
    preset_files& f = made_sets[patchers];
    f = [patchers] {
        static bool registered = [] {
            kit_register();
            vexilstorage_register();
            zev_set_console_sink([](const t_console_line& l) { std::fprintf(stderr, "%s\n", l.text.c_str()); });
            return true;
        }();
        (void)registered;
        t_object* top = jpatcher_new(gensym("bench" + std::to_string(patchers)), nullptr, nullptr);
        t_atom args[5];
        atom_setsym(&args[0], gensym("presets"));
        atom_setsym(&args[1], gensym("@autorestore"));
        atom_setlong(&args[2], 0);
        atom_setsym(&args[3], gensym("@savemode"));
        atom_setlong(&args[4], 0);
        t_object* s = jpatcher_newbox(top, gensym("vexilstorage"), 5, args, gensym("presets"), nullptr);
        for (int p = 0; p < patchers; ++p) {
            long index = 0;
            t_object* inner = object_subpatcher(jbox_get_object(new_box(top, "patcher", "voice" + std::to_string(p))),
                                                &index, nullptr);
            for (int c = 0; c < 100; ++c) new_box(inner, "vexil", "param" + std::to_string(c));
        }
        zev_run_until_idle();
        preset_files made;
        made.x = static_cast<t_vexilstorage*>(jbox_get_object(s));
        fill(made.x, 1000);
        xml_write(made.x);
        made.xml.assign(made.x->textbuf.get(), static_cast<std::size_t>(made.x->textlen));
        made.x->textbuf.reset();
        zev::object_ptr<t_dictionary> d(presets_todict(made.x));
        made.json = dictionary_tojson(d.get());
        return made;
    }();
    return f;
}

struct expat_counts {
    std::size_t elements = 0, attributes = 0;
};

void count_start(void* data, const char*, const char** atts) {
    auto* c = static_cast<expat_counts*>(data);
    ++c->elements;
    for (; *atts; atts += 2) ++c->attributes;
}
void count_end(void*, const char*) {}

std::size_t expat_count(const std::string& text) {
    XML_Parser p = XML_ParserCreate(nullptr);
    expat_counts c;
    XML_SetUserData(p, &c);
    XML_SetElementHandler(p, count_start, count_end);
    if (XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) {
        std::fprintf(stderr, "the floor parse failed\n");
        std::abort();
    }
    XML_ParserFree(p);
    return c.elements + c.attributes;
}


void report(benchmark::State& state, double op, double floor, std::size_t bytes) {
    auto n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1000.0 * floor / n;
    state.counters["ratio"] = op / floor;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Times op, then the floor over the text op's run leaves in *text.
template <class Op, class Floor>
void measure(benchmark::State& state, Op&& op, Floor&& floor, const std::string& text) {
    double op_time = 0, floor_time = 0;
    for (auto _ : state) {
        double t = op();
        state.SetIterationTime(t);
        op_time += t;
        auto t0 = bench_clock::now();
        benchmark::DoNotOptimize(floor(text));
        floor_time += seconds_since(t0);
    }
    report(state, op_time, floor_time, text.size());
}

void BM_xml_write(benchmark::State& state) {
    const preset_files& f = files(static_cast<int>(state.range(0)));
    measure(state, [&] {
        auto t0 = bench_clock::now();
        xml_write(f.x);
        double t = seconds_since(t0);
        if (std::string_view(f.x->textbuf.get(), static_cast<std::size_t>(f.x->textlen)) != f.xml) std::abort();
        f.x->textbuf.reset();
        return t;
    }, expat_count, f.xml);
}

// Reads the set into an empty store (argument 0), or over the full one (1) as a user's
// read does: emptying the store it replaces is timed then.
void BM_xml_read(benchmark::State& state) {
    const preset_files& f = files();
    bool over = state.range(0) != 0;
    measure(state, [&] {
        if (!over) store_empty(f.x);
        auto t0 = bench_clock::now();
        if (over) store_empty(f.x);
        long r = xml_parse(f.x, f.xml.c_str(), f.xml.size());
        double t = seconds_since(t0);
        if (r != 1) std::abort();
        check_full(f.x);
        return t;
    }, expat_count, f.xml);
}

void BM_json_write(benchmark::State& state) {
    const preset_files& f = files(static_cast<int>(state.range(0)));
    measure(state, [&] {
        auto t0 = bench_clock::now();
        std::string text;
        bool written = presets_tojson(f.x, &text);
        double t = seconds_since(t0);
        if (!written || text != f.json) std::abort();
        return t;
    }, sax_count, f.json);
}

void BM_json_read(benchmark::State& state) {
    const preset_files& f = files();
    bool over = state.range(0) != 0;
    measure(state, [&] {
        if (!over) store_empty(f.x);
        auto t0 = bench_clock::now();
        if (over) store_empty(f.x);
        zev::object_ptr<t_dictionary> d(dictionary_fromjson(f.json, nullptr));
        long r = d ? presets_fromdict_take(f.x, std::move(d)) : -1;
        double t = seconds_since(t0);
        if (r != 0) std::abort();
        check_full(f.x);
        return t;
    }, sax_count, f.json);
}

BENCHMARK(BM_xml_write)->Arg(subpatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_xml_write)->Arg(big_subpatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_xml_read)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_json_write)->Arg(subpatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_json_write)->Arg(big_subpatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_json_read)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
