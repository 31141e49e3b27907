// The host itself: its context, its sinks and its plug-ins (for zev and tests).
//
// All host state lives in one context. zev_reset frees every patcher and pending entry
// and clears bindings, registrations, sinks and faults, so that tests start alike;
// classes and symbols stay for the life of the process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zev/object.h"

enum class console_kind { error, post };

struct t_console_line {
    console_kind kind;
    const t_object* source;  // none for error() and post()
    std::string text;
};

struct t_outlet_message {
    t_object* owner;  // the object the outlet belongs to
    bool dumpout;     // the owner's dump outlet
    t_symbol* sel;
    std::vector<t_atom> atoms;
};

using console_sink = std::function<void(const t_console_line&)>;
using outlet_sink = std::function<void(const t_outlet_message&)>;

// Replaces the sink; none restores the default (console to standard error, outlets
// nowhere).
void zev_set_console_sink(console_sink sink);
void zev_set_outlet_sink(outlet_sink sink);

void zev_reset();
// Host modules outside the core (files, dialogs, parameters) register what zev_reset
// must also clear, for the life of the process; zev_reset calls
// zev::detail::run_reset_hooks() once it has freed every patcher and pending entry.
void zev_add_reset_hook(std::function<void()> hook);
namespace zev::detail {
void run_reset_hooks();
}
// Host objects alive now, patchers and boxes included, for leak checks in tests.
long zev_live_objects();
// Checks that the live set, the object records, the pool of small blocks and the
// observation links agree; answers what is wrong first, or "" when all is well.
std::string zev_check();

// Loads a plug-in (a shared library exporting main) and calls its main once; a
// library already loaded is not loaded again. false with *why set on failure.
bool zev_load_plugin(const std::string& path, std::string* why);
// The property resource of a loaded plug-in (a JSON text), or "" when it has none.
std::string zev_plugin_properties(const std::string& path);
