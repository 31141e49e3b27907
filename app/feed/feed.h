// What changed in a patcher, turn by turn, for any surface that shows it (the web
// view, OSC subscriptions).
//
// A feed watches one top-level patcher from the host's main thread. It learns of
// changes the way the storage object does, through the host's observers: the clients'
// value notifications, the storage objects' "slot_modified", value-changed (the recall
// position) and attribute notices, and every patcher's box_new, box_rename and box_free.
// Between two collects it only flags what it heard; collect then reads what was
// flagged (one value per changed client, however often it changed), plus a small read
// of each storage object (its slot table, position and file state: as many slots as it
// has, never as many clients). Nothing in a collect runs over the whole patcher unless
// the tree itself changed under a storage object (its held clients are read again).
//
// Surfaces encode from what collect gives them; a full state (for a page that connects)
// comes from walk. Everything here runs on the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zev/atom.h>
#include <zev/raii.h>

struct t_object;
struct t_symbol;

enum class zev_feed_kind { box, client, patcher, storage };

// A box of the tree. kind: storage for a storage object, client for an object that
// answers getvalueof, patcher for one that holds patchers, box for the rest. depth 0
// in the top patcher; a sub-patcher's (or a voice's) boxes are one deeper than the box
// holding them.
struct zev_feed_node {
    t_object* box = nullptr;
    t_object* object = nullptr;  // the box's object
    std::string path;
    t_symbol* name = nullptr;  // the scripting name (the empty symbol when none)
    t_symbol* cls = nullptr;
    zev_feed_kind kind = zev_feed_kind::box;
    int depth = 0;
    bool ranged = false;  // a client with a minimum or a maximum set
};

// What of a storage object may have changed, as bits of zev_feed_storage_change::what.
enum zev_feed_what : unsigned {
    zev_feed_slots = 1,      // the used slots, their names or locks
    zev_feed_position = 2,   // the current position (getvalueof)
    zev_feed_file = 4,       // unsaved, the current file or its form
    zev_feed_mix = 8,        // the last recallmulti (or that there is none any more)
    zev_feed_held = 16,      // which boxes it holds as clients
    zev_feed_windows = 32,   // an open window's table, or a window opened or closed
    zev_feed_undo = 64,      // the steps an undo and a redo would take
    zev_feed_all = 127,
};

struct zev_feed_storage_change {
    const zev_feed_node* node;
    unsigned what;
};

// One change of the tree, in the order they happened. Removed paths name every box
// that went (a deleted sub-patcher's boxes too), in no particular order. Added nodes are copies
// in tree order (a new sub-patcher with its boxes), to go right after the node whose
// path is after ("" for the very first place); their boxes are not to be read, as they
// may be gone by the collect: an added client that still lives is also in values.
// A renamed box is its subtree removed under the old paths and added under the new.
struct zev_feed_tree_change {
    std::vector<std::string> removed;
    std::vector<zev_feed_node> added;
    std::string after;
};

struct zev_feed_changes {
    std::vector<zev_feed_tree_change> tree;
    // Clients whose value changed (or that were added), each once, in the order they
    // first changed; every one is live.
    std::vector<const zev_feed_node*> values;
    std::vector<zev_feed_storage_change> storages;
    bool empty() const { return tree.empty() && values.empty() && storages.empty(); }
};

// A storage object's file state as it stands.
struct zev_feed_file_state {
    bool unsaved = false;
    std::string file;  // the current file's name, "" when none
    const char* form = "";  // "xml" or "json" when there is a current file
};

class zev_feed {
public:
    // With announce, the first collect gives the whole tree as added, every client's
    // value and every storage object's fields (for a surface whose top patcher was
    // replaced); without, it gives what changed since the feed was made.
    explicit zev_feed(t_object* top, bool announce = false);
    ~zev_feed();
    zev_feed(const zev_feed&) = delete;
    zev_feed& operator=(const zev_feed&) = delete;

    // What changed since the last collect. The answer and its node pointers stay valid until the next collect
    // or until the host runs again.
    const zev_feed_changes& collect();
    // Every node in tree order, as a page that connects must get it.
    void walk(const std::function<void(const zev_feed_node&)>& visit) const;
    t_object* top() const { return top_; }
    // The node of a box, or none.
    const zev_feed_node* find(t_object* box) const;
    // The client boxes a storage object holds, in tree order (reads the whole tree).
    std::vector<const zev_feed_node*> held(const zev_feed_node& storage) const;

    struct watch;
    // Called by the observer; not for surfaces.
    void heard(t_symbol* msg, t_object* sender, void* data);

private:
    struct storage_seen;
    struct entry {
        zev_feed_node node;
        t_object* patcher = nullptr;   // the patcher holding the box
        std::vector<t_object*> inner;  // the patchers the box holds
        bool value_flagged = false;
    };
    void watch_patcher(t_object* patcher, t_object* holder);
    void add_subtree(t_object* box, int depth, std::vector<zev_feed_node>* added);
    void remove_subtree(t_object* box, std::vector<std::string>* removed);
    void remove_patcher(t_object* patcher, std::vector<std::string>* removed);
    bool tree_heard(t_symbol* msg, t_object* sender, void* data);
    void box_added(t_object* patcher, t_object* box);
    void box_removed(t_object* box);
    void box_renamed(t_object* box);
    void patcher_freed(t_object* patcher);
    std::string after_of(t_object* box) const;
    void flag_value(entry& e);
    void flag_storage(t_object* box, unsigned what);
    // Reads every storage object as the base the first collect compares with.
    void settle();
    unsigned storage_read(const zev_feed_node& n, storage_seen& seen);

    t_object* top_;
    t_object* watch_ = nullptr;
    std::unordered_map<t_object*, entry> boxes_;
    std::unordered_map<t_object*, t_object*> patchers_;  // patcher -> the box holding it (none: top)
    std::unordered_map<t_object*, std::unordered_set<t_object*>> children_;  // patcher -> its boxes
    std::unordered_map<t_object*, std::unique_ptr<storage_seen>> storages_;
    // The entries whose value changed; they are looked up again only when a flagged
    // one went meanwhile (the others stand where they were: the map keeps its nodes).
    std::vector<entry*> flagged_values_;
    bool flagged_gone_ = false;
    zev_feed_changes changes_;    // the tree changes heard since the last collect
    zev_feed_changes collected_;  // what the last collect answered
};

// A client's value as read by zev_feed_value: in place when it is short (as most are),
// else in a block of its own.
struct zev_feed_atoms {
    static constexpr long room = 64;
    t_atom local[room];
    zev::atoms block;
    long ac = 0;
    const t_atom* av = nullptr;
};
// The value of a client node's object; false when it answers none.
bool zev_feed_value(const zev_feed_node& n, zev_feed_atoms* value);
// A storage object's file state, through its "filestate_get".
zev_feed_file_state zev_feed_file_of(t_object* storage);
// The last recallmulti of a storage object as slot and weight pairs, through its
// "mix_get"; empty when its last recall was not a mix.
std::vector<std::pair<long, double>> zev_feed_mix_of(t_object* storage);
