// zev --serve's pieces that need no network: the address, the hand-off to the main
// thread, the stream of changes, and the snapshot compared turn by turn.
#include <rapidjson/document.h>

#include <thread>

#include "app_fixture.h"
#include "serve/address.h"
#include "serve/events.h"
#include "serve/inbox.h"
#include "serve/snapshot.h"

namespace {

using namespace std::chrono_literals;

TEST(serve_address, forms) {
    struct address_case {
        const char* text;
        const char* host;  // "" when refused
        int port;
    };
    const address_case cases[] = {
        {"0", "127.0.0.1", 0},         {"8080", "127.0.0.1", 8080}, {"0.0.0.0:80", "0.0.0.0", 80},
        {"[::1]:9000", "::1", 9000},    {"localhost:1", "localhost", 1}, {"65536", "", 0},
        {"-1", "", 0},                  {"http", "", 0},             {":80", "", 0},
        {"127.0.0.1:", "", 0},          {"80x", "", 0},
    };
    for (const auto& c : cases) {
        serve_address a;
        std::string error;
        bool ok = serve_address_parse(c.text, &a, &error);
        EXPECT_EQ(ok, *c.host != 0) << c.text;
        // After a refusal only the verdict is checked; host and port are compared for accepted
        // addresses alone.
        if (!ok) continue;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    EXPECT_TRUE(serve_address_is_loopback("127.0.0.1"));
    // The whole 127 block counts as loopback, not just 127.0.0.1.
    EXPECT_TRUE(serve_address_is_loopback("127.8.0.1"));
    EXPECT_TRUE(serve_address_is_loopback("::1"));
    EXPECT_FALSE(serve_address_is_loopback("0.0.0.0"));
    EXPECT_FALSE(serve_address_is_loopback("128.0.0.1"));
    // The brackets come back when host and port are joined, since the colons of an IPv6 host would
    // otherwise run into the port.
    EXPECT_EQ(serve_address_authority("::1", 80), "[::1]:80");
}

TEST(serve_inbox, work_runs_on_the_thread_that_takes_it) {
    serve_inbox inbox;
    std::thread::id ran_on;
    int after = 0;
    // The call blocks until another thread has run the work, so it needs a thread of its own while
    // this one plays the main thread. The locals are captured by reference and stay valid because
    // the caller is joined before the test ends.
    std::thread caller([&] {
        serve_answer a = inbox.call([&] {
            ran_on = std::this_thread::get_id();
            return serve_answer{200, "text/plain", "done"};
        });
        EXPECT_EQ(a.body, "done");
        EXPECT_EQ(after, 1) << "the update goes out before the answer";
    });
    // One wait may time out after 100 ms before the caller has queued anything, and then answers
    // 0; the loop goes on until a piece of work has run.
    std::size_t ran = 0;
    while (ran == 0) ran = inbox.run_waiting(100ms, [&] { ++after; });
    caller.join();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(serve_inbox, refuses_when_full_or_closed) {
    serve_inbox inbox(1);
    // With room for one piece of work and nobody taking it, this call stays blocked until close()
    // answers it with 503. The main thread waits for pending() to rise before its own call, or
    // that call could take the only place and block for good.
    std::thread first([&] { EXPECT_EQ(inbox.call([] { return serve_answer{}; }).status, 503); });
    while (inbox.pending() == 0) std::this_thread::yield();
    EXPECT_EQ(inbox.call([] { return serve_answer{}; }).status, 503) << "one is waiting already";
    inbox.close();
    first.join();
    EXPECT_EQ(inbox.call([] { return serve_answer{}; }).status, 503);
}

TEST(serve_events, a_page_that_falls_behind_is_dropped) {
    // Undrained, the second page would hold "state" and twenty updates, 5 + 10 * 8 + 10 * 9 = 175
    // characters, which is past the 100 given here. The first page is emptied after each publish
    // and stays.
    serve_events events(100);
    auto keeps_up = events.subscribe("state");
    auto stalls = events.subscribe("state");
    ASSERT_TRUE(keeps_up && stalls);
    EXPECT_EQ(keeps_up->next(0ms).value(), "state");
    for (int i = 0; i < 20; ++i) {
        events.publish("update " + std::to_string(i));
        EXPECT_EQ(keeps_up->next(0ms).value(), "update " + std::to_string(i));
    }
    EXPECT_TRUE(stalls->closed());
    // Dropping a page also discards what was queued for it: next() has nothing to give, not even
    // the first state.
    EXPECT_FALSE(stalls->next(0ms));
    EXPECT_EQ(events.count(), 1u);
    events.close();
    EXPECT_TRUE(keeps_up->closed());
    EXPECT_EQ(events.subscribe("state"), nullptr);
}

TEST(serve_events, pages_are_bounded) {
    serve_events events;
    std::vector<std::shared_ptr<serve_subscriber>> pages;
    // The vector holds on to every page, so that none goes away by itself and makes room before
    // the limit is tested.
    for (std::size_t i = 0; i < serve_events::max_subscribers; ++i) pages.push_back(events.subscribe("s"));
    EXPECT_EQ(events.subscribe("s"), nullptr);
    // Closing is enough to free a place, although the vector still holds the page.
    pages[0]->close();
    EXPECT_NE(events.subscribe("s"), nullptr) << "a closed page makes room";
}

// Adds nothing to app_fixture; it gives these tests a suite name of their own.
class serve_snapshot_test : public app_fixture {};

rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a document.
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

TEST_F(serve_snapshot_test, sends_only_what_changed) {
    load(R"({"patcher": {"boxes": [
        {"class": "vexil", "varname": "freq", "value": [440.0]},
        {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
            {"class": "numbox", "varname": "gain", "value": [1, "a b"]}]}}]}})");
    zev_run_until_idle();
    serve_snapshot before = snapshot_take(top);
    rapidjson::Document state = parsed(snapshot_state_message(before, {"post: hello"}));
    // The tree is a flat list with each patcher ahead of its contents: freq, osc, osc::gain. The
    // depth of 1 tells a page that gain lies inside osc.
    ASSERT_EQ(state["tree"].Size(), 3u);
    EXPECT_STREQ(state["tree"][1]["kind"].GetString(), "patcher");
    EXPECT_STREQ(state["tree"][2]["path"].GetString(), "osc::gain");
    EXPECT_EQ(state["tree"][2]["depth"].GetInt(), 1);
    EXPECT_STREQ(state["values"]["osc::gain"]["text"].GetString(), "1 \"a b\"");
    // One letter for each atom: a long and a symbol. The text form quotes the symbol because it
    // holds a space.
    EXPECT_STREQ(state["values"]["osc::gain"]["types"].GetString(), "ls");
    EXPECT_STREQ(state["values"]["freq"]["text"].GetString(), "440.0");
    EXPECT_STREQ(state["console"][0].GetString(), "post: hello");

    // Empty text means there is nothing to send this turn.
    EXPECT_EQ(snapshot_update_message(before, snapshot_take(top), {}), "") << "nothing changed";
    t_atom v;
    atom_setfloat(&v, 2.5f);
    object_setvalueof(jbox_get_object(box("osc::gain")), 1, &v);
    // Compared with the first snapshot only osc::gain differs, so freq is left out. 2.5 has an
    // exact float form, which is why the atom can be compared without a tolerance.
    rapidjson::Document update = parsed(snapshot_update_message(before, snapshot_take(top), {}));
    EXPECT_STREQ(update["type"].GetString(), "update");
    EXPECT_EQ(update["values"].MemberCount(), 1u);
    EXPECT_EQ(update["values"]["osc::gain"]["atoms"][0].GetDouble(), 2.5);

    // An update carries values for paths the page already knows; once a box has gone the list of
    // paths is out of date, and the message becomes a full state.
    jbox_delete(box("freq"));
    EXPECT_STREQ(parsed(snapshot_update_message(before, snapshot_take(top), {}))["type"].GetString(), "state")
        << "a changed tree sends the whole state";
}

}  // namespace
