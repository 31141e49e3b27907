// Registration and observation.
//
// Each object keeps its observers in order of attachment and the objects it observes,
// so that freeing either side undoes both links. A notification walks a copy of the
// observer list and re-checks each observer (still attached, still live) just before
// calling it, so that a notify may attach, detach or free freely.
#include <algorithm>
#include <array>
#include <span>

#include "class_table.h"
#include "context.h"
#include "patcher_body.h"
#include "zev/observe.h"

namespace zev::host {

void observer_list::push_back(t_object* o) {
    ++ctx().links_epoch;
    if (size_ < inline_count) {
        few_[size_++] = o;
        return;
    }
    if (size_ == inline_count) {
        auto all = std::make_unique<std::vector<t_object*>>(few_, few_ + inline_count);
        all->push_back(o);
        many_ = std::move(all);
    } else {
        many_->push_back(o);
    }
    ++size_;
}

void observer_list::remove(t_object* o) {
    ++ctx().links_epoch;
    bool spilled = size_ > inline_count;
    t_object** first = spilled ? many_->data() : few_;
    size_ = static_cast<std::size_t>(std::remove(first, first + size_, o) - first);
    if (!spilled) return;
    many_->resize(size_);
    if (size_ > inline_count) return;
    std::copy(many_->begin(), many_->end(), few_);
    many_.reset();
}

namespace {

t_symbol* sym_notify() {
    static t_symbol* s = gensym("notify");
    return s;
}

bool attached(const t_object* observer, const t_object* o) {
    object_extra* e = extra_if(o);
    return e && std::find(e->observers.begin(), e->observers.end(), observer) != e->observers.end();
}

// What every observer of one notification is told, and the links epoch when it began.
struct notice {
    t_object* sender;
    t_symbol* name;
    t_symbol* msg;
    void* data;
    const std::uint64_t& epoch;  // the context's, as it moves
    std::uint64_t since;
};

// Tells ob unless, by a change of the links since the notification began, it is no
// longer attached or no longer live.
void notify_one(t_object* ob, const notice& n) {
    t_symbol* sel = sym_notify();
    const zev::detail::method_entry* m = nullptr;
    if (n.epoch == n.since)
        m = class_method_find(ob->o_class, sel);
    else if (attached(ob, n.sender))
        m = zev::detail::method_find(ob, sel);  // checks that it is still live
    if (m) zev::detail::method_invoke(ob, m, sel, n.name, n.msg, n.sender, n.data);
}

// Notifies the observers of sender, whose extra part is e.
void notify_observers(t_object* sender, const object_extra& e, t_symbol* msg, void* data) {
    if (e.observers.empty()) return;
    const std::uint64_t& epoch = ctx().links_epoch;
    notice n{sender, e.reg_name ? e.reg_name : sym_empty(), msg, data, epoch, epoch};
    // A single observer needs no snapshot: no other call follows its own.
    if (e.observers.size() == 1) {
        notify_one(*e.observers.begin(), n);
        return;
    }
    // Most objects have one or two observers: their snapshot needs no allocation.
    std::array<t_object*, 8> few;
    std::vector<t_object*> many;
    std::span<t_object*> snapshot;
    if (e.observers.size() <= few.size()) {
        std::copy(e.observers.begin(), e.observers.end(), few.begin());
        snapshot = std::span(few).first(e.observers.size());
    } else {
        many.assign(e.observers.begin(), e.observers.end());
        snapshot = many;
    }
    for (t_object* ob : snapshot) notify_one(ob, n);
}

}  // namespace

void attachments_clear_all() {
    auto& h = ctx();
    h.registry.clear();
    h.live.for_each([](const void* o) {
        object_record* r = record_at(o);
        object_extra* x = r->extra.get();
        if (!x) return;
        x->reg_space = x->reg_name = nullptr;
        x->observers.clear();
        r->observed = 0;
        ++ctx().links_epoch;
        x->subjects.clear();
    });
}

}  // namespace zev::host

using namespace zev::host;

const t_notify_symbols& notify_symbols() {
    static const t_notify_symbols s{gensym("free"), gensym("attr_modified"), gensym("modified"),
                                    gensym("value_changed"), gensym("varname")};
    return s;
}

t_object* object_register(t_symbol* name_space, t_symbol* name, t_object* o) {
    object_record* r = record_of(o);
    if (!r || !name_space || !name) return nullptr;
    auto& reg = ctx().registry;
    auto it = reg.find({name_space, name});
    if (it != reg.end()) return it->second;
    object_extra& x = extra_of(*r);
    if (x.reg_space) reg.erase({x.reg_space, x.reg_name});
    reg.emplace(std::pair{name_space, name}, o);
    x.reg_space = name_space;
    x.reg_name = name;
    return o;
}

t_zev_err object_unregister(t_object* o) {
    object_extra* x = extra_if(o);
    if (!x || !x->reg_space) return ZEV_ERR_GENERIC;
    ctx().registry.erase({x->reg_space, x->reg_name});
    x->reg_space = x->reg_name = nullptr;
    return ZEV_ERR_NONE;
}

t_zev_err object_findregisteredbyptr(t_symbol** name_space, t_symbol** name, const t_object* o) {
    object_extra* x = extra_if(o);
    if (!x || !x->reg_space) return ZEV_ERR_GENERIC;
    if (name_space) *name_space = x->reg_space;
    if (name) *name = x->reg_name;
    return ZEV_ERR_NONE;
}

t_object* object_findregistered(t_symbol* name_space, t_symbol* name) {
    auto& reg = ctx().registry;
    auto it = reg.find({name_space, name});
    return it == reg.end() ? nullptr : it->second;
}

namespace {

t_zev_err attach(t_object* observer, t_object* o) {
    object_record* ro = record_of(o);
    object_record* rb = record_of(observer);
    if (!ro || !rb) return ZEV_ERR_INVALID_PTR;
    if (attached(observer, o)) return ZEV_ERR_NONE;
    extra_of(*ro).observers.push_back(observer);
    ro->observed = 1;
    extra_of(*rb).subjects.insert(o);
    return ZEV_ERR_NONE;
}

}  // namespace

t_object* object_attach(t_symbol* name_space, t_symbol* name, t_object* observer) {
    t_object* o = object_findregistered(name_space, name);
    if (!o || attach(observer, o) != ZEV_ERR_NONE) return nullptr;
    return o;
}

t_zev_err object_attach_byptr_register(t_object* observer, t_object* o, t_symbol* name_space) {
    if (!record_of(o) || !record_of(observer)) return ZEV_ERR_INVALID_PTR;
    if (object_findregisteredbyptr(nullptr, nullptr, o) != ZEV_ERR_NONE) {
        t_symbol* name = symbol_unique();
        object_register(name_space ? name_space : ZEV_CLASS_BOX, name, o);
    }
    return attach(observer, o);
}

t_zev_err object_detach_byptr(t_object* observer, t_object* o) {
    if (!attached(observer, o)) return ZEV_ERR_GENERIC;
    object_record* r = record_of(o);
    r->extra->observers.remove(observer);
    observers_changed(*r);
    if (object_extra* e = extra_if(observer)) e->subjects.erase(o);
    return ZEV_ERR_NONE;
}

bool object_isattached(const t_object* observer, const t_object* o) { return attached(observer, o); }

t_zev_err object_notify(t_object* o, t_symbol* msg, void* data) {
    object_record* r = record_of(o);
    if (!r) return ZEV_ERR_INVALID_PTR;
    const std::uint64_t& epoch = ctx().links_epoch;
    std::uint64_t since = epoch;
    object_extra* e = r->extra.get();
    // The box's observers are read once o's have run: their line is asked for now.
    if (e && e->box_seen == since && e->box_heard) __builtin_prefetch(e->box_heard);
    if (r->observed) notify_observers(o, *e, msg, data);
    // The observers may have freed o, and its box with it; unless a link changed, o's
    // extra part is still the one at hand.
    if (epoch != since) e = extra_if(o);
    t_object* box = e ? e->box : nullptr;
    if (!box || box == o) return ZEV_ERR_NONE;
    bool freeing = msg == notify_symbols().free;
    if (e->box_seen == epoch && !freeing) {
        if (e->box_heard) notify_observers(box, *e->box_heard, msg, data);
        return ZEV_ERR_NONE;
    }
    object_record* rb = record_of(box);
    if (!rb || box->o_class != box_class()) return ZEV_ERR_NONE;
    if (!rb->dying) {
        e->box_seen = epoch;
        e->box_heard = rb->observed ? rb->extra.get() : nullptr;
    }
    if (rb->observed) notify_observers(box, *rb->extra, msg, data);
    if (!freeing) return ZEV_ERR_NONE;
    // A box being deleted has now told its observers; it does not tell them again. Its
    // observers may have freed it meanwhile.
    rb = record_of(box);
    if (rb && rb->dying) as_box(box)->free_notified = true;
    return ZEV_ERR_NONE;
}
