// The host as a whole: its sinks, resetting it between tests, and loading plug-ins.
//
// zev_reset frees every top-level patcher (without freebang: nobody is closing them),
// then whatever patcher that left without a box or container, drops the queues, and
// clears registrations, attachments, bindings, sinks and faults; last it runs the reset
// hooks of modules outside the core. Plug-ins stay loaded: their classes stay too.
#include <dlfcn.h>

#include <vector>

#include "context.h"
#include "patcher_body.h"
#include "zev/fault.h"

namespace {

// Patchers that nothing else will free: those in no live box and of no live container.
std::vector<t_object*> orphan_patchers() {
    std::vector<t_object*> found;
    zev::host::ctx().live.for_each([&found](const void* p) {
        auto* o = static_cast<t_object*>(const_cast<void*>(p));
        zev::host::patcher_body* pb = zev::host::as_patcher(o);
        if (!pb || zev::host::record_at(p)->dying || object_isbox(pb->box) || object_valid(pb->assoc)) return;
        found.push_back(o);
    });
    return found;
}

void free_patchers() {
    for (;;) {
        std::vector<t_object*> orphans = orphan_patchers();
        if (orphans.empty()) return;
        for (t_object* p : orphans) object_free(p);
    }
}

}  // namespace

void zev_set_console_sink(console_sink sink) { zev::host::ctx().console = std::move(sink); }

void zev_set_outlet_sink(outlet_sink sink) { zev::host::ctx().outlet = std::move(sink); }

void zev_reset() {
    auto& h = zev::host::ctx();
    fault_disarm();
    h.thread = zev_thread::main;
    free_patchers();
    zev::host::queues_clear();
    zev::host::attachments_clear_all();
    zev::host::symbols_clear_things();
    h.console = nullptr;
    h.outlet = nullptr;
    for (auto& f : h.faults) f = {};
    h.unique_counter = 0;
    zev::detail::run_reset_hooks();
}

bool zev_load_plugin(const std::string& path, std::string* why) {
    auto& plugins = zev::host::ctx().plugins;
    if (plugins.count(path)) return true;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) *why = dlerror();
        return false;
    }
    auto entry = reinterpret_cast<int (*)()>(dlsym(handle, "main"));
    if (!entry) {
        if (why) *why = path + ": no main";
        dlclose(handle);
        return false;
    }
    plugins[path] = handle;
    int result = entry();
    if (result != 0) {
        if (why) *why = path + ": main answered " + std::to_string(result);
        return false;
    }
    return true;
}

std::string zev_plugin_properties(const std::string& path) {
    auto& plugins = zev::host::ctx().plugins;
    auto it = plugins.find(path);
    if (it == plugins.end()) return "";
    auto* text = static_cast<const char*>(dlsym(it->second, "Q77OBJECTPROPERTIES"));
    return text ? text : "";
}
