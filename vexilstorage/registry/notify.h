// The storage object's notify: how the tree follows its clients.
#pragma once

#include "frame/vexilstorage.h"

t_zev_err vs_notify(t_vexilstorage* x, t_symbol* sender_name, t_symbol* msg, t_object* sender, void* data);
