// The change stream of zev --osc; see changes.h. What changed comes from the change
// feed (feed/feed.h), which hears the host's notifications; this only encodes it.
#include "osc/changes.h"

#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/raii.h>

#include "feed/feed.h"
#include "osc/address_space.h"

struct osc_changes::impl {
    std::unique_ptr<zev_feed> feed;

    // The feed of top; a new top patcher (:load) gets a feed that announces everything.
    zev_feed& of(t_object* top) {
        // The second argument is worked out before the assignment: false for the first feed, true
        // when a feed for another top is being replaced.
        if (!feed || feed->top() != top) feed = std::make_unique<zev_feed>(top, feed != nullptr);
        return *feed;
    }
};

namespace {

void emit_value(const zev_feed_node& n, const osc_emit_fn& emit) {
    zev_feed_atoms value;
    // A client without a value sends nothing. The atoms are reached through a local, so emit has
    // to be done with them when it returns.
    if (zev_feed_value(n, &value)) emit(osc_address_of(n.path), value.ac, value.av);
}

void emit_slots(const zev_feed_node& n, const osc_emit_fn& emit) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_method(jbox_get_object(n.box), gensym("usedslotlist"), &ac, &av) != 0) return;
    zev::atoms used(ac, av);
    // Sent even when the list is empty, which is how a listener learns that no slot is left in
    // use.
    emit(osc_address_of(n.path) + "/slots", static_cast<long>(used.size()), used.data());
}

void emit_position(const zev_feed_node& n, const osc_emit_fn& emit) {
    zev_feed_atoms position;
    if (zev_feed_value(n, &position)) emit(osc_address_of(n.path) + "/current", position.ac, position.av);
}

}  // namespace

osc_changes::osc_changes() : impl_(std::make_unique<impl>()) {}
// Defaulted here, where impl is complete, because unique_ptr needs the full type to delete it.
osc_changes::~osc_changes() = default;

void osc_changes::state(t_object* top, osc_batch& out) {
    osc_emit_fn emit = [&out](const std::string& address, long ac, const t_atom* av) { out.add(address, ac, av); };
    impl_->of(top).walk([&emit](const zev_feed_node& n) {
        if (n.kind == zev_feed_kind::client) emit_value(n, emit);
        if (n.kind != zev_feed_kind::storage) return;
        emit_slots(n, emit);
        emit_position(n, emit);
    });
}

void osc_changes::collect(t_object* top, const osc_emit_fn& emit) {
    const zev_feed_changes& changes = impl_->of(top).collect();
    for (const zev_feed_node* n : changes.values)
        if (n->kind == zev_feed_kind::client) emit_value(*n, emit);
    for (const zev_feed_storage_change& c : changes.storages) {
        // what is a set of bits: a storage whose slots and position both changed sends both
        // messages.
        if (c.what & zev_feed_slots) emit_slots(*c.node, emit);
        if (c.what & zev_feed_position) emit_position(*c.node, emit);
    }
}

// Collects and discards, so that the first collect for a later subscriber does not bring up
// changes from before.
void osc_changes::forget(t_object* top) { impl_->of(top).collect(); }
