// Window patchers: the windows the host keeps for top-level patchers made as windows.
//
// The nobox class "jpatcher" is this module's: object_new_typed(ZEV_CLASS_NOBOX, "jpatcher",
// ...) runs its constructor, which makes a patcher of the host's patcher class with a
// window. The class itself never has instances of its own.
//
// Every window belongs to one live patcher and is forgotten when that patcher is freed
// (window_patcher_closing, called by the patcher class); no window outlives its
// patcher, so a window is always looked up by a patcher that is still live. The
// window's attributes and messages are declared on the patcher class the first time a
// window is made; on a patcher without a window they do nothing.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "window_private.h"
#include "zev/attr.h"
#include "zev/dict.h"
#include "zev/host.h"
#include "zev/patcher.h"
#include "zev/sysmem.h"

namespace {

std::unordered_map<const t_object*, std::unique_ptr<t_window>>& windows() {
    static std::unordered_map<const t_object*, std::unique_ptr<t_window>> all;
    return all;
}

long front_stamp = 0;

t_symbol* S(const char* s) { return gensym(s); }

// The flag field an attribute of the window stands for.
bool* window_flag(t_window* w, t_symbol* name) {
    if (name == S("locked")) return &w->info.locked;
    if (name == S("noedit")) return &w->info.noedit;
    if (name == S("enablehscroll")) return &w->info.hscroll;
    if (name == S("enablevscroll")) return &w->info.vscroll;
    return nullptr;
}

t_zev_err flag_get(t_object* patcher, t_object* attr, long* ac, t_atom** av) {
    t_window* w = window_find(patcher);
    bool* flag = w ? window_flag(w, attr_getname(attr)) : nullptr;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setlong(*av, flag && *flag ? 1 : 0);
    *ac = 1;
    return flag ? ZEV_ERR_NONE : ZEV_ERR_GENERIC;
}

t_zev_err flag_set(t_object* patcher, t_object* attr, long ac, t_atom* av) {
    t_window* w = window_find(patcher);
    bool* flag = w ? window_flag(w, attr_getname(attr)) : nullptr;
    if (!flag || ac < 1) return ZEV_ERR_GENERIC;
    *flag = atom_getlong(av) != 0;
    return ZEV_ERR_NONE;
}

// "nomenu" undoes "menu" and the other way round.
t_symbol* flag_opposite(t_symbol* flag) {
    std::string_view name = flag->s_name;
    if (name.substr(0, 2) == "no") return gensym(name.substr(2));
    return gensym("no" + std::string(name));
}

void flags_apply(t_window_info& info) {
    for (t_symbol* flag : info.pending) {
        std::erase(info.flags, flag);
        std::erase(info.flags, flag_opposite(flag));
        info.flags.push_back(flag);
    }
    info.pending.clear();
}

void patcher_window(t_object* patcher, t_symbol*, long ac, t_atom* av) {
    t_window* w = window_find(patcher);
    if (!w || ac < 1 || atom_gettype(av) != ZEV_SYM) return;
    t_symbol* word = atom_getsym(av);
    if (word == S("exec")) return flags_apply(w->info);
    long first = word == S("flags") ? 1 : 0;
    for (long i = first; i < ac; ++i)
        if (atom_gettype(av + i) == ZEV_SYM) w->info.pending.push_back(atom_getsym(av + i));
}

void patcher_vis(t_object* patcher) {
    if (t_window* w = window_find(patcher)) window_show(w);
}

// Declares what windows answer on the patcher class, once.
void patcher_class_setup(t_class* c) {
    static t_class* done = nullptr;
    if (done == c) return;
    done = c;
    for (const char* name : {"locked", "noedit", "enablehscroll", "enablevscroll"}) {
        t_object* attr = class_addattr_nofield(c, name, ZEV_LONG, 1);
        zev::detail::attr_setaccessors_impl(attr, flag_get, flag_set);
    }
    class_addmethod(c, patcher_window, "window", ZEV_LIST);
    class_addmethod(c, patcher_vis, "vis", ZEV_NONE);
    class_addmethod(c, patcher_vis, "front", ZEV_NONE);
}

bool dict_flag(const t_dictionary* d, const char* key, bool def) {
    t_zev_long v = def ? 1 : 0;
    dictionary_getlong(d, gensym(key), &v);
    return v != 0;
}

void window_read(t_window_info& info, const t_dictionary* d) {
    info.rect = {100, 100, 400, 300};
    if (!d) return;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, gensym("defrect"), &ac, &av) == ZEV_ERR_NONE && ac >= 4)
        info.rect = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                     atom_getfloat(av + 3)};
    info.locked = dict_flag(d, "locked", info.locked);
    info.noedit = dict_flag(d, "noedit", info.noedit);
    info.hscroll = dict_flag(d, "enablehscroll", info.hscroll);
    info.vscroll = dict_flag(d, "enablevscroll", info.vscroll);
}

// Stands for the window-making class; never instantiated.
struct t_window_maker : t_object {};

const bool window_class_registered = [] {
    t_class* c = zev::detail::class_new_impl(
        "jpatcher", zev::detail::instance_type_of<t_window_maker>(),
        [](t_symbol*, long ac, t_atom* av) { return window_patcher_new(ac, av); }, {}, typeid(void), {});
    return class_register(ZEV_CLASS_NOBOX, c) == ZEV_ERR_NONE;
}();

void windows_reset() {
    for (auto& [patcher, w] : windows())
        if (w->view && object_valid(w->view)) object_free(w->view);
    windows().clear();
    front_stamp = 0;
}

const bool reset_registered = (zev_add_reset_hook(windows_reset), true);

}  // namespace

t_window* window_find(const t_object* patcher) {
    if (!patcher || !object_valid(patcher)) return nullptr;
    auto it = windows().find(patcher);
    return it == windows().end() ? nullptr : it->second.get();
}

t_object* window_patcher_new(long ac, t_atom* av) {
    const t_dictionary* d = nullptr;
    if (ac > 0 && atomisdictionary(av)) d = static_cast<const t_dictionary*>(atom_getobj(av));
    t_symbol* title = sym_empty();
    if (d) dictionary_getsym(d, gensym("title"), &title);
    t_object* patcher = jpatcher_new(title, nullptr, nullptr);
    if (!patcher) return nullptr;
    jpatcher_set_title(patcher, title);
    patcher_class_setup(patcher->o_class);
    auto w = std::make_unique<t_window>();
    w->patcher = patcher;
    window_read(w->info, d);
    windows()[patcher] = std::move(w);
    return patcher;
}

void window_patcher_closing(t_object* patcher) {
    auto it = windows().find(patcher);
    if (it == windows().end()) return;
    std::unique_ptr<t_window> w = std::move(it->second);
    windows().erase(it);
    if (!w->view) return;
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        t_object* o = jbox_get_object(box);
        if (o && zgetfn(o, gensym("freepatcherview"))) object_method(o, gensym("freepatcherview"), w->view);
    }
    if (object_valid(w->view)) object_free(w->view);
}

void window_show(t_window* w) {
    if (!w->view) {
        w->view = window_view_new(w->patcher);
        if (w->view)
            for (t_object* box = jpatcher_get_firstobject(w->patcher); box; box = jbox_get_nextobject(box))
                window_box_newview(box, w->view);
    }
    w->info.visible = true;
    ++w->info.shown;
    w->front = ++front_stamp;
}

void window_box_newview(t_object* box, t_object* view) {
    t_object* o = jbox_get_object(box);
    if (o && zgetfn(o, gensym("newpatcherview"))) object_method(o, gensym("newpatcherview"), view);
}

bool window_is(const t_object* patcher) { return window_find(patcher) != nullptr; }

t_object* jpatcher_get_firstview(t_object* patcher) {
    t_window* w = window_find(patcher);
    return w ? w->view : nullptr;
}

bool window_getinfo(t_object* patcher, t_window_info* info) {
    t_window* w = window_find(patcher);
    if (!w || !info) return false;
    *info = w->info;
    return true;
}

t_object* window_frontmost() {
    const t_window* best = nullptr;
    for (const auto& [patcher, w] : windows())
        if (w->info.visible && (!best || w->front > best->front)) best = w.get();
    return best ? best->patcher : nullptr;
}

t_zev_err window_user_close(t_object* patcher) {
    if (!window_is(patcher)) return ZEV_ERR_GENERIC;
    object_free(patcher);
    return ZEV_ERR_NONE;
}
