// The host's time in a served run; see wall_clock.h.
#include "fade/wall_clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <zev/clock.h>

#include "signals.h"

// Places the origin as far back as the host's time already stands, so steady time since origin_
// reads on the host's own scale: at 250 ms, origin_ lies 250 ms before now.
wall_clock::wall_clock()
    : origin_(std::chrono::steady_clock::now() -
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double, std::milli>(zev_time_now()))) {}

std::chrono::milliseconds wall_clock::wait(std::chrono::milliseconds longest) const {
    double next = zev_time_next();
    if (next < 0) return longest;
    double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin_).count();
    // The next clock is counted from the host's time, which may lag the wall: host at 1000, next
    // in 20, wall at 1015 leaves 5 ms.
    double left = zev_time_now() + next - now;
    if (left <= 0) return std::chrono::milliseconds(0);
    // Rounded up, since 0.4 ms cut to 0 would have the caller spin until the clock is due.
    auto ms = std::chrono::milliseconds(static_cast<long>(std::ceil(left)));
    return ms < longest ? ms : longest;
}

bool wall_clock::catch_up() {
    double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin_).count();
    return zev_time_catch_up(now) > 0;
}

void wall_clock::pass(double ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double, std::milli>(ms));
    while (!zev_signal_caught()) {
        // Runs before the end check, so even a pass of 0 ms runs what is already due.
        catch_up();
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        // A signal is looked for at least every 50 ms.
        auto until = std::min(end, now + wait(std::chrono::milliseconds(50)));
        std::this_thread::sleep_until(until);
    }
}
