// Registration and observation.
//
// Objects registered under a name in a namespace can be observed. An observer gets
// every notification its subject sends through its private "notify" method:
//   t_zev_err notify(T* x, t_symbol* sender_name, t_symbol* msg, t_object* sender, void* data)
// What an object sends reaches the observers of the object (sender: the object) and
// of its box (sender: the box), synchronously, in the sender's call. Observers are
// called from a snapshot of the observer list, each re-checked before its call, so a
// notify may attach and detach freely.
#pragma once

#include "zev/object.h"

// The host's notification names.
struct t_notify_symbols {
    t_symbol* free;           // "free": the sender is being freed (data: none)
    t_symbol* attr_modified;  // "attr_modified": an attribute changed (data: the attribute)
    t_symbol* modified;       // "modified": the value changed
    t_symbol* value_changed;  // "value_changed": the value changed (second kind)
    t_symbol* varname;        // "varname": a box's scripting-name attribute
};
const t_notify_symbols& notify_symbols();

// Registers o under name in name_space; answers o, or the object already registered
// under that name (o stays unregistered then).
t_object* object_register(t_symbol* name_space, t_symbol* name, t_object* o);
t_zev_err object_unregister(t_object* o);
// The name and namespace o is registered under; ZEV_ERR_GENERIC when it is not.
t_zev_err object_findregisteredbyptr(t_symbol** name_space, t_symbol** name, const t_object* o);
// The object registered under name, or none.
t_object* object_findregistered(t_symbol* name_space, t_symbol* name);

// Attaches observer to the object registered under name; answers that object or none.
t_object* object_attach(t_symbol* name_space, t_symbol* name, t_object* observer);
// Attaches observer to o, registering o under a unique name in name_space first when it
// is not registered. Attaching twice keeps one attachment.
t_zev_err object_attach_byptr_register(t_object* observer, t_object* o, t_symbol* name_space);
t_zev_err object_detach_byptr(t_object* observer, t_object* o);
// Whether observer is attached to o.
bool object_isattached(const t_object* observer, const t_object* o);

// Sends msg with data to the observers of o and of o's box.
t_zev_err object_notify(t_object* o, t_symbol* msg, void* data);
