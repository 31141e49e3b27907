// The shared client registration record "vexil_obex".
#pragma once

#include "frame/vexilstorage.h"

// Registers the class unless the nobox namespace already has one of that name.
void vexil_obex_register();
