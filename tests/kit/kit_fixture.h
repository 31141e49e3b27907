// A fresh host with the kit registered, a top patcher, and an observer that writes down
// every notification it gets as "MESSAGE from object|box". Tear-down closes the patcher
// and checks for leaks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zev/host.h>
#include <zev/text.h>
#include <zev/zev.h>

#include "kit/kit.h"

struct t_watcher : t_object {
    std::vector<std::string> heard;
};

class kit_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A box of cls made from creation text, named varname, in p (default: top).
    t_object* make(const char* cls, const char* args = "", const char* varname = "", t_object* p = nullptr);
    // A watcher attached to o (an object or a box); freed at tear-down.
    t_watcher* watch(t_object* o);
    // The value of an object as text, or "(none)" when it answers no getvalueof.
    static std::string value_text(t_object* o);
    // Sends a message parsed from text to an object.
    static void send(t_object* o, const char* text);

    t_object* top = nullptr;
    std::vector<t_watcher*> watchers;
    std::vector<std::string> console;
    long blocks_at_start = 0;
};
