// The feed: what a collect gives after each kind of change, and that it gives nothing
// when nothing changed.
#include <zev/host.h>
#include <zev/observe.h>

#include "app_fixture.h"
#include "feed/feed.h"
#include "interpreter.h"
#include "life/lifecycle.h"

namespace {

// Loads a small patcher, runs script lines against it and compares what the feed hands out with
// what each line should have changed. The fixture makes the feed once the host is idle, run()
// settles the host again after each line, and a collect then gives the changes gathered since the
// collect before it. Collecting uses the changes up, so the order of runs and collects is part of
// every test that does both. The last test leaves this fixture aside and holds the feed's list of
// held clients against the one the storage object sends from its outlet.
class feed_test : public app_fixture {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        vexilstorage_register();
        load(R"({"patcher": {"boxes": [
            {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
            {"class": "vexil", "varname": "freq", "value": [440.0]},
            {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
                {"class": "vexil", "varname": "gain", "value": [1, "a b"]},
                {"class": "numbox", "varname": "loose"}]}}]}})");
        // Work put off by loading has to finish before the feed is made, or it would show up as a
        // change; the first test expects an empty first collect.
        zev_run_until_idle();
        feed = std::make_unique<zev_feed>(top);
    }
    void TearDown() override {
        // The feed was built on top, so it goes first, while the fixture still stands.
        feed.reset();
        app_fixture::TearDown();
    }
    // Takes one line through an interpreter of its own. Output and errors both go to a stream
    // nobody reads, so a line that fails shows only in what the feed gives afterwards.
    void run(const std::string& line) {
        std::ostringstream out;
        zev_interpreter z(top, out, out);
        z.run_line(line, 1);
        zev_run_until_idle();
    }
    // Collects, so it also uses up the pending changes. The paths are copied out as strings and
    // stay good after later collects.
    std::vector<std::string> values() {
        std::vector<std::string> paths;
        for (const zev_feed_node* n : feed->collect().values) paths.push_back(n->path);
        return paths;
    }
    // Collects as well. Only the first storage is looked at, which is enough for a document with
    // one vexilstorage; 0 means no storage changed.
    unsigned storage_bits() {
        const zev_feed_changes& c = feed->collect();
        return c.storages.empty() ? 0 : c.storages[0].what;
    }

    std::unique_ptr<zev_feed> feed;
};

using strings = std::vector<std::string>;

TEST_F(feed_test, the_tree_in_order) {
    strings paths;
    feed->walk([&](const zev_feed_node& n) { paths.push_back(n.path); });
    // A patcher comes before its own boxes, and those come before whatever follows the patcher. A
    // box one patcher down has depth 1.
    EXPECT_EQ(paths, (strings{"presets", "freq", "osc", "osc::gain", "osc::loose"}));
    EXPECT_EQ(feed->find(box("osc::gain"))->depth, 1);
    EXPECT_EQ(feed->find(box("osc"))->kind, zev_feed_kind::patcher);
    EXPECT_TRUE(feed->collect().empty()) << "nothing changed since the feed was made";
}

TEST_F(feed_test, a_value_changed_twice_is_given_once) {
    run(":set osc::gain 2");
    run(":set osc::gain 3");
    run(":set freq 1.");
    // The order is that of the first change, not of the tree: osc::gain was set before freq, and
    // its second set neither moves nor repeats it.
    EXPECT_EQ(values(), (strings{"osc::gain", "freq"}));
    EXPECT_TRUE(feed->collect().empty());
}

TEST_F(feed_test, storage_changes_say_what_changed) {
    struct step {
        const char* line;
        unsigned expected;
    };
    // The steps share one document and build on each other. The file bit comes with the first
    // store and not with the second, and the last recall carries the mix bit because it ends the
    // mix that recallmulti began.
    const step steps[] = {
        {"presets store 1", zev_feed_slots | zev_feed_position | zev_feed_file},
        {"presets slotname 1 first", zev_feed_slots},
        {"presets lock 1 1", zev_feed_slots},
        {"presets store 2", zev_feed_slots | zev_feed_position},
        {"presets recall 1 2 0.5", zev_feed_position},
        {"presets recallmulti 1 2", zev_feed_mix},
        {"presets recall 1", zev_feed_position | zev_feed_mix},
        {"presets getcurrent", 0},
    };
    for (const step& s : steps) {
        values();  // what the clients heard is not asked here
        run(s.line);
        // The window and held bits are masked out, so a step passes whether or not they come
        // along.
        EXPECT_EQ(storage_bits() & ~(zev_feed_windows | zev_feed_held), s.expected) << s.line;
    }
}

TEST_F(feed_test, tree_changes_name_every_box_and_where_new_ones_go) {
    run(":new osc::lfo vexil");
    const zev_feed_changes& made = feed->collect();
    ASSERT_EQ(made.tree.size(), 1u);
    // A new box is placed by the path of the node it follows, here the last box already in osc.
    EXPECT_EQ(made.tree[0].after, "osc::loose");
    ASSERT_EQ(made.tree[0].added.size(), 1u);
    EXPECT_EQ(made.tree[0].added[0].path, "osc::lfo");
    ASSERT_EQ(made.values.size(), 1u) << "a new client's value comes with it";

    run(":rename osc synth");
    const zev_feed_changes& renamed = feed->collect();
    ASSERT_EQ(renamed.tree.size(), 1u);
    strings removed = renamed.tree[0].removed, added;
    // The removed paths are sorted because their order is not part of the check. The added ones
    // are compared as they come, since they are to be put in place in that order.
    std::sort(removed.begin(), removed.end());
    for (const zev_feed_node& n : renamed.tree[0].added) added.push_back(n.path);
    EXPECT_EQ(removed, (strings{"osc", "osc::gain", "osc::lfo", "osc::loose"}));
    EXPECT_EQ(added, (strings{"synth", "synth::gain", "synth::loose", "synth::lfo"}));
    // The renamed patcher keeps its place in the tree, right behind freq.
    EXPECT_EQ(renamed.tree[0].after, "freq");

    run(":delete synth");
    const zev_feed_changes& deleted = feed->collect();
    ASSERT_EQ(deleted.tree.size(), 1u);
    // The patcher and the three boxes in it: gain, loose and lfo.
    EXPECT_EQ(deleted.tree[0].removed.size(), 4u);
    EXPECT_EQ(feed->find(box("freq"))->path, "freq");
}

TEST_F(feed_test, held_clients_are_the_storage_objects_own) {
    std::vector<std::string> held;
    for (const zev_feed_node* n : feed->held(*feed->find(box("presets")))) held.push_back(n->path);
    EXPECT_EQ(held, (strings{"freq", "osc::gain"})) << "a numbox under the default greedy is not held";
}

// Every kind of client: voices, attribute clients and the boxes an autovexil exposes.
TEST_F(app_fixture, held_clients_are_those_the_storage_object_lists) {
    vexilstorage_register();
    load(R"({"patcher": {"boxes": [
        {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
        {"class": "swarm~", "varname": "synth", "voices": 2, "patcher": {"boxes": [
            {"class": "vexil", "varname": "gain", "value": [0.5]}]}},
        {"class": "attrbox", "varname": "amp", "args": ["@gain", 0.5]},
        {"class": "vexil", "varname": "amp::gain"},
        {"class": "numbox", "varname": "loose"},
        {"class": "patcher", "varname": "panel", "patcher": {"boxes": [
            {"class": "autovexil", "varname": "auto"},
            {"class": "numbox", "varname": "drive", "value": [3]}]}}]}})");
    zev_run_until_idle();
    strings listed;
    // The list arrives as one clientlist message per client and a closing one that says done,
    // which is not a client.
    zev_set_outlet_sink([&](const t_outlet_message& m) {
        if (m.sel == gensym("clientlist") && atom_getsym(&m.atoms[0]) != gensym("done"))
            listed.push_back(atom_getsym(&m.atoms[0])->s_name);
    });
    typedmess(object("presets"), gensym("getclientlist"), 0, nullptr);
    zev_run_until_idle();
    // The sink holds a reference to listed, so it is taken out before that list is sorted and goes
    // out of scope.
    zev_set_outlet_sink(nullptr);
    zev_feed feed(top);
    strings held;
    for (const zev_feed_node* n : feed.held(*feed.find(box("presets")))) held.push_back(n->path);
    // Both sides are sorted because only the names have to agree, not their order.
    std::sort(listed.begin(), listed.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, listed);
}

}  // namespace
