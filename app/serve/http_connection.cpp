// One connection of zev --serve; see http_connection.h.
#include "http_connection.h"

#include <malloc.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "events.h"
#include "host_side.h"
#include "http_routes.h"
#include "token.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = serve_beast;
using beast::error_code;

namespace {

constexpr std::size_t header_limit = 8 * 1024;

// Time for a body or an answer of size bytes: a slow link's rate, on top of a floor.
std::chrono::seconds time_for(std::chrono::seconds floor, std::size_t size) {
    return floor + std::chrono::seconds(size / (64 * 1024));
}

}  // namespace

serve_connection::serve_connection(serve_http_core& core, asio::ip::tcp::socket socket)
    : core_(core), stream_(std::move(socket)), beat_(core.io) {
    error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    peer = ec ? "" : remote.address().to_string();
    active = serve_http_core::clock::now();
}

serve_connection::~serve_connection() {
    // Its last words would be posted to an I/O loop that may be going away.
    if (sub_) {
        sub_->on_ready(nullptr);
        sub_->close();
    }
    core_.forget(this);
}

void serve_connection::start() { read_header(); }

void serve_connection::drop() {
    closed_ = true;
    core_.forget(this);
    beat_.cancel();
    error_code ec;
    stream_.socket().close(ec);
}

void serve_connection::read_header() {
    parser_.emplace();
    parser_->header_limit(header_limit);
    parser_->body_limit(core_.guard.max_body);
    // One deadline for the whole header, however it is cut into pieces.
    stream_.expires_after(serve_http_core::header_time);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](error_code ec, std::size_t) { self->on_header(ec); });
}

void serve_connection::on_header(error_code ec) {
    if (closed_) return;
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted)
        return drop();
    active = serve_http_core::clock::now();
    if (ec) return refuse_unread(ec);
    const auto& head = parser_->get();
    target_ = serve_target_parse(std::string(head.target()));
    if (serve_refusal r = serve_guard_check(core_.guard, head, target_); r.status)
        return reply(serve_refused(r.status, r.why), false);
    if (auto length = parser_->content_length(); length && *length > core_.guard.max_body)
        return reply(serve_refused(413, "the request is too large"), false);
    token_in_query_ = serve_guard_token_in_query(core_.guard, target_);
    if (parser_->is_done()) return dispatch();
    stream_.expires_after(time_for(serve_http_core::header_time, parser_->content_length().value_or(0)));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code e, std::size_t) { self->on_body(e); });
}

void serve_connection::on_body(error_code ec) {
    if (closed_) return;
    if (ec == beast::error::timeout || ec == asio::error::operation_aborted || ec == http::error::end_of_stream ||
        ec == http::error::partial_message)
        return drop();
    active = serve_http_core::clock::now();
    if (ec) return refuse_unread(ec);
    dispatch();
}

void serve_connection::refuse_unread(error_code ec) {
    if (ec == http::error::body_limit) return reply(serve_refused(413, "the request is too large"), false);
    if (ec == http::error::header_limit) return reply(serve_refused(431, "the request's header is too large"), false);
    reply(serve_refused(400, "bad request: " + ec.message()), false);
}

void serve_connection::dispatch() {
    stream_.expires_never();
    const auto& req = parser_->get();
    bool keep = req.keep_alive();
    serve_routed r = serve_route(*core_.host, req.method(), target_, req.body());
    if (r.kind == serve_routed::now) return reply(std::move(r.answer), keep);
    // The answer comes back on the host's thread, which must not wait: it is posted here.
    auto self = shared_from_this();
    auto back = [self, keep](serve_answer a) {
        asio::post(self->core_.io, [self, keep, a = std::move(a)]() mutable { self->reply(std::move(a), keep); });
    };
    if (r.kind == serve_routed::host) return core_.inbox.post(std::move(r.work), back);
    auto made = std::make_shared<std::shared_ptr<serve_subscriber>>();
    serve_host& host = *core_.host;
    serve_events& events = core_.events;
    core_.inbox.post(
        [&host, &events, made] {
            *made = events.subscribe(host.state_message());
            return *made ? serve_answer{} : serve_refused(503, "too many pages listening");
        },
        [self, made, back](serve_answer a) {
            if (a.status != 200 || !*made) return back(a.status == 200 ? serve_refused(503, "zev is stopping") : a);
            asio::post(self->core_.io, [self, made] { self->stream_events(*made); });
        });
}

void serve_connection::reply(serve_answer a, bool keep) {
    if (closed_) return;
    // Keep-alive only after a request read whole and accepted.
    keep = keep && a.status < 400;
    res_ = {};
    res_.version(11);
    res_.result(static_cast<unsigned>(a.status));
    res_.set(http::field::content_type, a.type);
    res_.set(http::field::cache_control, "no-store");
    res_.set("X-Content-Type-Options", "nosniff");
    res_.set("Referrer-Policy", "no-referrer");
    // The page opened with the token in its address keeps it for its later requests.
    if (token_in_query_ && a.status == 200 && target_.path == "/")
        res_.set(http::field::set_cookie,
                 core_.guard.cookie + "=" + core_.guard.token + "; Path=/; HttpOnly; SameSite=Strict");
    res_.keep_alive(keep);
    res_.body() = std::move(a.body);
    res_.prepare_payload();
    std::size_t size = res_.body().size();
    stream_.expires_after(time_for(serve_http_core::write_time, size));
    http::async_write(stream_, res_, [self = shared_from_this(), keep, size](error_code ec, std::size_t) {
        self->on_written(ec, keep, size);
    });
}

void serve_connection::on_written(error_code ec, bool keep, std::size_t size) {
    res_ = {};
    // A large answer's memory goes back to the system, not only to the allocator.
    if (size > (1u << 20)) malloc_trim(0);
    if (closed_) return;
    if (ec) return drop();
    active = serve_http_core::clock::now();
    if (keep) return read_header();
    close_gracefully();
}

// The answer is sent whole before the socket closes: what the peer still sends is read
// and thrown away (never parsed) until it closes its side or a short while passes, so
// that a close with unread bytes does not reset the connection under the answer.
void serve_connection::close_gracefully() {
    error_code ec;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(2));
    discard_until_closed();
}

void serve_connection::discard_until_closed() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(16 * 1024), [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec || self->closed_) return self->drop();
        self->discard_until_closed();
    });
}

void serve_connection::stream_events(std::shared_ptr<serve_subscriber> sub) {
    if (closed_) return sub->close();
    sub_ = std::move(sub);
    streaming_ = true;
    stream_head_ = {};
    stream_head_.version(11);
    stream_head_.result(http::status::ok);
    stream_head_.set(http::field::content_type, "text/event-stream");
    stream_head_.set(http::field::cache_control, "no-store");
    stream_head_.chunked(true);
    head_writer_.emplace(stream_head_);
    writing_ = true;
    stream_.expires_after(serve_http_core::write_time);
    http::async_write_header(stream_, *head_writer_, [self = shared_from_this()](error_code ec, std::size_t) {
        self->writing_ = false;
        if (ec || self->closed_) return self->drop();
        self->stream_.expires_never();
        std::weak_ptr<serve_connection> weak = self;
        asio::io_context& io = self->core_.io;
        self->sub_->on_ready([weak, &io] {
            asio::post(io, [weak] {
                if (auto c = weak.lock()) c->pump();
            });
        });
        self->watch_peer();
        self->beat();
        self->pump();
    });
}

void serve_connection::pump() {
    if (closed_ || writing_ || !streaming_) return;
    std::string text;
    while (std::optional<std::string> message = sub_->take()) text += "data: " + *message + "\n\n";
    if (!text.empty()) return write_chunk(std::move(text));
    if (sub_->closed()) end_stream();
}

void serve_connection::write_chunk(std::string text) {
    writing_ = true;
    chunk_ = std::move(text);
    active = serve_http_core::clock::now();
    stream_.expires_after(time_for(serve_http_core::write_time, chunk_.size()));
    asio::async_write(stream_, http::make_chunk(asio::buffer(chunk_)), [self = shared_from_this()](error_code ec, std::size_t) {
        self->writing_ = false;
        self->chunk_.clear();
        if (ec || self->closed_) return self->drop();
        self->stream_.expires_never();
        self->pump();
    });
}

// A comment line now and then, so that a page gone without a word is noticed.
void serve_connection::beat() {
    beat_.expires_after(serve_http_core::heartbeat_time);
    beat_.async_wait([self = shared_from_this()](error_code ec) {
        if (ec || self->closed_) return;
        if (!self->writing_) self->write_chunk(": still here\n\n");
        self->beat();
    });
}

// A page that closes its side ends the stream at once; anything it sends is ignored.
void serve_connection::watch_peer() {
    stream_.socket().async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
        if (ec || self->closed_) return;
        char scrap[512];
        error_code read_ec;
        std::size_t n = self->stream_.socket().read_some(asio::buffer(scrap), read_ec);
        if (read_ec || n == 0) return self->drop();
        self->watch_peer();
    });
}

void serve_connection::end_stream() {
    writing_ = true;
    stream_.expires_after(serve_http_core::write_time);
    asio::async_write(stream_, http::make_chunk_last(), [self = shared_from_this()](error_code, std::size_t) {
        self->writing_ = false;
        self->streaming_ = false;
        self->drop();
    });
}
