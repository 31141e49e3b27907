// One connection of zev --serve, on the I/O thread: header (within its deadline), the
// guard, the body (whole, within its deadline), the request handed to the host, the
// answer; and again only after a request read whole and accepted. A refused or failed
// request is answered and the connection closed. A GET /events turns the connection
// into a stream of server-sent events fed by its subscriber.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>

#include <list>
#include <memory>
#include <optional>

#include "http_core.h"
#include "inbox.h"

class serve_subscriber;

class serve_connection : public std::enable_shared_from_this<serve_connection> {
public:
    serve_connection(serve_http_core& core, boost::asio::ip::tcp::socket socket);
    ~serve_connection();
    void start();
    // Closes at once (dropped for room, or the server stopping).
    void drop();

    // For the core's bookkeeping.
    std::string peer;
    serve_http_core::clock::time_point active;
    std::list<serve_connection*>::iterator place;
    bool counted = false;

private:
    using request_parser = serve_beast::request_parser<serve_beast::string_body>;

    void read_header();
    void on_header(boost::beast::error_code ec);
    void on_body(boost::beast::error_code ec);
    // Answers a request the parser could not read, and closes.
    void refuse_unread(boost::beast::error_code ec);
    void dispatch();
    void reply(serve_answer a, bool keep);
    void on_written(boost::beast::error_code ec, bool keep, std::size_t size);
    void close_gracefully();
    void discard_until_closed();

    void stream_events(std::shared_ptr<serve_subscriber> sub);
    void pump();
    void write_chunk(std::string text);
    void beat();
    void watch_peer();
    void end_stream();

    serve_http_core& core_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<request_parser> parser_;
    serve_target target_;
    bool token_in_query_ = false;
    serve_beast::response<serve_beast::string_body> res_;

    // The events stream.
    std::shared_ptr<serve_subscriber> sub_;
    serve_beast::response<serve_beast::empty_body> stream_head_;
    std::optional<serve_beast::response_serializer<serve_beast::empty_body>> head_writer_;
    boost::asio::steady_timer beat_;
    std::string chunk_;
    bool streaming_ = false, writing_ = false, closed_ = false;
};
