// A request to the web view among peers that mean it no good: 500 connections that send
// a header a line at a time or nothing at all, and 300 pages listening to /events.
//
// Each iteration opens a connection, sends GET /state with the token and reads the
// answer whole (Beast's client, as a page's library would). The floor is the same request
// to the same server with no other peer, in the same run. Counters: "ms" a request among
// the peers, "floor_ms" alone, "ratio" the quotient, "peers" the connections held open
// while timing (the server drops a slow header after 5 s, so each batch opens them anew).
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "output.h"
#include "serve/events.h"
#include "serve/host_side.h"
#include "serve/http.h"
#include "serve/inbox.h"
#include "zev/document.h"
#include "zev/host.h"
#include "zev/patcher.h"
#include "zev/zev.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using bench_clock = std::chrono::steady_clock;

const std::string token = "0123456789abcdef0123456789abcdef";

// A served patcher with its host loop on a thread of its own (the only one that touches
// host objects while it runs).
struct served {
    served() {
        zev_reset();
        kit_register();
        t_document_patcher doc;
        std::string why;
        document_parse(R"({"patcher": {"boxes": [{"class": "vexil", "varname": "v", "value": [0.5]}]}})", &doc, &why);
        top = document_load(doc);
        host = std::make_unique<serve_host>(top, events, quiet, quiet);
        output_install(host->capture());
        http.bind(serve_address{}, &why);
        http.start(*host, token);
        loop = std::thread([this] {
            while (!stop) inbox.run_waiting(std::chrono::milliseconds(10), [this] { host->publish(); });
        });
    }
    ~served() {
        stop = true;
        loop.join();
        inbox.close();
        http.stop();
        host.reset();
        jpatcher_close(top);
        zev_run_until_idle();
        output_remove();
        zev_reset();
    }
    int port() const { return http.address().port; }

    t_object* top = nullptr;
    std::ostringstream quiet;
    serve_inbox inbox;
    serve_events events;
    serve_http http{inbox, events};
    std::unique_ptr<serve_host> host;
    std::atomic<bool> stop{false};
    std::thread loop;
};

std::string host_header(int port) { return "127.0.0.1:" + std::to_string(port); }

// GET /state on a new connection, read whole; answers the body's size.
std::size_t get_state(asio::io_context& io, int port) {
    tcp::socket s(io);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    http::request<http::empty_body> req{http::verb::get, "/state", 11};
    req.set(http::field::host, host_header(port));
    req.set(http::field::authorization, "Token " + token);
    req.keep_alive(false);
    http::write(s, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(s, buffer, res);
    return res.result() == http::status::ok ? res.body().size() : 0;
}

// The peers: slow headers, idle connections and listening pages, all held open.
std::vector<tcp::socket> open_peers(asio::io_context& io, int port) {
    std::vector<tcp::socket> peers;
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    auto open = [&](const std::string& first) {
        peers.emplace_back(io);
        peers.back().connect(at);
        if (!first.empty()) asio::write(peers.back(), asio::buffer(first));
    };
    for (int i = 0; i < 250; ++i) open("GET /state HTTP/1.1\r\nHost: " + host_header(port) + "\r\nX-Slow: 1\r\n");
    for (int i = 0; i < 250; ++i) open("");
    for (int i = 0; i < 300; ++i)
        open("GET /events HTTP/1.1\r\nHost: " + host_header(port) + "\r\nAuthorization: Token " + token + "\r\n\r\n");
    return peers;
}

void BM_request_among_slow_peers(benchmark::State& state) {
    served server;
    asio::io_context io;
    constexpr int batch = 50;
    double floor = 0, loaded = 0;
    long requests = 0;
    std::size_t answered = 0, peers_open = 0;
    for (auto _ : state) {
        auto f0 = bench_clock::now();
        for (int i = 0; i < batch; ++i) answered += get_state(io, server.port()) > 0;
        auto f1 = bench_clock::now();
        std::vector<tcp::socket> peers = open_peers(io, server.port());
        peers_open = peers.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto t0 = bench_clock::now();
        for (int i = 0; i < batch; ++i) answered += get_state(io, server.port()) > 0;
        auto t1 = bench_clock::now();
        floor += std::chrono::duration<double, std::milli>(f1 - f0).count();
        loaded += std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / batch);
        requests += batch;
    }
    if (answered != static_cast<std::size_t>(2 * requests)) state.SkipWithError("a request was not answered");
    state.counters["ms"] = loaded / static_cast<double>(requests);
    state.counters["floor_ms"] = floor / static_cast<double>(requests);
    state.counters["ratio"] = loaded / floor;
    state.counters["peers"] = static_cast<double>(peers_open);
}
BENCHMARK(BM_request_among_slow_peers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
