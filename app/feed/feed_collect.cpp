// What a collect reads: the flagged clients, and each storage object's slot table,
// position, file state, mix and windows, compared with what the last collect read.
// The storage objects are read at every collect because a slot's name or lock changes
// without a notification; the read costs the slots it has, not the clients.
#include <cstring>

#include <zev/dataview.h>
#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/sysmem.h>

#include "feed/feed.h"
#include "feed/feed_seen.h"
#include "history/history.h"
#include "window_table.h"

namespace {

constexpr long slot_locked_bit = 16;

void put(std::string& sig, const void* p, std::size_t n) { sig.append(static_cast<const char*>(p), n); }

template <class T>
void put(std::string& sig, T v) {
    put(sig, &v, sizeof v);
}

std::string slots_signature(t_object* s) {
    std::string sig;
    long ac = 0;
    t_atom* av = nullptr;
    static t_symbol* usedslotlist = gensym("usedslotlist");
    static t_symbol* slotname_get = gensym("slotname_get");
    static t_symbol* isusedslot = gensym("isusedslot");
    if (object_method(s, usedslotlist, &ac, &av) != 0) return sig;
    zev::atoms used(ac, av);
    for (long i = 0; i < ac; ++i) {
        t_zev_long n = atom_getlong(av + i);
        put(sig, n);
        put(sig, object_method(s, slotname_get, n));
        put(sig, (object_method(s, isusedslot, n) & slot_locked_bit) != 0);
    }
    return sig;
}

std::string atoms_signature(long ac, const t_atom* av) {
    std::string sig;
    for (long i = 0; i < ac; ++i) {
        put(sig, atom_gettype(av + i));
        if (atom_gettype(av + i) == ZEV_SYM) put(sig, atom_getsym(av + i));
        else if (atom_gettype(av + i) == ZEV_FLOAT) put(sig, atom_getfloat(av + i));
        else put(sig, atom_getlong(av + i));
    }
    return sig;
}

std::string position_signature(t_object* s) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_getvalueof(s, &ac, &av) != ZEV_ERR_NONE) return "";
    zev::atoms held(ac, av);
    return atoms_signature(ac, av);
}

std::string file_signature(t_object* s) {
    zev_feed_file_state f = zev_feed_file_of(s);
    return std::string(f.unsaved ? "1" : "0") + f.form + '\n' + f.file;
}

std::string undo_signature(t_object* s) {
    const zev_history& h = zev_history::get();
    const std::string* undo = h.undo_name(s);
    const std::string* redo = h.redo_name(s);
    // The counts too: two steps of the same name in a row are still a change.
    return std::to_string(h.undo_count(s)) + ' ' + std::to_string(h.redo_count(s)) + '\n' + (undo ? *undo : "") +
           '\n' + (redo ? *redo : "");
}

std::string mix_signature(t_object* s) {
    std::string sig;
    for (auto [slot, weight] : zev_feed_mix_of(s)) {
        put(sig, slot);
        put(sig, weight);
    }
    return sig;
}

// Whether the window changed; its redraw requests are taken, as a screen draws them.
bool window_changed(t_object* s, window_kind kind, feed_window_seen& seen) {
    t_object* view = window_table_view(s, kind, nullptr);
    t_object* dv = view ? jdataview_getforclient(view) : nullptr;
    bool changed = view != seen.view;
    seen.view = view;
    if (!dv) return changed;
    long rows = jdataview_getnumrows(dv), columns = jdataview_getnumcolumns(dv);
    changed = changed || rows != seen.rows || columns != seen.columns || !jdataview_getredraws(dv).empty();
    jdataview_clearredraws(dv);
    seen.rows = rows;
    seen.columns = columns;
    return changed;
}

}  // namespace

void zev_feed::flag_storage(t_object* box, unsigned what) {
    auto& seen = storages_[box];
    if (!seen) seen = std::make_unique<storage_seen>();
    seen->flagged |= what;
}

unsigned zev_feed::storage_read(const zev_feed_node& n, storage_seen& seen) {
    t_object* s = n.object;
    unsigned what = seen.flagged;
    seen.flagged = 0;
    auto differs = [&](std::string now, std::string& before, unsigned bit) {
        if (!seen.read || now != before) what |= bit;
        before = std::move(now);
    };
    differs(slots_signature(s), seen.slots, zev_feed_slots);
    differs(position_signature(s), seen.position, zev_feed_position);
    differs(file_signature(s), seen.file, zev_feed_file);
    differs(mix_signature(s), seen.mix, zev_feed_mix);
    differs(undo_signature(s), seen.undo, zev_feed_undo);
    // Both windows are asked: each gives up its redraw requests.
    bool clients = window_changed(s, window_kind::clients, seen.windows[0]);
    bool storage = window_changed(s, window_kind::storage, seen.windows[1]);
    if (clients || storage) what |= zev_feed_windows;
    // The windows show the slots' names and locks in their headers, and the position in
    // their marks, without asking for a redraw.
    if ((what & (zev_feed_slots | zev_feed_position)) && (seen.windows[0].view || seen.windows[1].view))
        what |= zev_feed_windows;
    if (!seen.read) what = zev_feed_all;
    seen.read = true;
    return what;
}

void zev_feed::settle() {
    for (auto& [box, seen] : storages_) {
        auto it = boxes_.find(box);
        if (it != boxes_.end()) storage_read(it->second.node, *seen);
    }
}

const zev_feed_changes& zev_feed::collect() {
    zev_feed_changes out;
    out.tree = std::move(changes_.tree);
    changes_ = {};
    if (flagged_gone_) {
        // Some flagged entries are gone: the flagged ones that still stand are found by
        // the flag, in the order they were flagged.
        std::unordered_set<const entry*> live;
        for (auto& [box, e] : boxes_)
            if (e.value_flagged) live.insert(&e);
        std::erase_if(flagged_values_, [&live](entry* e) { return !live.contains(e); });
        flagged_gone_ = false;
    }
    for (entry* e : flagged_values_) {
        if (!e->value_flagged) continue;
        e->value_flagged = false;
        out.values.push_back(&e->node);
    }
    flagged_values_.clear();
    for (auto& [box, seen] : storages_) {
        auto it = boxes_.find(box);
        if (it == boxes_.end()) continue;
        if (unsigned what = storage_read(it->second.node, *seen)) out.storages.push_back({&it->second.node, what});
    }
    collected_ = std::move(out);
    return collected_;
}

bool zev_feed_value(const zev_feed_node& n, zev_feed_atoms* value) {
    t_object* o = n.object;
    if (!o) return false;
    long ac = zev_feed_atoms::room;
    t_atom* av = value->local;
    if (object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) return false;
    if (av != value->local) value->block = zev::atoms(ac, av);
    // A value that fills the room may hold more than it took.
    if (av == value->local && ac == zev_feed_atoms::room) {
        av = nullptr;
        if (object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) return false;
        value->block = zev::atoms(ac, av);
    }
    value->ac = ac;
    value->av = av;
    return true;
}

zev_feed_file_state zev_feed_file_of(t_object* storage) {
    zev_feed_file_state f;
    static t_symbol* filestate_get = gensym("filestate_get");
    if (!zgetfn(storage, filestate_get)) return f;
    t_symbol* file = nullptr;
    long xml = 0;
    f.unsaved = object_method(storage, filestate_get, &file, &xml) != 0;
    if (file && *file->s_name) {
        f.file = file->s_name;
        f.form = xml ? "xml" : "json";
    }
    return f;
}

std::vector<std::pair<long, double>> zev_feed_mix_of(t_object* storage) {
    std::vector<std::pair<long, double>> mix;
    static t_symbol* mix_get = gensym("mix_get");
    if (!zgetfn(storage, mix_get)) return mix;
    long ac = 0;
    t_atom* av = nullptr;
    if (object_method(storage, mix_get, &ac, &av) != 0) return mix;
    zev::atoms held(ac, av);
    for (long i = 0; i + 1 < ac; i += 2) mix.emplace_back(atom_getlong(av + i), atom_getfloat(av + i + 1));
    return mix;
}
