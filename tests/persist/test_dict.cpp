// The dictionary form of the preset set, the values exchanged with the parameter
// system, and the object's entries in its box's dictionary.
#include "persist/boxdict.h"
#include "persist/dict.h"

#include "persist_fixture.h"

namespace {

using dict_ptr = zev::object_ptr<t_dictionary>;

// Adds the way out, built, and the way in, apply, to the persist fixture, both as JSON text so
// that tests can compare whole dictionaries.
class dict : public persist_fixture {
protected:
    std::string built() {
        dict_ptr d(presets_todict(x()));
        return d ? dictionary_tojson(d.get()) : "<none>";
    }
    void apply(const std::string& json) {
        dict_ptr d(dictionary_fromjson(json, nullptr));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(d) << json;
        EXPECT_EQ(presets_fromdict(x(), d.get()), 0);
    }
};

// Slot 12 is stored before slot 3, yet 3 must come first. The values show three shapes: one atom
// stands bare, none gives null, and several make an array. "lock" and "name" appear only for the
// slot that has them.
TEST_F(dict, building_gives_slots_by_number_and_values_by_path) {
    EXPECT_EQ(built(), "{\"vexilstorage\":{\"name\":\"presets\",\"slots\":{}}}");
    store(12, "1", "", "1.5 x");
    ask("slotname 12 twelve");
    ask("lock 12 1");
    store(3, "2", "3", "4");
    EXPECT_EQ(built(),
              "{\"vexilstorage\":{\"name\":\"presets\",\"slots\":{"
              "\"3\":{\"id\":3,\"data\":{\"a\":2,\"b\":3,\"sub::c\":4}},"
              "\"12\":{\"id\":12,\"lock\":1,\"name\":\"twelve\",\"data\":{\"a\":1,\"b\":null,\"sub::c\":[1.5,\"x\"]}}}}}");
}

TEST_F(dict, clientstate_lists_inactive_items_in_modes_1_and_3) {
    // Switching off the patcher also lists the client inside it, so both sub and sub::c are
    // expected.
    ask("active sub 0");
    for (int mode : {0, 1, 2, 3}) {
        ask("activewritemode " + std::to_string(mode));
        bool listed = built().find("\"clientstate\":{\"active\":{\"sub\":0,\"sub::c\":0}}") != std::string::npos;
        EXPECT_EQ(listed, mode == 1 || mode == 3) << mode;
    }
    // The loop ends in mode 3, which does list inactive items, so the entry is missing here
    // because nothing is inactive any more.
    ask("active sub 1");
    EXPECT_EQ(built().find("clientstate"), std::string::npos);
}

// The file's text is written a slot at a time; it must be the whole dictionary's text,
// whatever the slots, names, values and client states hold.
TEST_F(dict, the_text_written_by_slots_is_the_text_of_the_dictionary) {
    // Compares the text from presets_tojson with the dictionary's own text for the state reached
    // so far; the label tells which state failed.
    auto same = [&](const char* what) {
        std::string text;
        ASSERT_TRUE(presets_tojson(x(), &text)) << what;
        EXPECT_EQ(text, built()) << what;
    };
    same("no slots");
    store(12, "1", "", "1.5 x");
    store(3, "2 3 4 5", "-7", "0.1");
    t_atom named[2];
    atom_setlong(&named[0], 12);
    atom_setsym(&named[1], gensym("q\"b\\t\tn\n\x01"));
    // Sent as atoms and not as text, so the quote, backslash, tab, line break and control
    // character reach the slot name without passing through the message parser.
    typedmess(x(), gensym("slotname"), 2, named);
    ask("lock 12 1");
    t_atom odd[2];
    atom_setsym(&odd[0], gensym("a \"quoted\" \\ value\r"));
    atom_setfloat(&odd[1], 1e30f);
    object_setvalueof(jbox_get_object(b), 2, odd);
    // Uses the plain message, because the store helper would first overwrite the value just given
    // to b.
    ask("store 7");
    same("names, locks and values of every length");
    ask("active sub 0");
    ask("activewritemode 1");
    same("inactive clients");
    // A client whose path is another's: the dictionary keeps one entry for both.
    make("vexil", "", "sub::c");
    // Runs the host so that the storage object takes in the new client before the next store.
    idle();
    store(8, "1", "2", "3");
    same("two clients of one path");
}

// Having no clients gives null, which differs from having clients but no slots: that gives a
// dictionary with an empty "slots" entry.
TEST_F(dict, without_clients_there_is_no_dictionary) {
    t_object* other = make("vexilstorage", "other @autorestore 0 @savemode 0", "", subpatcher("lone"));
    idle();
    EXPECT_EQ(presets_todict(static_cast<t_vexilstorage*>(jbox_get_object(other))), nullptr);
}

// One dictionary to apply and what it must leave behind, both in the slots and on the console.
struct apply_case {
    const char* what;
    const char* slots;    // the "slots" dictionary applied
    const char* store;    // store_text afterwards
    const char* console;  // joined by "|"
};

class dict_applying : public dict, public ::testing::WithParamInterface<apply_case> {};

TEST_P(dict_applying, gives_the_slot_store) {
    const apply_case& k = GetParam();
    // Throws away lines from the set-up, so that only messages caused by apply are compared.
    take_console();
    apply(std::string("{\"vexilstorage\":{\"name\":\"any\",\"slots\":") + k.slots + "}}");
    std::string joined;
    for (const std::string& l : take_console()) joined += (joined.empty() ? "" : "|") + l;
    EXPECT_EQ(joined, k.console);
    EXPECT_EQ(store_text(x()), k.store);
}

// The "id" inside an entry decides the slot and the key does not: key "9" with id 3 fills slot 3.
// A missing id, 0 or 1e40 is reported and skipped. A slot comes into being only through a value
// that some client takes, so a name and lock alone make none. One dictionary inside a list drops
// the whole value, as with b given [2,{"x":1}]. Tests are named by index because the descriptions
// hold spaces, which test names may not have.
INSTANTIATE_TEST_SUITE_P(cases, dict_applying, ::testing::Values(
    apply_case{"values by path", "{\"1\":{\"id\":1,\"data\":{\"a\":5,\"sub::c\":[1,\"b c\"],\"b\":null}}}",
               "slot 1 []\n  a = 5\n  b = -\n  sub::c = 1 \"b c\"\n", ""},
    apply_case{"bad ids are reported and skipped",
               "{\"x\":{\"data\":{\"a\":1}},\"0\":{\"id\":0,\"data\":{\"a\":1}},\"2\":{\"id\":2,\"data\":{\"a\":2}}}",
               "slot 2 []\n  a = 2\n  b = -\n  sub::c = -\n",
               "error: bad preset slot number while parsing JSON file|"
               "error: bad preset slot number while parsing JSON file"},
    apply_case{"the largest long is a slot, an id beyond it is none",
               "{\"1\":{\"id\":2147483647,\"data\":{\"a\":1}},\"2\":{\"id\":1e40,\"data\":{\"a\":1}}}",
               "slot 2147483647 []\n  a = 1\n  b = -\n  sub::c = -\n",
               "error: bad preset slot number while parsing JSON file"},
    apply_case{"slots may give their values in other orders",
               "{\"1\":{\"id\":1,\"data\":{\"a\":1,\"b\":2}},\"2\":{\"id\":2,\"data\":{\"b\":3,\"zz\":4,\"a\":5}}}",
               "slot 1 []\n  a = 1\n  b = 2\n  sub::c = -\nslot 2 []\n  a = 5\n  b = 3\n  sub::c = -\n", ""},
    apply_case{"a slot without data is not made", "{\"2\":{\"id\":2,\"name\":\"n\",\"lock\":1}}", "", ""},
    apply_case{"values of no client are dropped", "{\"2\":{\"id\":2,\"name\":\"n\",\"data\":{\"zz\":1}}}", "", ""},
    apply_case{"name and lock", "{\"4\":{\"id\":4,\"lock\":1,\"name\":\"four\",\"data\":{\"b\":\"w\"}}}",
               "slot 4 locked [four]\n  a = -\n  b = w\n  sub::c = -\n", ""},
    apply_case{"values holding a dictionary are left out",
               "{\"1\":{\"id\":1,\"data\":{\"a\":{\"inner\":1},\"b\":[2,{\"x\":1}],\"sub::c\":3}}}",
               "slot 1 []\n  a = -\n  b = -\n  sub::c = 3\n", ""},
    apply_case{"entries apply in order of id",
               "{\"9\":{\"id\":3,\"data\":{\"a\":1}},\"1\":{\"id\":7,\"data\":{\"a\":2}}}",
               "slot 3 []\n  a = 1\n  b = -\n  sub::c = -\nslot 7 []\n  a = 2\n  b = -\n  sub::c = -\n", ""}),
    [](const ::testing::TestParamInfo<apply_case>& info) { return "case" + std::to_string(info.index); });

TEST_F(dict, applying_keeps_locked_slots_and_applies_active_whatever_the_mode) {
    store(5, "1", "2", "3");
    ask("lock 5 1");
    // Slot 6 is not locked, so applying a dictionary without it removes it, while the locked slot
    // 5 stays. Switching off "sub" also makes sub::c inactive, and the unknown path "nothing" is
    // passed over. The mode stays 0, so the client states apply even in a mode that would not
    // write them.
    store(6, "4", "5", "6");
    apply("{\"vexilstorage\":{\"slots\":{\"5\":{\"id\":5,\"data\":{\"a\":9}}},"
          "\"clientstate\":{\"active\":{\"sub\":0,\"nothing\":0}}}}");
    // Slot 5 survives and gets a second record for a; it takes the dictionary's lock.
    EXPECT_EQ(store_text(x()), "slot 5 []\n  a = 1\n  b = 2\n  sub::c = 3\ninactive sub\ninactive sub::c\n");
    EXPECT_EQ(x()->activewritemode, 0);
}

// A dictionary without a "vexilstorage" entry is no error: apply still expects 0, and the slots
// are left alone.
TEST_F(dict, applying_without_the_entry_changes_nothing) {
    store(5, "1", "2", "3");
    std::string before = store_text(x());
    apply("{\"other\":{}}");
    EXPECT_EQ(store_text(x()), before);
}

// Adds the parameter system's view of the storage object to the dict helpers.
class value : public dict {
protected:
    // Asks as the parameter system does and picks out the dictionary. *got is null unless the
    // answer is exactly one atom holding a dictionary. The pointer is borrowed: callers compare or
    // read it and do not free it.
    t_zev_long getvalue(t_object** got) {
        long ac = 0;
        t_atom* av = nullptr;
        t_zev_err err = zev_parameter_getvalue(x(), &ac, &av);
        zev::atoms held(ac, av);
        *got = ac == 1 && atomisdictionary(av) ? atom_getobj(av) : nullptr;
        return err;
    }
};

TEST_F(value, the_parameter_system_gets_the_cached_dictionary_while_nothing_changed) {
    store(1, "1", "2", "3");
    ask("parameter_enable 1");
    t_object* first = nullptr;
    t_object* again = nullptr;
    ASSERT_EQ(getvalue(&first), 0);
    ASSERT_EQ(getvalue(&again), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, again);  // unsaved: built anew each time
    // Writing the set clears its unsaved state, so from here on two questions must give the same
    // dictionary, the one kept in paramdict.
    ask("write saved");
    ASSERT_EQ(getvalue(&first), 0);
    ASSERT_EQ(getvalue(&again), 0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, x()->paramdict.get());
}

// A write or an XML read clears unsaved: what the parameter system gets next must be
// the set as it is then, not the dictionary cached before.
TEST_F(value, the_parameter_system_gets_the_set_after_a_write_or_an_xml_read) {
    // The dictionary handed over, as text; calls that ignore the result are there to leave a
    // cached dictionary behind.
    auto handed = [&] {
        t_object* d = nullptr;
        EXPECT_EQ(getvalue(&d), 0);
        return d ? dictionary_tojson(static_cast<t_dictionary*>(d)) : "<none>";
    };
    ask("parameter_enable 1");
    store(1, "1", "2", "3");
    ask("writexml one");
    // Caches the set with slot 1 only. If the write below did not replace it, the next answer
    // would lack slot 2.
    handed();
    store(2, "4", "5", "6");
    ask("write two");
    EXPECT_EQ(handed(), built());
    // Caches again before slot 3 is stored. The XML read then returns the set to slot 1, so an old
    // cache would show slots that are gone.
    handed();
    store(3, "7", "8", "9");
    ASSERT_EQ(ask("read one.xml"), lines{"read one.xml 1"});
    EXPECT_EQ(handed(), built());
}

// A file value holding a dictionary must not point into the file's dictionary, which
// goes once the parameter system is handed a new one.
TEST_F(value, a_dictionary_in_a_file_value_is_left_out) {
    // The value of a holds a dictionary and that of b a plain number, so the test can see that
    // only the first is dropped.
    put("d.json", "{\"vexilstorage\":{\"slots\":{\"1\":{\"id\":1,\"data\":{\"a\":{\"inner\":1},\"b\":2}}}}}");
    ASSERT_EQ(ask("read d.json"), lines{"read d.json 1"});
    // A store leaves the set unsaved, so the getvalue below builds a new dictionary in place of
    // the one that came from the file.
    ask("store 4");
    ask("parameter_enable 1");
    t_object* d = nullptr;
    ASSERT_EQ(getvalue(&d), 0);
    ASSERT_EQ(ask("write f.json"), lines{"write f.json 1"});
    EXPECT_EQ(get("f.json").find("inner"), std::string::npos);
    EXPECT_NE(get("f.json").find("\"b\""), std::string::npos);
}

TEST_F(value, others_get_the_recall_position) {
    store(1, "1", "2", "3");
    // Makes 1 the recall position, which is the value expected while parameter_enable is off.
    ask("recall 1");
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_method(x(), gensym("getvalueof_ext"), &ac, &av, static_cast<t_object*>(x())), 0);
    zev::atoms held(ac, av);
    EXPECT_EQ(atoms_to_text(ac, av), "1");
    ask("parameter_enable 1");
    // Asks with a null last argument while parameter_enable is on; only the result code is
    // checked.
    ASSERT_EQ(object_method(x(), gensym("getvalueof_ext"), &ac, &av, static_cast<t_object*>(nullptr)), 0);
}

// A value that arrives before the storage object has started is kept in heldvalue, and the first
// idle run applies it. A number becomes the recall position, a dictionary becomes the slots.
TEST_F(value, values_set_while_loading_are_held_until_start_up) {
    store(2, "7", "8", "9");
    ask("write held");
    t_object* p = subpatcher("later");
    make("vexil", "", "a", p);
    t_object* box = make("vexilstorage", "later @autorestore 0", "", p);
    auto* y = static_cast<t_vexilstorage*>(jbox_get_object(box));
    t_atom two;
    atom_setlong(&two, 2);
    object_method(y, gensym("setvalueof_ext"), 1L, &two);
    // The host has not run since the box was made, so the value must still be waiting.
    EXPECT_NE(y->heldvalue, nullptr);
    idle();
    EXPECT_EQ(y->heldvalue, nullptr);
    // The position is taken over although this new storage object has no slot 2 stored.
    EXPECT_EQ(atoms_to_text(y->positioncount, y->position), "2");

    // A dictionary, with parameter_enable on, is applied.
    t_object* q = subpatcher("later2");
    make("vexil", "", "a", q);
    box = make("vexilstorage", "later2 @autorestore 0 @parameter_enable 1", "", q);
    y = static_cast<t_vexilstorage*>(jbox_get_object(box));
    // The test keeps its own reference to this dictionary, so the storage object has to end up
    // with a different one, as the last check shows.
    dict_ptr d(dictionary_fromjson("{\"vexilstorage\":{\"slots\":{\"4\":{\"id\":4,\"data\":{\"a\":5}}}}}", nullptr));
    t_atom da;
    atom_setobj(&da, d.get());
    object_method(y, gensym("setvalueof_ext"), 1L, &da);
    idle();
    EXPECT_EQ(store_text(y), "slot 4 []\n  a = 5\n");
    EXPECT_NE(y->paramdict.get(), d.get());
}

// Only settings that were changed are written. The curve is saved as a number followed by its
// argument: exp 3. gives [5,3.0] and table curve gives [6,"curve"].
TEST_F(dict, appendtodictionary_adds_the_settings_that_differ) {
    ask("priority b 2");
    ask("interp a exp 3.");
    ask("interp sub::c table curve");
    ask("active sub::c 0");
    ask("alias sub::c cee");
    ask("subscribe a sub");
    ask("write current");
    dict_ptr d(dictionary_new());
    object_method(x(), gensym("appendtodictionary"), d.get());
    EXPECT_EQ(dictionary_tojson(d.get()),
              "{\"alias\":{\"sub::c\":\"cee\"},\"priority\":{\"b\":2},"
              "\"interp\":{\"a\":[5,3.0],\"sub::c\":[6,\"curve\"]},\"active\":{\"sub::c\":0},"
              "\"subscribe\":[\"a\",\"sub\"]}");
    // The earlier write already set a file name, but it is saved only once autorestore is on.
    ask("autorestore 1");
    dict_ptr e(dictionary_new());
    object_method(x(), gensym("appendtodictionary"), e.get());
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    EXPECT_EQ(dictionary_tojson(e.get()).rfind("{\"autorestore\":\"current.json\",", 0), 0u);
}

// Reads back the kind of entries that appendtodictionary writes, this time during the creation of
// a box. The clients a and sub::c are made first, so the paths in the dictionary have something to
// refer to.
TEST_F(dict, the_box_dictionary_is_read_back_at_creation) {
    t_object* p = subpatcher("again");
    make("vexil", "", "a", p);
    t_object* deeper = subpatcher("sub", p);
    make("vexil", "", "c", deeper);
    t_dictionary* saved = dictionary_fromjson(
        "{\"autorestore\":\"stored.json\",\"alias\":{\"sub::c\":\"cee\"},\"priority\":{\"a\":2},"
        "\"interp\":{\"a\":[5,3.0],\"sub::c\":[6,\"curve\"]},\"active\":{\"sub::c\":0},\"other\":1}",
        nullptr);
    t_atom name;
    atom_setsym(&name, gensym("again"));
    t_object* box = jpatcher_newbox(p, gensym("vexilstorage"), 1, &name, gensym("again"), saved);
    idle();
    auto* y = static_cast<t_vexilstorage*>(jbox_get_object(box));
    // The storage object removes the entries it understands and leaves "other", which is not its
    // own.
    EXPECT_EQ(dictionary_tojson(jbox_get_saveddict(box)), "{\"other\":1}");
    EXPECT_EQ(y->filename, gensym("stored.json"));
    EXPECT_EQ(ask(box, "getpriority a"), lines{"priority a 2"});
    EXPECT_EQ(ask(box, "getinterp a"), lines{"interp a exp 3.0"});
    // The alias works in place of the path, so this line checks the alias and the curve together.
    EXPECT_EQ(ask(box, "getinterp cee"), lines{"interp cee table curve"});
    EXPECT_EQ(ask(box, "getactive sub::c"), lines{"active sub::c 0"});
    EXPECT_EQ(ask(box, "resolvealias cee"), lines{"resolvealias cee sub::c"});
}

// With each allocation of the box's creation failing in turn, the settings are either
// all read back or the console says what was not.
TEST_F(dict, a_box_dictionary_that_cannot_be_read_back_is_said) {
    t_object* p = subpatcher("again");
    make("vexil", "", "a", p);
    idle();
    const char* json = "{\"alias\":{\"a\":\"ay\"},\"priority\":{\"a\":2},\"interp\":{\"a\":[5,3.0]}}";
    bool completed = false;
    // Round n makes the nth allocation fail. Once creation needs fewer than n allocations the
    // fault does not fire, and the loop ends because every failure point has been tried. The limit
    // of 300 only stops a loop that would not end.
    for (long n = 1; n < 300 && !completed; ++n) {
        // Made anew for each round and before the fault is armed, so its own allocations are not
        // counted.
        t_dictionary* saved = dictionary_fromjson(json, nullptr);
        t_atom name;
        atom_setsym(&name, gensym("again"));
        // Empties the console, so that the lines checked below come from this round.
        take_console();
        fault_arm(fault_kind::alloc, n);
        t_object* box = jpatcher_newbox(p, gensym("vexilstorage"), 1, &name, gensym("again"), saved);
        // Read before the fault is disarmed: zero means that creation went through untouched.
        completed = fault_fired(fault_kind::alloc) == 0;
        fault_disarm();
        idle();
        lines console = take_console();
        // No box at all is an accepted outcome; the check concerns boxes that exist but may lack
        // settings.
        if (!box) continue;
        bool whole = ask(box, "getpriority a") == lines{"priority a 2"} &&
                     ask(box, "getinterp a") == lines{"interp a exp 3.0"} &&
                     ask(box, "resolvealias ay") == lines{"resolvealias ay a"};
        // Missing settings are allowed only when the console has said something; silence requires
        // all three to be back.
        EXPECT_TRUE(whole || !console.empty()) << n;
        // Removes the box and drops its output, so the next round starts from the same patcher.
        jbox_delete(box);
        idle();
        take_dump();
    }
    // Fails if the limit was reached first, since later allocations would then be untested.
    EXPECT_TRUE(completed);
}

}  // namespace
