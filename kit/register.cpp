// kit_register: the kit's classes, each registered once for the life of the process
// (the host keeps classes across resets).
#include "classes.h"
#include "kit.h"

namespace {

void register_once(const char* name, void (*registration)()) {
    if (!class_findbyname(ZEV_CLASS_BOX, gensym(name))) registration();
}

}  // namespace

void kit_register() {
    register_once("numbox", numbox_register);
    register_once("vexil", vexil_register);
    register_once("patcher", subpatcher_register);
    register_once("autovexil", autovexil_register);
    register_once("swarm~", swarm_register);
    register_once("attrbox", attrbox_register);
}
