// Subscriptions: with subscribemode on, a storage object takes only the clients whose
// path names it subscribed, or that lie below a subscribed node of its tree.
#include <algorithm>

#include "frame/symbols.h"
#include "frame/waits.h"
#include "registry/discovery.h"
#include "registry/registry.h"
#include "registry/tree.h"

namespace {

// Whether s occurs in t followed by the end of t or by ":".
bool occurs_before_separator(const std::string& t, const char* s) {
    std::string_view needle(s);
    if (needle.empty()) return false;
    for (std::size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) {
        std::size_t end = at + needle.size();
        if (end == t.size() || t[end] == ':') return true;
    }
    return false;
}

}  // namespace

bool subscribed(t_vexilstorage* x, const std::string& path) {
    t_vexilitem* top = item_top(x);
    const t_itemlist* below = top ? top->children.get() : nullptr;
    for (t_symbol* s : x->subscriptions) {
        if (path == s->s_name) return true;
        if (!below || below->size() == 0 || !occurs_before_separator(path, s->s_name)) continue;
        t_vexilitem* node = item_find(below, s->s_name);
        if (node && node->children) return true;
    }
    return false;
}

void vs_subscribe(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    for (long i = 0; i < ac; ++i) {
        t_symbol* s = atom_getsym(av + i);
        if (std::find(x->subscriptions.begin(), x->subscriptions.end(), s) == x->subscriptions.end())
            x->subscriptions.push_back(s);
    }
    client_rescan(x);
}

void vs_unsubscribe(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    for (long i = 0; i < ac; ++i) std::erase(x->subscriptions, atom_getsym(av + i));
    client_rescan(x);
}

void vs_getsubscriptionlist(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getsubscriptionlist, s, ac, av)) return;
    if (x->subscriptions.empty()) return;
    t_atom a;
    for (t_symbol* name : x->subscriptions) {
        atom_setsym(&a, name);
        object_obex_dumpout(x, vsym.subscriptionlist, 1, &a);
    }
    atom_setsym(&a, vsym.done);
    object_obex_dumpout(x, vsym.subscriptionlist, 1, &a);
}
