// Registration of the registry's classes and messages.
#pragma once

#include "frame/vexilstorage.h"

void registry_add_messages(t_class* c);
