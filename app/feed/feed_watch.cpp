// The feed's observer; see feed_watch.h.
#include "feed/feed_watch.h"

#include <zev/object.h>

#include "feed/feed.h"

namespace {

struct t_feed_watch : t_object {
    zev_feed* feed;
};

t_symbol* watch_class_name() { return gensym("zev_feed_watch"); }

t_feed_watch* watch_new(zev_feed* feed);

t_class* watch_class() {
    // The class lives in the host's context, which tests reset: find it, or make it.
    if (t_class* c = class_findbyname(ZEV_CLASS_NOBOX, watch_class_name())) return c;
    // No free function is given: the feed is a borrowed pointer, so the object has nothing of its
    // own to release.
    t_class* c = class_new("zev_feed_watch", watch_new, static_cast<void (*)(t_feed_watch*)>(nullptr));
    class_addmethod(
        c,
        +[](t_feed_watch* x, t_symbol*, t_symbol* msg, t_object* sender, void* data) -> t_zev_err {
            // The feed is null once feed_watch_free has begun, so a notification that comes while
            // the object is being freed is dropped.
            if (x->feed) x->feed->heard(msg, sender, data);
            return ZEV_ERR_NONE;
        },
        "notify", ZEV_PRIVATE);
    class_register(ZEV_CLASS_NOBOX, c);
    return c;
}

t_feed_watch* watch_new(zev_feed* feed) {
    auto* x = object_alloc<t_feed_watch>(watch_class());
    if (x) x->feed = feed;
    return x;
}

}  // namespace

t_object* feed_watch_new(zev_feed* feed) {
    // object_new finds the class by name, so it has to be registered first; the call in watch_new
    // then just finds it.
    watch_class();
    return object_new(ZEV_CLASS_NOBOX, watch_class_name(), feed);
}

void feed_watch_free(t_object* watch) {
    static_cast<t_feed_watch*>(watch)->feed = nullptr;
    object_free(watch);
}
