// What a request may print: a bound on what is gathered, and the line that passes it cut
// at its next output line, the script stopped after it with a line saying so.
#include <gtest/gtest.h>

#include <sstream>

#include "app_fixture.h"
#include "capture.h"
#include "interpreter.h"
#include "signals.h"

namespace {

// A box class whose "spam N" posts N lines, counting those it got to; it stops between
// lines when the host is asked to, as a long report does.
struct t_spammer : t_object {};
t_class* spammer_class = nullptr;
long posted = 0;

t_spammer* spammer_new(t_symbol*, long, t_atom*) { return object_alloc<t_spammer>(spammer_class); }
void spammer_spam(t_spammer* x, t_zev_long n) {
    for (t_zev_long i = 0; i < n && !zev_interrupted(); ++i, ++posted) object_post(x, "line %ld of a long answer", static_cast<long>(i));
}

void spammer_register() {
    if (spammer_class) return;
    spammer_class = class_new("spammer", spammer_new, static_cast<void (*)(t_spammer*)>(nullptr));
    class_addmethod(spammer_class, spammer_spam, "spam", ZEV_LONG);
    class_register(ZEV_CLASS_BOX, spammer_class);
}

class capture_test : public app_fixture {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        spammer_register();
        load(R"({"patcher": {"boxes": [{"class": "spammer", "varname": "s"}, {"class": "vexil", "varname": "v", "value": [1]}]}})");
        output_install(capture);
    }
    void TearDown() override {
        output_remove();
        zev_stop_clear();
        app_fixture::TearDown();
    }
    std::string run(const std::string& text) {
        zev_interpreter z(top, capture, capture);
        std::istringstream in(text);
        z.run(in, false);
        return capture.take();
    }
    zev_capture capture{4096};
};

TEST_F(capture_test, a_line_past_the_bound_is_cut_and_the_script_stops) {
    posted = 0;
    std::string out = run("s spam 100000000\n:set v 2\n");
    EXPECT_LT(posted, 1000);
    EXPECT_LE(out.size(), 4096u + 4096u);
    EXPECT_TRUE(out.starts_with("post s: line 0 of a long answer\n")) << out.substr(0, 100);
    EXPECT_TRUE(out.ends_with("\nzev: 1: the output passed its bound of 4096 bytes; the script stops here\n"))
        << out.substr(out.size() - 200);
    // Line 2 never ran.
    zev_stop_clear();
    EXPECT_EQ(run(":print v\n"), "v = 1\n");
}

TEST_F(capture_test, the_next_request_starts_again) {
    run("s spam 100000\n");
    zev_stop_clear();
    EXPECT_EQ(run("s spam 2\n:print v\n"), "post s: line 0 of a long answer\npost s: line 1 of a long answer\nv = 1\n");
}

TEST(zev_parse_size, forms) {
    const std::pair<const char*, std::size_t> good[] = {{"1", 1}, {"64M", 64u << 20}, {"3K", 3072}, {"2G", 2ull << 30}};
    for (const auto& [text, size] : good) {
        std::size_t got = 0;
        EXPECT_TRUE(zev_parse_size(text, &got)) << text;
        EXPECT_EQ(got, size) << text;
    }
    for (const char* bad : {"", "0", "-1", "12X", "M", "1.5M", "99999999999999999999", "18446744073709551615G"}) {
        std::size_t got = 7;
        EXPECT_FALSE(zev_parse_size(bad, &got)) << bad;
    }
}

}  // namespace
