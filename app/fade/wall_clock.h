// The host's time in a served run: it follows the wall clock, and the host's loop wakes
// when the next clock falls due.
#pragma once

#include <chrono>

class wall_clock {
public:
    wall_clock();
    // How long the loop may wait for a request: at most longest, less when a clock falls
    // due sooner.
    std::chrono::milliseconds wait(std::chrono::milliseconds longest) const;
    // Moves the host's time to now, running the clocks that fell due (each once, late
    // ones included); true when any ran.
    bool catch_up();
    // Lets ms pass on the clock, running the clocks as they fall due; a signal ends it.
    void pass(double ms);

private:
    std::chrono::steady_clock::time_point origin_;  // the moment the host's time was 0
};
