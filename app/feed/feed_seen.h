// What a feed last read of a storage object, to tell what changed since.
#pragma once

#include <string>

#include "feed/feed.h"

// A window as the last collect saw it: its view, and its table's size.
struct feed_window_seen {
    t_object* view = nullptr;
    long rows = 0, columns = 0;
};

struct zev_feed::storage_seen {
    unsigned flagged = 0;  // heard since the last collect
    bool read = false;
    std::string slots, position, file, mix, undo;
    feed_window_seen windows[2];
};
