// The HTTP interface of zev --serve; see http.h.
#include "http.h"

#include <httplib.h>

#include <regex>
#include <set>

#include "events.h"
#include "host_side.h"
#include "inbox.h"
#include "web_files.h"

namespace {

using namespace std::chrono_literals;

// Host answers and refusals alike go out through here, so both headers are on all of them:
// no-store keeps a browser from showing an old state again, and nosniff keeps it from taking plain
// text for a page or a script.
void answer(httplib::Response& res, const serve_answer& a) {
    res.status = a.status;
    res.set_content(a.body, a.type.c_str());
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
}

// The names a page may reach the server by: the address bound and, on the loopback
// address, localhost. A DNS name of someone else's that points here is none of them.
std::set<std::string> allowed_hosts(const serve_address& a) {
    std::set<std::string> hosts = {serve_address_authority(a.host, a.port)};
    if (serve_address_is_loopback(a.host)) hosts.insert("localhost:" + std::to_string(a.port));
    return hosts;
}

// True means refused, with *why set; on false *why is left alone. The Host must match a name in
// hosts exactly, port included, and a missing header reads as "", which is not among them. A
// request without an Origin passes on its Host alone.
bool refused_origin(const httplib::Request& req, const std::set<std::string>& hosts, std::string* why) {
    std::string host = req.get_header_value("Host");
    if (!hosts.contains(host)) {
        *why = "refused: the Host header is not the served address";
        return true;
    }
    if (req.has_header("Origin")) {
        std::string origin = req.get_header_value("Origin");
        if (!origin.starts_with("http://") || !hosts.contains(origin.substr(7))) {
            *why = "refused: requests from another site are not taken";
            return true;
        }
    }
    return false;
}

// The library takes paths as patterns; a file's name is meant as it stands.
std::string literal_pattern(const std::string& path) { return std::regex_replace(path, std::regex("\\."), "\\."); }

// A parameter that must be there; an empty answer means it was not.
std::string required(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? req.get_param_value(name) : "";
}

// The response stays open after the handler returns: the library calls the provider again and
// again, and each call waits for one message and writes it. Both lambdas hold sub, which keeps the
// subscriber alive until the stream is released.
void events_stream(httplib::Response& res, std::shared_ptr<serve_subscriber> sub) {
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [sub](std::size_t, httplib::DataSink& sink) {
            std::optional<std::string> message = sub->next(15s);
            // No message means either that 15 seconds passed or that the subscriber is closed;
            // only the second ends the stream. A message already in hand is still written.
            if (!message && sub->closed()) {
                sink.done();
                return true;
            }
            // The blank line ends an event. A line that begins with a colon is a comment, which
            // the browser skips; writing one when nothing happens is how a page that has gone away
            // gets noticed.
            std::string text = message ? "data: " + *message + "\n\n" : ": still here\n\n";
            if (!sink.write(text.data(), text.size())) {
                sub->close();
                return false;
            }
            return true;
        },
        [sub](bool) { sub->close(); });
}

}  // namespace

serve_http::serve_http(serve_inbox& inbox, serve_events& events)
    : inbox_(inbox), events_(events), server_(std::make_unique<httplib::Server>()) {
    // One thread per listening page and a few for requests, so that pages cannot take
    // every thread.
    server_->new_task_queue = [] { return new httplib::ThreadPool(serve_events::max_subscribers + 8); };
    // A longer body is answered with 413, which the error handler set in routes puts into words.
    server_->set_payload_max_length(max_body);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    // The end of a run waits for idle connections that a browser keeps open.
    server_->set_keep_alive_timeout(1);
}

serve_http::~serve_http() { stop(); }

// Takes the port but answers nobody yet: requests are served only once start runs
// listen_after_bind. That lets the caller print the address, or fail, before the session is
// opened.
bool serve_http::bind(const serve_address& address, std::string* error) {
    address_ = address;
    int port = address.port;
    bool bound = port == 0 ? (port = server_->bind_to_any_port(address.host)) > 0
                           : server_->bind_to_port(address.host, port);
    if (!bound) {
        *error = "cannot listen on " + serve_address_authority(address.host, address.port);
        return false;
    }
    // When port 0 was asked for, this is the port the system chose. The allowed Host names are
    // built from address_, so with 0 left here no browser's request would match them.
    address_.port = port;
    return true;
}

// Needs a successful bind, since the allowed names come from address_. The handlers keep host by
// reference, so stop must have returned before host is destroyed.
void serve_http::routes(serve_host& host) {
    auto hosts = allowed_hosts(address_);
    // Runs before the choice of route, so the pages' own files are guarded as well as the requests
    // for the host. Handled ends the request with the answer already set.
    server_->set_pre_routing_handler([hosts](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (refused_origin(req, hosts, &why)) {
            answer(res, serve_refused(403, why));
            return httplib::Server::HandlerResponse::Handled;
        }
        // A chunked body would escape the bound on its length.
        if (req.has_header("Transfer-Encoding")) {
            answer(res, serve_refused(411, "a body needs a Content-Length"));
            // The body has not been read at this point, so the client is told not to put another
            // request on this connection.
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Refusals made by the handlers come through here too, with their reason already in the
        // body; only the library's own bare errors are given a text.
        if (!res.body.empty()) return;
        std::string why = res.status == 413   ? "the request is too large"
                          : res.status == 404 ? "not found"
                                              : "bad request";
        answer(res, serve_refused(res.status, why));
    });
    // Each handler keeps a reference to its entry, so the table must live as long as the server.
    for (const web_file& f : web_files())
        server_->Get(literal_pattern(f.path), [&f](const httplib::Request&, httplib::Response& res) {
            res.set_content(f.content, f.type);
            res.set_header("Cache-Control", "no-store");
        });
    serve_inbox& inbox = inbox_;
    serve_events& events = events_;
    server_->Post("/script", [&inbox, &host](const httplib::Request& req, httplib::Response& res) {
        if (req.body.find('\0') != std::string::npos) return answer(res, serve_refused(400, "the script holds a NUL byte"));
        // The work owns a copy of the body because call may give up waiting and answer 503 while
        // the work is still queued; by the time it runs, req may be gone. The same holds for path
        // and kind below. Such a 503 does not cancel the script.
        std::string body = req.body;
        answer(res, inbox.call([&host, body] { return host.run_script(body); }));
    });
    server_->Get("/state", [&inbox, &host](const httplib::Request&, httplib::Response& res) {
        answer(res, inbox.call([&host] { return host.state(); }));
    });
    server_->Get("/value", [&inbox, &host](const httplib::Request& req, httplib::Response& res) {
        std::string path = required(req, "path");
        // A missing path and an empty one are treated alike, and neither takes a place in the
        // inbox.
        if (path.empty()) return answer(res, serve_refused(400, "usage: /value?path=PATH"));
        answer(res, inbox.call([&host, path] { return host.value(path); }));
    });
    server_->Get("/slots", [&inbox, &host](const httplib::Request& req, httplib::Response& res) {
        std::string path = required(req, "path");
        if (path.empty()) return answer(res, serve_refused(400, "usage: /slots?path=PATH"));
        answer(res, inbox.call([&host, path] { return host.slots(path); }));
    });
    server_->Get("/window", [&inbox, &host](const httplib::Request& req, httplib::Response& res) {
        std::string path = required(req, "path"), kind = required(req, "kind");
        if (path.empty() || kind.empty()) return answer(res, serve_refused(400, "usage: /window?path=PATH&kind=clients|storage"));
        answer(res, inbox.call([&host, path, kind] { return host.window(path, kind); }));
    });
    server_->Get("/events", [&inbox, &host, &events](const httplib::Request&, httplib::Response& res) {
        // A shared box for the subscriber: if call times out, this handler returns, and work that
        // runs later still has somewhere valid to write.
        auto made = std::make_shared<std::shared_ptr<serve_subscriber>>();
        serve_answer a = inbox.call([&host, &events, made] {
            *made = events.subscribe(host.state_message());
            return *made ? serve_answer{} : serve_refused(503, "too many pages listening");
        });
        if (a.status != 200 || !*made) return answer(res, a.status == 200 ? serve_refused(503, "zev is stopping") : a);
        events_stream(res, *made);
    });
}

// The routes are complete before the thread starts, so no request meets a half-filled table.
void serve_http::start(serve_host& host) {
    routes(host);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// A stream ends only when its subscriber is closed or a write fails, so the events are closed
// before the server is stopped and its thread joined. A second call, as from the destructor, finds
// no thread left to join.
void serve_http::stop() {
    events_.close();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}
