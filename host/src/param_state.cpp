// Parameter records: making and dropping them, their information items and the
// "parameter_enable" attribute that reads and writes them.
#include <iterator>
#include <unordered_map>

#include "param_state.h"
#include "zev/attr.h"
#include "zev/host.h"
#include "zev/sysmem.h"

namespace zev::param_detail {
namespace {

// Owner of the records: param_find hands out bare pointers into the map, which hold until that
// record is erased, even when new records make the map grow.
struct param_table {
    std::unordered_map<const t_object*, param_record> records;
    t_parameter_calls totals;
    // The record found last: a storage object asks for its own in every notification,
    // thousands in one recall. Dropped with any record (the others do not move).
    const t_object* last = nullptr;
    param_record* last_record = nullptr;
    void forget() {
        last = nullptr;
        last_record = nullptr;
    }
};

// Never destroyed: at exit the records' dictionaries must not be freed into a host
// that may already be gone.
param_table& table() {
    static param_table* t = new param_table;
    return *t;
}

// Objects that outlive zev_reset (made outside any patcher) stay parameters; records of
// objects freed without object_parameter_free go, with their initial values.
void drop_dead_records() {
    // Only the totals start again from zero here; a record that survives keeps its own counts.
    auto& records = table().records;
    table().forget();
    for (auto it = records.begin(); it != records.end();)
        it = object_valid(it->first) ? std::next(it) : records.erase(it);
    table().totals = {};
}

// The comma expression makes the registration run while the program's statics are initialised;
// table() builds itself on first use, so no order between source files matters.
const bool reset_registered = (zev_add_reset_hook(drop_dead_records), true);

// An object that is no parameter reads as 0 rather than failing.
t_zev_err enable_get(t_object* o, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (t_zev_err err = atom_alloc(ac, av, &alloc)) return err;
    const param_record* r = param_find(o);
    atom_setlong(*av, r && r->enabled ? 1 : 0);
    return ZEV_ERR_NONE;
}

t_zev_err enable_set(t_object* o, t_object*, long ac, t_atom* av) {
    param_record* r = param_find(o);
    if (!r) return ZEV_ERR_GENERIC;
    // A call without atoms succeeds and leaves the flag as it was.
    if (ac > 0 && av) r->enabled = atom_getlong(av) != 0;
    return ZEV_ERR_NONE;
}

}  // namespace

param_record* param_find(const t_object* o) {
    param_table& t = table();
    if (o && o == t.last) return t.last_record;
    auto it = t.records.find(o);
    // A miss is not remembered, so an object that becomes a parameter later is found at once.
    if (it == t.records.end()) return nullptr;
    t.last = o;
    t.last_record = &it->second;
    return t.last_record;
}

void param_count(param_record* r, long t_parameter_calls::*which) {
    // The total counts even calls for objects without a record.
    ++(table().totals.*which);
    if (r) ++(r->calls.*which);
}

bool param_supplied(const param_record& r) {
    auto it = r.items.find(item_initial_supplied);
    if (it == r.items.end() || it->second.empty()) return false;
    const t_atom& first = it->second.front();
    // Only a long counts: an atom of another type reads as not supplied.
    return first.a_type == ZEV_LONG && first.a_w.w_long != 0;
}

void param_set_supplied(param_record& r, bool supplied) {
    t_atom a;
    atom_setlong(&a, supplied ? 1 : 0);
    r.items[item_initial_supplied] = {a};
}

}  // namespace zev::param_detail

using namespace zev::param_detail;

void class_parameter_init(t_class* c) {
    if (!c) return;
    // The attribute has no field in the object because its value lives in the record, which the
    // two accessors reach through param_find.
    t_object* attr = class_addattr_nofield(c, "parameter_enable", ZEV_LONG, 1);
    if (!attr) return;
    attr_setaccessors<t_object>(attr, enable_get, enable_set);
    attr_setdefault(attr, "0");
    attr_setstyle(attr, "onoff");
    attr_setlabel(attr, "Parameter Mode Enable");
    attr_setcategory(attr, "Parameter");
    attr_setsave(attr, true);
}

t_zev_err object_parameter_init(t_object* o, long type) {
    if (!o) return ZEV_ERR_GENERIC;
    param_record& r = table().records[o];
    // A second init wipes the old record in place, with its items, initial value and counts. After
    // two inits of one object its own init count is 1, while the total has grown by 2.
    r = param_record{};
    r.type = type;
    param_set_supplied(r, false);
    param_count(&r, &t_parameter_calls::init);
    return ZEV_ERR_NONE;
}

void object_parameter_free(t_object* o) {
    param_count(nullptr, &t_parameter_calls::free);
    // The remembered record may be the one about to be erased, so it is forgotten first.
    table().forget();
    table().records.erase(o);
}

t_zev_err object_parameter_getinfo(t_object* o, long item, long* ac, t_atom** av) {
    // Cleared before any check, so that a failing call leaves no atoms behind.
    if (ac) *ac = 0;
    if (av) *av = nullptr;
    param_record* r = param_find(o);
    param_count(r, &t_parameter_calls::getinfo);
    if (!r || !ac || !av) return ZEV_ERR_GENERIC;
    auto it = r->items.find(item);
    // An item never set and one set to no atoms look the same to the caller: success with a count
    // of 0.
    if (it == r->items.end() || it->second.empty()) return ZEV_ERR_NONE;
    const std::vector<t_atom>& atoms = it->second;
    // The caller gets its own block, to be released with sysmem_freeptr; a later setinfo does not
    // change it.
    auto* block = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * atoms.size()));
    if (!block) return ZEV_ERR_OUT_OF_MEM;
    for (std::size_t i = 0; i < atoms.size(); ++i) block[i] = atoms[i];
    *ac = static_cast<long>(atoms.size());
    *av = block;
    return ZEV_ERR_NONE;
}

t_zev_err object_parameter_setinfo(t_object* o, long item, long ac, const t_atom* av) {
    param_record* r = param_find(o);
    param_count(r, &t_parameter_calls::setinfo);
    if (!r || ac < 0 || (ac > 0 && !av)) return ZEV_ERR_GENERIC;
    // Item 12 is reduced to a single 0 or 1, which keeps it one long whatever is passed: atoms 5
    // and 7 store 1, no atoms store 0.
    if (item == item_initial_supplied) {
        param_set_supplied(*r, ac > 0 && atom_getlong(av) != 0);
        return ZEV_ERR_NONE;
    }
    r->items[item].assign(av, av + ac);
    return ZEV_ERR_NONE;
}

bool zev_parameter_exists(const t_object* o) { return param_find(o) != nullptr; }

// The dictionary still belongs to the record: the pointer ends with the next init, free or change
// of the initial value.
const t_dictionary* zev_parameter_initial(const t_object* o) {
    const param_record* r = param_find(o);
    return r ? r->initial.get() : nullptr;
}

t_parameter_calls zev_parameter_calls(const t_object* o) {
    if (!o) return table().totals;
    const param_record* r = param_find(o);
    return r ? r->calls : t_parameter_calls{};
}
