// The plug-in's entry: the host calls main once when it loads the library.
#include "life/lifecycle.h"

// The property resource the host reads from the library.
extern "C" __attribute__((visibility("default"))) const char Q77OBJECTPROPERTIES[] =
    "{\"q77factoryexternal\":\"yes\"}";

__attribute__((visibility("default"))) int main() {
    vexilstorage_register();
    return 0;
}
