// The kit's class registrations, each called once by kit_register.
#pragma once

#include <zev/zev.h>

void numbox_register();
void vexil_register();
void subpatcher_register();
void autovexil_register();
void swarm_register();
void attrbox_register();
