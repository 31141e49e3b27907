// fuzz_walk: the patcher walk outside libFuzzer.
//   fuzz_walk run FILE...          runs walks (step lists or fuzz inputs), printing each step
//   fuzz_walk show FILE            prints a fuzz input as a step list
//   fuzz_walk encode STEPS OUT     writes the fuzz input of a step list
// A step list is a text of one step per line; empty lines and lines from "#" are skipped.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <zev/file.h>

#include "walk.h"

namespace {

std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The steps of a step list; false with the line that is no step.
bool steps_read(const std::string& text, std::vector<t_step>* steps, std::string* bad) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        t_step step;
        if (!step_parse(line, &step)) {
            *bad = line;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

std::vector<t_step> steps_of(const char* path) {
    std::string text = file_text(path), bad;
    std::vector<t_step> steps;
    if (steps_read(text, &steps, &bad)) return steps;
    return steps_decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 48);
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "run" && argc > 2) {
        for (int i = 2; i < argc; ++i) walk_run(steps_of(argv[i]), true);
        return 0;
    }
    if (command == "show" && argc == 3) {
        for (const t_step& s : steps_of(argv[2])) std::printf("%s\n", step_text(s).c_str());
        return 0;
    }
    if (command == "encode" && argc == 4) {
        std::vector<t_step> steps;
        std::string bad;
        if (!steps_read(file_text(argv[2]), &steps, &bad)) {
            std::fprintf(stderr, "fuzz_walk: %s: not a step: %s\n", argv[2], bad.c_str());
            return 1;
        }
        std::vector<std::uint8_t> bytes = steps_encode(steps);
        if (short err = zev_writefile(argv[3], bytes.data(), bytes.size())) {
            std::fprintf(stderr, "fuzz_walk: could not write %s (%s)\n", argv[3], std::strerror(err));
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: fuzz_walk run FILE... | show FILE | encode STEPS OUT\n");
    return 2;
}
