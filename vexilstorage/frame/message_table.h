// Registration of every message of the vexilstorage class.
#pragma once

#include "frame/vexilstorage.h"

void message_table_register(t_class* c);
