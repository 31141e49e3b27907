// The windows' part of the self-checks (frame/check.h).
#include "frame/check.h"
#include "windows/shell.h"
#include "windows/view.h"

namespace {

// Gives the first fault found as text, or an empty string when there is none. A closed window
// passes, and so does a shell that has no dataview yet.
std::string window_check(const t_vexilstorage* x, t_object* field, const t_itemset& items) {
    if (!field) return "";
    t_vexilwin_shell* w = shell_of(field);
    if (!w) return "a window field holds no live shell";
    if (w->owner != x) return "a window belongs to another storage object";
    t_object* dv = w->box ? view_dataview(w->box) : nullptr;
    if (!dv) return "";
    for (t_zev_rowref rr : jdataview_getrows(dv)) {
        t_vexilitem* item = item_of(rr);
        // Membership is tested first, so an item is asked for its client only once the tree is
        // known to hold it.
        if (!item || !items.count(item)) return "a window lists a row that is not an item of the tree";
        if (!item->has_client()) return "a window lists an item whose client is gone (" + std::string(item->path->s_name) + ")";
    }
    return "";
}

}  // namespace

std::string windows_check(const t_vexilstorage* x, const t_itemset& items) {
    // The storage window is examined only when the client window shows no fault.
    std::string fault = window_check(x, x->clientwin, items);
    return fault.empty() ? window_check(x, x->storagewin, items) : fault;
}
