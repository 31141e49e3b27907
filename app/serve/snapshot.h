// What the page shows, read from the host on the main thread: the patcher tree, each
// client box's value and each storage object's slots and open windows, as JSON parts
// that two snapshots compare part by part.
//
// The tree lists every box in patcher order, sub-patchers (and the voices of voice
// containers) followed by their own boxes: "storage" for a storage object, "client" for
// an object that answers getvalueof, "patcher" for one that holds patchers, "box" for
// the rest. Two snapshots with the same tree list the same clients and storage objects
// in the same order.
#pragma once

#include <string>
#include <vector>

struct t_object;
struct t_symbol;

struct serve_part {
    std::string path;
    std::string json;
};

// One box of the tree; written as {"path", "name", "class", "kind", "depth"}.
struct serve_node {
    std::string path;
    t_symbol* name;
    t_symbol* cls;
    const char* kind;
    int depth;
    bool operator==(const serve_node&) const = default;
};

struct serve_snapshot {
    std::vector<serve_node> tree;
    std::vector<serve_part> values;    // the clients' values (json.h)
    std::vector<serve_part> storages;  // the storage objects (storage_json)
};

serve_snapshot snapshot_take(t_object* top);

// One storage object as JSON: {"slots": [{"n", "name", "locked"}], "current": VALUE,
// "clients": TABLE or null, "storage": TABLE or null}, the tables being its open windows.
std::string snapshot_storage_json(t_object* o);
// An open window's table: {"title", "columns": [{"name", "label", "tint"}], "rows":
// [[CELL...]...]}, a cell {"text", "shown", "indent", "component", "marked", "color"}
// with "checked" for a check box and "menu" for a menu. "null" when it is not open.
std::string snapshot_window_json(t_object* o, bool clients);
// A client's value as JSON, or "" when the box at path is not a client.
std::string snapshot_value_json(t_object* box);

// The message that gives a page everything: {"type": "state", "tree", "values",
// "storages", "console"}.
std::string snapshot_state_message(const serve_snapshot& s, const std::vector<std::string>& console);
// The message with what changed from before to now: {"type": "update", "values",
// "storages", "console"} with only the changed parts, or the state message when the
// tree changed; "" when nothing changed and there is no console line.
std::string snapshot_update_message(const serve_snapshot& before, const serve_snapshot& now,
                                    const std::vector<std::string>& console);
