// The one host context: every piece of state the host API keeps between calls.
//
// Objects are known by address in `live`; an address enters it in object_alloc and
// leaves it just before the object's memory is released, so object_valid never has to
// read the object. An object's record sits in the same block, just before the object,
// and is read only once the address is found live. Each record carries a serial that is
// never reused: queued work and qelems remember the serial of their object and are
// dropped when it no longer matches, which also protects them from a new object that
// happens to get the same address.
//
// zev_reset clears what tests must not carry from one case to the next (patchers,
// queues, registrations, attachments, bindings, sinks, faults); the live set, sysmem's
// block count, the qelems objects still hold and the loaded plug-ins stay, because
// memory outside the host refers to them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "live_set.h"
#include "small_pool.h"
#include "zev/fault.h"
#include "zev/host.h"
#include "zev/object.h"
#include "zev/queue.h"

namespace zev::host {

inline constexpr std::uint32_t live_magic = 0x7a657631;  // "zev1"

// An object's observers in order of attachment. Nearly every object has one or two:
// they sit in place, so that a notification reads no block of their own.
class observer_list {
public:
    t_object* const* begin() const { return size_ > inline_count ? many_->data() : few_; }
    t_object* const* end() const { return begin() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Throws std::bad_alloc when a list beyond the inline ones cannot grow; the list
    // is then unchanged.
    void push_back(t_object* o);
    // Removes every entry of o.
    void remove(t_object* o);
    void clear() {
        many_.reset();
        size_ = 0;
    }

private:
    static constexpr std::size_t inline_count = 2;
    std::size_t size_ = 0;
    t_object* few_[inline_count] = {};
    // Every observer, once there are more than inline_count; held by a pointer, so that
    // the list leaves room in the first cache line of its extra part.
    std::unique_ptr<std::vector<t_object*>> many_;
};

// What an object has beyond its header, made the first time it is needed: most
// objects (records of the plug-in) never need it. What a value change reads (the
// observers, the box and the name the observers are told) fills the block's first
// cache line: the block is a line aligned, and a notification reads that line alone.
struct alignas(64) object_extra {
    observer_list observers;
    t_object* box = nullptr;        // the entry "#B" of obex, kept apart for the box lookup
    t_symbol* reg_name = nullptr;   // registration, none when unregistered
    // What the last notification found of box, at links epoch box_seen (0: nothing yet):
    // the box was live and not being freed, and box_heard was its extra part when it had
    // observers, else none. Until the epoch moves (a free or a change of any observer
    // list) or box changes, that still holds, and a notification skips the box's record.
    std::uint64_t box_seen = 0;
    object_extra* box_heard = nullptr;
    t_symbol* reg_space = nullptr;
    std::vector<std::pair<t_symbol*, t_object*>> obex;
    std::vector<t_object*> owned;   // freed with the object (its outlets)
    t_object* owner = nullptr;      // the object that owns this one
    // The objects this one observes: a storage object observes thousands, and each of
    // them leaves this set on its own.
    std::unordered_set<t_object*> subjects;
    // Per-attribute editor states set on this object: bit 1 disabled, bit 2 invisible.
    std::vector<std::pair<const t_object*, unsigned char>> attr_states;
    // The object's own attribute objects, by class declaration, made on demand and
    // freed with the object.
    std::vector<std::pair<const t_object*, t_object*>> attr_objects;
};

// Extra parts come from the pool of small blocks where objects do: the extra parts of
// objects made one after another then lie together too, and a walk over the clients in
// their order reads them in order.
struct extra_deleter {
    void operator()(object_extra* e) const;
};
using extra_ptr = std::unique_ptr<object_extra, extra_deleter>;

// Registered names: a patcher of 100,000 clients registers each under a name of its own,
// which a tree made every insertion wait for several misses.
struct symbol_pair_hash {
    std::size_t operator()(const std::pair<t_symbol*, t_symbol*>& k) const {
        auto a = reinterpret_cast<std::uintptr_t>(k.first), b = reinterpret_cast<std::uintptr_t>(k.second);
        return static_cast<std::size_t>((a * 0x9e3779b97f4a7c15ull) ^ (b * 0xc2b2ae3d27d4eb4full)) >> 4;
    }
};

// Sixteen bytes before every object: a million stored values are a million of these.
struct object_record {
    std::uint64_t serial : 62 = 0;
    std::uint64_t dying : 1 = 0;  // object_free has begun
    // Whether the extra part lists observers: a notification of an object nobody
    // observes (a client's box, mostly) then reads nothing beyond the record.
    std::uint64_t observed : 1 = 0;
    extra_ptr extra;
};
static_assert(sizeof(object_record) == 16);

// One entry of a queue: deferred work (fn) or the run of a qelem (q).
struct queued {
    t_object* x = nullptr;
    std::uint64_t serial = 0;  // of x; 0 when x is none
    zev::detail::deferred_fn fn;
    t_symbol* s = nullptr;
    std::vector<t_atom> atoms;
    t_qelem* q = nullptr;
    std::uint64_t token = 0;  // the qelem's token when this run was queued
};

struct fault_state {
    bool armed = false;
    bool persistent = false;
    fault_effect effect = fault_effect::fail;
    long target = 0;
    long passed = 0;
    long fired = 0;
};

struct host_context {
    live_set live;
    // Moves on whenever an observer list changes or an object begins to be freed. A
    // notification that finds it where it was when it took its snapshot knows that every
    // observer left is still attached and live (an observer listed by a live object is
    // live: freeing it takes it off every list), and skips their re-checks.
    std::uint64_t links_epoch = 1;
    small_pool pool;  // the blocks of small objects
    std::unordered_set<const void*> permanent;  // class-level objects (attributes)
    std::uint64_t next_serial = 1;

    std::unordered_map<std::pair<t_symbol*, t_symbol*>, t_object*, symbol_pair_hash> registry;  // (namespace, name)

    std::deque<queued> main_queue;
    std::deque<queued> low_queue;
    std::unordered_map<t_qelem*, std::unique_ptr<t_qelem>> qelems;
    std::uint64_t next_token = 1;
    zev_thread thread = zev_thread::main;

    console_sink console;
    outlet_sink outlet;

    fault_state faults[2];
    long unique_counter = 0;
    long sysmem_blocks = 0;

    std::map<std::string, void*> plugins;  // path -> dlopen handle
};

// The context; never destroyed, so that objects freed during process exit still find it.
host_context& ctx();

// The record of a live object, or none.
object_record* record_of(const void* o);
// The record of an object known to be live.
inline object_record* record_at(const void* o) {
    return reinterpret_cast<object_record*>(const_cast<char*>(static_cast<const char*>(o))) - 1;
}
// Takes a freed object's record out of the live set.
void record_forget(const void* o);
// An instance of c with its header filled, without a fault point: for objects the
// host makes on its own behalf, whose failure no caller could report. None when the
// memory runs out.
void* object_alloc_nofault(t_class* c);
// The record's extra part, made when missing.
object_extra& extra_of(object_record& r);
// Sets r.observed after r's observers changed.
inline void observers_changed(object_record& r) { r.observed = r.extra && !r.extra->observers.empty(); }
// The extra part of a live object, or none when it has none (nothing is made).
object_extra* extra_if(const void* o);
// The serial of a live object; 0 for none or anything not live.
std::uint64_t serial_of(const void* o);
// Whether o is still the object that had this serial (true for none with serial 0).
bool still_live(const t_object* o, std::uint64_t serial);

// The pool block a live object was carved from; none when it came from elsewhere.
const void* object_pool_block(const t_object* o);
// The pool block of an object's extra part; none when extra parts come from elsewhere.
const void* extra_pool_block(const object_extra* e);

// Interned symbols: the things bound to them are cleared on reset.
void symbols_clear_things();
void queues_clear();
void attachments_clear_all();

}  // namespace zev::host

// The host's qelem: pending while token is not 0.
struct t_qelem {
    t_object* owner = nullptr;
    std::uint64_t owner_serial = 0;
    std::function<void(t_object*)> fn;
    std::uint64_t token = 0;
};
