// autovexil: which boxes of its patcher it exposes, and what it tells the observers of
// its box as they come, change their names and go.
#include <algorithm>

#include "kit_fixture.h"

namespace {

// Writes down "MESSAGE NAME" for the autovexil notifications it hears.
struct t_listener : t_object {
    // Filled by listener_notify in order of arrival and emptied by autovexil_test::heard.
    std::vector<std::string> heard;
};

// The listener also hears other notifications of the box. It reads data as a symbol only for
// messages with the autovexil_notify prefix, since only those are known to carry a name there.
t_zev_err listener_notify(t_listener* x, t_symbol*, t_symbol* msg, t_object*, void* data) {
    if (std::string_view(msg->s_name).starts_with("autovexil_notify"))
        x->heard.push_back(std::string(msg->s_name) + " " + static_cast<t_symbol*>(data)->s_name);
    return ZEV_ERR_NONE;
}

// Builds the class on the first call and keeps it. It is not registered by name: listen allocates
// from the class pointer directly, so the constructor can simply return null.
t_class* listener_class() {
    static t_class* c = [] {
        t_class* k = class_new("kit_test_listener", +[]() -> t_listener* { return nullptr; },
                               static_cast<void (*)(t_listener*)>(nullptr));
        class_addmethod(k, listener_notify, "notify", ZEV_PRIVATE);
        return k;
    }();
    return c;
}

class autovexil_test : public kit_fixture {
protected:
    void TearDown() override {
        // The listener must go before the base tear-down, which expects no live objects. In a test
        // that never called listen the pointer is still null here.
        object_free(listener);
        kit_fixture::TearDown();
    }
    // The autovexil in box b and a listener on its box.
    t_object* listen(t_object* b) {
        // Call this once per test: a second call would overwrite the pointer, and TearDown frees
        // only the last listener.
        listener = object_alloc<t_listener>(listener_class());
        object_attach_byptr_register(listener, b, ZEV_CLASS_BOX);
        return jbox_get_object(b);
    }
    // Asks the autovexil for its table of attached boxes and returns the names. No table, or a
    // failed key query, gives an empty list.
    static std::vector<std::string> table_names(t_object* av) {
        t_hashtab* tab = nullptr;
        t_object* unused = nullptr;
        object_method(av, gensym("getattachtab"), &tab, &unused);
        long kc = 0;
        t_symbol** kv = nullptr;
        std::vector<std::string> names;
        if (!tab || hashtab_getkeys(tab, &kc, &kv) != ZEV_ERR_NONE) return names;
        for (long i = 0; i < kc; ++i) names.emplace_back(kv[i]->s_name);
        // Only the key array is freed; the names were copied into strings above.
        sysmem_freeptr(kv);
        // Sorted so that the comparison does not depend on the table's own order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Takes the lines and leaves the list empty, so each check sees only what happened since the
    // one before. listen must have been called first.
    std::vector<std::string> heard() { return std::exchange(listener->heard, {}); }

    t_listener* listener = nullptr;
};

using names = std::vector<std::string>;

// One numbox is made before the autovexil and one after it, so both the boxes already present and
// those added later must be found.
TEST_F(autovexil_test, exposes_named_value_boxes_that_are_no_clients) {
    make("numbox", "", "before");
    t_object* av = jbox_get_object(make("autovexil", "", "auto"));
    make("numbox", "", "after");
    make("numbox");                       // no name
    make("vexil", "", "client");          // a client itself
    make("autovexil", "", "other");       // another autovexil
    make("attrbox", "", "knob");          // no value
    make("patcher", "", "sub");           // no value
    EXPECT_EQ(table_names(av), (names{"after", "before"}));
    t_object* box = jpatcher_resolvebox(top, gensym("after"), nullptr);
    EXPECT_EQ(object_method_ptr<t_object>(av, gensym("resolvename"), gensym("after")), box);
    // A box that is not exposed does not resolve, even though a box of that name is in the
    // patcher.
    EXPECT_EQ(object_method_ptr<t_object>(av, gensym("resolvename"), gensym("client")), nullptr);
    EXPECT_EQ(object_method_ptr<t_object>(av, gensym("getp")), top);
    EXPECT_EQ(object_method_ptr<t_symbol>(av, gensym("getn")), gensym("auto"));
}

TEST_F(autovexil_test, tells_its_box_observers_of_boxes_coming_renamed_and_going) {
    t_object* av = listen(make("autovexil", "", "auto"));
    t_object* level = make("numbox", "", "level");
    t_object* plain = make("numbox");
    // The unnamed numbox is not announced; it counts only once it has a name.
    EXPECT_EQ(heard(), names{"autovexil_notify_new level"});
    jbox_set_varname(level, gensym("gain"));
    jbox_set_varname(plain, gensym("pan"));
    // Renaming reads as the old name going and the new one coming, in that order. The box that had
    // no name gives only the second part.
    EXPECT_EQ(heard(), (names{"autovexil_notify_free level", "autovexil_notify_new gain", "autovexil_notify_new pan"}));
    jbox_set_varname(plain, sym_empty());
    // Taking the name away counts as going, although the box itself remains.
    EXPECT_EQ(heard(), names{"autovexil_notify_free pan"});
    jbox_delete(level);
    EXPECT_EQ(heard(), names{"autovexil_notify_free gain"});
    EXPECT_TRUE(table_names(av).empty());
    t_object* elsewhere = jpatcher_new(gensym("elsewhere"), nullptr, nullptr);
    // Named and of the right class, but in another patcher, so the listener must hear nothing.
    make("numbox", "", "other", elsewhere);  // not its patcher
    EXPECT_TRUE(heard().empty());
    jpatcher_close(elsewhere);
}

}  // namespace
