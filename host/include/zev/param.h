// The parameter system: objects whose value the host can save, restore and automate.
//
// A class takes part through class_parameter_init, which gives it the attribute
// "parameter_enable" (a flag, default 0, saved). An object is a parameter from
// object_parameter_init to object_parameter_free; the host keeps per object whether it
// is enabled, its information items (item 12: one long, nonzero when the parameter
// system supplies the object's initial value; other items as set), its initial value as
// a dictionary, and a count of every call, so that tests can tell what an operation
// asked of the parameter system.
//
// The parameter value is what the object answers to the private
//   "getvalueof_ext"  t_zev_err (T*, long* ac, t_atom** av, t_object* requester)
// asked by a requester of the nobox class "param_object", which the host registers the
// first time it asks (a kit class of that name belongs in the box namespace). The host
// restores a value through
//   "setvalueof_ext"  t_zev_err (T*, long ac, t_atom* av)
// with a dictionary as one object atom (it stays the host's; keep a clone).
//
// When the host changes item 12 of an enabled object from outside, it calls the object's
// "notify" directly: sender name "parameter", message "parameter_info", sender the
// object itself, data a pointer to the long item number; object_parameter_notify
// recognises it.
#pragma once

#include "zev/object.h"

struct t_dictionary;

// Adds "parameter_enable" to the class (before class_register).
void class_parameter_init(t_class* c);
// Makes o a parameter of the given type (any earlier state of o is dropped). 0, or
// ZEV_ERR_GENERIC for none.
t_zev_err object_parameter_init(t_object* o, long type);
// Drops o's parameter state and its initial value; nothing for an object that is not a
// parameter.
void object_parameter_free(t_object* o);

// The parameter system's look at a notification, first thing in every notify. When it is
// the parameter system telling of a change of an information item, *info (when given)
// becomes the item number; otherwise 0. Answers whether it handled item 12.
bool object_parameter_notify(t_object* o, t_symbol* sender_name, t_symbol* msg,
                             t_object* sender, void* data, long* info);
// The value of o changed (blocking: whether the caller waits; the headless host always
// runs at once). ZEV_ERR_GENERIC when o is not a parameter.
t_zev_err object_parameter_value_changed(t_object* o, long blocking);
// Makes o's current value (asked as the parameter system asks) its initial value: a
// dictionary answered is cloned, anything else leaves no initial value. ZEV_ERR_GENERIC
// when o is not a parameter or does not answer; ZEV_ERR_OUT_OF_MEM when a copy fails
// (the former initial value stays then).
t_zev_err object_parameter_current_to_initial(t_object* o);

// An information item as atoms in a new sysmem block, the caller's to free with
// sysmem_freeptr (none and *ac 0 for an item without atoms); whatever *av held is
// overwritten, not freed. ZEV_ERR_GENERIC when o is not a parameter, ZEV_ERR_OUT_OF_MEM
// when the block cannot be made (*ac 0, *av none).
t_zev_err object_parameter_getinfo(t_object* o, long item, long* ac, t_atom** av);
// Sets an information item to a copy of the atoms (for item 12 the first atom decides).
t_zev_err object_parameter_setinfo(t_object* o, long item, long ac, const t_atom* av);

// --- host calls for zev and tests ---

// Asks o for its parameter value the way the parameter system does (getvalueof_ext with
// a "param_object" requester). The atom block is the caller's (sysmem_freeptr); a
// dictionary in it stays o's. ZEV_ERR_GENERIC when o does not answer getvalueof_ext,
// ZEV_ERR_OUT_OF_MEM when the requester cannot be made; otherwise o's answer.
t_zev_err zev_parameter_getvalue(t_object* o, long* ac, t_atom** av);
// Sets o's parameter state from outside, as a patcher document gives it: item 12 from
// supplied, the initial value to a clone of initial (none: no initial value), then
// "parameter_enable" to enabled when it differs (as a message would). When enabled, supplied and an
// initial value are all given, the value is handed to o by setvalueof_ext. An enabled
// object whose item 12 changed is told so (see above). ZEV_ERR_GENERIC when o is not a
// parameter; ZEV_ERR_OUT_OF_MEM when the clone fails (nothing changed then).
t_zev_err zev_parameter_set_state(t_object* o, bool enabled, bool supplied,
                                  const t_dictionary* initial);
// o's initial value, owned by the host (none when it has none or is not a parameter).
const t_dictionary* zev_parameter_initial(const t_object* o);
// Whether o is a parameter now.
bool zev_parameter_exists(const t_object* o);

// Calls made into the parameter system: for one object while it is a parameter, or,
// for none, by all objects since zev_reset. zev_reset keeps the records of objects that
// are still alive and drops those of objects freed without object_parameter_free.
struct t_parameter_calls {
    long init = 0;
    long notify = 0;
    long value_changed = 0;
    long current_to_initial = 0;
    long getinfo = 0;
    long setinfo = 0;
    long free = 0;
};
t_parameter_calls zev_parameter_calls(const t_object* o);
