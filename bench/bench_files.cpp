// Preset files both ways, as a user meets them: the `read` and `write` messages of a
// storage object, with their host turns, against the bare operations over the same bytes.
//
// A storage object with 1,000 clients in 10 sub-patchers (100 each) and 1,000 used
// slots, a million values (/10), and one with 10,000 clients in 100, ten million values
// (/100); every client holds a value of 1 to 3 floats in every slot, half of them
// needing all nine digits of a 32-bit float. The files lie in /dev/shm, so that the disk
// is out of the figures.
//
// A read is the message from its sending until the host is idle again, over the full
// store (/1), whose set it replaces and frees, and into an empty one (/0); its reply
// time ("reply_ms") is when "read NAME 1" left the dump outlet. The floor reads the file
// into a buffer and parses it with handlers that only count (expat for XML, rapidjson's
// SAX reader for JSON). A write is the message until the host is idle, through the
// host's file replacement; its floor is one fwrite of the same bytes to a new file in
// /dev/shm, and "ratio_parse" sets the write against the counting parse of its text.
//
// Each iteration times the operation and then its floor, so both see the same machine
// state; the counter "ratio" (operation time over floor time) is the figure to compare
// (goals in bench/README.md). Every read must leave all the values in the store, every
// write the bytes of the first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <expat.h>
#include <rapidjson/reader.h>

#include <zev/host.h>

#include "floor_json.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "presets/presets.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

using bench_clock = std::chrono::steady_clock;

// Sub-patchers of 100 clients: 10 for the million values, 100 for the ten million.
constexpr int subpatchers = 10;
constexpr int big_subpatchers = 100;
constexpr int slots = 1000;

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

// The folder in /dev/shm the files lie in, made once and removed at exit.
const std::string& folder() {
    static std::string dir = [] {
        char name[] = "/dev/shm/vexilbenchXXXXXX";
        if (!mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return dir;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the storage objects said on their dump outlets, and when.
struct replies {
    std::string last;
    bench_clock::time_point at;
};
replies& heard() {
    static replies r;
    return r;
}

// The patch, its storage object and the file texts of its preset set, made once.
struct preset_files {
    t_object* storage = nullptr;
    t_vexilstorage* x = nullptr;
    std::size_t values = 0;
    std::string xml, json;            // the texts the first writes gave
    std::string xml_path, json_path;  // the files the reads read
};

t_object* new_box(t_object* p, const char* cls, const std::string& varname) {
    return jpatcher_newbox(p, gensym(cls), 0, nullptr, gensym(varname), nullptr);
}

void fill(t_vexilstorage* x) {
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
void check_full(const preset_files& f) {
    std::size_t records = 0;
    items_walk(f.x->clienttree.get(), [&](t_vexilitem* item) {
        if (item->slotrecords) records += item->slotrecords->first.size();
    });
    if (records != f.values) {
        std::fprintf(stderr, "the store holds %zu of %zu values\n", records, f.values);
        std::abort();
    }
}

// Sends the message with one symbol and runs the host until it is idle; stops the run
// unless the reply says the file was done.
void file_message(const preset_files& f, const char* sel, const std::string& path) {
    t_atom a;
    atom_setsym(&a, gensym(path));
    heard().last.clear();
    typedmess(f.storage, gensym(sel), 1, &a);
    zev_run_until_idle();
    const std::string& r = heard().last;
    if (r.size() < 2 || r.compare(r.size() - 2, 2, " 1") != 0) {
        std::fprintf(stderr, "%s %s answered \"%s\"\n", sel, path.c_str(), r.c_str());
        std::abort();
    }
}

void host_ready() {
    static bool done = [] {
        kit_register();
        vexilstorage_register();
        zev_set_console_sink([](const t_console_line& l) { std::fprintf(stderr, "%s\n", l.text.c_str()); });
        zev_set_outlet_sink([](const t_outlet_message& m) {
            if (!m.dumpout) return;
            replies& r = heard();
            r.at = bench_clock::now();
            r.last = m.sel->s_name;
            for (const t_atom& a : m.atoms)
                r.last += a.a_type == ZEV_SYM ? std::string(" ") + atom_getsym(&a)->s_name
                                              : " " + std::to_string(atom_getlong(&a));
        });
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return true;
    }();
    (void)done;
}

// The preset set over `patchers` sub-patchers, made once per size.
const preset_files& files(int patchers) {
    static std::map<int, preset_files> made_sets;
    if (auto it = made_sets.find(patchers); it != made_sets.end()) return it->second;
    host_ready();
    preset_files& f = made_sets[patchers];
    t_object* top = jpatcher_new(gensym("bench" + std::to_string(patchers)), nullptr, nullptr);
    t_atom args[7];
    atom_setsym(&args[0], gensym("presets"));
    atom_setsym(&args[1], gensym("@autorestore"));
    atom_setlong(&args[2], 0);
    atom_setsym(&args[3], gensym("@savemode"));
    atom_setlong(&args[4], 0);
    atom_setsym(&args[5], gensym("@autowatch"));
    atom_setlong(&args[6], 0);
    f.storage = jbox_get_object(jpatcher_newbox(top, gensym("vexilstorage"), 7, args, gensym("presets"), nullptr));
    for (int p = 0; p < patchers; ++p) {
        long index = 0;
        t_object* inner = object_subpatcher(jbox_get_object(new_box(top, "patcher", "voice" + std::to_string(p))),
                                            &index, nullptr);
        for (int c = 0; c < 100; ++c) new_box(inner, "vexil", "param" + std::to_string(c));
    }
    zev_run_until_idle();
    f.x = reinterpret_cast<t_vexilstorage*>(f.storage);
    f.values = static_cast<std::size_t>(patchers) * 100 * slots;
    fill(f.x);
    std::string base = folder() + "/set" + std::to_string(patchers);
    f.xml_path = base + ".xml";
    f.json_path = base + ".json";
    file_message(f, "writexml", f.xml_path);
    file_message(f, "writejson", f.json_path);
    f.xml = slurp(f.xml_path);
    f.json = slurp(f.json_path);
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

// The floor of a read: the file into a buffer of its size, then the counting parse.
std::size_t read_and_count(const std::string& path, bool xml) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    struct stat st {};
    if (!in || fstat(fileno(in), &st) != 0) std::abort();
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (std::fread(text.data(), 1, text.size(), in) != text.size()) std::abort();
    std::fclose(in);
    return xml ? expat_count(text) : sax_count(text);
}

// The floor of a write: one fwrite of the bytes to a new file.
void write_bytes(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wbx");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) std::abort();
}

void report(benchmark::State& state, double op, double floor, std::size_t bytes) {
    auto n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1000.0 * floor / n;
    state.counters["ratio"] = op / floor;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Args: XML (1) or JSON (0); over the full store (1) or into an empty one (0); patchers.
void BM_read(benchmark::State& state) {
    bool xml = state.range(0) != 0;
    bool over = state.range(1) != 0;
    const preset_files& f = files(static_cast<int>(state.range(2)));
    const std::string& path = xml ? f.xml_path : f.json_path;
    double op = 0, reply = 0, floor = 0;
    for (auto _ : state) {
        if (!over) {
            typedmess(f.storage, gensym("clear"), 0, nullptr);
            zev_run_until_idle();
        }
        auto t0 = bench_clock::now();
        file_message(f, "read", path);
        double t = seconds_since(t0);
        state.SetIterationTime(t);
        op += t;
        reply += std::chrono::duration<double>(heard().at - t0).count();
        check_full(f);
        t0 = bench_clock::now();
        benchmark::DoNotOptimize(read_and_count(path, xml));
        floor += seconds_since(t0);
    }
    report(state, op, floor, xml ? f.xml.size() : f.json.size());
    state.counters["reply_ms"] = 1000.0 * reply / static_cast<double>(state.iterations());
    state.counters["ratio_reply"] = reply / floor;
}

// Args: XML (1) or JSON (0); patchers.
void BM_write(benchmark::State& state) {
    bool xml = state.range(0) != 0;
    const preset_files& f = files(static_cast<int>(state.range(1)));
    const std::string& text = xml ? f.xml : f.json;
    std::string path = folder() + "/written" + (xml ? ".xml" : ".json");
    std::string bare = folder() + "/bare";
    double op = 0, floor = 0, parse = 0;
    for (auto _ : state) {
        std::remove(path.c_str());
        auto t0 = bench_clock::now();
        file_message(f, xml ? "writexml" : "writejson", path);
        double t = seconds_since(t0);
        state.SetIterationTime(t);
        op += t;
        if (slurp(path) != text) {
            std::fprintf(stderr, "the write gave other bytes than the first\n");
            std::abort();
        }
        std::remove(path.c_str());
        std::remove(bare.c_str());
        t0 = bench_clock::now();
        write_bytes(bare, text);
        floor += seconds_since(t0);
        std::remove(bare.c_str());
        t0 = bench_clock::now();
        benchmark::DoNotOptimize(xml ? expat_count(text) : sax_count(text));
        parse += seconds_since(t0);
    }
    report(state, op, floor, text.size());
    state.counters["parse_ms"] = 1000.0 * parse / static_cast<double>(state.iterations());
    state.counters["ratio_parse"] = op / parse;
}

BENCHMARK(BM_write)->ArgNames({"xml", "patchers"})->Args({1, subpatchers})->Args({0, subpatchers})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_read)->ArgNames({"xml", "over", "patchers"})->ArgsProduct({{1, 0}, {1, 0}, {subpatchers}})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_write)->ArgNames({"xml", "patchers"})->Args({1, big_subpatchers})->Args({0, big_subpatchers})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_read)->ArgNames({"xml", "over", "patchers"})->ArgsProduct({{1, 0}, {1, 0}, {big_subpatchers}})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
