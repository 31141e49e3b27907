// Patcher windows, patcher views and view boxes, headless.
//
// A window is a top-level patcher made with object_new_typed(ZEV_CLASS_NOBOX, "jpatcher",
// 1, atom of an attribute dictionary). Nothing is drawn; what a window would show is
// kept so that tests and zev can read it: title, rectangle, the flags "locked",
// "noedit", "enablehscroll", "enablevscroll", the "window" flags, whether it was
// shown and which window is in front. A window has no view until it is first shown
// ("vis" or "front"); from then on it has one view, which lives as long as the
// window. Every box whose object answers "newpatcherview" gets it when the view
// appears (or, for a box made later, when the box is made) and "freepatcherview"
// when the window closes, before its boxes are deleted. Freeing the patcher closes
// the window: its observers get the free notification first, then its boxes go.
//
// A view box is an object whose C++ type derives from t_jbox and whose class was set
// up with jbox_initclass; it sits in a host box like any other object.
#pragma once

#include <functional>
#include <vector>

#include "zev/object.h"

struct t_dictionary;

struct t_zev_rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// A colour, each component from 0 to 1.
struct t_zev_rgba {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// The header of every view box object. jbox_new fills it; the host keeps the rest.
struct t_jbox : t_object {
    t_object* b_box = nullptr;         // the host box holding this object, once made
    t_object* b_patcher = nullptr;     // the patcher of that box
    t_object* b_firstin = nullptr;     // what the box's first inlet leads to
    long b_flags = 0;                  // as given to jbox_new
    t_zev_rect b_patching_rect{0, 0, 200, 200};
    t_symbol* b_fontname = nullptr;
    double b_fontsize = 12;
    long b_redraws = 0;                // repaint requests so far (jbox_redraw)
    bool b_ready = false;              // jbox_ready was called
};

// Window patchers ----------------------------------------------------------------

// The dictionary given to object_new_typed is read, not kept: the caller frees it.
// Keys read: "title" (symbol), "defrect" (x y width height), "locked", "noedit",
// "enablehscroll", "enablevscroll"; other keys ("bgcolor", "presentation",
// "toolbarid" ...) are accepted and ignored. Without "defrect" the window opens at
// 100 100 400 300. After creation the patcher answers:
//   attributes "title", "locked", "noedit", "enablehscroll", "enablevscroll"
//   "window" WORDS (object_method_parse): "flags F..." notes flags, "exec" applies
//            the noted ones; a bare flag word ("nomenu") is noted as well
//   "vis", "front": shows the window and brings it to the front (no arguments)

// A view answers "vis" and "front" (as its window does) and has the attribute "owner",
// an object atom that the host keeps but does not own (object_attr_setvalueof).

// Whether the patcher has a window.
bool window_is(const t_object* patcher);
// The patcher's view, or none while the window has not been shown (or for a patcher
// without a window).
t_object* jpatcher_get_firstview(t_object* patcher);
// The patcher of a view; none for anything else.
t_object* patcherview_get_patcher(t_object* view);
// The window rectangle of a view (x, y, width, height). ZEV_ERR_GENERIC and *r
// unchanged when view is not a view.
t_zev_err patcherview_get_rect(t_object* view, t_zev_rect* r);
// Moves and sizes the window. A change of size sends every box object that answers it
// "containersizechange" (the new width and height, see dataview.h). ZEV_ERR_GENERIC
// when view is not a view.
t_zev_err patcherview_set_rect(t_object* view, const t_zev_rect* r);

// What a window shows, for tests and zev.
struct t_window_info {
    bool visible = false;             // shown at least once
    long shown = 0;                   // "vis" and "front" messages received
    bool locked = false, noedit = false, hscroll = true, vscroll = true;
    std::vector<t_symbol*> flags;     // "window" flags applied by "exec"
    std::vector<t_symbol*> pending;   // noted, not yet applied
    t_zev_rect rect;
};
// false when the patcher has no window. The window of a box object o is
// jbox_get_patcher(object_get_box(o)).
bool window_getinfo(t_object* patcher, t_window_info* info);
// The window most recently brought to the front that is still open, or none.
t_object* window_frontmost();
// Closes a window as a user's close box does: the patcher's observers get the free
// notification, then the patcher is freed with its boxes. ZEV_ERR_GENERIC (and
// nothing happens) when patcher has no window.
t_zev_err window_user_close(t_object* patcher);

// Boxes --------------------------------------------------------------------------

// A new dictionary of the "@name values..." groups among atoms (atoms before the first
// "@" word are skipped; a group without values is an entry without atoms). None when
// the allocation fails. The caller frees it.
t_dictionary* attr_args_dictionary(long ac, const t_atom* av);
// Makes a box at the end of patcher from attribute text, printf-formatted: "@zevclass
// NAME" names the box class, "@varname NAME" the scripting name; all groups become the
// box's dictionary, which the box keeps as its saved dictionary and passes to the
// constructor as its one atom (object_dictionaryarg). Answers the box's object (for a
// view class its t_jbox; object_get_box gives the host box); none when the text has no
// "@zevclass", the class is unknown or its constructor fails.
t_object* newobject_sprintf(t_object* patcher, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The dictionary among constructor atoms (the last atom, when it holds one), or none.
t_dictionary* object_dictionaryarg(long ac, t_atom* av);
// Sets every attribute of x named by a key of d to the key's atoms, in key order; keys
// that name no attribute of x are skipped. ZEV_ERR_GENERIC when x or d is none.
t_zev_err attr_dictionary_process(t_object* x, t_dictionary* d);

// View box classes. jbox_initclass declares the box attributes "patching_rect" (4
// floats: x y width height), "fontname" (symbol) and "fontsize" (float) on a class
// whose instances derive from t_jbox, and notes the flags.
t_zev_err jbox_initclass(t_class* c, long flags);
// Long flags of a class given to jbox_initclass (0 for other classes).
long jbox_class_flags(const t_class* c);
// Called first in a view constructor: notes the flags, links the box being made (and
// its patcher) and makes the object its own first inlet's target. ZEV_ERR_GENERIC when
// b is none.
t_zev_err jbox_new(t_jbox* b, long flags, long ac, t_atom* av);
// Called last in a view constructor: the box may now be drawn.
void jbox_ready(t_jbox* b);
// Called in a view destructor, before the object goes: the box is no longer drawn.
void jbox_free(t_jbox* b);
// Asks for a repaint of the box (headless: counted in b_redraws).
void jbox_redraw(t_jbox* b);

// Colour attributes. jgraphics_attr_setrgba sets *color from up to four numbers (r g b
// a; missing ones keep their value) and repaints x when x is a view box;
// ZEV_ERR_GENERIC and no change without atoms or with a non-number among them.
// jgraphics_attr_getrgba gives the four components (allocating as getters do).
t_zev_err jgraphics_attr_setrgba(t_object* x, t_zev_rgba* color, long ac, const t_atom* av);
t_zev_err jgraphics_attr_getrgba(const t_zev_rgba* color, long* ac, t_atom** av);

namespace zev::detail {
t_object* class_addattr_rgba_impl(t_class* c, const char* name,
                                  std::function<t_zev_rgba*(t_object*)> field);
}  // namespace zev::detail

// A colour attribute of a view class on a t_zev_rgba member: four floats, set through
// jgraphics_attr_setrgba (so it repaints the box), read through jgraphics_attr_getrgba.
template <class T>
t_object* class_addattr_rgba(t_class* c, const char* name, t_zev_rgba T::*member) {
    return zev::detail::class_addattr_rgba_impl(
        c, name, [member](t_object* o) { return &(static_cast<T*>(o)->*member); });
}
