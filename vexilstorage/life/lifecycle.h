// The life cycle of storage objects: the class, making and freeing objects, and the
// deferred start-up. It sits above every subsystem, calling each in turn; nothing below
// includes it.
#pragma once

#include "frame/vexilstorage.h"

// Registers the plug-in's classes and symbols; once per process (later calls do nothing).
void vexilstorage_register();
t_class* vexilstorage_class();

// Adds the object's own messages and the attributes the life cycle settles (`name`,
// `dirty`, `paraminitmode`).
void life_setup(t_class* c);

// The box constructor: [name] [file name] [@attribute values ...]. None on failure.
t_vexilstorage* vexilstorage_new(t_symbol* s, long ac, t_atom* av);
void vexilstorage_free(t_vexilstorage* x);

// The start-up routine's two steps (run from the qelems).
void startup_prestart(t_vexilstorage* x);
void startup_run(t_vexilstorage* x);

// The setter of the attribute `name`.
t_zev_err name_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
