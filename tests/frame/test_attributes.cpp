// Attributes, private accessors and the waiting of messages for start-up.
#include "support/patch_fixture.h"

#include "frame/vexilstorage.h"
#include "frame/waits.h"
#include "life/lifecycle.h"

namespace {

// SetUp makes the storage object but does not let the queued work run, so each test begins while
// the object is still starting up. Tests that need the start-up finished call idle themselves.
class frame : public patch_fixture {
protected:
    // The storage object inside box. Messages are sent to the box, while attributes and fields are
    // read from x.
    t_vexilstorage* x = nullptr;
    t_object* box = nullptr;
    void SetUp() override {
        patch_fixture::SetUp();
        box = make("vexilstorage", "presets");
        x = static_cast<t_vexilstorage*>(jbox_get_object(box));
    }
    long attr(const char* name) { return object_attr_getlong(x, gensym(name)); }
    // The call starts with no buffer and gets one back in av, which the caller owns and must free
    // once the text is made.
    std::string attr_text(const char* name) {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(x, gensym(name), &ac, &av);
        std::string s = atoms_to_text(ac, av);
        sysmem_freeptr(av);
        return s;
    }
};

TEST_F(frame, attribute_defaults) {
    // The object was made with nothing but its name, so these are the values the class itself
    // sets.
    struct { const char* name; long value; } defaults[] = {
        {"autorestore", 1}, {"outputmode", 0}, {"greedy", 0}, {"flat", 0}, {"autovexil_vis", 0},
        {"savemode", 1}, {"changemode", 0}, {"notifymode", 0}, {"autowatch", 0}, {"backupmode", 0},
        {"activewritemode", 0}, {"dirty", 0}, {"subscribemode", 0}, {"fileusagemode", 0},
        {"paraminitmode", 0},
    };
    for (auto& d : defaults) EXPECT_EQ(attr(d.name), d.value) << d.name;
    EXPECT_EQ(attr_text("client_rect"), "100 100 500 600");
    EXPECT_EQ(attr_text("storage_rect"), "200 200 800 500");
}

TEST_F(frame, attribute_setters_clip_and_convert) {
    // The cases run in order on one object, so a row can depend on the one before: autorestore is
    // set to 1 first so that the empty name is seen to turn it off. Numbers are clipped to the
    // range, as outputmode 7 becomes 4 and -3 becomes 0. The on/off attributes take any other
    // number as 1, and a file name counts as on.
    struct { const char* msg; const char* name; long value; } cases[] = {
        {"outputmode 7", "outputmode", 4}, {"outputmode -3", "outputmode", 0},
        {"greedy 5", "greedy", 2},         {"greedy -1", "greedy", 0},
        {"greedy 1", "greedy", 1},         {"subscribemode 9", "subscribemode", 1},
        {"subscribemode", "subscribemode", 0}, {"changemode 3", "changemode", 1},
        {"flat 2", "flat", 1},             {"autorestore 0", "autorestore", 0},
        {"autorestore 1", "autorestore", 1},   {"autorestore \"\"", "autorestore", 0},
        {"autorestore 1", "autorestore", 1},   {"autorestore other.xml", "autorestore", 1},
    };
    for (auto& c : cases) {
        send(box, c.msg);
        EXPECT_EQ(attr(c.name), c.value) << c.msg;
    }
    EXPECT_STREQ(x->filename->s_name, "other.xml");  // as given, whatever the format
    // The empty name has to work in the same way when it is given as an argument at creation and
    // not as a message.
    t_object* other = make("vexilstorage", "banks @autorestore \"\"");
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(jbox_get_object(other), gensym("autorestore"), &ac, &av);
    EXPECT_EQ(atoms_to_text(ac, av), "0");
    sysmem_freeptr(av);
}

TEST_F(frame, changemode_always_resets) {
    // Cleared first, so that the 1 can only come from the message, which is sent without an
    // argument.
    x->changereset = 0;
    send(box, "changemode");
    EXPECT_EQ(x->changereset, 1);
}

TEST_F(frame, window_rectangles_are_shared_and_left_top_right_bottom) {
    send(box, "client_rect 10 20 410 520");
    // Made after the change, so this also shows that creating an object does not put the shared
    // rectangle back.
    t_object* other = make("vexilstorage", "banks");
    EXPECT_EQ(atoms_to_text(0, nullptr), "");
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(jbox_get_object(other), gensym("client_rect"), &ac, &av);
    EXPECT_EQ(atoms_to_text(ac, av), "10 20 410 520");
    sysmem_freeptr(av);
    send(box, "client_rect 1 2 3");  // fewer than four: ignored
    EXPECT_EQ(attr_text("client_rect"), "10 20 410 520");
    // The rectangle outlives this object, so the default is put back; otherwise attribute_defaults
    // could fail when it runs later in the same process.
    send(box, "client_rect 100 100 500 600");
}

TEST_F(frame, declared_attribute_properties) {
    t_object* pim = object_attr_get(x, gensym("paraminitmode"));
    EXPECT_STREQ(attr_getcategory(pim)->s_name, "Parameter");
    EXPECT_STREQ(attr_getstyle(pim)->s_name, "onoff");
    EXPECT_STREQ(attr_getlabel(pim)->s_name, "Auto-update Parameter Initial Value");
    EXPECT_TRUE(attr_getsave(pim));
    EXPECT_EQ(object_attr_getinvisible(x, gensym("paraminitmode")), 1);
    EXPECT_EQ(object_attr_getinvisible(x, gensym("name")), 1);
    t_object* rect = object_attr_get(x, gensym("storage_rect"));
    // The declared default is a text property of the attribute, read apart from its value, which
    // starts as 200 200 800 500.
    EXPECT_STREQ(attr_getdefault(rect)->s_name, "600. 50. 400. 500.");
    EXPECT_STREQ(attr_getlabel(rect)->s_name, "Storage Window Rectangle");
}

TEST_F(frame, private_accessors) {
    idle();
    take_dump();  // the start-up read of the autorestore file
    EXPECT_EQ(object_method_ptr<t_object>(x, gensym("getp")), top);
    EXPECT_EQ(object_method_ptr<t_symbol>(x, gensym("getn")), gensym("presets"));
    EXPECT_EQ(object_method(x, gensym("isvexilstorage")), 1);
    EXPECT_EQ(object_method(x, gensym("isedited")), 0);
    EXPECT_EQ(object_method(x, gensym("clientwindow_get")), 0);
    EXPECT_EQ(object_method(x, gensym("storagewindow_get")), 0);
    // The assist method writes into a buffer of the caller's, which has to hold assist_text_size
    // characters.
    char text[assist_text_size];
    object_method(x, gensym("assist"), static_cast<void*>(nullptr), assist_inlet, 0L, text);
    EXPECT_STREQ(text, "int, float, messages");
    object_method(x, gensym("assist"), static_cast<void*>(nullptr), assist_outlet, 0L, text);
    EXPECT_STREQ(text, "dumpout");
    // With no atoms the selector goes out alone, so the dump is the single word hello.
    object_method(x, gensym("dumpout"), gensym("hello"), 0L, static_cast<t_atom*>(nullptr));
    EXPECT_EQ(take_dump(), std::vector<std::string>{"hello"});
}

// A message that waits for start-up, registered for this test only.
std::vector<std::string> probe_log;
void probe(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    // This must come first. While the object is loading, waits posts the message again with its
    // arguments and returns true, and probe has to leave without logging. The later call gets past
    // this line.
    if (waits(x, probe, s, ac, av)) return;
    probe_log.push_back(atoms_to_text(ac, av));
}

TEST_F(frame, waiting_messages_run_after_start_up_in_order) {
    // The class lasts as long as the process, so the method is added once even if the test is
    // repeated. The log is cleared below for the same reason.
    static bool added = false;
    if (!added) class_addmethod(vexilstorage_class(), probe, "probe_waits", ZEV_LIST);
    added = true;
    probe_log.clear();
    send(box, "probe_waits 1");
    send(box, "probe_waits 2");
    EXPECT_TRUE(probe_log.empty());
    // One turn reaches the posted messages before the start-up has ended, so they must go back in
    // the queue without losing their order.
    zev_run_turn();
    EXPECT_TRUE(probe_log.empty());  // still loading: posted again
    idle();
    EXPECT_EQ(probe_log, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(x->loading, 0);
}

}  // namespace
