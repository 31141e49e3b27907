// A storage object with three clients in a patcher: a and b at the top, c in sub.
#pragma once

#include "support/patch_fixture.h"

#include "frame/vexilstorage.h"

class presets_fixture : public patch_fixture {
protected:
    using lines = std::vector<std::string>;

    t_object* s = nullptr;
    t_object* a = nullptr;
    t_object* b = nullptr;
    t_object* c = nullptr;
    t_object* sub = nullptr;

    void SetUp() override {
        patch_fixture::SetUp();
        s = make("vexilstorage", "presets");
        a = make("vexil", "", "a");
        b = make("vexil", "", "b");
        sub = subpatcher("sub");
        c = make("vexil", "", "c", sub);
        idle();
        take_dump();
    }
    t_vexilstorage* x() { return static_cast<t_vexilstorage*>(jbox_get_object(s)); }
    // Sends a message and answers what came out of the dump outlet.
    using patch_fixture::ask;
    lines ask(const char* msg) { return ask(s, msg); }
    // Stores values a, b, c into slot n.
    void store(int n, const char* va, const char* vb, const char* vc) {
        set(a, va);
        set(b, vb);
        set(c, vc);
        send(s, ("store " + std::to_string(n)).c_str());
        take_dump();
    }
    std::string stored(const char* client, int n) {
        lines out = ask(("getstoredvalue " + std::string(client) + " " + std::to_string(n)).c_str());
        return out.empty() ? "<none>" : out[0];
    }
};
