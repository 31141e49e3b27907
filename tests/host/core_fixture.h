// The host core's test fixture: a fresh host with a top-level patcher, the console and
// outlets collected as text, and "probe", a box class that logs everything done to it.
//
// probe creation atoms: TAG [sub] [voices N] [nest] [fail] [@attr values...]. TAG names
// the probe in the event log; "sub" gives it one sub-patcher, "voices N" N voice
// patchers, "nest" makes a probe "inner" inside its sub-patcher while it is being made,
// "fail" makes the constructor fail. Its attributes: c (char), l (long, clipped 0..100),
// f (float), s (symbol, invisible), doubled (setter stores twice the value), computed
// (getter only: l + 1).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zev/host.h"
#include "zev/text.h"
#include "zev/zev.h"

// Everything probes did since the fixture started, as "TAG what ...".
std::vector<std::string>& events();
void log_event(std::string text);

struct t_probe : t_object {
    char c = 0;
    t_zev_long l = 0;
    float f = 0;
    t_symbol* s = nullptr;
    t_zev_long doubled = 0;
    std::string tag;
    std::vector<t_object*> subs;  // inner patchers, owned
    t_object* bound[3] = {};      // "#P", "#B", "#D" as the constructor saw them
    t_object* box_after_nest = nullptr;
    t_object* detach_on_notify = nullptr;  // detached from the sender when notified
    t_object* free_on_notify = nullptr;    // freed when notified
    ~t_probe();
};

// A nobox class with fixed constructor arguments (t_symbol*, t_zev_long).
struct t_pair : t_object {
    t_symbol* name = nullptr;
    t_zev_long n = 0;
};

t_class* probe_class();
// How a probe, a box or an attribute shows in the log.
std::string describe(t_object* o);

class host_core : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A probe box made from creation text in p (default: top).
    t_object* box(const char* args, const char* varname = "", t_object* p = nullptr);
    t_probe* probe(t_object* box) { return static_cast<t_probe*>(jbox_get_object(box)); }
    // A plain probe outside any patcher; the test frees it.
    t_probe* loose(const char* tag);
    // Sends "SELECTOR ATOMS..." parsed from text with typedmess.
    t_zev_err send(t_object* o, const char* text);
    std::vector<std::string> take_events();
    std::vector<std::string> take_console() { return std::exchange(console, {}); }

    t_object* top = nullptr;
    std::vector<std::string> console;
    std::vector<std::string> outlets;

private:
    long blocks_at_start_ = 0;
};
