// vexiltool show of a large preset file against the plug-in's own read of it.
//
// 1,000 clients in 10 sub-patchers and 1,000 slots, every value 1 to 3 floats (the
// preset files of bench_files). The operation is `vexiltool show FILE --slot 1`, whole:
// the tool outlines the file, makes a patcher of its clients, reads the file into its
// storage object, prints the slot and frees everything. The floor is what opening the
// patcher and reading the file costs: the patcher made from its document, the read
// message of its storage object, and the patcher closed. The counter "ratio" is the
// quotient of the two, measured one after the other in each iteration; a show costs
// about a read, so the goal is 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include <zev/document.h>
#include <zev/file.h>
#include <zev/patcher.h>
#include <zev/queue.h>
#include <zev/text.h>

#include "session.h"
#include "tool.h"

namespace {

using bench_clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int subpatchers = 10, per_patcher = 100, slots = 1000;

double seconds_since(bench_clock::time_point t0) {
    return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

std::string value_text(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 3);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    std::vector<t_atom> atoms(static_cast<std::size_t>(count(rng)));
    for (t_atom& a : atoms) atom_setfloat(&a, rng() & 1 ? any(rng) : static_cast<float>(rng() % 20000) / 100.0f - 100.0f);
    return atoms_to_text(static_cast<long>(atoms.size()), atoms.data());
}

// The files, made once in a folder of their own: the preset file in the XML form and
// the patcher document of its clients.
// The benchmark's files go through the host's replacement like every other; one that
// cannot be written stops the run.
void write(const std::string& path, const std::string& text) {
    if (zev_writefile(path.c_str(), text.data(), text.size()) == 0) return;
    std::fprintf(stderr, "bench_vexiltool: could not write %s\n", path.c_str());
    std::abort();
}

struct bench_files {
    fs::path dir = fs::temp_directory_path() / "bench_vexiltool";
    std::string xml = (dir / "presets.xml").string();
    std::string patcher = (dir / "patcher.json").string();

    bench_files() {
        fs::create_directories(dir);
        std::mt19937 rng(20261224);
        std::ostringstream out;
        out << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<vexilstorage name = \"presets\">\n";
        for (int s = 1; s <= slots; ++s) {
            out << "\t<slot number = \"" << s << "\">\n";
            for (int p = 0; p < subpatchers; ++p) {
                out << "\t\t<patcher name = \"voice" << p << "\">\n";
                for (int c = 0; c < per_patcher; ++c)
                    out << "\t\t\t<vexil name = \"param" << c << "\" value = \"" << value_text(rng) << "\" />\n";
                out << "\t\t</patcher>\n";
            }
            out << "\t</slot>\n";
        }
        out << "</vexilstorage>\n\n";
        write(xml, out.str());
        std::ostringstream doc;
        doc << R"({"patcher": {"boxes": [{"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]})";
        for (int p = 0; p < subpatchers; ++p) {
            doc << R"(, {"class": "patcher", "varname": "voice)" << p << R"(", "patcher": {"boxes": [)";
            for (int c = 0; c < per_patcher; ++c)
                doc << (c ? ", " : "") << R"({"class": "vexil", "varname": "param)" << c << R"("})";
            doc << "]}}";
        }
        doc << "]}}";
        write(patcher, doc.str());
    }
    ~bench_files() { fs::remove_all(dir); }
};

const bench_files& files() {
    static const bench_files f;
    return f;
}

// The floor: the patcher opened, the file read into its storage object, the patcher
// closed. Answers whether the read went through.
bool plugin_read(const bench_files& f) {
    tool_host host;
    t_document_patcher doc;
    std::string why;
    if (!session_read_document(f.patcher, &doc, &why)) return false;
    t_object* top = host.keep(document_load(doc));
    zev_run_until_idle();
    read_notes notes;
    return top && preset_read(host, storage_boxes(top).front(), f.xml, &notes, &why);
}

void show(benchmark::State& state) {
    const bench_files& f = files();
    double tool = 0, floor = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        const char* argv[] = {"vexiltool", "show", f.xml.c_str(), "--slot", "1"};
        auto t0 = bench_clock::now();
        int status = vexiltool_main(5, argv, out, err);
        tool += seconds_since(t0);
        // slot 1, then one line per client
        std::string text = out.str();
        if (status != 0 || std::count(text.begin(), text.end(), '\n') != 1 + subpatchers * per_patcher)
            state.SkipWithError("show did not print the slot");
        t0 = bench_clock::now();
        if (!plugin_read(f)) state.SkipWithError("the plug-in did not read the file");
        floor += seconds_since(t0);
    }
    state.counters["show_ms"] = 1e3 * tool / static_cast<double>(state.iterations());
    state.counters["read_ms"] = 1e3 * floor / static_cast<double>(state.iterations());
    state.counters["ratio"] = tool / floor;
}
BENCHMARK(show)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
