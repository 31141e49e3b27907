// Patchers and boxes.
//
// A patcher holds its boxes in order. A box holds one object, a scripting name that is
// unique in its patcher (a taken name is made unique by appending "[N]"), a saved
// dictionary, and for sub-patcher boxes the patchers of its object. Patchers and boxes
// are host objects; the functions below take any object and answer none, 0 or the
// empty symbol for one of the wrong kind.
//
// While the host makes a box it binds "#P" to the patcher being loaded, "#B" to the
// box being made and "#D" to the box's saved dictionary (or none); after the
// constructor it stores the box in the object's extension under "#B".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zev/object.h"

struct t_dictionary;

bool object_ispatcher(const t_object* o);
bool object_isbox(const t_object* o);

// What a patcher tells its observers about its own boxes (sender: the patcher, data:
// the box): "box_new" once a box has joined it (object made, scripting name settled),
// "box_rename" after a box's scripting name changed, "box_free" when a box is about to
// be deleted, while the box and its object are still whole.
struct t_patcher_notify_symbols {
    t_symbol* box_new;
    t_symbol* box_rename;
    t_symbol* box_free;
};
const t_patcher_notify_symbols& patcher_notify_symbols();

// None for a top-level patcher; for a voice patcher, the patcher of its container's box.
t_object* jpatcher_get_parentpatcher(t_object* patcher);
// The box the patcher sits in; none at the top and for voice patchers.
t_object* jpatcher_get_box(t_object* patcher);
t_symbol* jpatcher_get_name(t_object* patcher);
t_symbol* jpatcher_get_title(t_object* patcher);
t_object* jpatcher_get_firstobject(t_object* patcher);
// The boxes of one class in a patcher, in its order, without walking the others (a
// copy: the caller may delete boxes while it goes through them).
std::vector<t_object*> jpatcher_get_boxes_of_class(t_object* patcher, t_symbol* classname);
long jpatcher_get_boxcount(t_object* patcher);
void jpatcher_set_dirty(t_object* patcher, long dirty);
long jpatcher_get_dirty(t_object* patcher);
// The box a "::"-joined path names, walking sub-patcher boxes by scripting name; a
// component "NAME.N" that names no box is voice N of the container in box NAME. When
// the last component names an attribute of the box's object, the box is answered and
// *attrname (when given) is set to the attribute name, else to none.
t_object* jpatcher_resolvebox(t_object* patcher, t_symbol* path, t_symbol** attrname);
// The components of a "::"-joined path, in place: "a::b::c" gives a, b and c.
std::vector<std::string_view> jpatcher_pathparts(std::string_view path);
// As jpatcher_resolvebox; *holder (when given) gets the patcher holding the box.
t_object* jpatcher_resolvebox_ex(t_object* patcher, t_symbol* path, t_symbol** attrname, t_object** holder);
// The object in the box a path names, or none.
t_object* jpatcher_resolveobj(t_object* patcher, t_symbol* path);

t_object* jbox_get_nextobject(t_object* box);
t_symbol* jbox_get_zevclass(t_object* box);
// The object in a box; none for anything that is not a box.
t_object* jbox_get_object(t_object* box);
t_object* jbox_get_patcher(t_object* box);
// The scripting name; the empty symbol when it has none.
t_symbol* jbox_get_varname(t_object* box);
// Sets the scripting name (the empty symbol removes it), made unique in the patcher;
// sends the attribute-changed notification of "varname". 0 on success.
t_zev_err jbox_set_varname(t_object* box, t_symbol* name);
// The box's saved dictionary, owned by the box; none when it has none.
t_dictionary* jbox_get_saveddict(t_object* box);
// The creation atoms the box's object was made with (for writing the patcher back).
std::vector<t_atom> jbox_get_args(t_object* box);
// Whether the box is of class "bpatcher".
bool isbpatcher(t_object* box);

// The sub-patchers of an object, through its private "subpatcher" method
// (t_object* subpatcher(T*, long index, void* arg)): the patcher number *index (from
// 0), or none after the last; *index then moves on by one.
t_object* object_subpatcher(t_object* o, long* index, void* arg);

// Building patchers (zev, the kit, tests).
// A new empty patcher; parent is none for a top-level patcher. A voice patcher gets its
// container object as assoc and its index (1 to N), and answers "getassoc".
t_object* jpatcher_new(t_symbol* name, t_object* parent, t_object* parentbox);
void jpatcher_set_assoc(t_object* patcher, t_object* assoc);
void jpatcher_set_title(t_object* patcher, t_symbol* title);
// Makes a box of classname from creation atoms at the end of patcher, with a scripting
// name (empty: none) and a saved dictionary (the box takes it; may be none). While the
// object is made the bindings above hold. None when the class is unknown or its
// constructor fails (the saved dictionary is freed then).
t_object* jpatcher_newbox(t_object* patcher, t_symbol* classname, long ac, t_atom* av,
                          t_symbol* varname, t_dictionary* saved);
// Deletes a box as a user would: the free notification reaches the observers of box and
// object, then the object is freed, then the box.
void jbox_delete(t_object* box);
// Closes a patcher as a user would: every object below it gets "freebang" (when it
// answers it) first, then every box is deleted, last box first, sub-patchers with their
// boxes; then the patcher is freed.
void jpatcher_close(t_object* patcher);

// The path of a box from its top-level patcher: scripting names joined by "::", a voice
// level as the container's path with ".N"; a box without a name shows as its class.
std::string jbox_get_path(t_object* box);
// The box holding an object (its "#B"), or none.
t_object* object_get_box(t_object* o);
