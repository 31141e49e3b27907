/*
 * Keeps the slot table and the slot names of a storage object in step with its journal and its
 * change announcements. Functions that alter either one call journal_slots before the first
 * change, so the journal is told while the old state still stands. Marking a slot grows the table
 * to reach it and unmarking trims the table again, while names live in a separate list searched by
 * slot number. Locking is a bit inside a used entry, and only naming checks it here, so callers
 * that overwrite a slot must test the lock first.
 */
#include "presets/slotstore.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frame/changes.h"
#include "frame/journal.h"
#include "frame/symbols.h"
#include "frame/vexilstorage.h"

// Writes a plain 1, which drops a lock bit the entry had; the store path turns locked slots away
// before it gets here.
bool slot_mark_used(t_vexilstorage* x, t_zev_long n) {
    t_usedslots& t = x->usedslots;
    if (n < 0 || t.missing()) return false;
    journal_slots(x);
    long need = static_cast<long>(n) + 1;  // in 64 bits: the largest long is a slot too
    long was = t.length();
    if (was < need && !t.resize(need)) return false;
    if (t.set(n, 1)) return true;
    // Takes back the growth, so a failure leaves the length as it was: with length 4 and n = 9 the
    // table goes to 10 and returns to 4.
    t.resize(was);
    return false;
}

void slot_unmark(t_vexilstorage* x, t_zev_long n) {
    t_usedslots& t = x->usedslots;
    if (t.missing()) return;
    journal_slots(x);
    if (n >= 0 && n < t.length()) {
        t.set(n, 0);
        std::erase_if(x->slotnames, [n](const t_slotname& r) { return r.slot == n; });
    }
    long m = t.used_length();
    // Runs even when n lies outside the table, and keeps one entry when no slot is used.
    if (m != t.length()) t.resize(m > 0 ? m : 1);
}

bool slot_isused(const t_vexilstorage* x, t_zev_long n) { return x->usedslots.entry(n) != 0; }

bool slot_islocked(const t_vexilstorage* x, t_zev_long n) {
    return (x->usedslots.entry(n) & slot_lock_bit) != 0;
}

void slot_setlock(t_vexilstorage* x, t_zev_long n, bool locked) {
    // Setting the bit on a free entry would make it nonzero, and so used. For a used slot the
    // entry goes from 1 to 17 and back to 1.
    if (!slot_isused(x, n)) return;
    journal_slots(x);
    unsigned char e = x->usedslots.entry(n);
    x->usedslots.set(n, locked ? (e | slot_lock_bit) : (e & ~slot_lock_bit));
}

t_zev_long slot_first_free(const t_vexilstorage* x) { return x->usedslots.first_free(); }

void slot_setname(t_vexilstorage* x, t_zev_long n, t_symbol* name) {
    bool locked = slot_islocked(x, n);
    journal_slots(x);
    auto at = std::find_if(x->slotnames.begin(), x->slotnames.end(), [n](const t_slotname& r) { return r.slot == n; });
    if (name == vsym.empty) {
        // Removing a name is allowed on a locked slot as well, hence the lock state passed on
        // below.
        if (at != x->slotnames.end()) x->slotnames.erase(at);
        change_slot_named(x, n, vsym.empty, locked);
    } else {
        if (locked) {
            object_error(x, "cannot set name of locked slot");
            return;
        }
        if (at != x->slotnames.end())
            at->name = name;
        else
            x->slotnames.push_back({n, name});
        change_slot_named(x, n, name, false);
    }
    mark_modified(x);
}

t_symbol* slotname_get(const t_vexilstorage* x, t_zev_long n) {
    for (const t_slotname& r : x->slotnames)
        if (r.slot == n) return r.name;
    return vsym.empty;
}

namespace {

// One atom's part of a joined name; false for a kind that contributes nothing.
bool join_part(const t_atom* a, std::string& out) {
    char buf[64];
    switch (atom_gettype(a)) {
        case ZEV_LONG: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(atom_getlong(a))); out = buf; return true;
        case ZEV_FLOAT: std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(atom_getfloat(a))); out = buf; return true;
        case ZEV_SYM: out = atom_getsym(a)->s_name; return true;
        default: return false;
    }
}

}  // namespace

t_symbol* slotname_join(long ac, const t_atom* av) {
    constexpr std::size_t limit = 2047;
    std::string text;
    std::string part;
    for (long i = 0; i < ac; ++i) {
        // An atom that adds nothing is skipped and does not end the name.
        if (!join_part(av + i, part)) continue;
        if (i > 0) {
            part.insert(part.begin(), ' ');
            // The blank counts too: 2040 characters and a 7-character part would make 2048, so the
            // name stays at 2040 and the remaining atoms are dropped.
            if (text.size() + part.size() > limit) {
                error("symbol too large, truncating.");
                break;
            }
        } else if (part.size() > limit) {
            part.resize(limit);  // a first atom longer than a name can be is cut
        }
        text += part;
    }
    return gensym(text);
}

void slotnames_clear(t_vexilstorage* x) {
    journal_slots(x);
    x->slotnames.clear();
}
