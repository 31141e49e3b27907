// The bubbling protocol between clients and storage objects, shared by every client
// class and by the storage objects themselves when they are clients of others. The
// host knows no storage class by name: each registers itself.
#include "zev/protocol.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "zev/patcher.h"

namespace {

struct protocol_symbols {
    t_symbol* top = gensym("<<top>>");
    t_symbol* patcher = gensym("patcher");
    t_symbol* swarm = gensym("swarm~");
    t_symbol* getassoc = gensym("getassoc");
    t_symbol* parentpatcher = gensym("parentpatcher");
    t_symbol* getindex = gensym("getindex");
    t_symbol* subpatcher = gensym("subpatcher");
};

const protocol_symbols& syms() {
    static const protocol_symbols s;
    return s;
}

// The classes whose boxes are offered clients. Like the classes themselves they stay
// for the life of the process: a reset between tests does not unload a plug-in.
std::vector<t_symbol*>& storage_classes() {
    static std::vector<t_symbol*> classes;
    return classes;
}

// Gives a box a scripting name, reads it back (the host may make it unique) and marks
// the patcher holding the box modified.
t_symbol* name_box(t_object* box, t_symbol* want) {
    jbox_set_varname(box, want);
    jpatcher_set_dirty(jbox_get_patcher(box), 1);
    return jbox_get_varname(box);
}

t_symbol* indexed(t_symbol* name, t_zev_long index) {
    return gensym(std::string(name->s_name) + "." + std::to_string(index));
}

t_object* box_holding(t_object* parent, t_object* o) {
    for (t_object* b = jpatcher_get_firstobject(parent); b; b = jbox_get_nextobject(b))
        if (jbox_get_object(b) == o) return b;
    return nullptr;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
        return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
    });
}

t_symbol* voice_name(t_object* patcher) {
    t_object* assoc = nullptr;
    object_method(patcher, syms().getassoc, &assoc);
    if (!assoc) return syms().top;
    t_object* parent = nullptr;
    if (zgetfn(assoc, syms().parentpatcher)) object_method(assoc, syms().parentpatcher, &parent);
    t_object* box = parent ? box_holding(parent, assoc) : nullptr;
    if (!box) return syms().top;
    t_zev_long index = zgetfn(assoc, syms().getindex)
                            ? static_cast<t_zev_long>(object_method(assoc, syms().getindex, patcher))
                            : 0;
    t_symbol* v = jbox_get_varname(box);
    if (v != sym_empty()) return index ? indexed(v, index) : v;

    t_object* inner = object_method_ptr<t_object>(assoc, syms().subpatcher, 0L, static_cast<void*>(nullptr));
    t_symbol* title = inner ? jpatcher_get_title(inner) : sym_empty();
    // A title that is all extension (".zvt") leaves no name: the box is named as if
    // there were no title, since a box without a scripting name has no clients.
    std::string_view base = title ? title_cut_extension(title->s_name) : std::string_view();
    t_symbol* want = base.empty() ? syms().swarm : gensym(base);
    return indexed(name_box(box, want), index);
}

}  // namespace

std::string_view title_cut_extension(std::string_view title) {
    static const std::string_view known[] = {".zvb", ".pat", ".help", ".txt", ".zvt", ".js", ".java", ".xml"};
    std::size_t dot = title.rfind('.');
    if (dot == std::string_view::npos) return title;
    std::string_view ext = title.substr(dot);
    for (std::string_view k : known)
        if (equals_nocase(ext, k)) return title.substr(0, dot);
    return title;
}

t_symbol* patcher_name(t_object* patcher) {
    t_object* box = jpatcher_get_box(patcher);
    if (!box) return voice_name(patcher);
    t_symbol* v = jbox_get_varname(box);
    if (v != sym_empty()) return v;
    t_symbol* own = jpatcher_get_name(patcher);
    return name_box(box, own && own != sym_empty() ? own : syms().patcher);
}

void protocol_storage_class_add(t_symbol* classname) {
    std::vector<t_symbol*>& classes = storage_classes();
    if (classname && std::find(classes.begin(), classes.end(), classname) == classes.end())
        classes.push_back(classname);
}

bool protocol_storage_box(t_object* box) {
    const std::vector<t_symbol*>& classes = storage_classes();
    return box && std::find(classes.begin(), classes.end(), jbox_get_zevclass(box)) != classes.end();
}

void protocol_bubble(t_object* client, t_object* patcher, t_symbol* name, t_symbol* offer) {
    t_object* patchers[bubble_levels];
    t_symbol* names[bubble_levels];
    patchers[0] = patcher;
    names[0] = name;
    t_object* p = patcher;
    for (long d = 1; p && d < bubble_levels; ++d) {
        t_object* parent = jpatcher_get_parentpatcher(p);
        patchers[d] = parent;  // none stands for the top
        names[d] = patcher_name(p);
        long found = 0;
        // Only the storage objects of the level, not every box: a client's cost must
        // not grow with the size of the patchers it sits in.
        for (t_symbol* classname : storage_classes())
            for (t_object* b : jpatcher_get_boxes_of_class(p, classname)) {
                t_object* o = jbox_get_object(b);
                if (!o || o == client) continue;
                if (object_method(o, offer, patchers, names, d + 1, found))
                    found = 1;
                else if (!found)
                    return;
            }
        p = parent;
    }
}
