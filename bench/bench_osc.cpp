// An OSC recall of 10,000 clients: from the packet `/presets/recall N` leaving a peer to
// the last message of the change stream read by a subscriber, against the bare recall.
//
// The patch is bench_serve's (serve_patch.h): every client differs between slots 1 and
// 2, so each recall changes all 10,000. A peer sends the packet from a socket of its own;
// the host's loop (this thread, as zev --osc runs it) takes it from the inbox, runs it
// and publishes the change stream; the subscriber, a socket on its own thread, reads
// datagrams until it sees the storage object's position, the stream's last message.
// The floor is the same recall with the host turns that follow it, and nothing of OSC's.
// Counters: "ms" the whole path, "floor_ms" the recall alone, "ratio" the quotient,
// "publish_ms" the host thread's part of the stream (what changed, encoded and sent),
// "datagrams" and "stream_bytes" the update as the subscriber read it.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include <lo/lo.h>

#include "fade/fade.h"
#include "fade/wall_clock.h"
#include "osc/osc.h"
#include "serve/events.h"
#include "serve/host_side.h"
#include "serve/inbox.h"
#include "serve_patch.h"

namespace {

using bench_clock = std::chrono::steady_clock;
using serve_patch::bench_patch;
using serve_patch::recall;

constexpr int clients = 10000;

int loopback_socket(sockaddr_in* bound) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    int buffer = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    *bound = a;
    return fd;
}

std::vector<char> message(const char* path, int a) {
    lo_message m = lo_message_new();
    lo_message_add_int32(m, a);
    std::size_t size = lo_message_length(m, path);
    std::vector<char> bytes(size);
    lo_message_serialise(m, path, bytes.data(), &size);
    lo_message_free(m);
    return bytes;
}

// The subscriber: reads datagrams and notes when the position it waits for arrives,
// "/presets/current" with one int32 (the datagram's last message).
class subscriber {
public:
    subscriber() : fd_(loopback_socket(&address_)) {
        reader_ = std::thread([this] { read(); });
    }
    ~subscriber() {
        stop_ = true;
        reader_.join();
        ::close(fd_);
    }
    int port() const { return ntohs(address_.sin_port); }
    void expect(int slot) {
        datagrams_ = 0;
        bytes_ = 0;
        between_ = 0;
        seen_ = -1;
        want_ = slot;
    }
    bool arrived() const { return seen_.load() == want_.load(); }
    // Updates that ended between two slots: a fade's steps.
    long between() const { return between_; }
    long datagrams() const { return datagrams_; }
    long bytes() const { return bytes_; }

private:
    void read() {
        static const char tail[] = "/presets/current\0\0\0\0,i\0\0";
        static const char step[] = "/presets/current\0\0\0\0,iif\0\0\0\0";
        std::vector<char> buf(1 << 16);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
            if (n <= 0) continue;
            ++datagrams_;
            bytes_ += n;
            constexpr std::size_t len = sizeof tail - 1, step_len = sizeof step - 1;
            if (static_cast<std::size_t>(n) >= step_len + 12 && std::memcmp(buf.data() + n - 12 - step_len, step, step_len) == 0)
                ++between_;
            if (static_cast<std::size_t>(n) < len + 4) continue;
            if (std::memcmp(buf.data() + n - 4 - len, tail, len) != 0) continue;
            std::uint32_t slot;
            std::memcpy(&slot, buf.data() + n - 4, 4);
            seen_ = static_cast<int>(ntohl(slot));
        }
    }
    sockaddr_in address_{};
    int fd_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<int> seen_{-1}, want_{-2};
    std::atomic<long> datagrams_{0}, bytes_{0}, between_{0};
};

std::vector<char> fade_message(int a, int b, float seconds) {
    lo_message m = lo_message_new();
    lo_message_add_int32(m, a);
    lo_message_add_int32(m, b);
    lo_message_add_float(m, seconds);
    std::size_t size = lo_message_length(m, "/presets/fade_to");
    std::vector<char> bytes(size);
    lo_message_serialise(m, "/presets/fade_to", bytes.data(), &size);
    lo_message_free(m);
    return bytes;
}

// zev --osc around the patch, run from this thread as zev's loop runs it: the inbox,
// the host's side, the OSC side, a peer that sends and a subscriber that reads.
class osc_rig {
public:
    explicit osc_rig(bench_patch& patch) : host_(patch.top, events_, quiet_, quiet_) {
        zev_options options;
        options.osc = "0";
        osc_ = osc_side_new(options, inbox_, &why_);
        if (!osc_) return;
        output_install(host_.capture());
        patch.two_slots(host_);
        osc_->start(host_, quiet_);
        fade_wall_clock_set(&clock_);
        peer_ = loopback_socket(&peer_address_);
        zev_.sin_family = AF_INET;
        zev_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        zev_.sin_port = htons(static_cast<std::uint16_t>(osc_->port()));
        send(message("/zev/subscribe", listener_.port()));
        // The whole state comes first, its position among the first messages.
        while (listener_.datagrams() == 0) loop_once();
        for (int i = 0; i < 100; ++i) loop_once();
    }
    ~osc_rig() {
        fade_wall_clock_set(nullptr);
        if (peer_ >= 0) ::close(peer_);
        inbox_.close();
        if (osc_) osc_->stop();
    }
    const std::string& why() const { return why_; }
    bool ready() const { return osc_ != nullptr; }
    subscriber& listener() { return listener_; }
    void send(const std::vector<char>& packet) {
        ::sendto(peer_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&zev_), sizeof zev_);
    }
    // One round of zev's loop: requests, then the clocks.
    void loop_once() {
        inbox_.run_waiting(clock_.wait(std::chrono::milliseconds(1)), [this] { publish(); });
        if (clock_.catch_up()) publish();
    }
    void publish() {
        host_.idle();
        host_.publish();
        osc_->publish();
    }
    // The OSC side's part of a publish after a change made by hand.
    double publish_ms() {
        host_.publish();
        auto p0 = bench_clock::now();
        osc_->publish();
        return std::chrono::duration<double, std::milli>(bench_clock::now() - p0).count();
    }

private:
    std::ostringstream quiet_;
    serve_inbox inbox_;
    serve_events events_;
    serve_host host_;
    std::unique_ptr<osc_side> osc_;
    std::string why_;
    wall_clock clock_;
    int peer_ = -1;
    sockaddr_in peer_address_{}, zev_{};
    subscriber listener_;
};

void BM_osc_recall_to_subscriber(benchmark::State& state) {
    bench_patch patch(clients, false);
    if (!patch.storage) return state.SkipWithError(patch.why.c_str());
    t_object* storage = patch.storage;
    {
        osc_rig rig(patch);
        if (!rig.ready()) {
            state.SkipWithError(rig.why().c_str());
            return;
        }
        subscriber& listener = rig.listener();
        double total = 0, floor = 0, publish = 0;
        long slot = 2, iterations = 0, datagrams = 0, bytes = 0;
        for (auto _ : state) {
            std::vector<char> packet = message("/presets/recall", static_cast<int>(slot));
            listener.expect(static_cast<int>(slot));
            auto t0 = bench_clock::now();
            rig.send(packet);
            while (!listener.arrived()) rig.loop_once();
            auto t1 = bench_clock::now();
            datagrams = listener.datagrams();
            bytes = listener.bytes();
            slot = 3 - slot;
            // The floor: the same recall, with nothing of OSC's.
            auto f0 = bench_clock::now();
            recall(storage, slot);
            auto f1 = bench_clock::now();
            publish += rig.publish_ms();
            slot = 3 - slot;
            total += std::chrono::duration<double, std::milli>(t1 - t0).count();
            floor += std::chrono::duration<double, std::milli>(f1 - f0).count();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            ++iterations;
        }
        if (datagrams == 0) state.SkipWithError("no update reached the subscriber");
        state.counters["ms"] = total / static_cast<double>(iterations);
        state.counters["floor_ms"] = floor / static_cast<double>(iterations);
        state.counters["ratio"] = total / floor;
        state.counters["publish_ms"] = publish / static_cast<double>(iterations);
        state.counters["datagrams"] = static_cast<double>(datagrams);
        state.counters["stream_bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_osc_recall_to_subscriber)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A one-second fade over the 10,000 clients: the steps the subscriber saw (at most 50
// and the ends; fewer when a step outlasts 20 ms, never a backlog) and how late the last
// update came after the fade's second. The floor is the bare recall, as above.
void BM_osc_fade_of_a_second(benchmark::State& state) {
    bench_patch patch(clients, false);
    if (!patch.storage) return state.SkipWithError(patch.why.c_str());
    {
        osc_rig rig(patch);
        if (!rig.ready()) {
            state.SkipWithError(rig.why().c_str());
            return;
        }
        subscriber& listener = rig.listener();
        double late = 0, floor = 0;
        long steps = 0, iterations = 0, slot = 2;
        for (auto _ : state) {
            listener.expect(static_cast<int>(slot));
            auto t0 = bench_clock::now();
            rig.send(fade_message(static_cast<int>(3 - slot), static_cast<int>(slot), 1.0f));
            while (!listener.arrived()) rig.loop_once();
            auto t1 = bench_clock::now();
            steps += listener.between();
            late += std::chrono::duration<double, std::milli>(t1 - t0).count() - 1000;
            auto f0 = bench_clock::now();
            recall(patch.storage, 3 - slot);
            floor += std::chrono::duration<double, std::milli>(bench_clock::now() - f0).count();
            rig.publish_ms();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            ++iterations;
        }
        if (steps == 0) state.SkipWithError("no step reached the subscriber");
        state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(iterations);
        state.counters["late_ms"] = late / static_cast<double>(iterations);
        state.counters["floor_ms"] = floor / static_cast<double>(iterations);
    }
}
BENCHMARK(BM_osc_fade_of_a_second)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
