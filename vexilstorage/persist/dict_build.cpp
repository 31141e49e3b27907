// Building the preset dictionary from the slot store, or its JSON text straight away.
//
// The tree is visited depth first from the top item's children, each sibling list
// sorted in place by ascending priority before it is visited (as recall and the XML
// writer do), so the entries come out in recall order. The clients are laid out in
// that order once per write, and their records are looked up a block of slots at a
// time, client after client, so that each client's index stays at hand. Any allocation
// that fails drops the whole dictionary: a half-built preset set must not pass for the
// whole. The text is written a slot at a time from two small dictionaries filled again
// for each slot, so a file's text never waits on a dictionary of all its values (at ten
// million values, more memory than the text, fresh pages that each cost a fault).
#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "frame/symbols.h"
#include "persist/dict.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

using dict_ptr = zev::object_ptr<t_dictionary>;

t_symbol* sym_vexilstorage() { return vsym.vexilstorage; }

// Appends a new dictionary under key and answers it (owned by d), or none.
t_dictionary* append_new(t_dictionary* d, t_symbol* key) {
    t_dictionary* inner = dictionary_new();
    if (!inner) return nullptr;
    return dictionary_appenddictionary(d, key, inner) == ZEV_ERR_NONE ? inner : nullptr;
}

// The clients of list and below in recall order.
void lay_out(t_itemlist* list, std::vector<t_vexilitem*>& out) {
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client()) continue;
        if (item->children)
            lay_out(item->children.get(), out);
        else
            out.push_back(item);
    }
}

// Slots whose records are looked up together.
constexpr std::size_t slots_per_block = 64;

// One slot's stored values, one per client (none for a client without a record), each
// given to put(path, count, atoms), which answers whether it took it.
template <class Put>
bool each_value(const std::vector<t_vexilitem*>& clients, const t_vexilslot* const* records, Put&& put) {
    for (std::size_t k = 0; k < clients.size(); ++k) {
        const t_vexilslot* r = records[k];
        bool some = r && !r->atoms.empty();
        if (!put(clients[k]->path, some ? r->atoms.size() : 0, some ? r->atoms.data() : nullptr)) return false;
    }
    return true;
}

bool fill_values(t_dictionary* v, const std::vector<t_vexilitem*>& clients, const t_vexilslot* const* records) {
    return each_value(clients, records, [v](t_symbol* path, long ac, const t_atom* av) {
        return dictionary_appendatoms(v, path, ac, av) == ZEV_ERR_NONE;
    });
}

// Whether no two clients share a path: values then go straight into the text, as
// none replaces another in the dictionary it stands for.
bool paths_distinct(const std::vector<t_vexilitem*>& clients) {
    std::unordered_set<t_symbol*> seen;
    seen.reserve(clients.size());
    return std::all_of(clients.begin(), clients.end(),
                       [&](const t_vexilitem* c) { return seen.insert(c->path).second; });
}

// The inactive items of list and below, sub-patcher nodes included.
bool fill_active(t_dictionary* a, t_itemlist* list) {
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (item->has_client() && !item->active && dictionary_appendlong(a, item->path, 0)) return false;
        if (item->children && !fill_active(a, item->children.get())) return false;
    }
    return true;
}

t_symbol* slot_key(t_zev_long s) {
    char key[24];
    std::snprintf(key, sizeof key, "%ld", static_cast<long>(s));
    return gensym(key);
}

// A slot's entries before its values: its id, lock and name.
bool slot_head(t_vexilstorage* x, t_dictionary* e, t_zev_long s) {
    if (dictionary_appendlong(e, vsym.id, s)) return false;
    if (slot_islocked(x, s) && dictionary_appendlong(e, vsym.lock, 1)) return false;
    t_symbol* name = slotname_get(x, s);
    return !name || name == vsym.empty || !dictionary_appendsym(e, vsym.name, name);
}

bool add_slot(t_vexilstorage* x, t_dictionary* slots, const std::vector<t_vexilitem*>& clients,
              const t_vexilslot* const* records, t_zev_long s) {
    t_dictionary* e = append_new(slots, slot_key(s));
    if (!e || !slot_head(x, e, s)) return false;
    dict_ptr v(dictionary_new());
    if (!v || !fill_values(v.get(), clients, records)) return false;
    if (dictionary_getentrycount(v.get()) == 0) return true;
    return dictionary_appenddictionary(e, vsym.data, v.release()) == ZEV_ERR_NONE;
}

bool add_clientstate(t_dictionary* d, t_itemlist* top) {
    dict_ptr a(dictionary_new());
    if (!a || !fill_active(a.get(), top)) return false;
    if (dictionary_getentrycount(a.get()) == 0) return true;
    t_dictionary* q = append_new(d, vsym.clientstate);
    return q && dictionary_appenddictionary(q, vsym.active, a.release()) == ZEV_ERR_NONE;
}

// Calls each(slot, records) for every used slot in ascending order, records[k] being
// client k's record of the slot (or none); false as soon as a call is.
template <class Each>
bool each_slot(t_vexilstorage* x, const std::vector<t_vexilitem*>& clients, Each&& each) {
    std::vector<t_zev_long> used;
    for (long s : x->usedslots.used(1)) used.push_back(s);
    // records[j * clients + k] is client k's record of the block's slot j.
    std::vector<const t_vexilslot*> records;
    for (std::size_t b = 0; b < used.size(); b += slots_per_block) {
        std::size_t count = std::min(slots_per_block, used.size() - b);
        records.assign(count * clients.size(), nullptr);
        for (std::size_t k = 0; k < clients.size(); ++k)
            for (std::size_t j = 0; j < count; ++j)
                records[j * clients.size() + k] = slot_record_find(clients[k], used[b + j]);
        for (std::size_t j = 0; j < count; ++j)
            if (!each(used[b + j], records.data() + j * clients.size())) return false;
    }
    return true;
}

t_symbol* set_name(t_vexilstorage* x) { return x->name ? x->name : vsym.empty; }

bool fill_preset_set(t_vexilstorage* x, t_dictionary* d, t_itemlist* top) {
    if (dictionary_appendsym(d, vsym.name, set_name(x))) return false;
    t_dictionary* slots = append_new(d, vsym.slots);
    if (!slots) return false;
    std::vector<t_vexilitem*> clients;
    lay_out(top, clients);
    bool filled = each_slot(x, clients, [&](t_zev_long s, const t_vexilslot* const* records) {
        return add_slot(x, slots, clients, records, s);
    });
    return filled && (!activewritemode_writes(x->activewritemode) || add_clientstate(d, top));
}

// The text of the slots, a slot at a time: its head from a small dictionary filled
// again for each, its values straight from the records (through a dictionary filled
// again for each where clients share a path). Room for the whole text is reserved from
// the slots written so far.
class slots_text {
public:
    slots_text(t_vexilstorage* x, t_jsontext& out, t_itemlist* top) : x_(x), out_(out) {
        lay_out(top, clients_);
        direct_ = paths_distinct(clients_);
    }

    bool write() {
        if (!head_ || !values_) return false;
        std::size_t slots = x_->usedslots.used(1).size();
        out_.open(vsym.slots);
        std::size_t start = out_.size(), written = 0;
        bool whole = each_slot(x_, clients_, [&](t_zev_long s, const t_vexilslot* const* records) {
            if (!slot(s, records)) return false;
            // The slots to come taken to be like those so far, with a margin.
            ++written;
            out_.reserve(start + (out_.size() - start) * slots / written * 5 / 4);
            return true;
        });
        out_.close();
        return whole;
    }

private:
    t_vexilstorage* x_;
    t_jsontext& out_;
    std::vector<t_vexilitem*> clients_;
    bool direct_ = true;
    dict_ptr head_{dictionary_new()};
    dict_ptr values_{dictionary_new()};

    bool slot(t_zev_long s, const t_vexilslot* const* records) {
        dictionary_clear(head_.get());
        if (!slot_head(x_, head_.get(), s)) return false;
        out_.open(slot_key(s));
        out_.members(head_.get());
        bool whole = clients_.empty() || values(records);
        out_.close();
        return whole;
    }

    bool values(const t_vexilslot* const* records) {
        out_.open(vsym.data);
        bool whole = true;
        if (direct_) {
            whole = each_value(clients_, records, [this](t_symbol* path, long ac, const t_atom* av) {
                return out_.member(path, ac, av);
            });
        } else {
            dictionary_clear(values_.get());
            whole = fill_values(values_.get(), clients_, records);
            out_.members(values_.get());
        }
        out_.close();
        return whole;
    }
};

bool write_preset_set(t_vexilstorage* x, t_jsontext& out, t_itemlist* top) {
    dict_ptr head(dictionary_new()), tail(dictionary_new());
    if (!head || !tail || dictionary_appendsym(head.get(), vsym.name, set_name(x))) return false;
    if (activewritemode_writes(x->activewritemode) && !add_clientstate(tail.get(), top)) return false;
    out.open(nullptr);
    out.open(sym_vexilstorage());
    out.members(head.get());
    if (!slots_text(x, out, top).write()) return false;
    out.members(tail.get());
    out.close();
    out.close();
    return true;
}

}  // namespace

t_dictionary* presets_todict(t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    if (!top || !top->children) return nullptr;
    dict_ptr outer(dictionary_new());
    if (!outer) return nullptr;
    t_dictionary* d = append_new(outer.get(), sym_vexilstorage());
    if (!d || !fill_preset_set(x, d, top->children.get())) return nullptr;
    return outer.release();
}

bool presets_tojson(t_vexilstorage* x, std::string* text) {
    t_vexilitem* top = item_top(x);
    if (!top || !top->children) return false;
    t_jsontext out;
    if (!write_preset_set(x, out, top->children.get())) return false;
    *text = out.take();
    return true;
}

long presets_tojson_to(t_vexilstorage* x, const std::function<bool(std::string_view)>& out) {
    t_vexilitem* top = item_top(x);
    if (!top || !top->children) return -1;
    t_jsontext text;
    bool refused = false;
    text.stream([&](std::string_view piece) { return out(piece) || (refused = true, false); });
    bool made = write_preset_set(x, text, top->children.get());
    if (made) text.take();
    if (refused) return -2;
    return made ? 0 : -1;
}

bool presets_isdict(const t_dictionary* d) {
    t_object* inner = nullptr;
    return d && dictionary_getdictionary(d, sym_vexilstorage(), &inner) == ZEV_ERR_NONE && inner;
}
