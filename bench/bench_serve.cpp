// The web view's updates at 1,000, 10,000 and 100,000 clients.
//
// The patch: one storage object over N vexil clients in sub-patchers of 100, 1 to 4
// floats each in slot 1 and one float in slot 2.
//
// BM_set_to_update: the host side of one client's change, as :set makes it (the
// client's new value, the host turns that follow, the update published to a page that
// keeps up); it must cost the same at any size. Counters: "us" the whole, "set_us" the
// change and its turns alone, "publish_us" the update, "update_bytes".
//
// BM_recall_to_page: from a recall that changes every client to the update read whole
// by a page connected to /events (a plain socket on its own thread that signals each
// update it has read to its end). The floor is the same recall with the host turns that
// follow it, in a twin of the patch that nothing of the web view's watches. Counters: "ms" the whole path, "floor_ms"
// the recall alone, "ratio" the quotient, "recall_ms" the recall in the watched patch
// (the floor and what the web view hears of it), "publish_ms" the host thread's part of
// the update, "update_bytes" and "bytes_per_client".
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interpreter.h"
#include "serve/events.h"
#include "serve/host_side.h"
#include "serve/http.h"
#include "serve/inbox.h"
#include "serve_patch.h"

namespace {

using bench_clock = std::chrono::steady_clock;

using serve_patch::bench_patch;
using serve_patch::per_patcher;
using serve_patch::recall;

// A page listening to /events on a socket: counts the updates read to their end.
class listening_page {
public:
    listening_page(int port, const std::string& token) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAuthorization: Token " + token + "\r\n\r\n";
        if (::write(fd_, request.data(), request.size()) < 0) return;
        reader_ = std::thread([this] { read_events(); });
    }
    ~listening_page() {
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
    }
    // Waits for the update after the first `seen` ones; answers its size in bytes.
    std::size_t wait_update(long seen) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return updates_ > seen || done_; });
        return last_size_;
    }
    long updates() {
        std::lock_guard lock(mutex_);
        return updates_;
    }

private:
    // Events end with an empty line; the JSON in them holds no raw line break, so the
    // first "\n\n" after "data: " ends one, whatever chunk framing lies around it.
    void read_events() {
        std::string pending;
        std::size_t scanned = 0;  // where the search for the end goes on after a read
        std::vector<char> buf(1 << 20);
        for (;;) {
            ssize_t n = ::read(fd_, buf.data(), buf.size());
            if (n <= 0) break;
            pending.append(buf.data(), static_cast<std::size_t>(n));
            for (;;) {
                std::size_t start = pending.find("data: ");
                if (start == std::string::npos) break;
                std::size_t end = pending.find("\n\n", std::max(start, scanned));
                if (end == std::string::npos) {
                    scanned = pending.empty() ? 0 : pending.size() - 1;
                    break;
                }
                constexpr std::string_view prefix = "data: {\"type\":\"update\"";
                bool update = pending.compare(start, prefix.size(), prefix) == 0;
                std::size_t size = end - start - 6;
                pending.erase(0, end + 2);
                scanned = 0;
                if (!update) continue;
                std::lock_guard lock(mutex_);
                ++updates_;
                last_size_ = size;
                ready_.notify_all();
            }
        }
        std::lock_guard lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }

    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable ready_;
    long updates_ = 0;
    std::size_t last_size_ = 0;
    bool done_ = false;
};

void BM_set_to_update(benchmark::State& state) {
    bench_patch patch(static_cast<int>(state.range(0)), false);
    if (!patch.storage) return state.SkipWithError(patch.why.c_str());
    {
        serve_events events;
        std::ostringstream quiet;
        serve_host host(patch.top, events, quiet, quiet);
        output_install(host.capture());
        auto page = events.subscribe(host.state_message());
        page->take();
        // The client changed is one in the middle of the patch.
        std::string path = "p";
        path += std::to_string(patch.subpatchers / 2);
        path += "::c50";
        t_object* client = jbox_get_object(jpatcher_resolvebox(patch.top, gensym(path.c_str()), nullptr));
        double total = 0, set = 0, publish = 0;
        std::size_t bytes = 0;
        long iterations = 0;
        for (auto _ : state) {
            t_atom a;
            atom_setfloat(&a, static_cast<float>(iterations % 1000) + 0.5f);
            auto t0 = bench_clock::now();
            object_setvalueof(client, 1, &a);
            host.idle();
            auto t1 = bench_clock::now();
            host.publish();
            auto t2 = bench_clock::now();
            std::optional<std::string> update = page->take();
            if (!update || update->find(path) == std::string::npos) return state.SkipWithError("the update does not hold the client");
            bytes = update->size();
            total += std::chrono::duration<double, std::micro>(t2 - t0).count();
            set += std::chrono::duration<double, std::micro>(t1 - t0).count();
            publish += std::chrono::duration<double, std::micro>(t2 - t1).count();
            state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
            ++iterations;
        }
        state.counters["us"] = total / static_cast<double>(iterations);
        state.counters["set_us"] = set / static_cast<double>(iterations);
        state.counters["publish_us"] = publish / static_cast<double>(iterations);
        state.counters["update_bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_set_to_update)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_recall_to_page(benchmark::State& state) {
    bench_patch patch(static_cast<int>(state.range(0)), true);
    if (!patch.storage || !patch.floor_storage) return state.SkipWithError(patch.why.c_str());
    t_object* storage = patch.storage;
    std::string why;
    {
        serve_inbox inbox;
        serve_events events;
        serve_http http(inbox, events);
        serve_address address;
        if (!http.bind(address, &why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        std::ostringstream quiet;
        serve_host host(patch.top, events, quiet, quiet);
        output_install(host.capture());
        patch.two_slots(host);
        const std::string token = "0123456789abcdef0123456789abcdef";
        http.start(host, token);
        // The page subscribes through the inbox, as every request does.
        listening_page page(http.address().port, token);
        while (events.count() == 0) inbox.run_waiting(std::chrono::milliseconds(10), [&host] { host.publish(); });

        double total = 0, floor = 0, publish = 0, watched = 0;
        std::size_t bytes = 0;
        long iterations = 0;
        for (auto _ : state) {
            // Each iteration recalls slot 2 over slot 1 in both patches, then slot 1 again,
            // each recall after one in the other patch. The floor: the same recall in the
            // twin, which nothing of the web view's hears.
            auto f0 = bench_clock::now();
            recall(patch.floor_storage, 2);
            auto f1 = bench_clock::now();
            long seen = page.updates();
            auto t0 = bench_clock::now();
            recall(storage, 2);
            auto r1 = bench_clock::now();
            host.publish();
            bytes = page.wait_update(seen);
            auto t1 = bench_clock::now();
            watched += std::chrono::duration<double, std::milli>(r1 - t0).count();
            recall(patch.floor_storage, 1);
            recall(storage, 1);
            auto p0 = bench_clock::now();
            host.publish();
            auto p1 = bench_clock::now();
            page.wait_update(seen + 1);
            publish += std::chrono::duration<double, std::milli>(p1 - p0).count();
            total += std::chrono::duration<double, std::milli>(t1 - t0).count();
            floor += std::chrono::duration<double, std::milli>(f1 - f0).count();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            ++iterations;
        }
        long clients = static_cast<long>(patch.subpatchers) * per_patcher;
        if (bytes < static_cast<std::size_t>(clients) * 10) state.SkipWithError("the update does not hold every client");
        state.counters["ms"] = total / static_cast<double>(iterations);
        state.counters["floor_ms"] = floor / static_cast<double>(iterations);
        state.counters["ratio"] = total / floor;
        state.counters["publish_ms"] = publish / static_cast<double>(iterations);
        state.counters["recall_ms"] = watched / static_cast<double>(iterations);
        state.counters["update_bytes"] = static_cast<double>(bytes);
        state.counters["bytes_per_client"] = static_cast<double>(bytes) / static_cast<double>(clients);
        inbox.close();
        http.stop();
    }
}
BENCHMARK(BM_recall_to_page)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
