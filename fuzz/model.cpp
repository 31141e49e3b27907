// The model's rules, each a few lines over maps.
#include "model.h"

#include <cmath>
#include <limits>

#include <zev/text.h>

namespace {

// A slot the model follows: a plain number from 0 to model_slots - 1.
bool small_slot(std::string_view text, long* n) {
    if (text.empty() || text.size() > 2) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *n = v;
    return v < model_slots;
}

// A flag the model follows: a plain long.
bool plain_flag(std::string_view text, long* f) {
    if (text == "NaN") return false;
    *f = std::atol(std::string(text).c_str());
    return true;
}

// The name a slot gets from one atom (store's second atom; slotname's single atom).
std::string name_of(std::string_view text) {
    std::vector<t_atom> av = step_atoms(text);
    if (av.empty()) return "";
    if (atom_gettype(&av[0]) == ZEV_LONG) return std::to_string(atom_getlong(&av[0]));
    return atom_getsym(&av[0])->s_name;
}

long table_length(const t_state& s) { return s.used.empty() ? 1 : s.used.rbegin()->first + 1; }

// The smallest free slot from 1 up, which is the table's length when every one below it
// is used.
long first_free(const t_state& s) {
    long i = 1;
    while (s.used.count(i)) ++i;
    return i;
}

// Moves every entry of a slot-keyed map at or above from by delta (from above when up).
template <class M>
void shift(M& m, long from, long delta) {
    M out;
    for (auto& [slot, v] : m) out[slot >= from ? slot + delta : slot] = std::move(v);
    m = std::move(out);
}

bool is_plain_client(const t_state& s, const std::string& c) {
    // Attribute clients convert what they are given, a storage object recalls its own
    // clients, and clients of a sub-patcher may belong to the storage object there: by
    // name as the patch was made, and as the object's items say after renamings.
    return c.find("amp") == std::string::npos && c.rfind("sub", 0) != 0 && c.rfind("zz", 0) != 0 &&
           s.plain.count(c);
}

// A stored value the model does not predict: a client that converts or refuses what a
// recall gives it keeps the recalled value in its item, which a store then takes.
const std::string unknown = "\x01unknown";

}  // namespace

bool held_slot(long n) { return n < model_slots || n == std::numeric_limits<t_zev_long>::max(); }

std::vector<long> probe_slots() {
    std::vector<long> slots;
    for (long n = 0; n <= 12; ++n) slots.push_back(n);
    slots.push_back(std::numeric_limits<t_zev_long>::max());
    return slots;
}

std::vector<t_atom> step_atoms(std::string_view text) {
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    for (t_atom& a : av)
        if (atom_gettype(&a) == ZEV_SYM && atom_getsym(&a) == gensym("NaN"))
            atom_setfloat(&a, std::numeric_limits<float>::quiet_NaN());
    return av;
}

void t_model::store(t_state& s, long n) const {
    // A store takes the value the object holds for each client, not what the client
    // holds: a recall of an empty record empties the first and leaves the second.
    for (const std::string& c : s.clients) {
        auto it = s.cached.find(c);
        if (it == s.cached.end() || it->second.empty()) continue;
        s.values[n][c] = is_plain_client(s, c) ? it->second : unknown;
    }
    s.used[n].locked = false;
}

void t_model::remove_slot(t_state& s, long n) const {
    s.used.erase(n);
    s.names.erase(n);
    s.values.erase(n);
}

void t_model::shift_up(t_state& s, long n) const {
    shift(s.used, n, 1);
    shift(s.names, n, 1);
    shift(s.values, n, 1);
}

bool t_model::copy(t_state& s, long src, long dst) const {
    if (dst == 0) dst = first_free(s);
    if (dst >= model_slots) return false;
    if (!s.used.count(src)) return true;
    if (s.used.count(dst)) {
        if (dst == src) return true;
        if (s.used[dst].locked) return true;
        remove_slot(s, dst);
    }
    // Only the clients with a value in src get one in dst; a value set for a free dst stays
    // with the others.
    if (s.values.count(src))
        for (auto& [c, v] : s.values[src]) s.values[dst][c] = v;
    s.used[dst].locked = false;
    if (s.names.count(src)) s.names[dst] = s.names[src];
    else s.names.erase(dst);
    return true;
}

bool t_model::recall(t_state& s, long n) {
    if (!s.used.count(n)) return false;
    // With changemode set, a value equal in number but not in type (0 and 0.0) is not
    // sent, so what a client then holds is not the stored text.
    if (changemode_) return true;
    for (auto& [c, v] : s.values[n]) {
        if (!is_plain_client(s, c) || untouchable_.count(c) || !s.live.count(c)) continue;
        // A record with no atoms sends nothing: the client keeps what it holds.
        if (v.empty()) continue;
        s.live[c] = v;
        recalled_.insert(c);
    }
    return true;
}

bool t_model::read_back(t_state& s, const std::string& file) const {
    auto it = written_.find(file);
    if (it == written_.end()) return false;
    const t_state& w = it->second;
    s.used.clear();
    s.names.clear();
    s.values.clear();
    bool json = file.ends_with(".json");
    for (auto& [slot, st] : w.used) {
        if (slot == 0) continue;
        // A JSON slot carries its values under "data", which a slot without clients lacks,
        // and a slot without "data" reads back as no slot.
        if (json && (!w.values.count(slot) || w.values.at(slot).empty())) continue;
        s.used[slot] = st;
        if (w.names.count(slot)) s.names[slot] = w.names.at(slot);
        if (!w.values.count(slot)) continue;
        for (auto& [c, v] : w.values.at(slot))
            if (std::find(s.clients.begin(), s.clients.end(), c) != s.clients.end()) s.values[slot][c] = v;
    }
    return true;
}

void t_model::note(const t_step& step) {
    std::string_view form = step_form(step);
    if (form.starts_with("{S} active") || form.starts_with("{S} interp") || form.starts_with(":edit"))
        untouchable_.insert(std::string(step_choice(step, 1)));
    if (form.starts_with(":edit")) untouchable_.insert(std::string(step_choice(step, 2)));
    for (std::size_t i = 0; i < step.choices.size(); ++i)
        if (step_choice(step, i) == "changemode") changemode_ = true;
    if (form.find("again") != std::string_view::npos || form.find(":dialog") != std::string_view::npos ||
        form.find(":delete") != std::string_view::npos || form.find(":rename") != std::string_view::npos ||
        form.find(":new") != std::string_view::npos || form.find("{a}") != std::string_view::npos ||
        form.find("name {N}") == 4 || form.find("purge") != std::string_view::npos)
        written_.clear();
}

void t_model::unfollowed(const t_step& step) {
    // A file the model did not see written is one it cannot describe. A write it does not
    // follow may have replaced any file it knows: a name takes the extension of the form
    // written, and a write under a failure may or may not land.
    if (step_form(step).find("{f}") != std::string_view::npos) written_.clear();
}

namespace {

// The value of hole i of a step; hole 0 is the storage object.
std::string_view arg(const t_step& step, std::size_t i) { return step_choice(step, i); }

bool locked(const t_state& s, long n) { return s.used.count(n) && s.used.at(n).locked; }

// What stands beyond the slots the model follows, which a shifting edit could move into them.
bool beyond(const t_state& s) {
    return table_length(s) >= model_slots || (!s.names.empty() && s.names.rbegin()->first >= model_slots) ||
           (!s.values.empty() && s.values.rbegin()->first >= model_slots);
}

void shift_down(t_state& s, long from) {
    shift(s.used, from, -1);
    shift(s.names, from, -1);
    shift(s.values, from, -1);
}

}  // namespace

bool t_model::store_rule(t_state& s, const t_step& step) {
    long n = 0;
    if (!small_slot(arg(step, 1), &n)) return false;
    if (locked(s, n)) return true;
    store(s, n);
    if (step.choices.size() > 2) {
        std::string name = name_of(arg(step, 2));
        if (name.empty()) s.names.erase(n);
        else s.names[n] = name;
    }
    return true;
}

bool t_model::recall_rule(t_state& s, const t_step& step) {
    long n = 0;
    // "recall {n}" or "{n}": the slot is the last hole.
    return small_slot(step_choice(step, step.choices.size() - 1), &n) && recall(s, n);
}

bool t_model::name_rule(t_state& s, const t_step& step) {
    long n = 0;
    if (!small_slot(arg(step, 1), &n)) return false;
    std::string name = step.choices.size() > 2 ? name_of(arg(step, 2)) : "";
    if (name.empty()) s.names.erase(n);
    else if (!locked(s, n)) s.names[n] = name;
    return true;
}

bool t_model::lock_rule(t_state& s, const t_step& step) {
    long n = 0, f = 0;
    if (!small_slot(arg(step, 1), &n) || !plain_flag(arg(step, 2), &f)) return false;
    if (s.used.count(n)) s.used[n].locked = f != 0;
    return true;
}

bool t_model::lockall_rule(t_state& s, const t_step& step) {
    long f = 0;
    if (!plain_flag(arg(step, 1), &f)) return false;
    for (auto& [slot, st] : s.used) st.locked = f != 0;
    return true;
}

bool t_model::delete_rule(t_state& s, const t_step& step) {
    long n = 0;
    if (!small_slot(arg(step, 1), &n)) return false;
    if (s.used.count(n) && !locked(s, n)) remove_slot(s, n);
    return true;
}

bool t_model::clear_rule(t_state& s, const t_step&) {
    std::vector<long> unlocked;
    for (auto& [slot, st] : s.used)
        if (!st.locked) unlocked.push_back(slot);
    for (long slot : unlocked) remove_slot(s, slot);
    return true;
}

bool t_model::copy_rule(t_state& s, const t_step& step) {
    long n = 0, m = 0;
    if (!small_slot(arg(step, 1), &n)) return false;
    if (step.choices.size() > 2 && !small_slot(arg(step, 2), &m)) return false;
    return copy(s, n, m);
}

bool t_model::insert_rule(t_state& s, const t_step& step) {
    // With the largest slot used every insert is refused, whatever its slot number.
    if (s.used.count(std::numeric_limits<t_zev_long>::max())) return true;
    long n = 0;
    if (!small_slot(arg(step, 1), &n) || beyond(s) || table_length(s) + 1 >= model_slots) return false;
    if (n < 1) return true;
    // Beyond the table insert is a plain store, which keeps a name the free slot had.
    if (table_length(s) >= n + 1) {
        shift_up(s, n);
        s.names.erase(n);
    }
    store(s, n);
    return true;
}

bool t_model::remove_rule(t_state& s, const t_step& step) {
    long n = 0;
    if (!small_slot(arg(step, 1), &n) || beyond(s)) return false;
    if (n < 1 || table_length(s) < n + 1 || locked(s, n)) return true;
    long last = table_length(s) - 1;
    remove_slot(s, n);
    shift_down(s, n + 1);
    // The table's last entry is cleared after the move, and with it the name that the
    // move brought there (a name of a free slot just beyond the used ones).
    s.names.erase(last);
    return true;
}

bool t_model::renumber_rule(t_state& s, const t_step&) {
    if (beyond(s)) return false;
    for (long i = table_length(s) - 1; i >= 1; --i) {
        if (s.used.count(i)) continue;
        s.names.erase(i);
        shift_down(s, i + 1);
    }
    return true;
}

bool t_model::setvalue_rule(t_state& s, const t_step& step) {
    std::string c(arg(step, 1));
    long n = 0;
    if (!small_slot(arg(step, 2), &n) || std::find(s.clients.begin(), s.clients.end(), c) == s.clients.end())
        return false;
    std::vector<t_atom> av = step_atoms(arg(step, 3));
    s.values[n][c] = atoms_to_text(static_cast<long>(av.size()), av.data());
    return true;
}

bool t_model::write_rule(t_state& s, const t_step& step) {
    std::string file(arg(step, 1));
    bool xml = step_form(step).ends_with("writexml {f}");
    if (!file.ends_with(xml ? ".xml" : ".json") || file.find('/') != std::string::npos) return false;
    t_state& w = written_[file] = s;
    // Both forms write every client in every slot, an empty value for one without a
    // record, and that reads back as a record with no atoms.
    for (auto& [slot, st] : w.used)
        for (const std::string& c : w.clients) w.values[slot].try_emplace(c, atoms_to_text(0, nullptr));
    // A watched file that changes is read again, and a write changes the file it watches.
    if (s.watching) read_back(s, file);
    return true;
}

bool t_model::read_rule(t_state& s, const t_step& step) { return read_back(s, std::string(arg(step, 1))); }

bool t_model::query_rule(t_state&, const t_step&) { return true; }

// The steps the model follows, each with its rule; every form is one of the storage
// object's messages.
const std::map<std::string_view, t_model::rule>& t_model::rules() {
    static const std::map<std::string_view, rule> table = {
        {"{S} store {n}", &t_model::store_rule},
        {"{S} store {n} {N}", &t_model::store_rule},
        {"{S} recall {n}", &t_model::recall_rule},
        {"{S} {n}", &t_model::recall_rule},
        {"{S} slotname {n} {N}", &t_model::name_rule},
        {"{S} slotname {n}", &t_model::name_rule},
        {"{S} lock {n} {F}", &t_model::lock_rule},
        {"{S} lockall {F}", &t_model::lockall_rule},
        {"{S} delete {n}", &t_model::delete_rule},
        {"{S} clear", &t_model::clear_rule},
        {"{S} copy {n} {s}", &t_model::copy_rule},
        {"{S} copy {n}", &t_model::copy_rule},
        {"{S} insert {n}", &t_model::insert_rule},
        {"{S} remove {n}", &t_model::remove_rule},
        {"{S} renumber", &t_model::renumber_rule},
        {"{S} setstoredvalue {c} {n} {v}", &t_model::setvalue_rule},
        {"{S} writexml {f}", &t_model::write_rule},
        {"{S} writejson {f}", &t_model::write_rule},
        {"{S} read {f}", &t_model::read_rule},
        {"{S} getstoredvalue {c} {n}", &t_model::query_rule},
        {"{S} getslotlist", &t_model::query_rule},
        {"{S} getlockedslots", &t_model::query_rule},
        {"{S} getslotname {n}", &t_model::query_rule},
        {"{S} getslotnamelist {F}", &t_model::query_rule},
        {"{S} getclientlist", &t_model::query_rule},
        {"{S} getcurrent", &t_model::query_rule},
        {"{S} getedited", &t_model::query_rule},
        {"{S} dump", &t_model::query_rule},
    };
    return table;
}

bool t_model::may_follow(const t_step& step) {
    return rules().count(step_form(step)) && step_choice(step, 0) == "presets";
}

std::optional<t_state> t_model::predict(const t_step& step) {
    recalled_.clear();
    if (!may_follow(step)) return std::nullopt;
    t_state s = state_;
    if (!(this->*rules().at(step_form(step)))(s, step)) return std::nullopt;
    return s;
}

std::string t_model::compare(const t_state& p, const t_state& a) const {
    auto slots = [](const t_state& s) {
        std::string out;
        for (auto& [slot, st] : s.used) out += " " + std::to_string(slot) + (st.locked ? "L" : "");
        return out;
    };
    if (slots(p) != slots(a)) return "used slots: model" + slots(p) + ", object" + slots(a);
    for (long n : probe_slots()) {
        auto name = [n](const t_state& s) { return s.names.count(n) ? s.names.at(n) : std::string("(none)"); };
        if (name(p) != name(a)) return "slot " + std::to_string(n) + " name: model " + name(p) + ", object " + name(a);
    }
    for (const std::string& c : a.clients)
        for (long n : probe_slots()) {
            auto value = [&](const t_state& s) {
                auto it = s.values.find(n);
                if (it == s.values.end() || !it->second.count(c)) return std::string("(none)");
                return "[" + it->second.at(c) + "]";
            };
            if (value(p) != value(a) && value(p) != "[" + unknown + "]")
                return "stored value " + c + " " + std::to_string(n) + ": model " + value(p) + ", object " + value(a);
        }
    for (const std::string& c : recalled_) {
        auto it = a.live.find(c);
        std::string got = it == a.live.end() ? "(none)" : it->second;
        if (p.live.at(c) != got) return "value of " + c + " after recall: model " + p.live.at(c) + ", object " + got;
    }
    return "";
}
