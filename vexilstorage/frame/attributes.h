// The storage object's attribute setters (registered in class.cpp); those of the window
// attributes are the windows module's.
#pragma once

#include "frame/vexilstorage.h"

t_max_err autorestore_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err greedy_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err subscribemode_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err changemode_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err autowatch_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
t_max_err paraminitmode_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
