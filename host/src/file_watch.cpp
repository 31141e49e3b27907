// The file watcher: host objects that tell their owner when a file changes.
//
// A started watcher keeps the file's state as of its start or its last report
// (existence, identity, size, modification time). The idle poller compares each started watcher
// with the disk once per scheduler turn and reports a difference, or a change marked by
// filewatcher_touch, once: the state is taken anew before the owner is told, so one
// change is one report however long the owner takes to look at it.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_state.h"
#include "zev/queue.h"

namespace {

struct file_state {
    bool exists = false;
    // Every write replaces the file by a rename, so a new inode marks it even when the
    // size and the clock's tick are the same as the old one's.
    unsigned long long dev = 0, ino = 0;
    long long size = 0;
    long long sec = 0;
    long long nsec = 0;
    bool operator==(const file_state&) const = default;
};

struct t_filewatcher : t_object {
    t_object* owner = nullptr;
    short path = 0;
    t_symbol* name = nullptr;
    std::string full;
    bool running = false;
    bool touched = false;
    file_state seen;
};

std::vector<t_filewatcher*>& watchers() {
    static std::vector<t_filewatcher*> list;
    return list;
}

file_state state_of(const std::string& full) {
    file_state s;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = static_cast<unsigned long long>(st.st_dev);
    s.ino = static_cast<unsigned long long>(st.st_ino);
    s.size = static_cast<long long>(st.st_size);
    s.sec = static_cast<long long>(st.st_mtim.tv_sec);
    s.nsec = static_cast<long long>(st.st_mtim.tv_nsec);
    return s;
}

t_filewatcher* watcher_make() { return nullptr; }  // made only through filewatcher_new

void watcher_free(t_filewatcher* w) {
    auto& list = watchers();
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

t_class* watcher_class() {
    static t_class* c = [] {
        t_class* k = class_new<t_filewatcher>("filewatcher", watcher_make, watcher_free);
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

t_filewatcher* as_watcher(t_object* o) {
    if (!object_valid(o) || o->o_class != watcher_class()) return nullptr;
    return static_cast<t_filewatcher*>(o);
}

bool changed(t_filewatcher* w) {
    file_state now = state_of(w->full);
    bool differs = w->touched || !(now == w->seen);
    w->seen = now;
    w->touched = false;
    return differs;
}

// Restores the logical thread the turn was on; watchers report on the main thread.
struct on_main_thread {
    zev_thread was = zev_thread_get();
    on_main_thread() { zev_thread_set(zev_thread::main); }
    ~on_main_thread() { zev_thread_set(was); }
};

// Reports every started watcher whose file changed; true when one was reported.
bool poll_watchers() {
    static t_symbol* filechanged = gensym("filechanged");
    if (watchers().empty()) return false;
    on_main_thread scope;
    std::vector<t_filewatcher*> snapshot = watchers();
    bool reported = false;
    for (t_filewatcher* w : snapshot) {
        if (!object_valid(w) || !w->running || !changed(w)) continue;
        if (!object_valid(w->owner) || !zgetfn(w->owner, filechanged)) continue;
        reported = true;
        object_method(w->owner, filechanged, w->name, w->path);
    }
    return reported;
}

const bool poller_registered = (zev_add_idle_poller(poll_watchers), true);

}  // namespace

t_object* filewatcher_new(t_object* owner, short path, const char* filename) {
    std::string full = zev::file_detail::full_name(path, filename ? filename : "");
    if (full.empty()) return nullptr;
    auto* w = object_alloc<t_filewatcher>(watcher_class());
    if (!w) return nullptr;
    w->owner = owner;
    w->path = path;
    w->name = gensym(filename);
    w->full = std::move(full);
    watchers().push_back(w);
    return w;
}

void filewatcher_start(t_object* watcher) {
    t_filewatcher* w = as_watcher(watcher);
    if (!w) return;
    w->seen = state_of(w->full);
    w->touched = false;
    w->running = true;
}

void filewatcher_stop(t_object* watcher) {
    if (t_filewatcher* w = as_watcher(watcher)) w->running = false;
}

void filewatcher_touch(short path, const char* filename) {
    std::string full = zev::file_detail::full_name(path, filename ? filename : "");
    if (full.empty()) return;
    for (t_filewatcher* w : watchers())
        if (w->running && w->full == full) w->touched = true;
}
