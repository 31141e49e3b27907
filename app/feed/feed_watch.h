// The host object through which a feed hears its patchers, clients and storage
// objects: a nobox object whose "notify" passes every notification to its feed.
#pragma once

struct t_object;
class zev_feed;

// None when the object cannot be made (the feed then hears nothing).
t_object* feed_watch_new(zev_feed* feed);
void feed_watch_free(t_object* watch);
