// What a request must pass before it reaches the host: one table of headers and targets
// against the status they get, and the token's own pieces.
#include <gtest/gtest.h>

#include <boost/beast/http/message.hpp>

#include "serve/http_guard.h"
#include "serve/token.h"

namespace {

// It has 32 characters, the length serve_token_make gives. The table below is built from it, so it
// has to be defined first.
const char* token = "0123456789abcdef0123456789abcdef";

// The headers are a list of pairs and not a map, so one name can stand twice, as in the row with
// two Hosts. A status of 0 means the request passes. The target also picks the method: "/script"
// is posted, and the others are fetched with GET.
struct guard_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    const char* target;
    int status;
};

// Refused rows keep the rest of the request acceptable, so that one thing decides the status. In
// "a token one short", token + 1 skips the first character and leaves 31. A cross-site navigation
// may fetch the page when it brings the token, but the same navigation as a post to "/script" is
// refused even with it.
const guard_case guard_cases[] = {
    {"the token as a header", {{"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Token ") + token}}, "/state", 0},
    {"the token as a cookie", {{"Host", "127.0.0.1:8080"}, {"Cookie", std::string("a=1; zev_token_8080=") + token}}, "/", 0},
    {"the token in the query", {{"Host", "localhost:8080"}}, "/state?token=0123456789abcdef0123456789abcdef", 0},
    {"our own page", {{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-origin"},
                      {"Authorization", std::string("Token ") + token}}, "/script", 0},
    {"no token", {{"Host", "127.0.0.1:8080"}}, "/state", 403},
    {"a token one short", {{"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Token ") + (token + 1)}}, "/", 403},
    {"another port's cookie", {{"Host", "127.0.0.1:8080"}, {"Cookie", std::string("zev_token_9090=") + token}}, "/", 403},
    {"another scheme", {{"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Bearer ") + token}}, "/", 403},
    {"another Host", {{"Host", "evil.example:8080"}, {"Authorization", std::string("Token ") + token}}, "/", 403},
    {"two Hosts", {{"Host", "127.0.0.1:8080"}, {"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Token ") + token}},
     "/", 403},
    {"another Origin", {{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:9090"},
                        {"Authorization", std::string("Token ") + token}}, "/script", 403},
    {"another site, as the browser says", {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-site"},
                                           {"Authorization", std::string("Token ") + token}}, "/script", 403},
    {"a link to the page from elsewhere", {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"},
                                           {"Sec-Fetch-Mode", "navigate"}}, "/?token=0123456789abcdef0123456789abcdef", 0},
    {"a form sent from elsewhere", {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"},
                                    {"Authorization", std::string("Token ") + token}}, "/script", 403},
    {"two lengths", {{"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Token ") + token},
                     {"Content-Length", "3"}, {"Content-Length", "3"}}, "/script", 400},
    {"a length and chunks", {{"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Token ") + token},
                             {"Content-Length", "3"}, {"Transfer-Encoding", "chunked"}}, "/script", 400},
    {"chunks alone", {{"Host", "127.0.0.1:8080"}, {"Authorization", std::string("Token ") + token},
                      {"Transfer-Encoding", "chunked"}}, "/script", 411},
};

// Bound to every address, the server is reached by whatever address a peer knows it by,
// written as digits; a name still has to be one of its own.
TEST(serve_guard, bound_to_every_address_takes_any_address_literal) {
    // The port still has to match, so 9090 is refused for an address that passes with 8080.
    // "1.2.3" lacks a fourth number, so it counts as a name and not as an address, and it is not
    // one of the server's own.
    const std::pair<const char*, int> hosts[] = {{"192.168.1.20:8080", 0}, {"127.0.0.1:8080", 0}, {"[fe80::1]:8080", 0},
                                                 {"localhost:8080", 0},    {"192.168.1.20:9090", 403},
                                                 {"evil.example:8080", 403}, {"1.2.3:8080", 403}};
    for (const char* bound : {"0.0.0.0", "::"}) {
        serve_guard guard(serve_address{bound, 8080}, token);
        for (const auto& [host, status] : hosts) {
            // Made anew for each host, because insert adds a field beside those already there.
            serve_request_header h;
            h.method(serve_beast::verb::post);
            h.insert("Host", host);
            // The Origin is built from the same host, so the two agree and the Host alone decides
            // the result.
            h.insert("Origin", std::string("http://") + host);
            h.insert("Authorization", std::string("Token ") + token);
            EXPECT_EQ(serve_guard_check(guard, h, serve_target_parse("/script")).status, status) << bound << " " << host;
        }
    }
    // Bound to one address, the guard refuses another literal, although the port and the token are
    // right.
    serve_guard one(serve_address{"192.168.1.20", 8080}, token);
    serve_request_header h;
    h.insert("Host", "10.0.0.1:8080");
    h.insert("Authorization", std::string("Token ") + token);
    EXPECT_EQ(serve_guard_check(one, h, serve_target_parse("/state")).status, 403);
}

TEST(serve_guard, refuses_what_it_must) {
    serve_guard guard(serve_address{"127.0.0.1", 8080}, token);
    for (const guard_case& c : guard_cases) {
        serve_request_header h;
        // The string_view makes this a comparison of text; two plain pointers would be compared by
        // address.
        h.method(std::string_view(c.target) == "/script" ? serve_beast::verb::post : serve_beast::verb::get);
        // With set in place of insert, a repeated name would replace the earlier one, and the rows
        // with two Hosts or two lengths would test nothing.
        for (const auto& [name, value] : c.headers) h.insert(name, value);
        serve_refusal r = serve_guard_check(guard, h, serve_target_parse(c.target));
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.why;
    }
}

TEST(serve_guard, targets_and_cookies) {
    // Keys and values are split first by the marks of the query and then decoded: %3A becomes a
    // colon and a plus sign becomes a space. The path stops at the question mark.
    serve_target t = serve_target_parse("/window?path=osc%3A%3Afreq&kind=clients&token=a+b");
    EXPECT_EQ(t.path, "/window");
    EXPECT_EQ(t.query["path"], "osc::freq");
    EXPECT_EQ(t.query["kind"], "clients");
    EXPECT_EQ(t.query["token"], "a b");
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(serve_target_parse("/").query.size(), 0u);
    // The name has to match in full, neither as the start nor as the end of a longer one. The port
    // is part of the cookie's name, so a server on port 80 would otherwise take the cookie of one
    // on 8080.
    EXPECT_EQ(serve_cookie_value("a=1; zev_token_1=xyz; b=2", "zev_token_1"), "xyz");
    EXPECT_EQ(serve_cookie_value("zev_token_10=xyz", "zev_token_1"), "");
    EXPECT_EQ(serve_cookie_value("xzev_token_1=xyz", "zev_token_1"), "");
}

TEST(serve_token, made_fresh_and_checked) {
    std::string a = serve_token_make(), b = serve_token_make();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(serve_token_acceptable(a));
    // The third has the right length of 32, so only its semicolon, which would end a cookie's
    // value, can make it fail. The last has a space in it.
    for (const char* bad : {"", "short", "0123456789abcdef0123456789abcde;", "0123456789abcdef 0123456789abcdef"})
        EXPECT_FALSE(serve_token_acceptable(bad)) << bad;
    EXPECT_TRUE(serve_token_matches(a, a));
    EXPECT_FALSE(serve_token_matches(a.substr(1), a));
    // Two empty strings are equal but do not match, so an empty token cannot let in a request that
    // brings none.
    EXPECT_FALSE(serve_token_matches("", ""));
}

}  // namespace
