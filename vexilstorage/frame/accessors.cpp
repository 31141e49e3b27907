// Private messages that other objects and the host send to read the object's state.
#include "frame/accessors.h"

#include <cstdio>

t_object* vs_getp(t_vexilstorage* x) { return x->patcher; }
t_symbol* vs_getn(t_vexilstorage* x) { return x->name; }
t_zev_long vs_isvexilstorage(t_vexilstorage*) { return 1; }
void vs_nothing(t_vexilstorage*) {}

void vs_assist(t_vexilstorage*, void*, long io, long, char* text) {
    std::snprintf(text, assist_text_size, "%s", io == assist_inlet ? "int, float, messages" : "dumpout");
}
