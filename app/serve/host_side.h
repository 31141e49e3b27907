// The main thread's side of zev --serve: everything here touches host objects and runs
// only on the host's thread, from serve_inbox requests or between them.
//
// Output (dump outlet, console, the script's problems) is gathered in one buffer; after
// each request and each idle turn that did work, its lines go to the terminal and to
// the pages with what the feed heard changed.
#pragma once

#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "feed/feed.h"
#include "inbox.h"
#include "interpreter.h"

class serve_events;

class serve_host {
public:
    serve_host(t_object* top, serve_events& events, std::ostream& out, std::ostream& err);
    serve_host(const serve_host&) = delete;
    serve_host& operator=(const serve_host&) = delete;
    ~serve_host();

    // The output stream the host's sinks and the interpreter write to, bounded per
    // request (capture.h).
    zev_capture& capture() { return capture_; }
    t_object* top() const { return interpreter_.top(); }

    // Requests. Each answers as the HTTP interface does.
    // Script lines, run one after the other as zev runs them; answers their output.
    serve_answer run_script(const std::string& text);
    // Statements from another surface (OSC), run as one line; answers the lines they
    // printed, which also go to the terminal and the pages.
    std::vector<std::string> run_statements(const std::vector<script_statement>& statements);
    // The whole state as JSON.
    serve_answer state();
    // A client's value, a storage object's slots, or one of its windows.
    serve_answer value(const std::string& path);
    serve_answer slots(const std::string& path);
    serve_answer window(const std::string& path, const std::string& kind);

    // Runs idle turns; true when any ran.
    bool idle();
    // Sends what changed since the last time to the terminal and the pages.
    void publish();
    // The feed the pages' updates come from (for the OSC surface and tests).
    zev_feed& feed() { return *feed_; }
    // The first message of a new page: the whole state (console lines included).
    std::string state_message();
    // Sends the output gathered so far to the terminal, without publishing (at the end).
    void flush_terminal();

private:
    // The output gathered since the last call, as lines; echoed to the terminal and
    // kept for the next update of the pages.
    std::vector<std::string> take_output();
    t_object* storage_at(const std::string& path, serve_answer* refusal);

    zev_capture capture_;
    zev_interpreter interpreter_;
    serve_events& events_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<zev_feed> feed_;
    std::vector<std::string> pending_console_;
    std::vector<std::string> history_;  // the last console lines, for a page that comes later
};
