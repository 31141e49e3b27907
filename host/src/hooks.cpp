// Hooks that let host modules outside the core take part in the scheduler's turns and
// in zev_reset, without the core knowing them.
//
// Hooks are kept for the life of the process, in the order registered; a hook that
// registers another while running is safe (the new one runs from the next call on).
#include <functional>
#include <vector>

#include "zev/host.h"
#include "zev/queue.h"

namespace {

std::vector<std::function<bool()>>& pollers() {
    static std::vector<std::function<bool()>> list;
    return list;
}

std::vector<std::function<void()>>& reset_hooks() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void zev_add_idle_poller(std::function<bool()> poller) {
    if (poller) pollers().push_back(std::move(poller));
}

void zev_add_reset_hook(std::function<void()> hook) {
    if (hook) reset_hooks().push_back(std::move(hook));
}

bool zev::detail::idle_poll() {
    bool worked = false;
    std::size_t n = pollers().size();
    for (std::size_t i = 0; i < n; ++i) {
        std::function<bool()> poll = pollers()[i];  // a copy: the list may grow meanwhile
        if (poll()) worked = true;
    }
    return worked;
}

void zev::detail::run_reset_hooks() {
    std::size_t n = reset_hooks().size();
    for (std::size_t i = 0; i < n; ++i) {
        std::function<void()> hook = reset_hooks()[i];
        hook();
    }
}
