// The HTTP interface of zev --serve: the listener, the bounds on connections, and the
// I/O thread; see http.h and http_core.h.
#include "http.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "events.h"
#include "http_connection.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Every connection is a descriptor: the soft limit goes up to what the system allows,
// and the bound on connections stays below it, with room for the host's own files.
std::size_t descriptors_for_connections() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur > 128 ? static_cast<std::size_t>(limit.rlim_cur) - 64 : 64;
}

}  // namespace

void serve_http_core::admit(serve_connection* c) {
    bool bounded_peer = !serve_address_is_loopback(c->peer);
    if (bounded_peer && per_peer[c->peer] >= max_per_peer) drop_idlest(&c->peer);
    if (open.size() >= max_open) drop_idlest(nullptr);
    c->place = open.insert(open.end(), c);
    c->counted = true;
    ++per_peer[c->peer];
}

void serve_http_core::forget(serve_connection* c) {
    if (!c->counted) return;
    c->counted = false;
    open.erase(c->place);
    auto it = per_peer.find(c->peer);
    if (it != per_peer.end() && --it->second == 0) per_peer.erase(it);
}

void serve_http_core::drop_idlest(const std::string* peer) {
    serve_connection* idlest = nullptr;
    for (serve_connection* c : open)
        if ((!peer || c->peer == *peer) && (!idlest || c->active < idlest->active)) idlest = c;
    if (idlest) idlest->drop();
}

struct serve_http::listener {
    explicit listener(serve_http_core& c) : core(c), acceptor(c.io), pause(c.io) {}

    void accept() {
        acceptor.async_accept([this](error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors, most likely: try again shortly rather than spin.
                pause.expires_after(std::chrono::milliseconds(100));
                pause.async_wait([this](error_code e) {
                    if (!e) accept();
                });
                return;
            }
            auto c = std::make_shared<serve_connection>(core, std::move(socket));
            core.admit(c.get());
            c->start();
            accept();
        });
    }

    serve_http_core& core;
    tcp::acceptor acceptor;
    asio::steady_timer pause;
};

serve_http::serve_http(serve_inbox& inbox, serve_events& events)
    : inbox_(inbox), events_(events), core_(std::make_unique<serve_http_core>(inbox, events)) {
    listener_ = std::make_unique<listener>(*core_);
    core_->max_open = std::min<std::size_t>(core_->max_open, descriptors_for_connections());
}

serve_http::~serve_http() { stop(); }

bool serve_http::bind(const serve_address& address, std::string* error, bool* in_use) {
    address_ = address;
    error_code ec;
    tcp::resolver resolver(core_->io);
    auto found = resolver.resolve(address.host, std::to_string(address.port), tcp::resolver::passive, ec);
    std::string where = serve_address_authority(address.host, address.port);
    if (ec || found.empty()) {
        *error = "cannot listen on " + where + ": " + (ec ? ec.message() : "no such address");
        return false;
    }
    tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& a = listener_->acceptor;
    // SO_REUSEADDR lets a new run take a port whose old connections linger, and never a
    // port another server listens on; SO_REUSEPORT, which would, is not set.
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) {
        address_.port = a.local_endpoint().port();
        return true;
    }
    if (in_use) *in_use = ec == asio::error::address_in_use;
    *error = "cannot listen on " + where + ": " + (ec == asio::error::address_in_use ? "address already in use" : ec.message());
    error_code ignored;
    a.close(ignored);
    return false;
}

void serve_http::start(serve_host& host, const std::string& token) {
    core_->host = &host;
    core_->guard = serve_guard(address_, token);
    core_->guard.max_body = max_body;
    listener_->accept();
    thread_ = std::thread([this] { core_->io.run(); });
}

void serve_http::stop() {
    events_.close();
    if (!thread_.joinable()) return;
    asio::post(core_->io, [this] {
        error_code ec;
        listener_->acceptor.close(ec);
        listener_->pause.cancel();
        // drop() takes a connection out of the list.
        while (!core_->open.empty()) core_->open.front()->drop();
        core_->io.stop();
    });
    thread_.join();
}
