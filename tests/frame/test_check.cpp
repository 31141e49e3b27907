// The storage object's self-checks: quiet over a store that was edited in every way, and
// naming each kind of disagreement they look for when one is made by hand.
#include <functional>

#include "support/patch_fixture.h"

#include "frame/check.h"
#include "presets/records.h"
#include "registry/tree.h"

namespace {

// Set-up builds a store with history: slots stored, locked, copied, removed and inserted, an
// alias, and both windows open. The tests then check it as it is or damage one link at a time.
class self_check : public patch_fixture {
protected:
    void SetUp() override {
        patch_fixture::SetUp();
        box = make("vexilstorage", "presets @autorestore 0 @savemode 0");
        a = make("vexil", "", "a");
        // The second client sits in a subpatcher, so the client tree has a level below the top to
        // be checked too.
        make("vexil", "", "b", subpatcher("sub"));
        idle();
        x = static_cast<t_vexilstorage*>(jbox_get_object(box));
        set(a, "1");
        for (const char* text : {"store 1", "store 2 two", "lock 2 1", "store 4", "copy 1 5", "remove 3",
                                 "setstoredvalue a 9 7", "insert 1", "alias a al", "storagewindow",
                                 "clientwindow"})
            send(box, text);
        // Lets everything the messages posted run out first, so that the checks do not look at a
        // store halfway through a change.
        idle();
        item = item_resolve(x, gensym("a"));
    }

    t_object* box = nullptr;
    t_object* a = nullptr;
    t_vexilstorage* x = nullptr;
    t_vexilitem* item = nullptr;
};

TEST_F(self_check, an_edited_store_with_open_windows_checks_clean) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(vexilstorage_check(x), "");
    // The store must also agree with itself after slots were purged and a client box has gone,
    // with the windows still open.
    send(box, "purge");
    jbox_delete(a);
    idle();
    EXPECT_EQ(vexilstorage_check(x), "");
}

// A way to break the store by hand: it answers how to mend it again.
using breaker = std::function<std::function<void()>(t_vexilstorage*, t_vexilitem*)>;

struct broken_case {
    const char* found;  // words of the report
    breaker breaks;
};

// Each entry breaks one link only, and its text is a part of the report, since the full report may
// name the item or slot as well.
const broken_case broken_cases[] = {
    {"slot index does not give the first record",
     [](t_vexilstorage*, t_vexilitem* item) {
         // The record is looked up before its index entry goes, because the mending needs the
         // pointer to add it back.
         t_vexilslot* first = slot_record_find(item, 2);
         item->slotrecords->first.erase(2);
         return [item, first] { item->slotrecords->first.add(2, first); };
     }},
    {"miscounts the second records",
     [](t_vexilstorage*, t_vexilitem* item) {
         ++item->slotrecords->seconds;
         return [item] { --item->slotrecords->seconds; };
     }},
    {"has a bad entry",
     [](t_vexilstorage* x, t_vexilitem*) {
         x->usedslots.set(1, 3);
         // Writes a plain 1 and not a remembered value, so it fits only while the set-up leaves
         // slot 1 with that entry.
         return [x] { x->usedslots.set(1, 1); };
     }},
    {"has two names",
     [](t_vexilstorage* x, t_vexilitem*) {
         // This makes a second name only because slot 3 has one already: "two" was given to slot 2
         // and moved up when "insert 1" made room.
         x->slotnames.push_back({3, gensym("again")});
         return [x] { x->slotnames.pop_back(); };
     }},
    {"name index does not give the first child",
     [](t_vexilstorage* x, t_vexilitem* item) {
         // An item without a parent is listed in the storage object's top-level tree.
         t_itemlist* list = item->parent ? item->parent->children.get() : x->clienttree.get();
         list->byname.erase(item->name);
         // Filed again under a wrong name, so the index keeps its size and only the link from name
         // to item is wrong.
         list->byname[gensym("elsewhere")] = item;
         return [list, item] {
             list->byname.erase(gensym("elsewhere"));
             list->byname[item->name] = item;
         };
     }},
    {"lookup entry is not under its item's key",
     [](t_vexilstorage*, t_vexilitem* item) {
         t_object* key = item->lookupkey;
         // The item's own address stands in as a key that the item is not filed under.
         item->lookupkey = reinterpret_cast<t_object*>(item);
         return [item, key] { item->lookupkey = key; };
     }},
    {"client is not a live object",
     [](t_vexilstorage*, t_vexilitem* item) {
         t_object* client = item->client;
         // Static, because the check reads this address after the lambda has returned.
         static t_object not_an_object;
         item->client = &not_an_object;
         return [item, client] { item->client = client; };
     }},
};

TEST_F(self_check, each_broken_link_is_named) {
    ASSERT_NE(item, nullptr);
    for (const broken_case& c : broken_cases) {
        std::function<void()> mend = c.breaks(x, item);
        std::string found = vexilstorage_check(x);
        EXPECT_NE(found.find(c.found), std::string::npos) << c.found << ": " << found;
        mend();
        // Mending has to leave a clean report, or the damage of one case would show up in the
        // next.
        EXPECT_EQ(vexilstorage_check(x), "") << c.found;
    }
}

}  // namespace
