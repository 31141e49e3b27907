// The HTTP interface of zev --serve, on cpp-httplib's threads.
//
//   GET  /                 the page (and its files /app.js, /style.css)
//   POST /script           script lines in the body; answers the lines they printed
//   GET  /events           server-sent events: the state, then one update per change
//   GET  /state            the state as JSON
//   GET  /value?path=P     a client's value
//   GET  /slots?path=P     a storage object's slots and windows
//   GET  /window?path=P&kind=clients|storage   one open window's table
//
// Every request whose Host is not the served address, or whose Origin is another
// site's, is refused with 403 before it reaches the host. Bodies are bounded
// (serve_http::max_body); what the host must answer goes through the inbox.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "address.h"

class serve_inbox;
class serve_events;
class serve_host;
namespace httplib {
class Server;
}

class serve_http {
public:
    serve_http(serve_inbox& inbox, serve_events& events);
    ~serve_http();
    serve_http(const serve_http&) = delete;
    serve_http& operator=(const serve_http&) = delete;

    // Binds the address (port 0: any free one). false with *error set when it cannot.
    bool bind(const serve_address& address, std::string* error);
    // The address bound, with the port chosen.
    const serve_address& address() const { return address_; }
    // Serves, on a thread of its own, the requests of host until stop.
    void start(serve_host& host);
    void stop();

    static constexpr std::size_t max_body = 64 * 1024;

private:
    void routes(serve_host& host);

    serve_inbox& inbox_;
    serve_events& events_;
    std::unique_ptr<httplib::Server> server_;
    serve_address address_;
    std::thread thread_;
};
