// libFuzzer target: a walk of user steps over a patch with storage objects (walk.h),
// at most 48 steps per input.
#include "walk.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    walk_run(steps_decode(data, size, 48), false);
    return 0;
}
