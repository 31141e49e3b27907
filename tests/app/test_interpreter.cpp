// The zev script interpreter, one script per case against one document: what it prints
// and what it reports about the script.
#include <sstream>

#include <zev/queue.h>

#include "app_fixture.h"
#include "interpreter.h"

namespace {

// A box class that tells on the console which logical thread delivered its bang.
struct t_probe : t_object {};
// Outlives the single cases: run_case registers before every script, and the check in
// probe_register keeps the class from being made twice.
t_class* probe_class = nullptr;

t_probe* probe_new(t_symbol*, long, t_atom*) { return object_alloc<t_probe>(probe_class); }
void probe_bang(t_probe* x) { object_post(x, "%s", zev_is_main_thread() ? "main" : "scheduler"); }

void probe_register() {
    if (probe_class) return;
    probe_class = class_new("probe", probe_new, static_cast<void (*)(t_probe*)>(nullptr));
    class_addmethod(probe_class, probe_bang, "bang", ZEV_NONE);
    class_register(ZEV_CLASS_BOX, probe_class);
}

// The document every script starts from. Numbox n has no value of its own and prints as 0 until a
// script sets it.
const char* document = R"({"patcher": {"boxes": [
    {"class": "numbox", "varname": "n"},
    {"class": "vexil", "varname": "v", "value": [1, 2]},
    {"class": "probe", "varname": "pr"},
    {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
        {"class": "vexil", "varname": "gain", "value": [0.5]}]}}]}})";

// Both texts are compared whole, so an unexpected extra line fails a case just as a missing one
// does.
struct script_case {
    const char* script;
    const char* out;
    const char* err;
};

// Line numbers in the errors count blank lines and comments, and statements parted by a semicolon
// share one number. An error does not end the script: after the faulty :quit 1 the next line still
// runs, and its plain :quit then drops the :print v behind it. A quote that does not close costs
// the whole line, so the :print n after it prints nothing.
const script_case script_cases[] = {
    {":print n\n:print v\n:print osc::gain", "n = 0\nv = 1 2\nosc::gain = 0.5\n", ""},
    {"n 3 ; :print n\nn 2.5\n:print n\nn 1 2 foo\n:print n", "n = 3\nn = 2.5\nn = 1 2 foo\n", ""},
    {":set osc::gain 0.25 \"a b\" ; :print osc::gain\n:set v\n:print v", "osc::gain = 0.25 \"a b\"\nv =\n", ""},
    {":new osc::lfo numbox ; :print osc::lfo", "osc::lfo = 0\n", ""},
    {":new n2 vexil ; :set n2 7 ; :print n2", "n2 = 7\n", ""},
    {":rename v w ; :print w\n:print v", "w = 1 2\n", "zev: 2: no box at v\n"},
    {":delete osc\n:print osc::gain", "", "zev: 2: no box at osc::gain\n"},
    {":print v::name\n:set v::name w\n:print w", "v::name = v\nw = 1 2\n", ""},
    {":thread scheduler ; pr bang ; :thread main ; pr bang", "post pr: scheduler\npost pr: main\n", ""},
    {"# a comment\n\n:print nope", "", "zev: 3: no box at nope\n"},
    {"nope bang\n3 bang\nn\nn frobnicate", "",
     "zev: 1: no box at nope\nzev: 2: 3 is not a path\nzev: 3: no message for n\n"
     "zev: 4: n does not understand \"frobnicate\"\n"},
    {":frob\n:thread sideways\n:thread\n:print\n:print osc", "",
     "zev: 1: unknown directive :frob\nzev: 2: no thread sideways; use main or scheduler\n"
     "zev: 3: usage: :thread main|scheduler\nzev: 4: usage: :print PATH\nzev: 5: osc has no value\n"},
    {":new x nosuch\n:new n::x numbox\n:new q::x numbox\n:new x", "",
     "zev: 1: nosuch: no such class\nzev: 2: n holds no patcher\nzev: 3: no box at q\n"
     "zev: 4: usage: :new PATH CLASS ARGS...\n"},
    {":rename v\n:delete\n:set osc 1\nn \"open ; :print n", "",
     "zev: 1: usage: :rename PATH NAME\nzev: 2: usage: :delete PATH\nzev: 3: osc takes no value\n"
     "zev: 4: a quoted word does not close\n"},
    {":delete v::name", "", "zev: 1: v::name names an attribute, not a box\n"},
    {":print n\n:quit 1\n:quit ; :print v\n:print v", "n = 0\n", "zev: 2: usage: :quit\n"},
    {"\xEF\xBB\xBF:print n\r\n:print v\r\n", "n = 0\nv = 1 2\n", ""},
};

// Runs a script against the document in a fresh host and checks that nothing leaks.
void run_case(const script_case& c) {
    zev_reset();
    kit_register();
    probe_register();
    // Counted after the classes are registered, so that memory kept by the registration is not
    // taken for a leak.
    long blocks = sysmem_liveblocks();
    std::ostringstream out, err;
    // Console lines go to the same stream as :print, which is why the probe's posts stand in a
    // case's out text.
    output_install(out);
    t_document_patcher doc;
    ASSERT_TRUE(document_parse(document, &doc, nullptr));
    t_object* top = document_load(doc);
    ASSERT_NE(top, nullptr);
    zev_run_until_idle();
    zev_interpreter z(top, out, err);
    std::istringstream in(c.script);
    z.run(in, false);
    jpatcher_close(top);
    // Closing may leave work in the queue, so it is run dry before the live objects and blocks are
    // counted.
    zev_run_until_idle();
    // Output was sent to a local stream, so it is unhooked before that stream goes away.
    output_remove();
    EXPECT_EQ(out.str(), c.out) << c.script;
    EXPECT_EQ(err.str(), c.err) << c.script;
    EXPECT_EQ(zev_live_objects(), 0) << c.script;
    EXPECT_EQ(sysmem_liveblocks(), blocks) << c.script;
    zev_reset();
}

TEST(interpreter, scripts) {
    for (const auto& c : script_cases) run_case(c);
}

}  // namespace
