// The life of host objects: allocation, the live set, and freeing in the host's order.
//
// object_free runs, for a live object not already being freed: (for a box, the freeing
// of the object inside it first), the free notification, the class's free method, the
// host's own cleanup (owned outlets and attribute objects, registration, attachments
// both ways), then the
// destructor and the memory. The record leaves the live set last, so the object is valid
// for everything that runs on its way out, and a second object_free meanwhile does
// nothing. Queued work of the object is not searched for: its serial no longer matches.
//
// The live set can hold millions of objects (every stored value is one), while a call
// asks about the same few objects many times (a client, its box, its observer): the
// addresses found last are kept, and an object's entry there goes with it. Each object
// and its record are one block, the record first, so making an object is one allocation
// (from the pool of small blocks, small_pool.h, for most) and one insertion into the
// live set.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(ZEV_OBJECTS_MIMALLOC)
#include <mimalloc.h>
#endif

#include "class_table.h"
#include "context.h"
#include "patcher_body.h"
#include "zev/fault.h"
#include "zev/observe.h"

namespace zev::host {

host_context& ctx() {
    static auto* c = new host_context;
    return *c;
}

namespace {

struct found_record {
    const void* o = nullptr;
    object_record* r = nullptr;
};

std::array<found_record, 64> found_last;

found_record& found_slot(const void* o) {
    auto a = reinterpret_cast<std::uintptr_t>(o);
    return found_last[((a >> 4) ^ (a >> 12)) % found_last.size()];
}

}  // namespace

object_record* record_of(const void* o) {
    if (!o) return nullptr;
    found_record& f = found_slot(o);
    if (f.o == o) return f.r;
    if (!ctx().live.contains(o)) return nullptr;
    f = {o, record_at(o)};
    return f.r;
}

void record_forget(const void* o) {
    found_record& f = found_slot(o);
    if (f.o == o) f = {};
    ctx().live.erase(o);
}

object_extra* extra_if(const void* o) {
    object_record* r = record_of(o);
    return r ? r->extra.get() : nullptr;
}

std::uint64_t serial_of(const void* o) {
    object_record* r = record_of(o);
    return r ? r->serial : 0;
}

bool still_live(const t_object* o, std::uint64_t serial) { return !o || serial_of(o) == serial; }

namespace {

template <class V>
void erase_value(V& v, const typename V::value_type& x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Undoes every link between o and the rest of the host, except its place in a box or
// patcher, which the patcher classes undo in their free methods.
void host_cleanup(t_object* o, object_record& r) {
    if (!r.extra) return;
    box_forget_object(o);
    object_extra& x = *r.extra;
    std::vector<t_object*> owned = std::move(x.owned);
    for (t_object* child : owned) object_free(child);
    std::vector<std::pair<const t_object*, t_object*>> attrs = std::move(x.attr_objects);
    for (auto& [decl, instance] : attrs) object_free(instance);
    if (object_extra* owner = extra_if(x.owner)) erase_value(owner->owned, o);
    if (x.reg_space) ctx().registry.erase({x.reg_space, x.reg_name});
    for (t_object* s : x.subjects) {
        object_record* rs = record_of(s);
        if (!rs || !rs->extra) continue;
        rs->extra->observers.remove(o);
        observers_changed(*rs);
    }
    for (t_object* ob : x.observers)
        if (object_extra* e = extra_if(ob)) e->subjects.erase(o);
    r.extra.reset();
    r.observed = 0;
}

}  // namespace
}  // namespace zev::host

namespace zev::detail {

void* object_alloc_impl(t_class* c, std::type_index type) {
    if (!c || c->type.type != type) return nullptr;
    if (fault_point(fault_kind::alloc)) return nullptr;
    return zev::host::object_alloc_nofault(c);
}

}  // namespace zev::detail

namespace {

// The live set knows only 8-byte aligned addresses.
static_assert(alignof(t_object) % 8 == 0);

// The bytes before an object of this alignment: its record, ending where the object
// begins, and the padding that keeps the object aligned.
std::size_t record_room(std::size_t align) {
    std::size_t r = sizeof(zev::host::object_record);
    return (r + align - 1) / align * align;
}

std::align_val_t block_align(const t_class* c) {
    return std::align_val_t(std::max(c->type.align, alignof(zev::host::object_record)));
}

// Under AddressSanitizer every object is a chunk of its own, so that the sanitizer
// tells a use of a freed object and a leaked one apart from the pool's blocks. A build
// may also take them from the C++ allocator (ZEV_OBJECTS_SYSTEM) or from mimalloc
// (ZEV_OBJECTS_MIMALLOC), to weigh the pool against them.
#if defined(__SANITIZE_ADDRESS__)
#define ZEV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEV_SANITIZED 1
#endif
#endif
#if defined(ZEV_SANITIZED) || defined(ZEV_OBJECTS_SYSTEM) || defined(ZEV_OBJECTS_MIMALLOC)
constexpr bool pool_objects = false;
#else
constexpr bool pool_objects = true;
#endif
#if defined(ZEV_OBJECTS_MIMALLOC) && !defined(ZEV_SANITIZED)
constexpr bool from_mimalloc = true;
#else
constexpr bool from_mimalloc = false;
#endif

// A block outside the pool; none when it cannot be had.
void* unpooled_new(std::size_t bytes, std::align_val_t align) {
#if defined(ZEV_OBJECTS_MIMALLOC)
    if constexpr (from_mimalloc) return mi_malloc_aligned(bytes, static_cast<std::size_t>(align));
#endif
    return ::operator new(bytes, align, std::nothrow);
}

void unpooled_delete(void* block, std::align_val_t align) {
#if defined(ZEV_OBJECTS_MIMALLOC)
    if constexpr (from_mimalloc) return mi_free(block);
#endif
    ::operator delete(block, align);
}

using zev::host::small_pool;

// Whether objects of c are carved from the pool: small ones of the usual alignment.
bool pooled(const t_class* c, std::size_t bytes) {
    return pool_objects && small_pool::serves(bytes) &&
           static_cast<std::size_t>(block_align(c)) <= small_pool::block_align;
}

void* block_new(const t_class* c, std::size_t bytes) {
    if (pooled(c, bytes)) return zev::host::ctx().pool.allocate(bytes);
    return unpooled_new(bytes, block_align(c));
}

void block_delete(const t_class* c, void* block, std::size_t bytes) {
    if (pooled(c, bytes))
        zev::host::ctx().pool.release(block);
    else
        unpooled_delete(block, block_align(c));
}

constexpr bool pool_extras = pool_objects && small_pool::serves(sizeof(zev::host::object_extra));
constexpr std::align_val_t extra_align{alignof(zev::host::object_extra)};

}  // namespace

const void* zev::host::extra_pool_block(const object_extra* e) { return pool_extras ? e : nullptr; }

zev::host::object_extra& zev::host::extra_of(object_record& r) {
    if (r.extra) return *r.extra;
    if constexpr (pool_extras) {
        void* p = ctx().pool.allocate(sizeof(object_extra));
        if (!p) throw std::bad_alloc();
        r.extra.reset(::new (p) object_extra);
    } else {
        void* p = unpooled_new(sizeof(object_extra), extra_align);
        if (!p) throw std::bad_alloc();
        r.extra.reset(::new (p) object_extra);
    }
    return *r.extra;
}

void zev::host::extra_deleter::operator()(object_extra* e) const {
    e->~object_extra();
    if constexpr (pool_extras)
        ctx().pool.release(e);
    else
        unpooled_delete(e, extra_align);
}

void* zev::host::object_alloc_nofault(t_class* c) {
    std::size_t room = record_room(c->type.align);
    auto* block = static_cast<char*>(block_new(c, room + c->type.size));
    if (!block) return nullptr;
    char* p = block + room;
    auto& h = zev::host::ctx();
    try {
        h.live.insert(p);
    } catch (const std::bad_alloc&) {
        block_delete(c, block, room + c->type.size);
        return nullptr;
    }
    std::memset(p, 0, c->type.size);
    ::new (record_at(p)) object_record{h.next_serial++, 0, 0, nullptr};
    c->type.construct(p);
    auto* o = reinterpret_cast<t_object*>(p);
    o->o_class = c;
    o->o_magic = zev::host::live_magic;
    return p;
}

void object_free(t_object* o) {
    using namespace zev::host;
    object_record* r = record_of(o);
    if (!r || r->dying) return;
    r->dying = true;
    ++ctx().links_epoch;
    // Without an extra part an object has no observers, box or registration: most
    // stored values skip telling anyone.
    if (r->extra || as_box(o)) {
        box_free_object_first(o);
        if (!box_free_notified(o)) object_notify(o, notify_symbols().free, nullptr);
    }
    t_class* c = o->o_class;
    if (c->dtor) c->dtor(o);
    host_cleanup(o, *r);
    o->o_magic = 0;
    c->type.destroy(o);
    record_forget(o);
    r->~object_record();
    std::size_t room = record_room(c->type.align);
    block_delete(c, reinterpret_cast<char*>(o) - room, room + c->type.size);
}

bool object_valid(const void* o) {
    if (!o) return false;
    return zev::host::record_of(o) || zev::host::ctx().permanent.count(o);
}

t_symbol* object_classname(const t_object* o) {
    return o && object_valid(o) && o->o_class ? o->o_class->name : sym_empty();
}

bool object_classname_compare(const t_object* o, t_symbol* classname) {
    return o && object_valid(o) && o->o_class && o->o_class->name == classname;
}

t_object* object_new_typed(t_symbol* name_space, t_symbol* classname, long ac, t_atom* av) {
    t_class* c = class_findbyname(name_space, classname);
    if (!c || !c->atoms) return nullptr;
    // Made outside any box: a constructor must not see the box of an enclosing creation.
    zev::host::binding_scope outside(nullptr, nullptr, nullptr, false);
    return c->atoms(classname, ac, av);
}

long zev_live_objects() { return static_cast<long>(zev::host::ctx().live.size()); }

const void* zev::host::object_pool_block(const t_object* o) {
    if (!pooled(o->o_class, record_room(o->o_class->type.align) + o->o_class->type.size)) return nullptr;
    return reinterpret_cast<const char*>(o) - record_room(o->o_class->type.align);
}
