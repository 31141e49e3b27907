// What a patcher tells its observers about its boxes, and the attribute objects each
// object has of its own.
#include "core_fixture.h"

namespace {

// Fixture for tests that watch a patcher through a second object. The observer shares the event
// log with the boxes, so one comparison covers both the notifications and the order in which
// objects die.
class box_events : public host_core {
protected:
    // A probe observing patcher p; the test frees it.
    t_probe* observe(t_object* p) {
        t_probe* w = loose("w");
        object_attach_byptr_register(w, p, ZEV_CLASS_BOX);
        // Drops whatever was logged up to here, so that a test compares just what follows the
        // registration.
        take_events();
        return w;
    }
};

TEST_F(box_events, a_patcher_reports_boxes_joining_renamed_and_deleted) {
    // This box joins before the observer is attached, so no box_new is expected for it. The one
    // box_new in the log belongs to b.
    t_object* a = box("a", "a");
    t_probe* w = observe(top);
    t_object* b = box("b", "b");
    jbox_set_varname(a, gensym("c"));
    // The order is the point here: box_free reaches the observer before b's object logs its free
    // and its destructor.
    jbox_delete(b);
    EXPECT_EQ(take_events(), (std::vector<std::string>{
                                 "w notify box_new jpatcher",
                                 "w notify box_rename jpatcher",
                                 "w notify box_free jpatcher",
                                 "b free",
                                 "b dtor",
                             }));
    object_free(w);
}

TEST_F(box_events, the_box_is_whole_when_its_deletion_is_told) {
    // Writes down, at the moment of the notification, the box's name and whether it still has its
    // object. Looking after jbox_delete would be too late.
    struct t_check : t_object {
        std::vector<std::string> seen;
    };
    // Built once, on the first run of this line, and kept for the process. Instances come from
    // object_alloc, so the constructor can answer null; the cast gives the null free function a
    // type that class_new can work with.
    static t_class* c = [] {
        t_class* k = class_new("box_event_check", +[](t_symbol*, long, t_atom*) -> t_check* { return nullptr; },
                               static_cast<void (*)(t_check*)>(nullptr));
        class_addmethod(k, +[](t_check* x, t_symbol*, t_symbol* msg, t_object*, void* data) -> t_zev_err {
            auto* b = static_cast<t_object*>(data);
            // data is used as a box under this message alone; other notifications arrive here too
            // and are passed over.
            if (msg == patcher_notify_symbols().box_free)
                x->seen.push_back(std::string(jbox_get_varname(b)->s_name) + (jbox_get_object(b) ? " whole" : " empty"));
            return ZEV_ERR_NONE;
        }, "notify", ZEV_PRIVATE);
        return k;
    }();
    auto* x = object_alloc<t_check>(c);
    object_attach_byptr_register(x, top, ZEV_CLASS_BOX);
    jbox_delete(box("gone", "gone"));
    EXPECT_EQ(x->seen, std::vector<std::string>{"gone whole"});
    // Closing a whole patcher tells of the patcher, not of each box in it.
    t_object* inner = nullptr;
    t_object* holder = box("h sub", "h");
    long index = 0;
    inner = object_subpatcher(jbox_get_object(holder), &index, nullptr);
    ASSERT_NE(inner, nullptr);
    box("deep", "deep", inner);
    // x now observes both top and inner. If closing the holder told of each inner box, "deep
    // whole" would show up next to "h whole".
    object_attach_byptr_register(x, inner, ZEV_CLASS_BOX);
    x->seen.clear();
    jbox_delete(holder);
    EXPECT_EQ(x->seen, std::vector<std::string>{"h whole"});
    object_free(x);
    take_events();
}

TEST_F(box_events, each_object_has_its_own_attribute_objects) {
    t_probe* a = probe(box("a"));
    t_probe* b = probe(box("b"));
    // Attribute objects are compared by address: one object and one name give the same pointer
    // again, while another object or another name gives a different one.
    t_object* la = object_attr_get(a, gensym("l"));
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(object_attr_get(a, gensym("l")), la);  // the same on every call
    EXPECT_NE(object_attr_get(b, gensym("l")), la);
    EXPECT_NE(object_attr_get(a, gensym("c")), la);
    EXPECT_EQ(object_attr_get(a, gensym("nosuch")), nullptr);
    EXPECT_EQ(object_method_ptr<t_symbol>(la, gensym("getname")), gensym("l"));

    // The attribute-changed notification carries the sender's own attribute object.
    struct t_keep : t_object {
        void* data = nullptr;
    };
    // The handler keeps the data pointer of the last notification, which is enough because a
    // single set follows the registration.
    static t_class* c = [] {
        t_class* k = class_new("attr_event_keep", +[](t_symbol*, long, t_atom*) -> t_keep* { return nullptr; },
                               static_cast<void (*)(t_keep*)>(nullptr));
        class_addmethod(k, +[](t_keep* x, t_symbol*, t_symbol*, t_object*, void* data) -> t_zev_err {
            x->data = data;
            return ZEV_ERR_NONE;
        }, "notify", ZEV_PRIVATE);
        return k;
    }();
    auto* k = object_alloc<t_keep>(c);
    object_attach_byptr_register(k, b, ZEV_CLASS_BOX);
    object_attr_setlong(b, gensym("l"), 3);
    EXPECT_EQ(k->data, object_attr_get(b, gensym("l")));
    object_free(k);

    // They go with their object.
    long before = zev_live_objects();
    // Two attribute objects are asked for before the box is deleted. The live count can get back
    // to its earlier value only if both of them go along with the box and its object.
    t_object* gone = box("gone");
    object_attr_get(jbox_get_object(gone), gensym("l"));
    object_attr_get(jbox_get_object(gone), gensym("f"));
    jbox_delete(gone);
    EXPECT_EQ(zev_live_objects(), before);
    take_events();
}

}  // namespace
