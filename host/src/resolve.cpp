// Paths of boxes: resolving "a::b::c" from a patcher, and the path of a box from the top.
//
// A path walks scripting names through the first sub-patcher of each box's object. A
// component "NAME.N" that names no box, where box NAME holds a voice container, enters
// voice N (sub-patcher N-1); as the last component it answers the container's box,
// which is what stands for a voice level. A last component that names no box but an
// attribute of the previous box's object answers that box and the attribute name.
#include <string>
#include <string_view>
#include <vector>

#include "class_table.h"
#include "patcher_body.h"

namespace zev::host {

namespace {

t_symbol* sym_subpatcher() {
    static t_symbol* s = gensym("subpatcher");
    return s;
}

t_object* nth_subpatcher(t_object* o, long n) {
    return o ? object_subpatcher(o, &n, nullptr) : nullptr;
}

// "NAME.N" with N a positive decimal: the box NAME and voice N of its object, or none.
box_body* voice_of(const patcher_body* p, std::string_view c, t_object** voice) {
    std::size_t dot = c.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == c.size() || c.size() - dot > 10) return nullptr;
    long n = 0;
    for (char ch : c.substr(dot + 1)) {
        if (ch < '0' || ch > '9') return nullptr;
        n = n * 10 + (ch - '0');
    }
    if (n < 1) return nullptr;
    box_body* b = patcher_find(p, gensym(c.substr(0, dot)));
    if (!b) return nullptr;
    *voice = nth_subpatcher(jbox_get_object(b), n - 1);
    return *voice ? b : nullptr;
}

std::string box_component(t_object* box) {
    t_symbol* v = jbox_get_varname(box);
    return v != sym_empty() ? v->s_name : jbox_get_zevclass(box)->s_name;
}

t_zev_long voice_index(t_object* container, t_object* voice) {
    static t_symbol* getindex = gensym("getindex");
    if (!zgetfn(container, getindex)) return 0;
    return static_cast<t_zev_long>(object_method(container, getindex, voice));
}

// The path of the level a patcher stands for: "" at the top.
std::string level_path(t_object* patcher) {
    patcher_body* p = as_patcher(patcher);
    if (!p) return "";
    if (t_object* box = jpatcher_get_box(patcher)) return jbox_get_path(box);
    t_object* container = object_valid(p->assoc) ? p->assoc : nullptr;
    if (!container) return "";
    t_object* cbox = object_get_box(container);
    std::string path = cbox ? jbox_get_path(cbox) : object_classname(container)->s_name;
    t_zev_long n = voice_index(container, patcher);
    if (n > 0) {
        path += '.';
        path += std::to_string(n);
    }
    return path;
}

}  // namespace
}  // namespace zev::host

using namespace zev::host;

t_object* jpatcher_resolvebox(t_object* patcher, t_symbol* path, t_symbol** attrname) {
    if (attrname) *attrname = nullptr;
    patcher_body* p = as_patcher(patcher);
    if (!p || !path || path == sym_empty()) return nullptr;
    // One name, as each level of a client's offer asks: its symbol is the path itself.
    if (std::string_view(path->s_name).find("::") == std::string_view::npos) {
        if (box_body* b = patcher_find(p, path)) return b;
        t_object* voice = nullptr;
        return voice_of(p, path->s_name, &voice);
    }
    std::vector<std::string_view> parts = jpatcher_pathparts(path->s_name);
    box_body* prev = nullptr;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        t_symbol* c = gensym(parts[i]);
        t_object* voice = nullptr;
        box_body* b = p ? patcher_find(p, c) : nullptr;
        if (!b && p) b = voice_of(p, parts[i], &voice);
        if (b) {
            if (last) return b;
            prev = b;
            p = as_patcher(voice ? voice : nth_subpatcher(jbox_get_object(b), 0));
            continue;
        }
        if (last && prev && object_attr_get(jbox_get_object(prev), c)) {
            if (attrname) *attrname = c;
            return prev;
        }
        return nullptr;
    }
    return nullptr;
}

std::string jbox_get_path(t_object* box) {
    if (!as_box(box)) return "";
    std::string above = level_path(jbox_get_patcher(box));
    std::string own = box_component(box);
    return above.empty() ? own : above + "::" + own;
}

t_object* object_subpatcher(t_object* o, long* index, void* arg) {
    if (!o || !index || !zgetfn(o, sym_subpatcher())) return nullptr;
    auto* sub = reinterpret_cast<t_object*>(object_method(o, sym_subpatcher(), *index, arg));
    if (!object_valid(sub)) return nullptr;
    ++*index;
    return sub;
}

std::vector<std::string_view> jpatcher_pathparts(std::string_view path) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t cut = path.find("::");
        parts.push_back(path.substr(0, cut));
        if (cut == std::string_view::npos) return parts;
        path.remove_prefix(cut + 2);
    }
}
