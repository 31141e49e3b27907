// The persistence part of the self-checks (frame/check.h).
#include "frame/check.h"

std::string persist_check(const t_vexilstorage* x) {
    // The reader's stack lives on the reading call's own frame.
    if (x->xmlstack || x->xmldepth != 0 || x->xmloverflow != 0) return "the XML reader's state outlived its read";
    return "";
}
