// Who keeps a client: bubbling, greedy, subscribemode, nested storage objects, purge.
#include "support/patch_fixture.h"

namespace {

using names = std::vector<std::string>;

class discovery : public patch_fixture {};

// Paths are made of the names of the sub-patcher boxes between the storage object's patcher and
// the client, so volume, in the same patcher, has no prefix.
TEST_F(discovery, clients_below_get_path_names) {
    t_object* s = make("vexilstorage", "presets");
    make("vexil", "", "volume");
    t_object* voice = subpatcher("voice");
    t_object* mix = subpatcher("mix", voice);
    make("vexil", "", "gain", mix);
    idle();
    EXPECT_EQ(clients(s), (names{"volume", "voice::mix::gain"}));
}

// An exact match on one path, for tests where the storage object may list other clients as well.
bool holds(const names& list, const char* name) { return std::find(list.begin(), list.end(), name) != list.end(); }

// Both are greedy and see the same client, so the order they were made in decides: a lists freq, b
// does not. Neither box has a name, and b is listed under its first argument.
TEST_F(discovery, two_storage_objects_in_one_patcher_first_takes_the_client) {
    t_object* a = make("vexilstorage", "a @greedy 1");
    t_object* b = make("vexilstorage", "b @greedy 1");
    make("vexil", "", "freq");
    idle();
    EXPECT_TRUE(holds(clients(a), "freq"));
    EXPECT_FALSE(holds(clients(b), "freq"));
    // Each offers itself to the other as a client.
    EXPECT_TRUE(holds(clients(a), "b"));
}

TEST_F(discovery, nested_storage_keeps_its_clients_unless_a_named_greedy_one_is_above) {
    struct { const char* outer; bool outer_gets; } cases[] = {
        {"outer", false},
        {"outer @greedy 1", true},
    };
    for (auto& c : cases) {
        t_object* a = make("vexilstorage", c.outer);
        t_object* sub = subpatcher("sub");
        t_object* b = make("vexilstorage", "inner", "", sub);
        t_object* deeper = subpatcher("deeper", sub);
        make("vexil", "", "freq", deeper);
        idle();
        EXPECT_EQ(clients(b), (names{"deeper::freq"})) << c.outer;
        // The same client has a path relative to each storage object: deeper::freq for the inner
        // one, sub::deeper::freq for the outer. Only that path is looked for, as the outer list
        // may hold others, such as the inner storage object itself.
        names outer = clients(a);
        bool has = std::find(outer.begin(), outer.end(), "sub::deeper::freq") != outer.end();
        EXPECT_EQ(has, c.outer_gets) << c.outer;
        // Each row needs an empty patcher. The old one is closed and the host run to idle before
        // top is replaced, and TearDown closes whichever patcher top names last.
        jpatcher_close(top);
        idle();
        top = jpatcher_new(gensym("top"), nullptr, nullptr);
    }
}

TEST_F(discovery, greedy_2_takes_only_its_own_patcher) {
    t_object* s = make("vexilstorage", "s @greedy 2");
    make("vexil", "", "here");
    make("vexil", "", "below", subpatcher("sub"));
    idle();
    EXPECT_EQ(clients(s), (names{"here"}));
}

// Once inner exists, freq moves to it under a path without sub, and outer lists the new storage
// object itself instead.
TEST_F(discovery, storage_made_later_in_a_sub_patcher_takes_over_its_clients) {
    t_object* a = make("vexilstorage", "outer");
    t_object* sub = subpatcher("sub");
    make("vexil", "", "freq", sub);
    idle();
    EXPECT_EQ(clients(a), (names{"sub::freq"}));
    t_object* b = make("vexilstorage", "inner", "", sub);
    idle();
    EXPECT_EQ(clients(b), (names{"freq"}));
    EXPECT_EQ(clients(a), (names{"sub::inner"}));
}

// Subscribing to osc takes what lies below that sub-patcher. osc2::freq stays out though its path
// begins with the same letters, so names are matched whole.
TEST_F(discovery, subscribemode_takes_subscribed_paths_and_nodes) {
    t_object* s = make("vexilstorage", "presets");
    t_object* osc = subpatcher("osc");
    make("vexil", "", "freq", osc);
    make("vexil", "", "gain", osc);
    make("vexil", "", "freq", subpatcher("osc2"));
    idle();
    send(s, "subscribe osc");
    send(s, "subscribemode 1");
    idle();
    EXPECT_EQ(clients(s), (names{"osc::freq", "osc::gain"}));
}

// Here osc is a client, not a sub-patcher, and subscribemode is on from creation. The subscription
// comes later and must still bring in the box that already exists.
TEST_F(discovery, subscribemode_without_the_node_takes_only_the_exact_path) {
    t_object* s = make("vexilstorage", "presets @subscribemode 1");
    make("vexil", "", "osc");
    make("vexil", "", "freq", subpatcher("osc2"));
    idle();
    send(s, "subscribe osc");
    idle();
    EXPECT_EQ(clients(s), (names{"osc"}));
    take_dump();
    send(s, "subscribe osc");  // already there: the list stays
    send(s, "getsubscriptionlist");
    EXPECT_EQ(take_dump(), (names{"subscriptionlist osc", "subscriptionlist done"}));
}

TEST_F(discovery, purge_drops_items_of_deleted_clients) {
    t_object* s = make("vexilstorage", "presets");
    t_object* sub = subpatcher("sub");
    t_object* freq = make("vexil", "", "freq", sub);
    idle();
    set(freq, "3");
    send(s, "store 1");
    jbox_delete(freq);
    idle();
    send(s, "purge");
    take_dump();
    send(s, "getstoredvalue sub::freq 1");
    EXPECT_TRUE(take_dump().empty());
    EXPECT_TRUE(clients(s).empty());
}

// Every other one of many siblings goes in one purge; those left keep their order, their
// names index and their stored values.
TEST_F(discovery, purge_of_many_siblings_keeps_the_others_in_order) {
    t_object* s = make("vexilstorage", "presets");
    t_object* sub = subpatcher("sub");
    std::vector<t_object*> boxes;
    for (int i = 0; i < 400; ++i) boxes.push_back(make("vexil", "", ("v" + std::to_string(i)).c_str(), sub));
    idle();
    for (t_object* b : boxes) set(b, "7");
    send(s, "store 1");
    names kept;
    for (int i = 0; i < 400; ++i) {
        // Even indexes and 399 go: 201 boxes deleted, 199 kept, from v1 to v397. Both ends of the
        // list are cut as well as its middle.
        if (i % 2 == 0 || i == 399)
            jbox_delete(boxes[i]);
        else
            kept.push_back("sub::v" + std::to_string(i));
    }
    idle();
    send(s, "purge");
    idle();
    EXPECT_EQ(clients(s), kept);
    take_dump();
    send(s, "getstoredvalue sub::v1 1");
    send(s, "getstoredvalue sub::v2 1");
    EXPECT_EQ(take_dump(), names{"sub::v1 7"});
    // A purged name can be used again, and the new client joins at the end, not in its old place.
    make("vexil", "", "v2", sub);
    idle();
    EXPECT_EQ(clients(s).back(), "sub::v2");
}

TEST_F(discovery, purge_forgets_the_aliases_of_what_it_drops) {
    t_object* s = make("vexilstorage", "presets");
    t_object* freq = make("vexil", "", "freq");
    idle();
    send(s, "alias freq f");
    jbox_delete(freq);
    idle();
    send(s, "purge");
    make("vexil", "", "pitch");
    idle();
    // Cleared so that the check below sees only what the alias message prints: f must be free for
    // pitch.
    take_console();
    send(s, "alias pitch f");
    EXPECT_TRUE(take_console().empty());
    EXPECT_EQ(ask(s, "resolvealias f"), names{"resolvealias f pitch"});
}

// The purge removes the last client below panel; the autovexil must still register the next box
// under the same path.
TEST_F(discovery, an_autovexil_purged_of_all_its_boxes_takes_new_ones) {
    t_object* s = make("vexilstorage", "presets");
    t_object* panel = subpatcher("panel");
    make("autovexil", "", "auto", panel);
    t_object* drive = make("numbox", "", "drive", panel);
    idle();
    EXPECT_EQ(clients(s), names{"panel::drive"});
    jbox_delete(drive);
    idle();
    send(s, "purge");
    make("numbox", "", "tone", panel);
    idle();
    EXPECT_EQ(clients(s), names{"panel::tone"});
}

}  // namespace
