// The stream of changes to the pages (server-sent events).
//
// Each page that listens is a subscriber with its own queue of messages. The main
// thread publishes; a server thread per subscriber sends its queue out. A subscriber
// that falls too far behind (more than a bounded number of bytes waiting) is dropped,
// and its page reconnects and starts again from the whole state, so a stalled page never
// holds the host's memory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class serve_subscriber {
public:
    explicit serve_subscriber(std::size_t limit) : limit_(limit) {}
    // false when the subscriber is closed (it then takes no more).
    bool push(const std::string& message);
    // The next message, waiting up to wait; none on time-out, or when closed (then
    // closed() is true).
    std::optional<std::string> next(std::chrono::milliseconds wait);
    // The next message if one waits, without waiting (for a server that is told by
    // on_ready instead of waiting on a thread).
    std::optional<std::string> take();
    // Called, on the pushing thread and outside the subscriber's lock, each time a push
    // leaves something to take or closes the subscriber. It must be cheap and must not
    // block (post to the server's own loop).
    void on_ready(std::function<void()> ready);
    void close();
    bool closed();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    std::size_t bytes_ = 0, limit_;
    bool closed_ = false;
    std::function<void()> on_ready_;
};

class serve_events {
public:
    explicit serve_events(std::size_t limit_per_subscriber = 64u << 20) : limit_(limit_per_subscriber) {}
    // A new subscriber whose first message is first; none when there are already
    // max_subscribers or the stream is closed.
    std::shared_ptr<serve_subscriber> subscribe(const std::string& first);
    // Sends message to every subscriber, dropping the closed ones.
    void publish(const std::string& message);
    std::size_t count();
    // Closes every subscriber and takes no more.
    void close();

    static constexpr std::size_t max_subscribers = 512;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<serve_subscriber>> subscribers_;
    std::size_t limit_;
    bool closed_ = false;
};
