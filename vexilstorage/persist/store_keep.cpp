#include "persist/store_keep.h"

#include <new>
#include <utility>

#include "presets/presets.h"
#include "presets/release.h"

namespace {

// Records freed per turn: a millisecond or two, so that the host stays responsive.
constexpr std::size_t release_slice = std::size_t{1} << 16;

}  // namespace

t_storekeep::t_storekeep(t_vexilstorage* x) : x_(x) {
    journal_slots(x);
    slots_.swap(x->usedslots);
    // Without a fresh table the reader stores nothing and the read fails, which brings
    // the kept one back.
    x->usedslots.make();
    names_.swap(x->slotnames);
    items_walk(x->clienttree.get(), [this](t_vexilitem* item) {
        items_.push_back({item, std::move(item->slotrecords), item->active});
    });
}

void t_storekeep::restore() {
    slots_.swap(x_->usedslots);
    slots_.reset();
    names_.swap(x_->slotnames);
    for (kept_item& k : items_) {
        k.item->slotrecords = std::move(k.records);
        k.item->active = k.active;
    }
    items_.clear();
    // The dictionary taken from the file holds the set that was refused.
    x_->paramdict.reset();
}

// What the open undo step does not take is freed after the reply.
t_storekeep::~t_storekeep() {
    for (kept_item& k : items_)
        if (journal_take_set(k.item, k.records.get(), k.active)) static_cast<void>(k.records.release());
    release();
}

void t_storekeep::release() {
    std::vector<t_slotrecords_ptr> lists;
    try {
        lists.reserve(items_.size());
    } catch (const std::bad_alloc&) {
        return;  // the kept set is freed at once
    }
    for (kept_item& k : items_)
        if (k.records) lists.push_back(std::move(k.records));
    items_.clear();
    if (lists.empty()) return;
    if (!x_->oldrecords) {
        t_recordrelease().take(std::move(lists));
        return;
    }
    x_->oldrecords->take(std::move(lists));
    qelem_set(x_->releaseqelem.get());
}

void records_release_task(t_vexilstorage* x) {
    if (x->oldrecords && x->oldrecords->step(release_slice)) qelem_set(x->releaseqelem.get());
}
