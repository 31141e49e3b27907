// The inside of serve_http: one I/O thread (Asio) with every connection on it, so that
// a slow, idle or listening peer holds a few bytes of state and no thread.
//
// Bounds: a request's header must arrive whole within header_time of the connection
// being ready for it (not per line), its body within a time that grows with its length,
// and an answer must leave within a time that grows with its size. At most max_open
// connections are open, and at most max_per_peer from one address other than loopback
// (the local machine's programs all share that one); past a bound the idlest connection
// of the group is dropped to make room for the new one.
#pragma once

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <list>
#include <map>
#include <string>

#include "http_guard.h"

class serve_inbox;
class serve_events;
class serve_host;
class serve_connection;

struct serve_http_core {
    using clock = std::chrono::steady_clock;
    static constexpr auto header_time = std::chrono::seconds(5);
    static constexpr auto write_time = std::chrono::seconds(10);
    static constexpr auto heartbeat_time = std::chrono::seconds(15);

    serve_http_core(serve_inbox& in, serve_events& ev) : inbox(in), events(ev) {}

    // Makes room for c among the open connections (dropping the idlest in its way) and
    // counts it.
    void admit(serve_connection* c);
    // No longer counts c (it closed).
    void forget(serve_connection* c);
    std::size_t open_count() const { return open.size(); }

    // Oldest first; each connection keeps its place. Before io, so that connections
    // freed with the loop's handlers still find them.
    std::list<serve_connection*> open;
    std::map<std::string, std::size_t> per_peer;

    boost::asio::io_context io;
    serve_inbox& inbox;
    serve_events& events;
    serve_host* host = nullptr;
    serve_guard guard;
    std::size_t max_open = 1024, max_per_peer = 256;

private:
    void drop_idlest(const std::string* peer);
};
