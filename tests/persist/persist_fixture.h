// A storage object "presets" with clients a and b at the top and c in the sub-patcher
// sub, in a fresh temporary folder that is the default folder (removed after the test).
// The start-up read is off unless a test makes its own storage object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <zev/file.h>
#include <zev/param.h>

#include "frame/vexilstorage.h"
#include "support/patch_fixture.h"

class persist_fixture : public patch_fixture {
protected:
    using lines = std::vector<std::string>;

    void SetUp() override {
        patch_fixture::SetUp();
        folder = zev_folder_path(dir.c_str());
        dialog_answers_clear();
        s = make("vexilstorage", "presets @autorestore 0 @savemode 0");
        a = make("vexil", "", "a");
        b = make("vexil", "", "b");
        sub = subpatcher("sub");
        c = make("vexil", "", "c", sub);
        idle();
        take_dump();
    }
    void TearDown() override {
        patch_fixture::TearDown();
        EXPECT_EQ(sysfile_open_count(), 0) << "files left open";
        path_setdefault(0);
    }

    t_vexilstorage* x() const { return static_cast<t_vexilstorage*>(jbox_get_object(s)); }
    // Sends a message to the storage object, runs the host and answers the dump outlet.
    using patch_fixture::ask;
    lines ask(const std::string& msg) { return ask(s, msg); }
    // Stores values of a, b and c into slot n.
    void store(int n, const char* va, const char* vb, const char* vc) {
        set(a, va);
        set(b, vb);
        set(c, vc);
        ask("store " + std::to_string(n));
    }

    short folder = 0;
    t_object* s = nullptr;
    t_object* a = nullptr;
    t_object* b = nullptr;
    t_object* c = nullptr;
    t_object* sub = nullptr;
};

// The slot store as text, for comparing two of them: each used slot with its lock and
// name, then every item's records of it, by path name; a record without atoms and no
// record read alike ("-"), as the file forms give them back. Then the inactive items.
std::string store_text(t_vexilstorage* x);
