// The preset set a read replaces, set aside while the read runs.
//
// Taking it leaves the store empty for the reader: no slots, no names, no records.
// A read that cannot be completed (a file cut short or malformed, a value that could
// not be stored) puts it back with the items' active flags, so the store is exactly as
// it was; a read that completes lets it go, into the open undo step when one is being
// recorded, else to be freed over the host turns after the reply (`oldrecords`). The
// tree must keep its items meanwhile.
#pragma once

#include <memory>
#include <vector>

#include "frame/journal.h"
#include "registry/item.h"

class t_storekeep {
public:
    explicit t_storekeep(t_vexilstorage* x);
    // Hands the kept set to the undo step or the storage object's release.
    ~t_storekeep();
    t_storekeep(const t_storekeep&) = delete;
    t_storekeep& operator=(const t_storekeep&) = delete;

    // Frees what the read made and puts the kept set back.
    void restore();

private:
    struct kept_item {
        t_vexilitem* item;
        t_slotrecords_ptr records;
        char active;
    };

    void release();

    t_vexilstorage* x_;
    journal_quiet quiet_;  // the step keeps the whole set, not each record the reader makes
    t_usedslots slots_;
    std::vector<t_slotname> names_;
    std::vector<kept_item> items_;
};

// Frees the next slice of the set a read replaced, and comes back while any is left.
void records_release_task(t_vexilstorage* x);
