// The hand-off from the server's threads to the host's main thread.
//
// A request is a piece of work for the main thread, which alone touches host objects.
// Server threads post it and wait for its answer; the main thread takes what waits
// between its turns and runs it. The inbox holds a bounded number of requests, and once
// closed it takes none and answers those still waiting as refused.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

struct serve_answer {
    int status = 200;
    std::string type = "text/plain; charset=utf-8";
    std::string body;
};

class serve_inbox {
public:
    using work = std::function<serve_answer()>;
    explicit serve_inbox(std::size_t capacity = 256) : capacity_(capacity) {}

    // Server threads: runs w on the main thread and answers what it answered; 503 when
    // the inbox is full or closed, or when the main thread has not answered within wait.
    serve_answer call(work w, std::chrono::milliseconds wait = std::chrono::seconds(30));
    // Any thread, without waiting: runs w on the main thread, then done (on the main
    // thread) with its answer; done hears 503 at once, on the caller's thread, when
    // the inbox is full or closed, and at close for a request still waiting. done must
    // not touch host objects or block.
    void post(work w, std::function<void(serve_answer)> done);
    // Main thread: runs every request waiting now, or the first to come within wait,
    // calling after() once each has run and before its answer goes back, so that what
    // a request changed is sent out before its sender hears back. Answers how many ran.
    std::size_t run_waiting(std::chrono::milliseconds wait, const std::function<void()>& after);
    // Wakes the main thread from run_waiting without a request.
    void wake();
    // Refuses every request from now on, and those waiting.
    void close();
    // Requests waiting now.
    std::size_t pending();

private:
    struct entry {
        work w;
        std::function<void(serve_answer)> done;
    };
    // Queues the request; why it was refused otherwise.
    const char* admit(work& w, std::function<void(serve_answer)>& done);
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<entry> waiting_;
    std::size_t capacity_;
    bool closed_ = false;
    bool woken_ = false;
};

serve_answer serve_refused(int status, const std::string& why);
