// The hand-off to the main thread; see inbox.h.
#include "inbox.h"

#include <future>
#include <memory>
#include <new>

serve_answer serve_refused(int status, const std::string& why) {
    serve_answer a;
    a.status = status;
    a.body = why + "\n";
    return a;
}

const char* serve_inbox::admit(work& w, std::function<void(serve_answer)>& done) {
    std::lock_guard lock(mutex_);
    if (closed_) return "zev is stopping";
    if (waiting_.size() >= capacity_) return "too many requests waiting";
    waiting_.push_back(entry{std::move(w), std::move(done)});
    return nullptr;
}

void serve_inbox::post(work w, std::function<void(serve_answer)> done) {
    // admit moves done only when it takes the request.
    if (const char* why = admit(w, done)) return done(serve_refused(503, why));
    ready_.notify_one();
}

serve_answer serve_inbox::call(work w, std::chrono::milliseconds wait) {
    // The answer outlives a caller that stopped waiting, as the main thread may still
    // be running its work.
    auto answer = std::make_shared<std::promise<serve_answer>>();
    std::future<serve_answer> ready = answer->get_future();
    post(std::move(w), [answer](serve_answer a) { answer->set_value(std::move(a)); });
    if (ready.wait_for(wait) != std::future_status::ready) return serve_refused(503, "zev is busy");
    return ready.get();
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
        e.done(std::move(a));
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
    for (entry& e : refused) e.done(serve_refused(503, "zev is stopping"));
    ready_.notify_all();
}

std::size_t serve_inbox::pending() {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}
