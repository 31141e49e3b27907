// The hand-off to the main thread; see inbox.h.
#include "inbox.h"

#include <new>

serve_answer serve_refused(int status, const std::string& why) {
    serve_answer a;
    a.status = status;
    a.body = why + "\n";
    return a;
}

serve_answer serve_inbox::call(work w, std::chrono::milliseconds wait) {
    std::future<serve_answer> answer;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return serve_refused(503, "zev is stopping");
        if (waiting_.size() >= capacity_) return serve_refused(503, "too many requests waiting");
        waiting_.push_back(entry{std::move(w), {}});
        answer = waiting_.back().answer.get_future();
    }
    ready_.notify_one();
    if (answer.wait_for(wait) != std::future_status::ready) return serve_refused(503, "zev is busy");
    return answer.get();
}

std::size_t serve_inbox::run_waiting(std::chrono::milliseconds wait, const std::function<void()>& after) {
    std::deque<entry> taken;
    {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, wait, [this] { return !waiting_.empty() || closed_ || woken_; });
        woken_ = false;
        taken.swap(waiting_);
    }
    // A request that came while these ran waits for the next call, so that every
    // request is followed by the turns and the update that its own work caused.
    for (entry& e : taken) {
        serve_answer a;
        // Running out of memory while answering fails the request, not the host.
        try {
            a = e.w();
        } catch (const std::bad_alloc&) {
            a = serve_refused(503, "out of memory");
        }
        after();
        e.answer.set_value(std::move(a));
    }
    return taken.size();
}

void serve_inbox::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    ready_.notify_one();
}

void serve_inbox::close() {
    std::deque<entry> refused;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        refused.swap(waiting_);
    }
    for (entry& e : refused) e.answer.set_value(serve_refused(503, "zev is stopping"));
    ready_.notify_all();
}

std::size_t serve_inbox::pending() {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}
