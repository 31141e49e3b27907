// The stream of changes to the pages (server-sent events).
//
// Each page that listens is a subscriber. The main thread publishes one update per
// turn; a page that has taken everything gets that update's text as it was encoded,
// once for all pages. A page that is behind (its last update not yet taken) gets no
// queue: what waits for it is merged, item by item (a client's value, a storage
// object's field), so that it takes the latest of each at the rate it can, and the
// host never waits for it. What cannot be merged (tree changes, console lines) is kept
// in order; a page whose waiting text outgrows the bound is dropped, and it reconnects
// and starts again from the whole state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One turn's update: the whole message text
//   {"type":"update","tree":[CHANGE...],"values":{PATH:VALUE...},
//    "storages":{PATH:{FIELD:JSON...}...},"console":[LINE...]}
// and where its parts stand in it, so that a page that is behind can merge them.
struct serve_update {
    struct span {
        std::size_t begin = 0, end = 0;
    };
    struct value_part {
        span key;     // the path as a JSON string
        span member;  // "PATH":VALUE
    };
    struct field_part {
        span storage;  // the storage object's path as a JSON string
        span name;     // the field's name as a JSON string
        span member;   // "FIELD":JSON
    };
    struct tree_part {
        span change;                // the whole {"removed":[...],"after":...,"added":[...]}
        std::vector<span> removed;  // each removed path as a JSON string
    };
    std::string text;
    std::vector<tree_part> tree;
    std::vector<value_part> values;
    std::vector<field_part> fields;
    std::vector<span> console;

    std::string_view at(span s) const { return std::string_view(text).substr(s.begin, s.end - s.begin); }
    bool empty() const { return tree.empty() && values.empty() && fields.empty() && console.empty(); }
};

class serve_subscriber {
public:
    explicit serve_subscriber(std::size_t limit) : limit_(limit) {}
    // Sets the first message (the whole state); false when closed.
    bool push_first(std::string message);
    // Adds an update: as it is when nothing waits, merged into what waits otherwise.
    // false when the subscriber is closed (it then takes no more).
    bool push(const std::shared_ptr<const serve_update>& update);
    // The next message, ready to send, waiting up to wait; none on time-out, or when
    // closed (then closed() is true).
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
    // Bytes waiting to be taken (what a page that is behind holds of the host's memory).
    std::size_t waiting();

private:
    // What waits for a page that is behind, merged item by item.
    struct merged {
        std::vector<std::string> tree;
        std::vector<std::pair<std::string, std::string>> values;  // key, member ("" once dropped)
        std::unordered_map<std::string, std::size_t> value_at;
        std::map<std::string, std::map<std::string, std::string>> fields;  // storage, field, member
        std::vector<std::string> console;
        std::size_t bytes = 0;
        bool any = false;
        void add(const serve_update& u);
        std::string text() const;
    };
    bool ready_locked() const { return first_ || single_ || waiting_.any; }
    std::optional<std::string> take_locked();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<std::string> first_;
    std::shared_ptr<const serve_update> single_;
    merged waiting_;
    std::size_t limit_;
    bool closed_ = false;
    std::function<void()> on_ready_;
};

class serve_events {
public:
    explicit serve_events(std::size_t limit_per_subscriber = 64u << 20) : limit_(limit_per_subscriber) {}
    // A new subscriber whose first message is first; none when there are already
    // max_subscribers or the stream is closed.
    std::shared_ptr<serve_subscriber> subscribe(const std::string& first);
    // Sends the update to every subscriber, dropping the closed ones.
    void publish(const std::shared_ptr<const serve_update>& update);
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
