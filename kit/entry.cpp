// The kit's entry: the host calls main once when it loads zevkit.so.
#include "kit.h"

__attribute__((visibility("default"))) int main() {
    kit_register();
    return 0;
}
