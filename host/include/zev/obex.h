// Object extensions (obex) and outlets.
//
// Every object can keep named objects in its extension; the host stores an object's
// box there under "#B" when it makes the box. The dump outlet is the outlet stored
// under "dumpout": what leaves it reaches the host's outlet sink.
#pragma once

#include "zev/object.h"

struct t_outlet : t_object {};

// Makes an outlet of x; none on failure. Outlets are freed with their object.
t_outlet* outlet_new(t_object* x, const char* type);
// Sends a message out of an outlet.
void outlet_anything(t_outlet* o, t_symbol* sel, long ac, t_atom* av);

t_zev_err object_obex_store(t_object* x, t_symbol* key, t_object* val);
// *val becomes the stored object, or none; ZEV_ERR_GENERIC when there is none.
t_zev_err object_obex_lookup(t_object* x, t_symbol* key, t_object** val);
// Sends sel and atoms out of x's dump outlet (nothing when it has none).
void object_obex_dumpout(t_object* x, t_symbol* sel, long ac, t_atom* av);
// The host's quick reference: posts the class's messages and attributes on the console.
void object_quickref(t_object* x, t_symbol* s, long ac, t_atom* av);
