// The host of a vexiltool run; see tool_host.h.
#include "tool_host.h"

#include <algorithm>

#include <zev/patcher.h>
#include <zev/queue.h>

#include "frame/vexilstorage.h"
#include "kit/kit.h"
#include "life/lifecycle.h"

// The reset comes before the registrations, which it would otherwise undo. Both sinks capture
// this, so the destructor has to detach them.
tool_host::tool_host() {
    zev_reset();
    kit_register();
    vexilstorage_register();
    zev_set_console_sink([this](const t_console_line& line) { console_.push_back(line); });
    zev_set_outlet_sink([this](const t_outlet_message& m) {
        if (m.dumpout) dump_.push_back(m);
    });
}

tool_host::~tool_host() {
    // Patchers close newest first. The sinks stay attached while the queue drains, as late output
    // still needs the vectors they append to.
    for (auto it = tops_.rbegin(); it != tops_.rend(); ++it) jpatcher_close(*it);
    zev_run_until_idle();
    zev_set_console_sink(nullptr);
    zev_set_outlet_sink(nullptr);
    zev_reset();
}

// Null is passed through unrecorded.
t_object* tool_host::keep(t_object* top) {
    if (top) tops_.push_back(top);
    return top;
}

void tool_host::close(t_object* top) {
    // Forgetting top first keeps the destructor from closing it again.
    std::erase(tops_, top);
    jpatcher_close(top);
    zev_run_until_idle();
}

std::vector<std::string> tool_host::take_console(const t_object* source) {
    std::vector<std::string> lines;
    // The predicate also collects: matching lines are copied out as they are erased, and other
    // sources' lines stay.
    std::erase_if(console_, [&](const t_console_line& line) {
        if (line.source != source) return false;
        lines.push_back(line.text);
        return true;
    });
    return lines;
}

bool tool_host::take_reply(const t_object* owner, t_symbol* sel, std::vector<t_atom>* atoms) {
    bool found = false;
    std::erase_if(dump_, [&](const t_outlet_message& m) {
        // Each later match overwrites *atoms, so the last one wins; without a match *atoms is
        // untouched.
        if (m.owner != owner || m.sel != sel) return false;
        *atoms = m.atoms;
        found = true;
        return true;
    });
    return found;
}
