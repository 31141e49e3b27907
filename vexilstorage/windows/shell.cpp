// The window shells vexilwin_cwin and vexilwin_swin: each opens a host window holding
// one view box, hands the view its storage object and rows, relays slot messages to
// the storage view and remembers the window's rectangle when the user closes it.
//
// A shell that cannot get both its window and its view box is not made at all, so a
// storage object never holds a shell without a view.
#include <cstdio>
#include <string>

#include "frame/symbols.h"
#include "windows/view.h"
#include "windows/windows.h"


namespace {

// Both stay null until shell_classes_register fills them. cwin_class also tells that call whether
// registration has been done, and shell_of recognises a shell by comparing an object's class with
// these two pointers.
t_class* cwin_class = nullptr;
t_class* swin_class = nullptr;

// A text as one quoted word of the atom text form.
std::string quoted(const char* text) {
    // The quotes keep a title with spaces one value when atom_setparse splits the text. A quote or
    // backslash inside it gets a backslash in front: a"b comes out as "a\"b".
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

void window_title(const t_vexilwin_shell* w, char* title, std::size_t size) {
    t_symbol* name = w->owner ? object_attr_getsym(w->owner, vsym.name) : vsym.empty;
    std::snprintf(title, size, w->storage ? "Storage Slots [%s]" : "Client Objects [%s]", name->s_name);
}

// When the first attempt to attach fails, the object is registered under a unique symbol and the
// attempt is repeated. shell_notify depends on this link to hear that the window is being freed.
void observe(t_object* observer, t_object* o) {
    if (object_attach_byptr_register(observer, o, ZEV_CLASS_NOBOX) == ZEV_ERR_NONE) return;
    object_register(ZEV_CLASS_NOBOX, symbol_unique(), o);
    object_attach_byptr_register(observer, o, ZEV_CLASS_NOBOX);
}

// Opens the window and its view box; false when either cannot be made.
bool window_create(t_vexilwin_shell* w, t_symbol* viewclass, const char* title, const t_zev_rect& r) {
    // Room for the longest title: 1023 characters that all need a backslash make 2046, and two
    // quotes bring that to 2048. The other 256 hold the attribute names, the numbers and the
    // terminator.
    char text[2048 + 256];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarid \"\"",
                  r.x, r.y, r.width, r.height, quoted(title).c_str(), 1.0, 1.0, 1.0, 1.0);
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text) != ZEV_ERR_NONE) return false;
    // The atoms are only a step towards the dictionary and are freed once it is built. The
    // dictionary is freed after the window's construction, whether or not that worked.
    t_dictionary* d = attr_args_dictionary(ac, av);
    if (av) sysmem_freeptr(av);
    if (!d) return false;
    t_atom arg;
    atom_setobj(&arg, d);
    w->patcher = object_new_typed(ZEV_CLASS_NOBOX, gensym("jpatcher"), 1, &arg);
    object_free(d);
    if (!w->patcher) return false;

    object_attr_setlong(w->patcher, gensym("locked"), 1);
    object_attr_setlong(w->patcher, gensym("enablehscroll"), 0);
    object_attr_setlong(w->patcher, gensym("enablevscroll"), 0);
    object_attr_setlong(w->patcher, gensym("noedit"), 1);
    object_method_parse(w->patcher, gensym("window"), "nomenu");
    object_method_parse(w->patcher, gensym("window"), "exec");
    observe(w, w->patcher);

    w->box = newobject_sprintf(w->patcher,
                               "@zevclass %s @patching_rect %.6f %.6f %.6f %.6f @fontname Arial @fontsize 12. "
                               "@rowheight 18.",
                               viewclass->s_name, 0.0, 0.0, r.width, r.height);
    if (w->box) object_attach_byptr_register(w, w->box, ZEV_CLASS_BOX);

    object_method(w->patcher, vsym.vis);
    // A missing patcher view does not make the shell fail: shell_front and shell_notify test the
    // pointer before they use it. From here on only a missing box makes the result false.
    w->patcherview = jpatcher_get_firstview(w->patcher);
    t_atom self;
    atom_setobj(&self, w);
    if (w->patcherview) object_attr_setvalueof(w->patcherview, vsym.owner, 1, &self);
    return w->box != nullptr;
}

t_vexilwin_shell* shell_new(t_object* owner, bool storage) {
    auto* w = object_alloc<t_vexilwin_shell>(storage ? swin_class : cwin_class);
    if (!w) return nullptr;
    // Owner and kind must be set before window_title, which reads both.
    w->owner = static_cast<t_vexilstorage*>(owner);
    w->storage = storage;
    char title[1024];
    window_title(w, title, sizeof title);
    if (!window_create(w, storage ? vsym.vexilwin_storage : vsym.vexilwin_client, title, remembered_rect(storage))) {
        // Freeing the shell runs shell_free, which also closes a window that was opened but got no
        // box.
        object_free(w);
        return nullptr;
    }
    object_attach_byptr_register(owner, w, ZEV_CLASS_NOBOX);
    // setvsto has to come before rows_fill, because the view finds its storage object through vsto
    // when it works out which nodes to list.
    object_method(w->box, vsym.setvsto, owner);
    auto* view = static_cast<t_vexilwin_view*>(w->box);
    long flat = object_attr_getlong(owner, vsym.flat);
    columns_setsortable(view, flat);
    if (view->vsto) {
        if (auto* list = object_method_ptr<t_itemlist>(owner, vsym.getitemlist)) rows_fill(view, list, flat);
    }
    return w;
}

t_vexilwin_shell* cwin_new(t_object* owner) { return shell_new(owner, false); }
t_vexilwin_shell* swin_new(t_object* owner) { return shell_new(owner, true); }

void shell_free(t_vexilwin_shell* w) {
    if (w->owner) object_detach_byptr(w->owner, w);
    object_unregister(w);
    if (w->box) object_detach_byptr(w, w->box);
    // patcher is cleared and the link cut before the window is freed. Otherwise the window's own
    // free message would match in shell_notify and free this shell a second time. When
    // shell_notify started the release, patcher is already null and this block is skipped.
    if (t_object* patcher = w->patcher) {
        w->patcher = nullptr;
        object_detach_byptr(w, patcher);
        object_free(patcher);
    }
}

// The user closed the window: its rectangle is remembered for the next window of its
// kind, and the shell goes with it.
t_zev_err shell_notify(t_vexilwin_shell* w, t_symbol*, t_symbol* msg, t_object* sender, void*) {
    if (msg != vsym.free || !sender || sender != w->patcher) return ZEV_ERR_NONE;
    // The rectangle is read before anything is taken apart. patcher is then cleared so that
    // shell_free leaves alone a window that is already being freed.
    if (w->patcherview) patcherview_get_rect(w->patcherview, &remembered_rect(w->storage));
    object_detach_byptr(w, w->patcher);
    w->patcher = nullptr;
    object_free(w);
    return ZEV_ERR_NONE;
}

void shell_front(t_vexilwin_shell* w) {
    if (w->patcherview) object_method(w->patcherview, vsym.vis);
}

void shell_getviewer(t_vexilwin_shell* w, t_object** viewer) {
    if (viewer) *viewer = w->box;
}

// The headless host keeps no command state of its own: every command is enabled.
t_zev_long shell_updatecommand(t_vexilwin_shell*, t_symbol*, long* enabled) {
    if (enabled) *enabled = 1;
    return 1;
}

void shell_delete1row(t_vexilwin_shell* w, t_zev_rowref rr) {
    if (t_object* dv = view_dataview(w->box)) jdataview_deleterow(dv, rr);
}

void shell_addslot(t_vexilwin_shell* w, t_zev_long n) {
    // The trailing 1 is the visible argument of the storage view's addslot, so a column made this
    // way is not hidden.
    if (w->box) object_method(w->box, vsym.addslot, n, t_zev_long{1});
}

void shell_removeslot(t_vexilwin_shell* w, t_zev_long n) {
    if (w->box) object_method(w->box, vsym.removeslot, n);
}

void shell_setslot(t_vexilwin_shell* w, t_zev_long a, t_zev_long b, double f) {
    if (w->box) object_method(w->box, vsym.setslot, a, b, f);
}

t_class* shell_class_new(const char* name, t_vexilwin_shell* (*ctor)(t_object*), bool storage) {
    t_class* c = class_new(name, ctor, shell_free);
    class_addmethod(c, shell_front, "front", ZEV_PRIVATE);
    class_addmethod(c, shell_notify, "notify", ZEV_PRIVATE);
    class_addmethod(c, shell_getviewer, "getviewer", ZEV_PRIVATE);
    class_addmethod(c, shell_updatecommand, "updatecommand", ZEV_PRIVATE);
    class_addmethod(c, shell_delete1row, "delete1row", ZEV_PRIVATE);
    // These messages are passed on to the storage view's methods of the same names; a client shell
    // does not register them.
    if (storage) {
        class_addmethod(c, shell_addslot, "addslot", ZEV_PRIVATE);
        class_addmethod(c, shell_removeslot, "removeslot", ZEV_PRIVATE);
        class_addmethod(c, shell_setslot, "setslot", ZEV_PRIVATE);
    }
    class_register(ZEV_CLASS_NOBOX, c);
    return c;
}


}  // namespace

t_vexilwin_shell* shell_of(t_object* o) {
    // Validity is tested before the class is read, so a stale pointer gives none instead of being
    // looked into.
    if (!o || !object_valid(o) || (o->o_class != cwin_class && o->o_class != swin_class)) return nullptr;
    return static_cast<t_vexilwin_shell*>(o);
}

t_object* shell_box(t_object* shell) {
    t_vexilwin_shell* w = shell_of(shell);
    return w ? w->box : nullptr;
}

void window_retitle(t_vexilwin_shell* w) {
    if (!w->patcher) return;
    char title[1024];
    window_title(w, title, sizeof title);
    object_attr_setsym(w->patcher, vsym.title, gensym(title));
}

void shell_classes_register() {
    // The two classes are registered together, so testing the first is enough to make a second
    // call do nothing.
    if (cwin_class) return;
    cwin_class = shell_class_new("vexilwin_cwin", cwin_new, false);
    swin_class = shell_class_new("vexilwin_swin", swin_new, true);
}
