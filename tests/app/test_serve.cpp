// zev --serve's pieces that need no network: the address, the hand-off to the main
// thread, and the stream of changes with its merging.
#include <rapidjson/document.h>

#include <thread>

#include "app_fixture.h"
#include "serve/address.h"
#include "serve/events.h"
#include "serve/inbox.h"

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
        // After a refusal the address is not looked at; the table gives no values for it.
        if (!ok) continue;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    EXPECT_TRUE(serve_address_is_loopback("127.0.0.1"));
    EXPECT_TRUE(serve_address_is_loopback("127.8.0.1"));
    EXPECT_TRUE(serve_address_is_loopback("::1"));
    EXPECT_FALSE(serve_address_is_loopback("0.0.0.0"));
    EXPECT_FALSE(serve_address_is_loopback("128.0.0.1"));
    // The brackets come back here, because the colons of the address would otherwise run into the
    // one before the port.
    EXPECT_EQ(serve_address_authority("::1", 80), "[::1]:80");
}

// The caller blocks in call until this thread has run the work. The two variables have no lock of
// their own: this thread writes them before the answer is handed over, and the caller reads after
// only once call has returned.
TEST(serve_inbox, work_runs_on_the_thread_that_takes_it) {
    serve_inbox inbox;
    std::thread::id ran_on;
    int after = 0;
    std::thread caller([&] {
        serve_answer a = inbox.call([&] {
            ran_on = std::this_thread::get_id();
            return serve_answer{200, "text/plain", "done"};
        });
        EXPECT_EQ(a.body, "done");
        EXPECT_EQ(after, 1) << "the update goes out before the answer";
    });
    // One wait of 100 ms may end before the caller has queued anything, so the loop goes on until
    // run_waiting reports that work ran.
    std::size_t ran = 0;
    while (ran == 0) ran = inbox.run_waiting(100ms, [&] { ++after; });
    caller.join();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(serve_inbox, refuses_when_full_or_closed) {
    // There is room for one waiting call, and nothing in this test runs the work. The first caller
    // therefore stays blocked until close answers it with 503.
    serve_inbox inbox(1);
    std::thread first([&] { EXPECT_EQ(inbox.call([] { return serve_answer{}; }).status, 503); });
    while (inbox.pending() == 0) std::this_thread::yield();
    // This call has to be refused at once. If it waited for room, the test would hang, as close
    // comes only after it.
    EXPECT_EQ(inbox.call([] { return serve_answer{}; }).status, 503) << "one is waiting already";
    // The close must come before the join, since it is what lets the first caller return.
    inbox.close();
    first.join();
    EXPECT_EQ(inbox.call([] { return serve_answer{}; }).status, 503);
}

// An update with the values given (path, JSON) and the paths removed before them, laid
// out as the page's updates are.
std::shared_ptr<const serve_update> update_of(const std::vector<std::pair<std::string, std::string>>& values,
                                              const std::vector<std::string>& removed = {}) {
    auto u = std::make_shared<serve_update>();
    std::string& t = u->text;
    // A span runs from begin to the present end of the text, so it must be taken right after its
    // piece is written. It holds offsets, which stay good when the string grows and moves. With
    // "b" removed, the opening text is 25 characters and {"removed":[ adds 12, so the span of "b",
    // quotes included, is 37 to 40.
    auto span = [&t](std::size_t begin) { return serve_update::span{begin, t.size()}; };
    t = R"({"type":"update","tree":[)";
    if (!removed.empty()) {
        serve_update::tree_part part;
        std::size_t begin = t.size();
        t += R"({"removed":[)";
        for (std::size_t i = 0; i < removed.size(); ++i) {
            if (i) t += ',';
            // Taken after the comma, so separators lie outside the spans and the pieces can be
            // joined anew in a merged update.
            std::size_t b = t.size();
            t += '"' + removed[i] + '"';
            part.removed.push_back(span(b));
        }
        t += R"(],"after":"","added":[]})";
        // The whole change, from its opening to its closing brace, is known only now that the text
        // is complete.
        part.change = span(begin);
        u->tree.push_back(part);
    }
    t += R"(],"values":{)";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) t += ',';
        std::size_t begin = t.size();
        // Names and values go in as they are, without escaping, so a test must pass names that
        // need none and values that are valid JSON.
        t += '"' + values[i].first + '"';
        serve_update::span key = span(begin);
        t += ':' + values[i].second;
        // The key's span ends before the colon, while the second one covers key and value
        // together, as in "a":1.
        u->values.push_back({key, span(begin)});
    }
    t += R"(},"storages":{},"console":[]})";
    return u;
}

// A parse error fails the test but still returns the document. Parse copies the strings, so the
// result may outlive the text it came from.
rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

TEST(serve_events, a_page_that_keeps_up_gets_each_update_as_encoded) {
    serve_events events;
    auto page = events.subscribe("state");
    ASSERT_TRUE(page);
    // The state given to subscribe is the first thing a page receives, ahead of any update.
    EXPECT_EQ(page->next(0ms).value(), "state");
    for (int i = 0; i < 3; ++i) {
        auto u = update_of({{"a", std::to_string(i)}});
        events.publish(u);
        EXPECT_EQ(page->take().value(), u->text);
    }
    EXPECT_FALSE(page->take());
}

TEST(serve_events, a_page_that_is_behind_gets_the_latest_of_each_item) {
    serve_events events;
    auto page = events.subscribe("state");
    events.publish(update_of({{"a", "1"}, {"b", "1"}}));
    events.publish(update_of({{"a", "2"}}));
    events.publish(update_of({{"c", "1"}}, {"b"}));
    // The last value sent is 999. Each update replaces the waiting value of a, so about a thousand
    // updates take the room of one.
    for (int i = 3; i < 1000; ++i) events.publish(update_of({{"a", std::to_string(i)}}));
    EXPECT_LT(page->waiting(), 300u) << "what waits does not grow with the updates";
    EXPECT_EQ(page->take().value(), "state");
    // What came after the state is merged into one message: a with its latest value, c, and the
    // removal of b, whose earlier value is gone.
    rapidjson::Document m = parsed(page->take().value());
    EXPECT_EQ(m["values"].MemberCount(), 2u);
    EXPECT_EQ(m["values"]["a"].GetInt(), 999);
    EXPECT_FALSE(m["values"].HasMember("b")) << "the value of a box that went is not sent";
    EXPECT_EQ(m["values"]["c"].GetInt(), 1);
    ASSERT_EQ(m["tree"].Size(), 1u);
    EXPECT_STREQ(m["tree"][0]["removed"][0].GetString(), "b");
    EXPECT_FALSE(page->take());
}

TEST(serve_events, a_page_that_falls_behind_is_dropped) {
    serve_events events(100);
    auto keeps_up = events.subscribe("state");
    auto stalls = events.subscribe("state");
    ASSERT_TRUE(keeps_up && stalls);
    EXPECT_EQ(keeps_up->next(0ms).value(), "state");
    // Each update has a key of its own, from a0 to a19, so merging cannot shrink what waits. The
    // page that does not read passes the limit of 100 within these 20 updates.
    for (int i = 0; i < 20; ++i) {
        auto u = update_of({{"a" + std::to_string(i), "1"}});
        events.publish(u);
        EXPECT_EQ(keeps_up->next(0ms).value(), u->text);
    }
    EXPECT_TRUE(stalls->closed());
    // A dropped page gives nothing more, not even the state that was still waiting for it.
    EXPECT_FALSE(stalls->next(0ms));
    EXPECT_EQ(events.count(), 1u);
    events.close();
    EXPECT_TRUE(keeps_up->closed());
    EXPECT_EQ(events.subscribe("state"), nullptr);
}

TEST(serve_events, pages_are_bounded) {
    serve_events events;
    std::vector<std::shared_ptr<serve_subscriber>> pages;
    for (std::size_t i = 0; i < serve_events::max_subscribers; ++i) pages.push_back(events.subscribe("s"));
    EXPECT_EQ(events.subscribe("s"), nullptr);
    // The vector still holds this page, so it is the closing that makes room and not the release
    // of the last pointer.
    pages[0]->close();
    EXPECT_NE(events.subscribe("s"), nullptr) << "a closed page makes room";
}

}  // namespace
