// A fresh temporary folder for one test, removed with whatever is in it when the test
// object goes, and the few helpers that touch its files behind the host's back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

struct temp_folder {
    std::string dir;  // empty when the folder could not be made

    explicit temp_folder(const char* prefix = "zevtest") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) dir = tmpl;
    }
    ~temp_folder() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    std::string full(const std::string& name) const { return dir + "/" + name; }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(full(name), std::ios::binary) << text;
    }
    // The file's text, or "<missing>".
    std::string get(const std::string& name) const {
        std::ifstream in(full(name), std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The names in the folder, sorted, joined by spaces.
    std::string listing() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
        return out;
    }
};
