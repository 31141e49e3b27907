// How the tree follows its clients: values, deletions, renames, outputmode.
#include "support/patch_fixture.h"

#include "frame/vexilstorage.h"

namespace {

using lines = std::vector<std::string>;

// storage() casts without asking the class, so it may be given only a box that holds a
// vexilstorage.
class notify : public patch_fixture {
protected:
    t_vexilstorage* storage(t_object* box) { return static_cast<t_vexilstorage*>(jbox_get_object(box)); }
};

TEST_F(notify, outputmode_decides_what_is_echoed) {
    // The same three values, 1, 1 and 2, go in for each mode. Mode 0 echoes none, mode 1 echoes
    // each set, the repeated 1 included, and mode 2 echoes only the changes, so the second 1 is
    // missing there.
    struct { int mode; lines echoed; } cases[] = {
        {0, {}},
        {1, {"freq 1", "freq 1", "freq 2"}},
        {2, {"freq 1", "freq 2"}},
    };
    for (auto& c : cases) {
        t_object* s = make("vexilstorage", ("presets @outputmode " + std::to_string(c.mode)).c_str());
        t_object* freq = make("vexil", "", "freq");
        idle();
        take_dump();
        for (const char* v : {"1", "1", "2"}) set(freq, v);
        EXPECT_EQ(take_dump(), c.echoed) << c.mode;
        // edited must be 1 in mode 0 as well: a change is noted even when nothing is echoed.
        EXPECT_EQ(storage(s)->edited, 1);
        // Both boxes go before the next round, so just one storage object listens and the names
        // presets and freq are free again.
        jbox_delete(s);
        jbox_delete(freq);
        idle();
    }
}

TEST_F(notify, a_store_takes_the_cached_value_whatever_the_outputmode) {
    t_object* s = make("vexilstorage", "presets");
    t_object* freq = make("vexil", "", "freq");
    idle();
    set(freq, "7");
    send(s, "store 1");
    // Drops whatever the store itself reported, so that the reply to getstoredvalue stands alone
    // in the next take.
    take_dump();
    send(s, "getstoredvalue freq 1");
    EXPECT_EQ(take_dump(), lines{"freq 7"});
}

// A client's value is read into room for a few dozen atoms first: values that fill it or
// outgrow it, and lengths that change, must still come whole and count as changes.
TEST_F(notify, values_of_any_length_are_cached_whole_and_compared_whole) {
    t_object* s = make("vexilstorage", "presets @outputmode 2");
    t_object* freq = make("vexil", "", "freq");
    idle();
    take_dump();
    // 63, 64 and 65 lie on both sides of a 64-atom boundary and 200 lies far beyond it; the
    // closing 64 and 2 make the value shrink again, so leftovers of a longer value would show.
    for (int n : {1, 3, 63, 64, 65, 200, 64, 2}) {
        std::string value;
        // Atom i is i + n, so n = 3 gives "3 4 5". Each length differs from the one before it in
        // its atoms too.
        for (int i = 0; i < n; ++i) value += (i ? " " : "") + std::to_string(i + n);
        set(freq, value.c_str());
        set(freq, value.c_str());  // the same again: not a change
        // Two sets, one line: under outputmode 2 the second set must compare equal over its whole
        // length. A comparison that went wrong past some atom would echo it again.
        EXPECT_EQ(take_dump(), lines{"freq " + value}) << n;
        send(s, "store 1");
        take_dump();
        send(s, "getstoredvalue freq 1");
        EXPECT_EQ(take_dump(), lines{"freq " + value}) << n;
    }
}

TEST_F(notify, deleting_clients_detaches_them_and_rescans_when_a_node_empties) {
    t_object* s = make("vexilstorage", "presets");
    t_object* sub = subpatcher("sub");
    t_object* a = make("vexil", "", "a", sub);
    t_object* b = make("vexil", "", "b", sub);
    idle();
    EXPECT_EQ(clients(s), (lines{"sub::a", "sub::b"}));
    // No idle() follows the deletions at first: the client must leave the list during jbox_delete
    // itself, and the pending count then tells whether a rescan was queued. The count means
    // something only because idle() has emptied the queue above.
    jbox_delete(a);
    EXPECT_EQ(zev_pending(), 0);  // one of two: no rescan
    EXPECT_EQ(clients(s), lines{"sub::b"});
    jbox_delete(b);
    EXPECT_GT(zev_pending(), 0);  // the node is left empty
    idle();
    EXPECT_TRUE(clients(s).empty());
}

TEST_F(notify, deleting_a_sub_patcher_detaches_its_clients) {
    t_object* s = make("vexilstorage", "presets");
    // Made by hand and not with subpatcher(), which answers only the inner patcher: this test
    // needs the box, to delete it with both clients inside.
    t_object* subbox = make("patcher", "", "sub");
    long index = 0;
    t_object* sub = object_subpatcher(jbox_get_object(subbox), &index, nullptr);
    make("vexil", "", "a", sub);
    make("vexil", "", "b", sub);
    make("vexil", "", "c");
    idle();
    jbox_delete(subbox);
    idle();
    EXPECT_EQ(clients(s), lines{"c"});
}

TEST_F(notify, renaming_a_client_registers_it_under_its_new_path) {
    t_object* s = make("vexilstorage", "presets");
    t_object* freq = make("vexil", "", "freq");
    idle();
    set(freq, "2");
    send(s, "store 1");
    jbox_set_varname(freq, gensym("pitch"));
    idle();
    EXPECT_EQ(clients(s), lines{"pitch"});
    take_dump();
    send(s, "getstoredvalue freq 1");  // the old item stays, detached
    // Preset 1 was stored while the client was called freq, so nothing is stored under pitch, and
    // freq no longer names a client. Neither question gets an answer.
    send(s, "getstoredvalue pitch 1");
    EXPECT_TRUE(take_dump().empty());
}

TEST_F(notify, renaming_the_storage_box_renames_the_storage_object) {
    t_object* s = make("vexilstorage", "presets");
    idle();
    // The checks follow without idle(), so the new name must arrive within the call. The file name
    // is derived from it: banks gives banks.json.
    jbox_set_varname(s, gensym("banks"));
    EXPECT_STREQ(storage(s)->name->s_name, "banks");
    EXPECT_STREQ(storage(s)->filename->s_name, "banks.json");
}

TEST_F(notify, notifymode_reports_registration_and_removal) {
    make("vexilstorage", "presets @notifymode 1");
    t_object* freq = make("vexil", "", "freq", subpatcher("osc"));
    idle();
    lines out = take_dump();
    // Searches for single lines, since the dump of a start-up may hold other reports around them.
    // The node osc is announced as well as the client below it.
    EXPECT_NE(std::find(out.begin(), out.end(), "client_add osc"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "client_add osc::freq"), out.end());
    jbox_delete(freq);
    // Taken without idle(): the removal is reported while the box is being deleted.
    out = take_dump();
    EXPECT_NE(std::find(out.begin(), out.end(), "client_remove osc::freq"), out.end());
}

}  // namespace
