// What a request must pass before anything of it reaches the host: the address it names
// (Host), the site it comes from (Origin, and Sec-Fetch-Site where the browser says it),
// the run's token, and a framing that leaves no doubt where its body ends.
//
// A request refused here is answered and its connection closed, without its body read,
// so that no byte of it is ever taken for a request of its own.
#pragma once

#include <boost/beast/http/message.hpp>

#include <map>
#include <set>
#include <string>

#include "address.h"

namespace serve_beast = boost::beast::http;
using serve_request_header = serve_beast::request_header<>;

// A request's target: its path and its query's parameters, decoded.
struct serve_target {
    std::string path;
    std::map<std::string, std::string> query;
    bool valid = true;  // false when the query cannot be read
};
serve_target serve_target_parse(const std::string& target);

struct serve_guard {
    // The names a page may reach the server by: the address bound and, on the loopback
    // address, localhost. A DNS name of someone else's that points here is none of them.
    std::set<std::string> hosts;
    // Bound to every address (0.0.0.0 or ::): any address written as digits, with the
    // port, names the server too, since the machine's own addresses are not known here; a
    // rebound DNS name still is not one.
    bool any_address = false;
    int port = 0;
    std::string token;
    std::string cookie;  // the token's cookie name
    std::size_t max_body = 64 * 1024;

    serve_guard() = default;
    serve_guard(const serve_address& bound, std::string token);
};

struct serve_refusal {
    int status = 0;  // 0: the request may go on
    std::string why;
};

// Whether the request with header h and target t is refused, and why.
serve_refusal serve_guard_check(const serve_guard& g, const serve_request_header& h, const serve_target& t);
// Whether t carries the token in its query (the page's first load keeps it as a cookie).
bool serve_guard_token_in_query(const serve_guard& g, const serve_target& t);
