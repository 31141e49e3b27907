#include "persist/store_keep.h"

#include <utility>

#include "presets/presets.h"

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

t_storekeep::~t_storekeep() {
    for (kept_item& k : items_)
        if (journal_take_set(k.item, k.records.get(), k.active)) static_cast<void>(k.records.release());
}
