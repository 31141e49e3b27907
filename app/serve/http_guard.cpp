// What a request must pass before it reaches the host; see http_guard.h.
#include "http_guard.h"

#include <arpa/inet.h>
#include <uriparser/Uri.h>

#include <optional>

#include "token.h"

namespace {

using serve_beast::field;

// The header's only value, or none when it is missing or given more than once.
std::optional<std::string> single(const serve_request_header& h, field f) {
    // Beast keeps fields of one name side by side, so the range holds every copy. A missing and a
    // repeated header both give none; a caller that must tell them apart has to count.
    auto [first, last] = h.equal_range(f);
    if (first == last || std::next(first) != last) return std::nullopt;
    return std::string(first->value());
}

// Whether authority ("HOST:PORT") is an address written as digits, at port.
bool address_literal_at(const std::string& authority, int port) {
    std::string suffix = ":" + std::to_string(port);
    if (!authority.ends_with(suffix)) return false;
    std::string host = authority.substr(0, authority.size() - suffix.size());
    // An IPv6 address counts only in brackets. Without them the text falls to the IPv4 reading
    // below, which takes nothing but four dotted decimal numbers.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr a6{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6) == 1;
    }
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool names_server(const serve_guard& g, const std::string& authority) {
    return g.hosts.contains(authority) || (g.any_address && address_literal_at(authority, g.port));
}

bool foreign_site(const serve_guard& g, const serve_request_header& h) {
    // Repeated Origins are turned away first, because single answers none for them and they would
    // pass as a request without an Origin.
    if (h.count(field::origin) > 1) return true;
    if (auto origin = single(h, field::origin)) {
        if (!origin->starts_with("http://") || !names_server(g, origin->substr(7))) return true;
    }
    // A browser that says where a request comes from: only our own page, or the user
    // typing the address. Following a link to the page (with its token) is a GET that
    // changes nothing, whoever's the link.
    auto site = h.find("Sec-Fetch-Site");
    // A client that sends no Sec-Fetch-Site passes here and is left to the token check.
    if (site == h.end() || site->value() == "same-origin" || site->value() == "none") return false;
    auto mode = h.find("Sec-Fetch-Mode");
    return !(h.method() == serve_beast::verb::get && mode != h.end() && mode->value() == "navigate");
}

bool carries_token(const serve_guard& g, const serve_request_header& h, const serve_target& t) {
    if (serve_guard_token_in_query(g, t)) return true;
    // Several Cookie fields stand side by side, so the walk ends at the first field of another
    // name.
    for (auto it = h.find(field::cookie); it != h.end() && it->name() == field::cookie; ++it)
        if (serve_token_matches(serve_cookie_value(std::string(it->value()), g.cookie), g.token)) return true;
    // More than six characters means the scheme word, its space and at least one character of
    // token.
    if (auto auth = single(h, field::authorization); auth && auth->size() > 6) {
        std::string scheme = auth->substr(0, 6);
        if ((scheme == "Token " || scheme == "token ") && serve_token_matches(auth->substr(6), g.token)) return true;
    }
    return false;
}

serve_refusal framing(const serve_request_header& h) {
    std::size_t lengths = h.count(field::content_length);
    bool transfer = h.count(field::transfer_encoding) > 0;
    if (lengths > 1) return {400, "bad request: more than one Content-Length"};
    if (lengths == 1 && transfer) return {400, "bad request: Content-Length with Transfer-Encoding"};
    // A chunked body would escape the bound on its length.
    if (transfer) return {411, "a body needs a Content-Length"};
    // A request with neither header ends here too: it has no body, and status 0 lets it go on.
    return {};
}

}  // namespace

serve_guard::serve_guard(const serve_address& bound, std::string t)
    : token(std::move(t)), cookie(serve_token_cookie(bound.port)) {
    hosts.insert(serve_address_authority(bound.host, bound.port));
    any_address = bound.host == "0.0.0.0" || bound.host == "::";
    port = bound.port;
    if (serve_address_is_loopback(bound.host) || any_address) hosts.insert("localhost:" + std::to_string(bound.port));
}

serve_target serve_target_parse(const std::string& target) {
    serve_target t;
    // Only the query is decoded; the path stays as sent. "/value?path=a%2Fb" gives the path
    // "/value" and the parameter path = "a/b".
    std::size_t mark = target.find('?');
    t.path = target.substr(0, mark);
    if (mark == std::string::npos || mark + 1 == target.size()) return t;
    const char* first = target.data() + mark + 1;
    const char* last = target.data() + target.size();
    UriQueryListA* list = nullptr;
    int count = 0;
    if (uriDissectQueryMallocExA(&list, &count, first, last, URI_TRUE, URI_BR_DONT_TOUCH) != URI_SUCCESS) {
        t.valid = false;
        return t;
    }
    // emplace keeps the first value of a repeated name, and a name without "=" gets an empty
    // value.
    for (UriQueryListA* p = list; p; p = p->next)
        if (p->key) t.query.emplace(p->key, p->value ? p->value : "");
    uriFreeQueryListA(list);
    return t;
}

bool serve_guard_token_in_query(const serve_guard& g, const serve_target& t) {
    auto it = t.query.find("token");
    return it != t.query.end() && serve_token_matches(it->second, g.token);
}

// The order decides what a sender hears: framing and query errors are told only to one that has
// shown the token. A query that could not be read has no parameters, so such a request reaches its
// 400 only with the token in a cookie or the Authorization header.
serve_refusal serve_guard_check(const serve_guard& g, const serve_request_header& h, const serve_target& t) {
    auto host = single(h, field::host);
    if (!host || !names_server(g, *host)) return {403, "refused: the Host header is not the served address"};
    if (foreign_site(g, h)) return {403, "refused: requests from another site are not taken"};
    if (!carries_token(g, h, t)) return {403, "refused: no token, or not this run's; open the address zev printed"};
    if (serve_refusal r = framing(h); r.status) return r;
    if (!t.valid) return {400, "bad request: the query cannot be read"};
    return {};
}
