// Windows: attributes and rectangle, views and front order, boxes from attribute text,
// closing by the user, colours, and no leaks across many windows.
#include "window_check.h"

#include "zev/attr.h"
#include "zev/observe.h"
#include "zev/patcher.h"
#include "zev/sysmem.h"
#include "zev/text.h"

namespace {

using window_test = window_fixture;

// The four numbers of defrect are read as x, y, width and height. The rectangle checks and the
// same-size test below depend on these values.
const char* plugin_window =
    "@defrect 10.000000 20.000000 300.000000 400.000000 @title \"Client Objects [x]\" "
    "@bgcolor 1.000000 1.000000 1.000000 1.000000 @presentation 0 @toolbarid \"\"";

// An observer that notes what it hears and what it could still see at that moment.
struct t_watcher : t_object {
    // Borrowed from the test, which must keep the vector alive for as long as the watcher can be
    // notified.
    std::vector<std::string>* heard = nullptr;
    t_object* view = nullptr;  // the window's view, read while the window closes
    t_object* boxobject = nullptr;
};

// Records the message name and then probes the view and the box, so that one string shows both
// what was heard and how much of the window still existed. "free rect box" means that neither had
// been torn down.
t_zev_err watcher_notify(t_watcher* x, t_symbol*, t_symbol* msg, t_object*, void*) {
    t_zev_rect r;
    bool rect = patcherview_get_rect(x->view, &r) == ZEV_ERR_NONE;
    x->heard->push_back(std::string(msg->s_name) + (rect ? " rect" : "") +
                        (object_valid(x->boxobject) ? " box" : ""));
    return ZEV_ERR_NONE;
}

// Only fills the constructor argument of class_new. The test makes its watcher with object_alloc,
// so the null result is not used.
t_watcher* watcher_ctor() { return nullptr; }

t_class* watcher_class() {
    // A local static, so the class is made on first use and shared by later calls.
    static t_class* c = [] {
        t_class* k = class_new("h5watcher", watcher_ctor, static_cast<void (*)(t_watcher*)>(nullptr));
        class_addmethod(k, watcher_notify, "notify", ZEV_PRIVATE);
        return k;
    }();
    return c;
}

std::string atoms_of_attr(t_object* o, const char* name) {
    // Starting from zero and null lets the getter allocate the atoms, which then belong to this
    // function. The pointer is tested before freeing because it may still be null if no value was
    // delivered.
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(o, gensym(name), &ac, &av);
    std::string text = atoms_to_text(ac, av);
    if (av) sysmem_freeptr(av);
    return text;
}

TEST_F(window_test, attributes_messages_and_rectangle) {
    t_object* p = open_window(plugin_window);
    ASSERT_TRUE(window_is(p));
    EXPECT_STREQ(jpatcher_get_title(p)->s_name, "Client Objects [x]");

    object_attr_setlong(p, gensym("locked"), 1);
    object_attr_setlong(p, gensym("enablehscroll"), 0);
    object_attr_setlong(p, gensym("enablevscroll"), 0);
    object_attr_setlong(p, gensym("noedit"), 1);
    // Window flags are only collected by this message. The list stays empty until "exec" applies
    // them, and exec does not show the window either.
    object_method_parse(p, gensym("window"), "flags nomenu");
    t_window_info info;
    ASSERT_TRUE(window_getinfo(p, &info));
    EXPECT_TRUE(info.locked && info.noedit && !info.hscroll && !info.vscroll);
    EXPECT_EQ(object_attr_getlong(p, gensym("locked")), 1);
    EXPECT_TRUE(info.flags.empty());
    object_method_parse(p, gensym("window"), "exec");
    window_getinfo(p, &info);
    ASSERT_EQ(info.flags.size(), 1u);
    EXPECT_EQ(info.flags[0], gensym("nomenu"));
    EXPECT_FALSE(info.visible);

    EXPECT_EQ(jpatcher_get_firstview(p), nullptr);  // no view before it is shown
    object_method(p, gensym("vis"));
    t_object* view = jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(patcherview_get_patcher(view), p);
    t_zev_rect r;
    ASSERT_EQ(patcherview_get_rect(view, &r), ZEV_ERR_NONE);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 400);
    t_zev_rect moved{5, 6, 300, 400};
    // The new rectangle is set through the view and read back from it. Only the position differs
    // from the original.
    patcherview_set_rect(view, &moved);
    patcherview_get_rect(view, &r);
    EXPECT_EQ(r.x, 5);

    object_attr_setsym(p, gensym("title"), gensym("Client Objects [y]"));
    EXPECT_STREQ(jpatcher_get_title(p)->s_name, "Client Objects [y]");

    t_atom owner;
    atom_setobj(&owner, p);
    // An attribute can hold an object. Its text form is a fixed placeholder, not something that
    // could be read back into the object.
    object_attr_setvalueof(view, gensym("owner"), 1, &owner);
    EXPECT_EQ(atoms_of_attr(view, "owner"), "<object>");
    object_free(p);
    expect_no_leak("window freed");
}

TEST_F(window_test, plain_patchers_have_no_window) {
    t_object* p = jpatcher_new(gensym("plain"), nullptr, nullptr);
    EXPECT_FALSE(window_is(p));
    EXPECT_EQ(jpatcher_get_firstview(p), nullptr);
    // A plain patcher is refused here and not freed, as the object_valid check below confirms. The
    // window attribute "locked" is refused for it as well.
    EXPECT_EQ(window_user_close(p), ZEV_ERR_GENERIC);
    EXPECT_NE(object_attr_setlong(p, gensym("locked"), 1), ZEV_ERR_NONE);
    EXPECT_TRUE(object_valid(p));
    t_object* w = open_window("");  // no dictionary keys: the default rectangle
    t_window_info info;
    window_getinfo(w, &info);
    EXPECT_EQ(info.rect.width, 400);
    EXPECT_EQ(patcherview_get_rect(p, nullptr), ZEV_ERR_GENERIC);
    object_free(p);
    object_free(w);
}

TEST_F(window_test, vis_and_front_bring_a_window_forward) {
    t_object* a = open_window("@title a");
    t_object* b = open_window("@title b");
    // Both windows exist, but neither has been shown, so there is no front window yet.
    EXPECT_EQ(window_frontmost(), nullptr);
    object_method(a, gensym("vis"));
    object_method(b, gensym("front"));
    EXPECT_EQ(window_frontmost(), b);
    // The message goes to the view and not to the window, yet it is the window that comes forward.
    object_method(jpatcher_get_firstview(a), gensym("vis"));  // as a shell's "front" does
    EXPECT_EQ(window_frontmost(), a);
    t_window_info info;
    window_getinfo(a, &info);
    // One showing came from the window's own "vis" and one from the message to its view.
    EXPECT_EQ(info.shown, 2);
    window_user_close(a);
    EXPECT_EQ(window_frontmost(), b);
    // Freeing a window directly has to take it out of the front order just as a user's close does,
    // or the order would keep a dangling pointer.
    object_free(b);
    EXPECT_EQ(window_frontmost(), nullptr);
}

TEST_F(window_test, boxes_from_attribute_text) {
    t_object* p = open_window(plugin_window);
    // Each text fails at a different stage: before a class is known, at the class lookup, and
    // inside the constructor. The last is the one with most to undo.
    struct refused {
        const char* text;
        const char* why;
    } cases[] = {{"@patching_rect 0 0 10 10", "no class"},
                 {"@zevclass nosuchclass", "unknown class"},
                 {"@zevclass testview @refuse 1", "constructor fails"}};
    // Counted once before the loop, so that every refused box has to give back all of its objects
    // and memory blocks, with none carried from one case to the next.
    long live = zev_live_objects();
    long blocks = sysmem_liveblocks();
    for (const refused& c : cases) {
        EXPECT_EQ(newobject_sprintf(p, "%s", c.text), nullptr) << c.why;
        EXPECT_EQ(zev_live_objects(), live) << c.why;
        EXPECT_EQ(sysmem_liveblocks(), blocks) << c.why;
    }
    EXPECT_EQ(jpatcher_get_boxcount(p), 0);
    EXPECT_EQ(newobject_sprintf(nullptr, "@zevclass testview"), nullptr);

    // The values go through printf-style formatting first and are then parsed as attribute text.
    // The result is the object of the named class, which object_get_box then leads from to its
    // box.
    auto* v = static_cast<t_testview*>(newobject_sprintf(
        p, "@zevclass %s @patching_rect %.6f %.6f %.6f %.6f @fontname Arial @fontsize 12. @rowheight 21. @varname view",
        "testview", 0.0, 0.0, 300.0, 400.0));
    ASSERT_NE(v, nullptr);
    t_object* box = object_get_box(v);
    EXPECT_EQ(v->b_box, box);
    EXPECT_EQ(v->b_patcher, p);
    EXPECT_EQ(v->b_firstin, v);
    EXPECT_EQ(v->b_flags, 71);
    EXPECT_TRUE(v->b_ready);
    EXPECT_EQ(jbox_class_flags(v->o_class), 8192);
    EXPECT_EQ(v->b_patching_rect.width, 300);
    EXPECT_EQ(v->b_patching_rect.height, 400);
    EXPECT_STREQ(v->b_fontname->s_name, "Arial");
    EXPECT_EQ(v->rowheight, 21);
    EXPECT_EQ(atoms_of_attr(v, "patching_rect"), "0.0 0.0 300.0 400.0");
    EXPECT_STREQ(jbox_get_varname(box)->s_name, "view");
    EXPECT_STREQ(jbox_get_zevclass(box)->s_name, "testview");
    t_symbol* cls = nullptr;
    // The class name is also kept in the box's saved dictionary, apart from what the getter above
    // returns.
    dictionary_getsym(jbox_get_saveddict(box), gensym("zevclass"), &cls);
    EXPECT_EQ(cls, gensym("testview"));
    object_free(p);
}

TEST_F(window_test, attribute_dictionaries) {
    // Atoms before the first key are skipped. A key without a value gives null, one value stands
    // alone, and several become an array, as "@a 1 2" becomes [1,2].
    struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"", "{}"},
        {"lead 1 @a 1 2 @b @c x", "{\"a\":[1,2],\"b\":null,\"c\":\"x\"}"},
        {"@title \"Storage Slots []\" @n 2.5", "{\"title\":\"Storage Slots []\",\"n\":2.5}"},
        {"@ @a 1", "{\"a\":1}"},  // a lone "@" is no key
    };
    for (const auto& c : cases) {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, c.text);
        t_dictionary* d = attr_args_dictionary(ac, av);
        ASSERT_NE(d, nullptr) << c.text;
        EXPECT_EQ(dictionary_tojson(d), c.json) << c.text;
        object_free(d);
        if (av) sysmem_freeptr(av);
    }
    // Even empty input needs a dictionary object, so failing the next allocation makes the call
    // return null.
    fault_arm(fault_kind::alloc, 1);
    EXPECT_EQ(attr_args_dictionary(0, nullptr), nullptr);
    fault_disarm();
}

TEST_F(window_test, views_appear_and_go_with_the_window) {
    t_object* p = open_window(plugin_window);
    auto* before = static_cast<t_testview*>(newobject_sprintf(p, "@zevclass testview"));
    // The window has no view yet, so the box has had nothing to be told about.
    EXPECT_TRUE(view_log().empty());
    object_method(p, gensym("vis"));
    t_object* view = jpatcher_get_firstview(p);
    t_dataview_settings s;
    jdataview_getsettings(before->dv, &s);
    EXPECT_EQ(s.patcherview, view);
    auto* after = static_cast<t_testview*>(newobject_sprintf(p, "@zevclass testview"));
    jdataview_getsettings(after->dv, &s);
    EXPECT_EQ(s.patcherview, view);  // a box made in a shown window meets its view at once
    // Showing the window again must not introduce the view a second time: the log still has one
    // entry for each box.
    object_method(p, gensym("vis"));
    EXPECT_EQ(view_log(), (std::vector<std::string>{"newpatcherview", "newpatcherview"}));

    view_log().clear();
    t_zev_rect r{10, 20, 300, 400};
    // The window opened with exactly this rectangle, so no size change may show up in the log
    // checked after the window is freed.
    patcherview_set_rect(view, &r);  // same size: nothing to tell
    r = {10, 20, 500, 250};
    patcherview_set_rect(view, &r);
    jdataview_getsettings(before->dv, &s);
    EXPECT_EQ(s.width, 500);
    EXPECT_EQ(s.height, 250);

    object_free(p);
    // The order matters: both boxes hear that the view is going before either is freed, so a box
    // can still let go of its view. There is just one size change for each, from the second
    // rectangle.
    EXPECT_EQ(view_log(), (std::vector<std::string>{"containersizechange 500 250", "containersizechange 500 250",
                                                    "freepatcherview", "freepatcherview", "free", "free"}));
    expect_no_leak("window with views freed");
}

TEST_F(window_test, user_close_notifies_then_frees_the_boxes) {
    t_object* p = open_window(plugin_window);
    auto* v = static_cast<t_testview*>(newobject_sprintf(p, "@zevclass testview"));
    object_method(p, gensym("vis"));
    // Declared before the watcher that points to it, and it outlives that watcher, which is freed
    // at the end of the test.
    std::vector<std::string> heard;
    auto* w = object_alloc<t_watcher>(watcher_class());
    w->heard = &heard;
    w->view = jpatcher_get_firstview(p);
    w->boxobject = v;
    // Registered on the window itself, so the watcher hears the window's own "free" message.
    ASSERT_EQ(object_attach_byptr_register(w, p, ZEV_CLASS_NOBOX), ZEV_ERR_NONE);

    EXPECT_EQ(window_user_close(p), ZEV_ERR_NONE);
    EXPECT_EQ(heard, (std::vector<std::string>{"free rect box"}));  // the view and box still there
    EXPECT_FALSE(object_valid(p));
    EXPECT_FALSE(object_valid(v));
    EXPECT_EQ(view_log(), (std::vector<std::string>{"newpatcherview", "freepatcherview", "free"}));
    // The window does not own its observers, so the watcher survives the close and is freed here.
    object_free(w);
    expect_no_leak("closed by the user");
}

TEST_F(window_test, colour_attributes_repaint_the_box) {
    t_object* p = open_window(plugin_window);
    auto* v = static_cast<t_testview*>(newobject_sprintf(p, "@zevclass testview @brgba 0.2 0.4 0.6 1."));
    // The value passed through a float atom, so it is compared with 0.4f. The double 0.4 is a
    // slightly different number.
    EXPECT_EQ(v->brgba.green, 0.4f);
    // Making the box may already have caused repaints, so only the increase from here on is
    // checked.
    long redraws = v->b_redraws;
    t_atom av[4];
    atom_setfloat(av, 0.5);
    atom_setfloat(av + 1, 2.0);  // kept within 0 to 1
    // Only two of the four atoms are passed. Red becomes 0.5 and green is brought down from 2.0 to
    // 1.0, while blue and alpha stay at 0.5 and 1.0. The whole change costs one repaint.
    object_attr_setvalueof(v, gensym("frgba"), 2, av);
    EXPECT_EQ(v->frgba.red, 0.5);
    EXPECT_EQ(v->frgba.green, 1.0);
    EXPECT_EQ(v->frgba.blue, 0.5);  // missing components keep their value
    EXPECT_EQ(v->b_redraws, redraws + 1);
    EXPECT_EQ(atoms_of_attr(v, "frgba"), "0.5 1.0 0.5 1.0");

    atom_setsym(av, gensym("red"));
    // A symbol in place of a number and an empty list are both refused, leaving the colour as it
    // was and causing no repaint.
    EXPECT_NE(jgraphics_attr_setrgba(v, &v->frgba, 1, av), ZEV_ERR_NONE);
    EXPECT_NE(jgraphics_attr_setrgba(v, &v->frgba, 0, av), ZEV_ERR_NONE);
    EXPECT_EQ(v->frgba.red, 0.5);
    EXPECT_EQ(v->b_redraws, redraws + 1);
    object_free(p);
}

TEST_F(window_test, many_windows_open_and_close_without_leaks) {
    std::vector<test_row> rows{test_row("a"), test_row("b")};
    for (int i = 0; i < 20; ++i) {
        t_testview* v = nullptr;
        t_object* p = open_view_window(&v, rows);
        ASSERT_NE(v, nullptr);
        t_dataview_table table;
        EXPECT_EQ(window_render(p, &table), ZEV_ERR_NONE);
        // Odd rounds close as a user would and even rounds free the window directly, so both ways
        // of ending a rendered window are held to the same leak check.
        if (i % 2)
            window_user_close(p);
        else
            object_free(p);
        // Checked in each round, so that a leak is reported at the window that caused it and not
        // as a sum at the end.
        expect_no_leak("after a window");
    }
}

TEST_F(window_test, a_failed_view_leaves_the_window_without_one) {
    t_object* p = open_window(plugin_window);
    fault_arm(fault_kind::alloc, 1);
    // The first allocation made while showing fails. The window has to survive that without
    // keeping a half-made view, since the second "vis" starts from the same state.
    object_method(p, gensym("vis"));
    fault_disarm();
    EXPECT_EQ(jpatcher_get_firstview(p), nullptr);
    object_method(p, gensym("vis"));  // a later showing tries again
    EXPECT_NE(jpatcher_get_firstview(p), nullptr);
    object_free(p);
}

}  // namespace
