// The stream of changes to the pages; see events.h.
#include "events.h"

#include <algorithm>

bool serve_subscriber::push(const std::string& message) {
    std::function<void()> ready;
    {
        std::lock_guard lock(mutex_);
        ready = on_ready_;
        if (closed_) return false;
        if (bytes_ + message.size() > limit_) {
            closed_ = true;
            queue_.clear();
        } else {
            queue_.push_back(message);
            bytes_ += message.size();
        }
    }
    ready_.notify_one();
    if (ready) ready();
    return true;
}

std::optional<std::string> serve_subscriber::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, wait, [this] { return !queue_.empty() || closed_; });
    if (closed_ || queue_.empty()) return std::nullopt;
    std::string message = std::move(queue_.front());
    queue_.pop_front();
    bytes_ -= message.size();
    return message;
}

std::optional<std::string> serve_subscriber::take() { return next(std::chrono::milliseconds(0)); }

void serve_subscriber::on_ready(std::function<void()> ready) {
    std::lock_guard lock(mutex_);
    on_ready_ = std::move(ready);
}

void serve_subscriber::close() {
    std::function<void()> ready;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
        ready = std::move(on_ready_);
    }
    ready_.notify_all();
    if (ready) ready();
}

bool serve_subscriber::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::shared_ptr<serve_subscriber> serve_events::subscribe(const std::string& first) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [](const auto& s) { return s->closed(); });
    if (closed_ || subscribers_.size() >= max_subscribers) return nullptr;
    auto s = std::make_shared<serve_subscriber>(limit_);
    s->push(first);
    subscribers_.push_back(s);
    return s;
}

void serve_events::publish(const std::string& message) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [&message](const auto& s) { return !s->push(message); });
}

std::size_t serve_events::count() {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [](const auto& s) { return s->closed(); });
    return subscribers_.size();
}

void serve_events::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& s : subscribers_) s->close();
    subscribers_.clear();
}
