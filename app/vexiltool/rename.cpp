// rename: carries a client's new path name (or, with --prefix, a sub-patcher's) through
// every slot and the inactive list of a file, which is then written again in its own
// form, through a temporary file that replaces it.
//
// The renaming happens in the plug-in's preset dictionary of the file: its keys are the
// path names. The renamed dictionary is applied to a patcher made of the new names and
// written from there, so the file comes out as the plug-in writes it.
#include <unordered_set>

#include <zev/dict.h>
#include <zev/patcher.h>
#include <zev/raii.h>

#include "tool.h"

namespace {

struct renaming {
    std::string from, to;
    bool prefix = false;

    // The new name of path, or none when the renaming leaves it alone.
    t_symbol* apply(t_symbol* path) const {
        std::string_view p = path->s_name;
        if (p == from) return gensym(to);
        if (prefix && p.starts_with(from) && p.substr(from.size()).starts_with("::"))
            return gensym(to + std::string(p.substr(from.size())));
        return nullptr;
    }
};

bool valid_path(const std::string& path) {
    if (path.empty() || path.starts_with("::") || path.ends_with("::")) return false;
    return path.find("::::") == std::string::npos;
}

bool below(std::string_view path, std::string_view node) {
    return path.size() > node.size() + 2 && path.starts_with(node) && path.substr(node.size()).starts_with("::");
}

// The sub-patcher paths above a path name: "a::b::c" gives a and a::b.
std::vector<std::string_view> nodes_above(std::string_view path) {
    std::vector<std::string_view> parts = jpatcher_pathparts(path), nodes;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        nodes.push_back(path.substr(0, static_cast<std::size_t>(parts[i].data() + parts[i].size() - path.data())));
    return nodes;
}

// Every path name the set knows: its clients and its inactive items.
std::vector<t_symbol*> known_paths(const preset_set& set) {
    std::vector<t_symbol*> all = set.clients();
    std::unordered_set<t_symbol*> seen(all.begin(), all.end());
    for (t_symbol* p : set.inactive())
        if (seen.insert(p).second) all.push_back(p);
    return all;
}

std::string taken(const preset_set& set, t_symbol* p) {
    for (t_zev_long n : set.slots())
        if (set.stored(p, n)) return std::string(p->s_name) + " already exists in slot " + std::to_string(n);
    return std::string(p->s_name) + " already exists";
}

// Why a renamed path would clash with the paths that stay, or "".
std::string clash(const preset_set& set, const std::vector<t_symbol*>& staying,
                  const std::unordered_set<t_symbol*>& stay, t_symbol* old, t_symbol* to) {
    if (stay.count(to)) return taken(set, to);
    if (set.is_client(old)) {
        for (t_symbol* p : staying)
            if (below(p->s_name, to->s_name)) return std::string(to->s_name) + " is a sub-patcher that exists";
    }
    for (std::string_view node : nodes_above(to->s_name))
        if (set.is_client(gensym(std::string(node)))) return std::string(node) + " is a client that exists";
    return "";
}

// Why the renaming cannot be done, or "" when it can.
std::string refusal(const preset_set& set, const renaming& r) {
    if (!valid_path(r.to)) return "\"" + r.to + "\" is not a path name";
    if (r.from == r.to) return "the old and the new name are the same";
    std::vector<t_symbol*> staying;
    std::vector<std::pair<t_symbol*, t_symbol*>> moves;
    bool under_old = false;
    for (t_symbol* p : known_paths(set)) {
        if (t_symbol* to = r.apply(p)) moves.emplace_back(p, to);
        else staying.push_back(p);
        under_old = under_old || below(p->s_name, r.from);
    }
    if (moves.empty()) return under_old ? r.from + " is a sub-patcher: rename it with --prefix" : "no client " + r.from;
    std::unordered_set<t_symbol*> stay(staying.begin(), staying.end());
    for (auto [old, to] : moves)
        if (std::string why = clash(set, staying, stay, old, to); !why.empty()) return why;
    return "";
}

// A copy of d with its keys renamed, in their order.
t_dictionary* renamed_keys(t_dictionary* d, const renaming& r) {
    t_dictionary* out = dictionary_new();
    long n = 0;
    t_symbol** keys = nullptr;
    if (!out || dictionary_getkeys(d, &n, &keys) != ZEV_ERR_NONE) return out;
    for (long i = 0; i < n; ++i) {
        long ac = 0;
        t_atom* av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        t_symbol* to = r.apply(keys[i]);
        dictionary_appendatoms(out, to ? to : keys[i], ac, av);
    }
    dictionary_freekeys(d, n, keys);
    return out;
}

t_dictionary* entry(t_dictionary* d, const char* key) {
    t_object* o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == ZEV_ERR_NONE ? static_cast<t_dictionary*>(o) : nullptr;
}

void rename_in(t_dictionary* holder, const char* key, const renaming& r) {
    if (t_dictionary* d = entry(holder, key)) dictionary_appenddictionary(holder, gensym(key), renamed_keys(d, r));
}

// Renames the path names of every slot's values and of the inactive list.
void rename_dict(t_dictionary* file, const renaming& r) {
    t_dictionary* d = entry(file, "vexilstorage");
    t_dictionary* slots = entry(d, "slots");
    long n = 0;
    t_symbol** keys = nullptr;
    if (slots && dictionary_getkeys(slots, &n, &keys) == ZEV_ERR_NONE) {
        for (long i = 0; i < n; ++i) rename_in(entry(slots, keys[i]->s_name), "data", r);
        dictionary_freekeys(slots, n, keys);
    }
    rename_in(entry(d, "clientstate"), "active", r);
}

}  // namespace

int tool_rename(tool_run& run) {
    const tool_options& o = run.options;
    const std::string& file = o.operands[0];
    renaming r{o.operands[1], o.operands[2], o.prefix};
    preset_file f;
    preset_set set;
    if (!tool_load(run, file, &f, &set)) return exit_error;
    if (std::string why = refusal(set, r); !why.empty()) return tool_fail(run, file, why);
    zev::object_ptr<t_dictionary> d(set.dict());
    preset_set renamed;
    std::string text, why;
    if (!d) return tool_fail(run, file, "the preset dictionary could not be built");
    // The dictionary holds all of it: the set read goes before the renamed one is made.
    run.host.close(set.patcher());
    rename_dict(d.get(), r);
    if (!preset_apply(run.host, d.get(), f.name, &renamed, &why) || !renamed.text(f.form, f.clientstate, &text, &why) ||
        !tool_write(run, file, text, &why))
        return tool_fail(run, file, why);
    return 0;
}
