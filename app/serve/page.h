// What the page is sent, encoded from a feed on the main thread: the whole state for a
// page that connects, and each turn's update with only what changed, every value
// written once, straight into the message. docs/webview-protocol.md gives every field.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "json.h"

struct t_object;
class zev_feed;
struct zev_feed_changes;
struct zev_feed_node;
struct serve_update;

// {"type":"state","tree":[NODE...],"values":{PATH:VALUE...},"storages":{PATH:STORAGE...},
//  "console":[LINE...]}
std::string page_state_message(const zev_feed& feed, const std::vector<std::string>& console);
// The update for what changed, with the console lines; none when there is nothing.
std::shared_ptr<const serve_update> page_update(const zev_feed& feed, const zev_feed_changes& changes,
                                                const std::vector<std::string>& console);

// A client box's value as JSON, or "" when it is not a client.
std::string page_value_json(t_object* box);

// The fields of a storage object on the page, in their order: each has its name, the
// feed's bit that says it may have changed, and its writer. A field the page does not
// know yet (the undo steps, say) goes into this table.
struct page_field_at {
    t_object* storage;
    const zev_feed* feed;
    const zev_feed_node* node;
};
struct page_field {
    const char* name;
    unsigned bit;
    void (*write)(serve_json& w, const page_field_at& at);
};
std::span<const page_field> page_fields();

// A storage object's fields, each written as "NAME": JSON when its bit (zev_feed_what)
// is in what. The feed answers "held"; without one it is left out.
void page_storage_fields(serve_json& w, t_object* storage, const zev_feed* feed, const zev_feed_node* node,
                         unsigned what);
// Every field of a storage object as one JSON object (for /slots).
std::string page_storage_json(t_object* storage);
// An open window's table, "null" when it is not open (for /window).
std::string page_window_json(t_object* storage, bool clients);
