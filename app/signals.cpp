// Stopping a run from outside it; see signals.h.
#include "signals.h"

#include <unistd.h>

#include <csignal>

#include <zev/interrupt.h>

namespace {

// The handler may write this while ordinary code reads it, hence the type. Nothing resets it, so a
// caught signal outlasts zev_stop_clear().
volatile std::sig_atomic_t caught = 0;
std::string stop_reason;
std::string signal_reason;
// A count, not a flag, so that an inner scope ending leaves an outer one still running.
int lines_running = 0;

void on_signal(int signal) {
    // The run did not stop for the first one; a user who asks again means now.
    if (caught) _exit(128 + signal);
    caught = signal;
    zev_interrupt_set(true);
}

}  // namespace

void zev_signals_catch() {
    // Zeroed flags leave SA_RESTART off, so a blocking read fails with EINTR instead of resuming.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int zev_signal_caught() { return caught; }

int zev_signal_status() { return caught ? 128 + caught : 0; }

const char* zev_stop_pending() {
    if (int signal = caught) {
        // Built here because a handler must not allocate; static storage keeps the returned
        // pointer good after the return.
        signal_reason = signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM";
        return signal_reason.c_str();
    }
    return stop_reason.empty() ? nullptr : stop_reason.c_str();
}

void zev_stop_for(const std::string& why) {
    stop_reason = why;
    zev_interrupt_set(true);
}

void zev_stop_clear() {
    stop_reason.clear();
    // Recomputed, not just lowered: a caught signal must keep its interrupt request.
    zev_interrupt_set(caught != 0);
}

bool zev_output_cut() { return lines_running > 0 && zev_stop_pending(); }

bool zev_line_running() { return lines_running > 0; }

zev_line_scope::zev_line_scope() { ++lines_running; }

zev_line_scope::~zev_line_scope() { --lines_running; }
