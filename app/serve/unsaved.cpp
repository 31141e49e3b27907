// A served run that ends with unsaved changes says so before the close, naming each
// storage object and what its savemode will do, since a page's user cannot see the
// dialogs a close may open.
#include "unsaved.h"

#include <ostream>

#include <zev/zev.h>

#include "feed/feed.h"
#include "output.h"
#include "patcher_walk.h"
#include "session.h"

namespace {

std::string savemode_outcome(t_object* storage, const zev_feed_file_state& f) {
    t_zev_long savemode = object_attr_getlong(storage, gensym("savemode"));
    switch (savemode) {
    case 0:
        return "savemode 0: they are not saved";
    case 2:
        return "savemode 2: they are saved when the patcher is saved (:save), not at the close";
    case 3:
        if (!f.file.empty()) return "savemode 3: the close writes them to " + f.file;
        [[fallthrough]];
    default:
        return "savemode " + std::to_string(savemode) +
               ": the close asks for a file name; unanswered, they are not saved";
    }
}

}  // namespace

void serve_warn_unsaved(t_object* top, std::ostream& err) {
    if (!top) return;
    patcher_walk(top, [&err](t_object* box, int) {
        t_object* o = jbox_get_object(box);
        if (!session_is_storage(o)) return;
        zev_feed_file_state f = zev_feed_file_of(o);
        if (!f.unsaved) return;
        err << "zev: " << output_source_text(o) << " has unsaved changes; " << savemode_outcome(o, f) << '\n';
    });
}
