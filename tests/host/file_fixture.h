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
#include "support/temp_folder.h"
#include "zev/file.h"

class file_test : public host_leak_check, public temp_folder {
protected:
    void SetUp() override {
        host_leak_check::SetUp();
        ASSERT_FALSE(dir.empty());
        path_ = zev_folder_path(dir.c_str());
        ASSERT_NE(path_, 0);
    }
    void TearDown() override {
        EXPECT_EQ(sysfile_open_count(), 0) << "files left open";
        host_leak_check::TearDown();
    }

    short subfolder(const std::string& name) const {
        std::filesystem::create_directory(full(name));
        return zev_folder_path(full(name).c_str());
    }

    short path_ = 0;
};
