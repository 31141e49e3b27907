// A fixture for the file tests: a fresh temporary folder per test (removed after it),
// with its path id, and small helpers that touch the disk directly, behind the host's
// back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dict_check.h"
#include "zev/file.h"

class file_test : public host_leak_check {
protected:
    void SetUp() override {
        host_leak_check::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "zevfileXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = zev_folder_path(dir_.c_str());
        ASSERT_NE(path_, 0);
    }
    void TearDown() override {
        EXPECT_EQ(sysfile_open_count(), 0) << "files left open";
        std::filesystem::remove_all(dir_);
        host_leak_check::TearDown();
    }

    std::string full(const std::string& name) const { return dir_ + "/" + name; }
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
    // The names in the folder, sorted and joined by spaces.
    std::string listing() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
        return out;
    }
    short subfolder(const std::string& name) const {
        std::filesystem::create_directory(full(name));
        return zev_folder_path(full(name).c_str());
    }

    std::string dir_;
    short path_ = 0;
};
