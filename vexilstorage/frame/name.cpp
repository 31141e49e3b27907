// How a storage name matches a scripting name, and marking the patcher modified.
#include <cstring>

#include "frame/symbols.h"
#include "frame/vexilstorage.h"

namespace {

// Whether the longer text continues with "[" right after the shorter.
bool continues_with_bracket(const char* longer, std::size_t prefix_len) {
    return longer[prefix_len] == '[';
}

}  // namespace

bool name_matches(t_symbol* a, t_symbol* b) {
    if (a == b) return true;
    const char* p = a->s_name;
    const char* q = b->s_name;
    std::size_t i = 0;
    while (p[i] && p[i] == q[i]) {
        if (p[i] == '[') return true;  // both reach a "[" at the same place
        ++i;
    }
    if (!p[i]) return continues_with_bracket(q, i);
    if (!q[i]) return continues_with_bracket(p, i);
    return false;
}

void mark_modified(t_vexilstorage* x) {
    if (x->dirty && x->patcher) jpatcher_set_dirty(x->patcher, 1);
}
