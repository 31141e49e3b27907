// Stopping a run from outside it: SIGINT and SIGTERM, and a surface's bound on output.
//
// A signal only sets a flag, as a handler may; a second one ends the process at once.
// The line running then stops at its next statement: the interpreter asks
// zev_stop_pending() between statements. Inside a message nothing is thrown through the
// plug-in, which would leave its state half changed: the output sinks drop what the
// message still prints (zev_output_cut), and the host's interrupt request
// (zev/interrupt.h) ends a report that would go on for billions of lines. Both hold only
// while a line runs (zev_line_scope), so the close at the end of a run, which applies
// savemode, is never cut short.
//
// A surface that bounds what a request may print (the web view, OSC) stops the line the
// same way, with zev_stop_for(why); it clears that reason before its next request.
#pragma once

#include <string>

// SIGINT and SIGTERM set the stop; SIGPIPE is ignored (a peer gone mid-write must not
// end the run).
void zev_signals_catch();
// The signal caught (SIGINT or SIGTERM), or 0.
int zev_signal_caught();
// What a run cut short by that signal exits with: 128 + the signal.
int zev_signal_status();

// Why the line running now must stop ("stopped by SIGTERM", or what zev_stop_for said),
// or none.
const char* zev_stop_pending();
// Asks the line running now to stop, for why. A signal's reason wins over it.
void zev_stop_for(const std::string& why);
// Forgets a reason given by zev_stop_for (a signal stays).
void zev_stop_clear();

// Whether output must be dropped now: a stop is pending and a line is running.
bool zev_output_cut();

// Whether a line runs now (a zev_line_scope lives).
bool zev_line_running();

// While one lives, a line runs and may be cut.
class zev_line_scope {
public:
    zev_line_scope();
    ~zev_line_scope();
    zev_line_scope(const zev_line_scope&) = delete;
    zev_line_scope& operator=(const zev_line_scope&) = delete;
};
