// The HTTP interface of zev --serve, on one I/O thread of its own (Boost.Beast on Asio).
//
//   GET  /                 the page (and its files /app.js, /style.css)
//   POST /script           script lines in the body; answers the lines they printed
//   GET  /events           server-sent events: the state, then one update per change
//   GET  /state            the state as JSON
//   GET  /value?path=P     a client's value
//   GET  /slots?path=P     a storage object's slots and windows
//   GET  /window?path=P&kind=clients|storage   one open window's table
//
// Every request whose Host is not the served address, whose Origin is another site's,
// or that does not carry the run's token (token.h) is refused with 403 before it reaches
// the host; a refused or failed request closes its connection. Bodies are bounded
// (serve_http::max_body); slow and idle peers are bounded in time and number
// (http_core.h); what the host must answer goes through the inbox.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "address.h"

class serve_inbox;
class serve_events;
class serve_host;
struct serve_http_core;

class serve_http {
public:
    serve_http(serve_inbox& inbox, serve_events& events);
    ~serve_http();
    serve_http(const serve_http&) = delete;
    serve_http& operator=(const serve_http&) = delete;

    // Binds the address (port 0: any free one), exclusively: a port another server
    // listens on is not shared. false with *error set when it cannot; *in_use tells
    // whether the address was taken.
    bool bind(const serve_address& address, std::string* error, bool* in_use = nullptr);
    // The address bound, with the port chosen.
    const serve_address& address() const { return address_; }
    // Serves, on a thread of its own, the requests of host that carry token, until stop.
    void start(serve_host& host, const std::string& token);
    void stop();

    static constexpr std::size_t max_body = 64 * 1024;

private:
    struct listener;

    serve_inbox& inbox_;
    serve_events& events_;
    serve_address address_;
    // The core first: the listener's acceptor lives on its loop.
    std::unique_ptr<serve_http_core> core_;
    std::unique_ptr<listener> listener_;
    std::thread thread_;
};
