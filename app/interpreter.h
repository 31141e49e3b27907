// The zev script interpreter: runs statements against the top patcher.
//
// The statements of one line are delivered one after the other, without the host
// running in between, so that they fall into the same scheduler turn; after the line
// the host runs until its queues are empty. Messages are delivered from the logical
// thread that :thread chose (main until told otherwise); directives act as a user
// would, from the main thread. A problem of the script itself goes to the error
// stream as "zev: LINE: what is wrong" and the script goes on.
//
// Directives are looked up in one table (directives.cpp); each takes the statement and
// reports its own problems.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <zev/queue.h>

#include "script.h"

class zev_interpreter {
public:
    zev_interpreter(t_object* top, std::ostream& out, std::ostream& err) : top_(top), out_(out), err_(err) {}

    // Runs one line of script: its statements, then the host until idle.
    void run_line(std::string_view text, long line);
    // Runs statements already read (from another surface) as the statements of one line.
    void run_statements(const std::vector<script_statement>& statements);
    // Runs every line of in; with a prompt before each line when interactive. A line
    // stopped by a signal or a bound (signals.h) is the last, with a problem saying why.
    void run(std::istream& in, bool interactive);

    // For the directives.
    t_object* top() const { return top_; }
    std::ostream& out() { return out_; }
    // Reports a problem of the script at line.
    void problem(long line, const std::string& what);
    // Reports a failure of what the script asked for at line (a document not saved);
    // the script goes on, and the run ends with status 1.
    void fail(long line, const std::string& what);
    bool failed() const { return failed_; }
    // Whether the last run stopped before its end.
    bool stopped() const { return stopped_; }
    // The box at a path from the top patcher, and the attribute it names (none when it
    // names the box itself); none, reported, when there is no such box.
    t_object* resolve(const script_statement& s, std::size_t word, t_symbol** attr);
    void set_thread(zev_thread t) { thread_ = t; }
    // :quit: no statement runs after this one, and run() reads no more lines; false, and
    // nothing changes, where ending is not the script's to ask (a served run).
    bool quit() {
        if (!quit_allowed_) return false;
        quitting_ = true;
        return true;
    }
    bool quitting() const { return quitting_; }
    void forbid_quit() { quit_allowed_ = false; }
    // A patcher loaded in place of the top one (:load); the caller closed the old one.
    void set_top(t_object* top) { top_ = top; }

private:
    void run_statement(const script_statement& s);
    void send_message(const script_statement& s);

    t_object* top_;
    std::ostream& out_;
    std::ostream& err_;
    zev_thread thread_ = zev_thread::main;
    bool failed_ = false;
    bool quitting_ = false;
    bool quit_allowed_ = true;
    bool stopped_ = false;
};

// Runs a directive statement; false when there is no directive of that name.
bool directive_run(zev_interpreter& z, const script_statement& s);
// The directives for files and documents (directives_files.cpp), tried after the others.
bool directive_files_run(zev_interpreter& z, const script_statement& s);
// The window directives :show, :edit and :close (directives_windows.cpp).
bool directive_windows_run(zev_interpreter& z, const script_statement& s);
// The names of every directive (":set" ...), for completion at the prompt.
std::vector<std::string> directive_names();
std::vector<std::string> directive_files_names();
std::vector<std::string> directive_windows_names();
// The undo directives :undo, :redo and :undolimit (history/directives_history.cpp).
bool directive_history_run(zev_interpreter& z, const script_statement& s);
std::vector<std::string> directive_history_names();
// :fade and :wait (fade/directives_fade.cpp).
bool directive_fade_run(zev_interpreter& z, const script_statement& s);
std::vector<std::string> directive_fade_names();
